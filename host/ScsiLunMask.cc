// The LUN mask of the SCSI initiator: section "[2.1]" of the device's
// configuration file, one row per LUN_WWN, naming the node ports that may
// reach the LUN and the pair of ports it prefers.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "device/ConfigFileReader.h"
#include "device/RunLimit.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "fcport/PortCable.h"
#include "fcport/PortSection.h"
#include "host/ScsiLayer.h"
#include "sim/DecimalNumber.h"
#include "sim/cSimulation.h"

namespace {

constexpr size_t MAX_LUN_WWN = 16;

} // namespace

void ScsiLayer::init_lun_mask(LunMaskTable* entry)
{
    *entry = LunMaskTable();
    entry->lunWwn.clear();
    entry->mask.assign(nxPortNum_, false);
    entry->priIniWwpn.clear();
    entry->priTarWwpn.clear();
}

bool ScsiLayer::read_mask_row(const ConfigRow& row, MaskRow& out, const std::string& file)
{
    const char* f = file.c_str();
    const char* wwn = row.text(0).c_str();
    if (row.text(0).size() > MAX_LUN_WWN)
        error("---> Invalid LUN_WWN[%s]. Must not exceed %d char. Please check section [2.1] of the file \"%s\"", wwn,
              static_cast<int>(MAX_LUN_WWN), f);
    row.check_count(4, "---> \"%s\" : ", wwn);
    out = {row.text(0), row.text(1), row.text(2), row.text(3), 1};
    return true;
}

void ScsiLayer::ass_lun_mask()
{
    const std::string file = config_owner()->par("confFile").stringValue();
    const char* f = file.c_str();
    ConfigFileReader reader(this, file);
    if (!reader.openSection("[2.1]", "[3]")) {
        // Without a mask no LUN is ever reached, and every I/O of the host's
        // workloads would abort.
        if (config_owner()->submodule("IoGen"))
            user_warning(this, "Found no LUN mask. Every I/O of this host will abort. Please check section [2.1] "
                               "of the file \"" +
                                   file + "\"");
        return;
    }
    ConfigRow row;
    while (reader.nextRow(row)) {
        MaskRow fields;
        if (!read_mask_row(row, fields, file))
            continue;
        const char* wwn = fields.lunWwn.c_str();
        if (maskNum_ >= maskCap_)
            refuse_out_of_range(
                this,
                "---> Maximum %ld LUN_WWNs can be setup. Please check section [2.1] of the file  \"%s\". Also please "
                "check the settings of MaxTarLun (in section[1]) and MaxPeerPort (in section [2])",
                maskCap_, f);
        for (int k = 0; k < maskNum_; ++k)
            if (lunMask_[k].used && lunMask_[k].lunWwn == fields.lunWwn)
                error("---> Found duplicate LUN_WWN \"%s\". Please check section [2.1] of the file  \"%s\"", wwn, f);
        LunMaskTable& entry = lunMask_.emplace_back();
        init_lun_mask(&entry);
        entry.used = true;
        entry.lunWwn = fields.lunWwn;
        entry.line = row.lineNumber();
        extract_mask_id(&entry, row, fields.maskField, file);
        refuse_unfit_index(row, fields.maskField + 1, "PRI_INI_WWPN");
        refuse_unfit_index(row, fields.maskField + 2, "PRI_TAR_WWPN");
        check_preferred_port("PRI_INI_WWPN", fields.priIniWwpn, device_, wwn, f);
        check_preferred_port("PRI_TAR_WWPN", fields.priTarWwpn, root_, wwn, f);
        warn_if_preferred_port_unmasked(entry, fields, row.lineNumber(), file);
        check_mask_ports(entry, fields, row.lineNumber(), file);
        entry.priIniWwpn = fields.priIniWwpn;
        entry.priTarWwpn = fields.priTarWwpn;
        ++maskNum_;
    }
}

