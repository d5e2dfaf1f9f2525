/*
 * Reads the zone-set file into a ZoneSet. read_into first sizes the set from the root's maxZoneNum
 * and maxZoneMem, then parses the file line by line. Only when first_ is set does it also write
 * the configuration file and warn of initiators that no zone holds. A line starting with ';' is a
 * comment, "[name]" starts a zone, and any other non-blank line names one N_Port by its path below
 * the root; the member's address is worked out from the switch port its cable reaches. Errors stop
 * the run through the reader module, citing the line and what it should hold.
 */
#include "switch/ZoneSetFile.h"

#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device/InputFile.h"
#include "device/OutputFile.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "sim/LineReader.h"
#include "sim/Sim.h"
#include "switch/ZoneSet.h"

namespace {

constexpr size_t MAX_ZONE_LINE = 255;
// Past their first MAX_ZONE_LINE characters lines are read only to see that
// they hold blanks, and no further than this: a file without line ends would
// otherwise be read into memory whole.
constexpr size_t MAX_READ_LINE = 65536;

// Keeps only the characters from '!' to '~', dropping blanks, control characters and bytes above
// 126: " NxPort[1] \t" becomes "NxPort[1]". It is used both to test overflow text and to form
// member paths.
std::string printable_non_blank(const std::string& line)
{
    std::string out;
    for (char c : line)
        if (c > ' ' && c < 127)
            out += c;
    return out;
}

// The initiator N_Ports of the network that have a cable to a switch port.
void collect_cabled_initiators(cModule* mod, std::vector<cModule*>& ports)
{
    // Descends into every submodule except NxPort modules. An NxPort is kept when its fcpIni is
    // true and its link_out route ends at a gate whose owner's grandparent has areaId, which is
    // the switch port.
    for (cModule* sub : mod->submodules()) {
        if (std::string(sub->name()) == "NxPort" && sub->hasPar("fcpIni") && sub->par("fcpIni").boolValue()) {
            double delay;
            // The route is followed to its far end; a missing link_out or an unconnected route
            // leaves the port out.
            cGate* far = sub->findGate("link_out") >= 0 ? sub->gate("link_out")->route(delay) : nullptr;
            cModule* fc1 = far ? far->ownerModule()->parentModule() : nullptr;
            cModule* farPort = fc1 ? fc1->parentModule() : nullptr;
            if (farPort && farPort->hasPar("areaId"))
                ports.push_back(sub);
            continue;
        }
        collect_cabled_initiators(sub, ports);
    }
}

} // namespace

// Only the first MAX_ZONE_LINE characters of a line are read. Blanks beyond
// them are lost harmlessly; anything else would change a name unseen.
void ZoneSetFile::cut_to_zone_line_length(std::string& line, int lineNo, const std::string& path) const
{
    // A line of exactly 255 characters passes unchanged. For a 300-character line, characters 255
    // to 299 are checked.
    if (line.size() <= MAX_ZONE_LINE)
        return;
    if (!printable_non_blank(line.substr(MAX_ZONE_LINE)).empty())
        reader_->error("---> ZoneSet file \"%s\" line %d is longer than %d characters. Please check ZoneSet file",
                       path.c_str(), lineNo, static_cast<int>(MAX_ZONE_LINE));
    line.resize(MAX_ZONE_LINE);
}

// A zone named twice is one zone with the members under both names, which
// joins ports that two zones of the same name in two sites' parts of the
// file were meant to keep apart.
void ZoneSetFile::warn_if_named_before(const std::string& zoneName, int lineNo, const std::string& path,
                                       std::map<std::string, int>& nameLines) const
{
    // "[]" gives an empty name, which is neither recorded nor warned about; member lines under it
    // then stop the run as if no zone had been named.
    if (zoneName.empty())
        return;
    // emplace keeps the first line number, so a repeated name points back to the line that first
    // used it.
    const auto [first, fresh] = nameLines.emplace(zoneName, lineNo);
    if (!fresh)
        user_warning_once(reader_, opp_format("---> Zone[%s] : the zone name on line %d of the ZoneSet file \"%s\" "
                                              "repeats that of line %d, so the members under both lines make one zone",
                                              zoneName.c_str(), lineNo, path.c_str(), first->second));
}

ZoneSetFile::ZoneSetFile(const cModule* reader, cModule* root, bool first) : reader_(reader), root_(root), first_(first)
{
}

void ZoneSetFile::read_into(ZoneSet& zones) const
{
    // The set must be created before loading. The configuration file and the initiator warnings
    // come only from the reader constructed with first set.
    init_zone_set(zones);
    load_zone_set(zones);
    if (first_) {
        display_zone_set(zones);
        warn_of_unzoned_initiators(zones);
    }
}

void ZoneSetFile::init_zone_set(ZoneSet& zones) const
{
    // Both limits must be positive. A non-positive value stops the run, naming where it was set.
    const long maxZoneNum = root_long_setting(reader_, root_, "maxZoneNum");
    if (maxZoneNum <= 0)
        refuse_root_worded(reader_, root_, "maxZoneNum",
                           "---> maxZoneNum should > 0. Please check the file \"omnetpp.ini\"");
    const long maxZoneMem = root_long_setting(reader_, root_, "maxZoneMem");
    if (maxZoneMem <= 0)
        refuse_root_worded(reader_, root_, "maxZoneMem",
                           "---> maxZoneMem should > 0. Please check the file \"omnetpp.ini\"");
    zones.create(static_cast<int>(maxZoneNum), static_cast<int>(maxZoneMem));
    if (first_) {
        EV << "\n========== Zone Set Activation ==========\n";
    }
}

void ZoneSetFile::load_zone_set(ZoneSet& zones) const
{
    const std::string path = root_->par("zoneSetFile").stringValue();
    std::ifstream in = open_input_file(reader_, path, "---> Couldn't open ZoneSet file \"%s\"");
    refuse_empty_file(reader_, in, path);
    std::string zoneName;
    std::map<std::string, int> nameLines; // the line that first named each zone
    std::string line;
    bool more = true;
    int lineNo = 0;
    // Reads are capped at MAX_READ_LINE; a longer line comes back as TOO_LONG and stops the run
    // with the same message as the cut check.
    LineReader lines(in, MAX_READ_LINE);
    while (more) {
        // The read that meets the end of the file gives an empty member line.
        const LineReader::Result got = lines.next(line);
        // The body still runs for the read that returned END. Since that line is empty, a file
        // holding only comments stops the run there, because no zone was ever named.
        more = got != LineReader::END;
        ++lineNo;
        if (got == LineReader::TOO_LONG)
            reader_->error("---> ZoneSet file \"%s\" line %d is longer than %d characters. Please check ZoneSet file",
                           path.c_str(), lineNo, static_cast<int>(MAX_ZONE_LINE));
        // The carriage return is stripped before the ';' and ']' tests, so files with CRLF line
        // ends parse the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comments are tested before the line is cut, so a long comment line never stops the run.
        if (!line.empty() && line[0] == ';')
            continue;
        cut_to_zone_line_length(line, lineNo, path);
        // The line, once cut, must end exactly in ']': "[ab]" gives "ab", while "[ab] ;x" stops
        // the run.
        if (!line.empty() && line[0] == '[') {
            if (line.back() != ']')
                reader_->error("---> ZoneSet file \"%s\" line %d : the zone name line \"%s\" must end with ']'; a "
                               "comment needs a line of its own, beginning with ';'",
                               path.c_str(), lineNo, line.c_str());
            zoneName = line.size() > 2 ? line.substr(1, line.size() - 2) : std::string();
            warn_if_named_before(zoneName, lineNo, path, nameLines);
            continue;
        }
        // Reached by blank lines too, so a blank line before the first "[name]" stops the run.
        if (zoneName.empty())
            reader_->error(
                "---> build_zone_set : expecting zone name presented before building zone set. Please "
                "check ZoneSet file%s",
                member_line_text(line, lineNo, path, "comes before the first zone name line, \"[name]\"").c_str());
        // An all-blank member line is skipped once a zone is named.
        const std::string member = printable_non_blank(line);
        if (member.empty())
            continue;
        cModule* nxPort = root_->moduleByRelativePath(member.c_str());
        // The kernel's look-up reads "NxPort[00]" as NxPort[0].
        if (nxPort && nxPort->fullPath() != root_->fullPath() + "." + member)
            reader_->error("---> Zone[%s] : \"%s\" on line %d of the ZoneSet file \"%s\" names no module exactly; the "
                           "nearest is %s",
                           zoneName.c_str(), member.c_str(), lineNo, path.c_str(), nxPort->fullPath().c_str());
        if (!nxPort)
            reader_->error("---> Zone[%s] : found no module %s.%s%s", zoneName.c_str(), root_->fullPath().c_str(),
                           member.c_str(), member_line_text(line, lineNo, path).c_str());
        if (std::string(nxPort->name()) != "NxPort")
            reader_->error("---> Zone[%s] : %s  is not an N_Port%s", zoneName.c_str(), nxPort->fullPath().c_str(),
                           member_line_text(line, lineNo, path, "names a module that is no N_Port").c_str());
        cGate* out = nxPort->gate("link_out");
        // The receiver is the owner of the gate that link_out connects to directly, and its
        // grandparent is taken as the switch port. A cable looped back to the N_Port itself, or
        // ending at a module with no parent, leaves no switch port.
        cModule* receiver = out ? out->destinationGate()->ownerModule() : nullptr;
        cModule* swPort = receiver && receiver != nxPort && receiver->parentModule()
                              ? receiver->parentModule()->parentModule()
                              : nullptr;
        // An N_Port without a cable to a switch port is no member.
        if (!swPort || !swPort->hasPar("areaId") || !swPort->parentModule()->hasPar("domainId"))
            continue;
        // The address is domain << 16, plus area * 256, plus the port index: domain 1, area 2,
        // index 3 give 65536 + 512 + 3 = 66051.
        const long id = (swPort->parentModule()->par("domainId").longValue() << 16) +
                        swPort->par("areaId").longValue() * 256 + swPort->index();
        switch (zones.add_member(zoneName, nxPort->fullPath(), id)) {
        case ZoneSet::AddResult::ADDED: break;
        case ZoneSet::AddResult::OVERWRITTEN:
            // A repeated member takes its new address silently, except in the first reader's log.
            if (first_) {
                EV << "WARNING: Overwriting old zone member!\n";
            }
            break;
        case ZoneSet::AddResult::NO_FREE_ZONE:
            refuse_out_of_range_at(reader_, zone_limit_text(lineNo, path, "maxZoneNum"),
                                   "---> maxZoneNum[%d] is exceeded. Please check the file \"omnetpp.ini\"",
                                   zones.max_zones());
        case ZoneSet::AddResult::ZONE_FULL:
            refuse_out_of_range_at(reader_, zone_limit_text(lineNo, path, "maxZoneMem"),
                                   "---> Zone[%s] : maximum %d zone members can be setup for each zone. Please "
                                   "consider a larger value for \"maxZoneMem\" in the file \"omnetpp.ini\"",
                                   zoneName.c_str(), zones.max_members());
        }
    }
}