// A preferred port's path gives each vector step its index in brackets; an
// index that is not a whole number an int holds would name no module, or, cut
// down, another one ("Chip[4294967297]" as Chip[1]).
void ScsiLayer::refuse_unfit_index(const ConfigRow& row, int field, const char* column)
{
    const std::string& path = row.text(field);
    for (size_t open = path.find('['); open != std::string::npos; open = path.find('[', open + 1)) {
        const size_t close = path.find(']', open);
        const std::string index = path.substr(open + 1, close == std::string::npos ? close : close - open - 1);
        int value = 0;
        if (close == std::string::npos || !cModule::readIndex(index, value))
            row.refuse(field, std::string("gives ") + column + " the module index [" + index +
                                  "], which is not a whole number within [0,2147483647]");
    }
    // The zone-set and link-event files name a module exactly, so "[01]"
    // names none there: every reader takes the index as the module gives it.
    const std::string own = cModule::ownIndexPath(path);
    if (own != path)
        row.refuse(field, std::string("gives ") + column + " the module path " + path +
                              ", which names a module only as " + own +
                              ": a module path is written as the module's own, without leading zeros");
}

// A preferred port, "-" for none, names a node port by its path relative to
// `base`: the port's N_Port identifier is read when the LUN's path is chosen.
void ScsiLayer::check_preferred_port(const char* column, const std::string& path, cModule* base, const char* wwn,
                                     const char* file)
{
    if (path == "-")
        return;
    cModule* port = base->moduleByRelativePath(path.c_str());
    if (!port)
        error("---> \"%s\" : Wrong %s setting, %s does not exist in module %s. Please check section [2.1] of the file "
              "\"%s\"",
              wwn, column, path.c_str(), base->fullPath().c_str(), file);
    if (!port->hasPar("addressId"))
        error("---> \"%s\" : Wrong %s setting, %s in module %s is not a node port. Please check section [2.1] of the "
              "file \"%s\"",
              wwn, column, path.c_str(), base->fullPath().c_str(), file);
}

// No path of a port the mask leaves out can carry the LUN's I/O, yet the
// LUN is announced on every path: a stream that starts on such a path's
// announcement, before a masked port's path is found, loses its first I/O.
void ScsiLayer::warn_if_preferred_port_unmasked(const LunMaskTable& entry, const MaskRow& fields, long line,
                                                const std::string& file)
{
    const std::string& path = fields.priIniWwpn;
    if (path == "-")
        return;
    const cModule* port = device_->moduleByRelativePath(path.c_str());
    const auto index = static_cast<size_t>(port->index());
    if (port->parentModule() == device_ && std::string(port->name()) == "NxPort" && index < entry.mask.size() &&
        entry.mask[index])
        return;
    user_warning(this, "LUN \"" + entry.lunWwn + "\" of " + device_->fullPath() + " prefers the initiator port " +
                           path + " (PRI_INI_WWPN), which its LUN_MASK " + fields.lunMask + " leaves out (line " +
                           std::to_string(line) +
                           "): no path of that port carries the LUN's I/O, and an I/O that comes before a masked "
                           "port's path is found aborts (IT path(s) unavailable). Please check section [2.1] of the "
                           "file \"" +
                           file + "\"");
}

// LUN_MASK is a comma-separated list of node-port indices in decimal. A
// port given twice is most often a slip for another port, which the LUN then
// lacks when a port goes down: warned of. What is no number is refused, as it
// would read as port 0.
void ScsiLayer::extract_mask_id(LunMaskTable* entry, const ConfigRow& row, int field, const std::string& file)
{
    const char* wwn = entry->lunWwn.c_str();
    const char* f = file.c_str();
    const std::string& maskText = row.text(field);
    std::stringstream in(maskText.substr(0, maskText.find_first_of("\r\n")));
    std::string item;
    int taken = 0;
    while (std::getline(in, item, ',')) {
        long index = 0;
        const char* end = nullptr;
        const DecimalStatus read = readDecimalLong(item.c_str(), index, &end);
        if (read == DecimalStatus::NOT_A_NUMBER || *end != '\0')
            row.refuse(field, "holds \"" + item + "\", which is not a port number, in the LUN_MASK of \"" +
                                  entry->lunWwn + "\"");
        if (taken >= nxPortNum_)
            error(
                "---> \"%s\" : at most %d NxPort(s) can be setup for LUN_MASK. Please check section [2.1] of the file "
                "\"%s\"",
                wwn, nxPortNum_, f);
        if (read != DecimalStatus::OK || index < 0 || index >= nxPortNum_ ||
            !device_->submodule("NxPort", static_cast<int>(index)))
            error("---> \"%s\" : %s is not a valid portId for LUN_MASK setting. Please check section [2.1] of the "
                  "file \"%s\"",
                  wwn, item.c_str(), f);
        if (entry->mask[index])
            row.warn(field, "gives port " + std::to_string(index) + " twice in the LUN_MASK of \"" + entry->lunWwn +
                                "\", so the LUN has fewer ports than the mask lists");
        entry->mask[index] = true;
        ++taken;
    }
}