std::string ZoneSetFile::member_line_text(const std::string& line, int lineNo, const std::string& path,
                                          const char* what) const
{
    std::string text = opp_format("\nLine %d \"%s\" of the ZoneSet file \"%s\"", lineNo, line.c_str(), path.c_str());
    // The hint is chosen in this order: an explicit `what` wins; then a line whose first non-blank
    // text is '#' or "//" gets the comment hint; then "NxPort[0] NxPort[1]" is reported as holding
    // 2 names; otherwise the generic path hint is used.
    const size_t first = line.find_first_not_of(" \t");
    std::istringstream words(line);
    int count = 0;
    for (std::string word; words >> word;)
        ++count;
    if (what)
        text += std::string(" ") + what;
    else if (first != std::string::npos && (line[first] == '#' || line.compare(first, 2, "//") == 0))
        text += ": a comment takes a line of its own, beginning with ';'";
    else if (count > 1)
        text += opp_format(" holds %d names, where a member line names one port by its path", count);
    else
        text += " names one port by its path below the network, each index as the module's own";
    return text;
}

std::string ZoneSetFile::zone_limit_text(int lineNo, const std::string& path, const char* key) const
{
    // Names both the exceeded setting and where its value was set.
    return opp_format("Line %d of the ZoneSet file \"%s\" goes past %s, set as %s", lineNo, path.c_str(), key,
                      root_setting_place(root_, key).c_str());
}

// An initiator that no zone holds finds no target: its host's I/Os never run.
void ZoneSetFile::warn_of_unzoned_initiators(const ZoneSet& zones) const
{
    // Member paths come only from used zones and used members. They are compared by full path with
    // the cabled initiators, so an initiator without a cable to a switch port is never warned
    // about.
    std::set<std::string> members;
    for (const Zone& z : zones.zones())
        if (z.used)
            for (const ZoneMember& m : z.members)
                if (m.used)
                    members.insert(m.name);
    std::vector<cModule*> initiators;
    collect_cabled_initiators(root_, initiators);
    const std::string file = root_->par("zoneSetFile").stringValue();
    for (cModule* port : initiators)
        if (!members.count(port->fullPath()))
            user_warning(reader_, "No zone holds the initiator port \"" + port->fullPath() +
                                      "\"; it can reach no target and its I/Os will not run. Please check the file \"" +
                                      file + "\"");
}

void ZoneSetFile::display_zone_set(const ZoneSet& zones) const
{
    // The configuration file is truncated on opening. Each used zone is then listed with its
    // members' addresses and paths in 20- and 50-wide columns.
    const std::string path = root_->par("zoneSetConfFile").stringValue();
    OutputStream out(reader_, path, std::ios::out | std::ios::trunc);
    if (!out)
        reader_->error("---> Couldn't open ZoneSet Config file \"%s\" for write: %s", path.c_str(),
                       out.openFailure().c_str());
    out << std::left;
    const std::string equals(70, '='), dashes(70, '-');
    out << root_->fullPath() << " ZoneSet Configuration ... \n";
    for (const Zone& z : zones.zones()) {
        if (!z.used)
            continue;
        out << equals << "\n[" << z.name << "]\n" << dashes << "\n";
        out << std::setw(20) << "NxPort_AddrID" << std::setw(50) << "NxPort_ModuleName(WWPN)"
            << "\n";
        for (const ZoneMember& m : z.members)
            if (m.used)
                out << std::setw(20) << m.portId << std::setw(50) << m.name << "\n";
    }
    out << equals << "\n";
    out.finish();
}