void ScsiLayer::print_lun_mask()
{
    EV << "Display LUN Masking Table ... \n";
    for (int k = 0; k < maskNum_; ++k) {
        const LunMaskTable& entry = lunMask_[k];
        EV << entry.lunWwn << "\t";
        for (bool allowed : entry.mask)
            EV << (allowed ? "1" : "0");
        EV << "\t" << entry.priIniWwpn << "\t" << entry.priTarWwpn << "\n";
    }
}

// ---- The mask against what discovery found -----------------------------------------------

// Every open path has answered REPORT LUNS and every LUN found has its name.
bool ScsiLayer::discovery_done() const
{
    bool any = false;
    for (const LunPathTable& pt : lunPaths_) {
        if (!pt.open)
            continue;
        if (!pt.active)
            return false;
        for (const TarLunTable& lun : pt.tarLuns)
            if (lun.lunWwn == "NULL")
                return false;
        any = true;
    }
    return any;
}

// Whether an open path offers the LUN, through the target port `tarAddrId`
// when it is not 0.
bool ScsiLayer::offers(const std::string& lunWwn, unsigned long tarAddrId) const
{
    for (const LunPathTable& pt : lunPaths_)
        if (pt.open && (tarAddrId == 0 || pt.tarAddrId == tarAddrId))
            for (const TarLunTable& lun : pt.tarLuns)
                if (lun.lunWwn == lunWwn)
                    return true;
    return false;
}

// Every cabled port that opens paths has ended its login round: it has
// registered with the name server, had the server's list and each listed
// port's features, and logged in to every target it found or given it up.
// A port still in its round is asked to tell when it is over.
bool ScsiLayer::logins_over()
{
    bool over = true;
    for (cModule* layer : loginLayers_)
        if (!layer->par("nsRegDone").boolValue() || layer->par("loginsUnderway").longValue() > 0) {
            layer->par("noticeLoginsOver").setBoolValue(true);
            over = false;
        }
    return over;
}

// A row whose LUN no target offers, or whose preferred target port the
// device does not reach, is most often a misspelling; a LUN name that two
// arrays offer is two LUNs that the device takes for one. Said once the
// device's discovery has ended: every port's logins are over and every path
// has named its LUNs. A preferred target is judged only once it has
// answered: a far one may answer well after the rest (its fabric learns of
// it late); one that has not answered by the end of a run that ended by
// itself never will.
void ScsiLayer::warn_of_discovery_findings()
{
    if (findingsChecked_) {
        judge_preferred_targets(false);
        return;
    }
    if (!checks_mask_against_paths() || !discovery_done() || !logins_over())
        return;
    findingsChecked_ = true;
    const std::string file = config_owner()->par("confFile").stringValue();
    for (int k = 0; k < maskNum_; ++k)
        if (lunMask_[k].used && check_mask_row(lunMask_[k], file))
            unjudgedTargets_.push_back(k);
    judge_preferred_targets(false);
    warn_of_luns_of_two_arrays();
}

// The rows whose preferred target has answered since, or all that are left
// at the end of the run. A limit may cut the run before a far target could
// answer: then only a target that had registered with the fabric is judged.
void ScsiLayer::judge_preferred_targets(bool atEnd)
{
    if (unjudgedTargets_.empty())
        return;
    const std::string file = config_owner()->par("confFile").stringValue();
    std::vector<int> left;
    for (int k : unjudgedTargets_)
        if (!judge_preferred_target(lunMask_[k], file, atEnd))
            left.push_back(k);
    unjudgedTargets_ = std::move(left);
}

// Whether a path to the target port has answered REPORT LUNS and named
// each of its LUNs.
bool ScsiLayer::answered(unsigned long tarAddrId) const
{
    for (const LunPathTable& pt : lunPaths_)
        if (pt.open && pt.active && pt.tarAddrId == tarAddrId &&
            std::none_of(pt.tarLuns.begin(), pt.tarLuns.end(),
                         [](const TarLunTable& lun) { return lun.lunWwn == "NULL"; }))
            return true;
    return false;
}

// Whether the node port has registered with the name server.
bool ScsiLayer::registered(cModule* port)
{
    cModule* layer = port && port->parentModule() ? port->parentModule()->submodule("Fc4", port->index()) : nullptr;
    return layer && layer->hasPar("nsRegDone") && layer->par("nsRegDone").boolValue();
}

// True when the row's preferred target is still to be judged.
bool ScsiLayer::check_mask_row(const LunMaskTable& row, const std::string& file)
{
    const std::string where = " Please check section [2.1] of the file \"" + file + "\"";
    const std::string device = std::string(device_kind()) + " " + device_->fullPath();
    if (!offers(row.lunWwn)) {
        std::string cause;
        if (const cModule* port = port_offering_past_limit(row))
            cause = opp_format("\nThe target port %s does offer it, past the first %d LUN(s) of each target that "
                               "MaxTarLun lets the %s keep: MaxTarLun is field %d of section [1] of the file \"%s\"",
                               port->fullPath().c_str(), maxTarLun_, device_kind(), max_tar_lun_setting().column + 1,
                               file.c_str());
        user_warning(this, "The LUN mask of " + device + " names LUN \"" + row.lunWwn +
                               "\", which no target it reaches offers." + where + cause);
        return false;
    }
    return row.priTarWwpn != "-";
}

// True when judged: the target has answered, or it is the end of the run.
bool ScsiLayer::judge_preferred_target(const LunMaskTable& row, const std::string& file, bool atEnd)
{
    const std::string where = " Please check section [2.1] of the file \"" + file + "\"";
    const std::string device = std::string(device_kind()) + " " + device_->fullPath();
    const std::string prefers = "LUN \"" + row.lunWwn + "\" of " + device + " prefers the target port " +
                                row.priTarWwpn + " (PRI_TAR_WWPN), which offers it on no path of the " + device_kind();
    const std::string takesAnother = ": the LUN's I/O takes another path.";
    const unsigned long priTar = primary_address(row.priTarWwpn, root_);
    cModule* port = root_->moduleByRelativePath(row.priTarWwpn.c_str());
    const bool cabled = cable_far_port(port) != nullptr;
    if (atEnd && stopping_limit() && cabled && !registered(port))
        return false;
    if (priTar == 0 && (!cabled || atEnd)) {
        // A port that never logged in to the fabric has no address.
        user_warning(this, prefers + (cabled ? " (a port whose link never came up)" : " (a port without a cable)") +
                               takesAnother + where);
        return true;
    }
    if (!atEnd && (priTar == 0 || !answered(priTar)))
        return false;
    if (!offers(row.lunWwn, priTar))
        user_warning(this, prefers + " (a port in no zone with the " + device_kind() +
                               "'s ports, or one without the LUN)" + takesAnother + where + " and the ZoneSet file");
    return true;
}

namespace {

// A node port, by its N_Port address.
cModule* node_port_with_address(unsigned long addressId)
{
    for (int id = 0; id <= simulation.lastModuleId(); ++id) {
        cModule* m = simulation.module(id);
        if (m && std::strcmp(m->name(), "NxPort") == 0 && m->hasPar("addressId") &&
            static_cast<unsigned long>(m->par("addressId").longValue()) == addressId)
            return m;
    }
    return nullptr;
}

// Whether a LUN controller of `device` serves the LUN.
bool serves_lun(const cModule* device, const std::string& lunWwn)
{
    const std::string inside = device->fullPath() + ".";
    for (int id = 0; id <= simulation.lastModuleId(); ++id) {
        cModule* m = simulation.module(id);
        if (m && m->hasPar("lunWwn") && lunWwn == m->par("lunWwn").stringValue() &&
            m->fullPath().compare(0, inside.size(), inside) == 0)
            return true;
    }
    return false;
}

} // namespace

// The target port of a path whose LUN list MaxTarLun cut short, when the
// port's device serves the row's LUN: the host reaches the LUN and left it
// out. Null when there is none. Looked for once, when a row is warned of.
const cModule* ScsiLayer::port_offering_past_limit(const LunMaskTable& row) const
{
    for (const LunPathTable& pt : lunPaths_) {
        if (!pt.open || !pt.lunsLeftOut || !row.mask[pt.initiator])
            continue;
        cModule* port = node_port_with_address(pt.tarAddrId);
        if (port && serves_lun(locate_port(port).device, row.lunWwn))
            return port;
    }
    return nullptr;
}

// A LUN that no mask row names gets no active path, so every I/O to it
// aborts: said at the first.
void ScsiLayer::warn_if_unmasked(const std::string& lunWwn)
{
    for (int k = 0; k < maskNum_; ++k)
        if (lunMask_[k].used && lunMask_[k].lunWwn == lunWwn)
            return;
    if (!unmaskedLuns_.insert(lunWwn).second)
        return;
    user_warning(this, "Host " + config_owner()->fullPath() + " has I/O for LUN \"" + lunWwn +
                           "\", which no row of its LUN mask names: every I/O to it aborts. Please check section "
                           "[2.1] of the file \"" +
                           std::string(config_owner()->par("confFile").stringValue()) + "\"");
}

const LunMaskTable* ScsiLayer::mask_row(const std::string& lunWwn) const
{
    for (int k = 0; k < maskNum_; ++k)
        if (lunMask_[k].used && lunMask_[k].lunWwn == lunWwn)
            return &lunMask_[k];
    return nullptr;
}

namespace {

// The node ports of the run that hold an N_Port address, by address.
std::map<unsigned long, cModule*> node_ports_by_address()
{
    std::map<unsigned long, cModule*> ports;
    for (int id = 0; id <= simulation.lastModuleId(); ++id) {
        cModule* m = simulation.module(id);
        if (m && std::strcmp(m->name(), "NxPort") == 0 && m->hasPar("addressId") && m->par("addressId").longValue())
            ports.emplace(static_cast<unsigned long>(m->par("addressId").longValue()), m);
    }
    return ports;
}

} // namespace

// The device sends a LUN's I/O over one path; when targets of two arrays
// offer the same LUN name, which array takes it depends on which path wins.
// Each such LUN is named once, with the two arrays and a port of each.
void ScsiLayer::warn_of_luns_of_two_arrays()
{
    std::map<std::string, unsigned long> firstTarget; // a target port offering each LUN
    std::map<unsigned long, cModule*> ports;          // looked up once, when a LUN has a second target
    std::set<std::string> said;
    for (const LunPathTable& pt : lunPaths_) {
        if (!pt.open)
            continue;
        for (const TarLunTable& lun : pt.tarLuns) {
            const auto [first, isNew] = firstTarget.emplace(lun.lunWwn, pt.tarAddrId);
            if (isNew || first->second == pt.tarAddrId || said.count(lun.lunWwn))
                continue;
            if (ports.empty())
                ports = node_ports_by_address();
            cModule* one = ports[first->second];
            cModule* other = ports[pt.tarAddrId];
            if (!one || !other)
                continue;
            const PortLocation oneArray = locate_port(one);
            const PortLocation otherArray = locate_port(other);
            if (oneArray.device == otherArray.device)
                continue;
            said.insert(lun.lunWwn);
            user_warning(this, "Two arrays offer LUN \"" + lun.lunWwn + "\" to " + device_kind() + " " +
                                   device_->fullPath() + ": " + oneArray.device->fullPath() + " through " +
                                   one->fullPath() + " and " + otherArray.device->fullPath() + " through " +
                                   other->fullPath() + ". The " + device_kind() +
                                   " takes them for one LUN and sends its I/O to the array of the path it chooses. "
                                   "Please check section [6] of the files \"" +
                                   oneArray.confFile + "\" and \"" + otherArray.confFile + "\" and the ZoneSet file");
        }
    }
}
