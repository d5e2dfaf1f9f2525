/*
 * Reads a link-event file at initialization and keeps only the lines under this port's own "@path"
 * section, as alternating down and up events, each stored as a delay from the event before. Each
 * generator writes its events to a shared report and records on the root module the latest
 * last-event time and which module holds it. In activity, one generator schedules EV_DONE after
 * the latest event plus evEndDelay. Every generator then sends EV_TX_OFF or EV_TX_ON to its
 * transmitter at each event's time. Only the first generator to load the file warns about lines
 * and sections that are ignored.
 */
#include "fcport/TxEvGenerator.h"

#include <cctype>
#include <cstring>
#include <iomanip>
#include <vector>

#include "device/InputFile.h"
#include "device/OutputFile.h"
#include "device/RunHorizon.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "messages/MsgKinds.h"
#include "network/RootModule.h"
#include "sim/DecimalNumber.h"
#include "sim/LineReader.h"

namespace {

// A line longer than this is fatal, not cut.
constexpr size_t MAX_LINE = 255;
const int LINE_WIDTH = 60;

// The printable non-blank characters of `text`, less any `skip`.
std::string printable(const std::string& text, char skip = '\0')
{
    // printable("@ a.b c", '@') gives "a.bc": blanks and tabs are dropped wherever they stand.
    std::string out;
    for (char c : text)
        if (std::isgraph(static_cast<unsigned char>(c)) && c != skip)
            out += c;
    return out;
}

// The values of an event line after its letter, which may stand against
// it ("d1000"), up to a ';', which begins a comment: runs of printable
// characters.
std::vector<std::string> event_values(const std::string& line)
{
    // The letter is skipped, and the text runs up to the first ';', or to the end when there is
    // none. "d 1000 ; down" gives {"1000"}, "d1000" gives {"1000"} and "u;x" gives no values.
    std::vector<std::string> values(1);
    for (char c : line.substr(1, line.find(';') - 1)) {
        if (std::isgraph(static_cast<unsigned char>(c)))
            values.back() += c;
        else if (!values.back().empty())
            values.emplace_back();
    }
    // A trailing run of blanks leaves an empty last value, which is removed, so a line without
    // values gives an empty vector.
    if (values.back().empty())
        values.pop_back();
    return values;
}

// The text of an event line's time: its first value.
std::string event_time_text(const std::string& line)
{
    const std::vector<std::string> values = event_values(line);
    return values.empty() ? std::string() : values.front();
}

// A line that begins with a TAB or a blank is skipped whatever it holds;
// one that holds more than a comment was most likely meant to be read.
bool is_indented_item(const std::string& line)
{
    // "  u 2000" is such an item, while "\t; note" and a line of blanks are not.
    if (line.empty() || (line[0] != '\t' && line[0] != ' '))
        return false;
    const size_t first = line.find_first_not_of(" \t\r");
    return first != std::string::npos && line[first] != ';';
}

void write_header(std::ostream& out)
{
    out << "Velmora Link Events Configuration ...... " << '\n' << std::string(LINE_WIDTH, '=') << '\n';
}

} // namespace

const char* TxEvGenerator::event_file() const
{
    return root_->par("linkEventFile").stringValue();
}

void TxEvGenerator::initialize()
{
    prevTimeMs_ = 0;
    events_.clear();
    root_ = find_root(this);
    // maxLinkEv caps the number of events one port may have and must be at least 1.
    maxLinkEv_ = root_long_setting(this, root_, "maxLinkEv");
    if (maxLinkEv_ < 1)
        refuse_root_worded(this, root_, "maxLinkEv",
                           "---> Invalid \"maxLinkEv\". Value must > 0. Please check the file \"omnetpp.ini\"");
    minEvInt_ = root_double_setting(this, root_, "minEvInt");
    // minEvInt is in milliseconds and must be at least 1000; add_link_event applies it to the
    // first event too, counted from 0 ms.
    if (minEvInt_ < 1000)
        refuse_root_worded(
            this, root_, "minEvInt",
            "---> Invalid \"minEvInt\". Inter-events time must >= 1000ms. Please check the file \"omnetpp.ini\"");
    // A negative delay would put the end of the link events before their start.
    const double evEndDelay = root_double_setting(this, root_, "evEndDelay");
    if (evEndDelay < 0)
        refuse_root_worded(this, root_, "evEndDelay",
                           "---> Invalid \"evEndDelay\". Value must >= 0. Please check the file \"omnetpp.ini\"");
    // The delay also has an upper bound from the settings catalogue; a value that does not
    // compare, such as NaN, fails this test too.
    const Setting& endDelay = setting(SettingFile::INI, "", "evEndDelay");
    if (!(evEndDelay <= endDelay.max))
        refuse_root_worded(
            this, root_, "evEndDelay",
            "---> Invalid \"evEndDelay\". Value must be within %s. Please check the file \"omnetpp.ini\"",
            range_text(endDelay).c_str());

    port_ = parentModule()->parentModule();
    // Events are loaded only when the port's link_out route reaches a far gate; the peer is the
    // grandparent of the module that owns that gate.
    cGate* out = port_->findGate("link_out") >= 0 ? port_->gate("link_out") : nullptr;
    double delay;
    cGate* far = out ? out->route(delay) : nullptr;
    if (far) {
        cModule* fc1 = far->ownerModule()->parentModule();
        peer_ = fc1 ? fc1->parentModule() : nullptr;
        load_link_events();
    }
    // A port with no events writes nothing to the report and leaves the root's last-event record
    // as it is.
    if (!events_.empty())
        display_link_event();
}

void TxEvGenerator::load_link_events()
{
    const char* file = event_file();
    std::ifstream in = open_input_file(this, file);
    ownSeen_ = peerSeen_ = false;
    section_ = NO_SECTION;
    // The root flag is added by the first generator that loads, so only that one gives the
    // file-wide warnings; the others read the same file quietly.
    checksSections_ = !root_->hasPar("linkEvSectionsChecked");
    if (checksSections_)
        root_->addPar("linkEvSectionsChecked").setBoolValue(true);
    // rootPath_ is the prefix a path from the file must carry to match a module's full path
    // exactly.
    rootPath_ = root_->fullPath() + ".";
    std::string line;
    LineReader lines(in, MAX_LINE);
    for (LineReader::Result got; (got = lines.next(line)) != LineReader::END;) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (got == LineReader::TOO_LONG)
            error("---> Link Events : found a line longer than %d characters. Please check the file \"%s\"",
                  static_cast<int>(MAX_LINE), file);
        // Lines that are empty or begin with a TAB, newline, CR, blank or ';' are skipped. A line
        // beginning with a NUL is skipped too, since strchr also matches the NUL that ends its
        // set.
        if (line.empty() || std::strchr("\t\n\r ;", line[0])) {
            if (checksSections_ && is_indented_item(line))
                warn_of_ignored_line(line, lines.lineNumber(), "is indented, and an indented line is ignored");
            // The line's text is shown without the NUL, which would end it.
            if (checksSections_ && line[0] == '\0' && !printable(line).empty())
                warn_of_ignored_line(line.substr(1), lines.lineNumber(), "begins with a NUL byte, so it is ignored");
            continue;
        }
        // An '@' line opens a section, and its path is every printable character except '@', so "@
        // a.b" names "a.b". An '@' line with nothing printable changes no section.
        if (line[0] == '@') {
            const std::string path = printable(line, '@');
            if (!path.empty())
                take_section_line(path, lines.lineNumber());
            continue;
        }
        // Such lines are never parsed, whichever port they might be for.
        if (section_ == NO_SECTION && checksSections_)
            warn_of_ignored_line(line, lines.lineNumber(),
                                 "comes before the first port line (\"@...\") and is ignored");
        // Lines in other ports' sections are read past without any check.
        if (ownSeen_ && section_ == OWN_SECTION) {
            eventLine_ = lines.lineNumber();
            take_event_line(line);
        }
    }
}

void TxEvGenerator::take_section_line(const std::string& path, long line)
{
    const char* file = event_file();
    portName_ = path;
    // The path must name the module exactly; the kernel's lookup would read
    // "NxPort[0];x" as NxPort[0].
    cModule* mod = root_->moduleByRelativePath(path.c_str());
    if (mod && mod->fullPath() != rootPath_ + path)
        mod = nullptr;
    // A path that names no module is fatal, with why_no_module's reason added.
    if (!mod)
        error("---> Link Event : found invalid port name \"%s\". Please check the file \"%s\"\nLine %ld: %s",
              path.c_str(), file, line, why_no_module(path).c_str());
    if (checksSections_)
        warn_unless_cabled_port(mod, file);
    // No two modules have the same full path.
    if (mod == port_) {
        section_ = OWN_SECTION;
        // A second section for this port is fatal, while sections for any other module may repeat.
        if (ownSeen_)
            error("---> Link Events : found duplicate port name: \"%s\" in the file \"%s\"", path.c_str(), file);
        ownSeen_ = true;
    } else if (peer_ && mod == peer_) {
        section_ = OTHER_SECTION;
        peerSeen_ = true;
    } else {
        // A section for a module that is neither this port nor its peer only stops event reading
        // until the next '@' line.
        section_ = OTHER_SECTION;
        return;
    }
    // Events may be written for only one end of a cable: this port's section and its peer's are
    // fatal together, in either order.
    if (ownSeen_ && peerSeen_)
        error("---> Link Events : \"%s\" and \"%s\" cannot coexist. Please check the file \"%s\" and choose only one "
              "of them",
              port_->fullPath().c_str(), peer_->fullPath().c_str(), file);
}

std::string TxEvGenerator::why_no_module(const std::string& path) const
{
    // The reasons are tried in order, and the first that fits is returned.
    if (path.find(';') != std::string::npos)
        return "a port line reads all its printable characters as the path, a ';' comment too: a comment takes a "
               "line of its own";
    const std::string own = cModule::ownIndexPath(path);
    if (own != path)
        return "\"" + path + "\" names a module only as \"" + own +
               "\": a module path is written as the module's own, without leading zeros";
    const cModule* found = root_->moduleByRelativePath(path.c_str());
    if (found)
        return "\"" + path + "\" is not written as the path of " + found->fullPath() +
               ", which the line must give exactly";
    // The longest start of the path that names a module, and the step after it.
    const cModule* parent = root_;
    size_t from = 0;
    // With root Top and path "sw1.port9", where Top.sw1 exists but has no port9, the loop stops
    // with parent Top.sw1 and from 4, and the text reads "Top.sw1 has no module port9".
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1)) {
        const cModule* m = root_->moduleByRelativePath(path.substr(0, dot).c_str());
        if (!m || m->fullPath() != rootPath_ + path.substr(0, dot))
            break;
        parent = m;
        from = dot + 1;
    }
    const size_t end = path.find('.', from);
    return parent->fullPath() + " has no module " + path.substr(from, end == std::string::npos ? end : end - from);
}

void TxEvGenerator::warn_unless_cabled_port(const cModule* mod, const char* file)
{
    // A module counts as a port when it has link_out and a submodule Fc1.TxEvGen; both checks only
    // warn, and loading goes on.
    const bool isPort = mod->findGate("link_out") >= 0 && mod->moduleByRelativePath("Fc1.TxEvGen");
    double delay;
    if (!isPort)
        user_warning(this, "Link Events : \"" + portName_ +
                               "\" is not a port; its events are ignored. Please check "
                               "the file \"" +
                               file + "\"");
    else if (!const_cast<cModule*>(mod)->gate("link_out")->route(delay))
        user_warning(this, "Link Events : \"" + portName_ +
                               "\" is not cabled; its events are ignored. Please "
                               "check the file \"" +
                               file + "\"");
}

void TxEvGenerator::warn_of_ignored_line(const std::string& line, long lineNumber, const char* why)
{
    user_warning(this, "Link Events : line " + std::to_string(lineNumber) + " \"" + line + "\" " + why +
                           ". Please check the file \"" + event_file() + "\"");
}

void TxEvGenerator::take_event_line(const std::string& line)
{
    const char* file = event_file();
    // Blanks are removed before the letter is taken, while the time is read from the line as
    // written.
    const std::string text = printable(line);
    if (text.empty())
        return;
    // Letters are taken in either case. The first event must be a down, and downs and ups must
    // alternate: "d 1000", "u 3000", "d 5000" pass, while a "u" first or two "d" lines in a row
    // are fatal.
    switch (text[0]) {
    case 'U':
    case 'u':
        if (events_.empty())
            error("---> Link Events : \"%s\" - first event should always be Link Down. Please check the file \"%s\"",
                  portName_.c_str(), file);
        if (events_.back().up)
            error("---> Link Events : \"%s\" found consecutive Link Up events. Check the event prior to \"%s\". "
                  "Please look into the file \"%s\" to make a correction",
                  portName_.c_str(), line.c_str(), file);
        add_link_event(true, event_time(line), line, portName_);
        break;
    case 'D':
    case 'd':
        if (!events_.empty() && !events_.back().up)
            error("---> Link Events : \"%s\" found consecutive Link Down events. Check the event prior to \"%s\". "
                  "Please look into the file \"%s\" to make a correction",
                  portName_.c_str(), line.c_str(), file);
        add_link_event(false, event_time(line), line, portName_);
        break;
    default:
        error("---> Link Events : \"%s\" found unknown event \"%s\". Please check the file \"%s\"", portName_.c_str(),
              line.c_str(), file);
    }
}

double TxEvGenerator::event_time(const std::string& line) const
{
    // An event line is its letter and its time: a time missing, or a value
    // or text after it, is refused rather than read as some other time.
    const std::vector<std::string> values = event_values(line);
    // "u 3000" gives 3000. "u 3000ms" stops at "ms" and is fatal, "u 3000 ms" is fatal as a second
    // value, and "u" alone is fatal as having no time.
    const std::string written = values.empty() ? std::string() : values.front();
    double timeMs = 0;
    const char* end = nullptr;
    if (values.size() > 1)
        error("---> Link Events : \"%s\" found \"%s\" after the timer value of the event \"%s\". Please check the "
              "file \"%s\"\nLine %ld holds %zu values after the event's letter, where an event line is its letter and "
              "its time in ms",
              portName_.c_str(), values[1].c_str(), line.c_str(), event_file(), eventLine_, values.size());
    if (written.empty())
        error("---> Link Events : \"%s\" found no timer value for the event \"%s\". Please check the file \"%s\"\n"
              "Line %ld holds the event's letter alone, where an event line is its letter and its time in ms",
              portName_.c_str(), line.c_str(), event_file(), eventLine_);
    if (readDecimalDouble(written.c_str(), timeMs, &end) == DecimalStatus::OK && *end != '\0')
        error("---> Link Events : \"%s\" found \"%s\" after the timer value of the event \"%s\". Please check the "
              "file \"%s\"\nLine %ld, field 2 \"%s\": an event line is its letter and its time in ms",
              portName_.c_str(), end, line.c_str(), event_file(), eventLine_, written.c_str());
    // Times below 0 are left to the interval check.
    const Setting& s = setting(SettingFile::LINK_EVENTS, "@port", "time");
    if (!(timeMs <= s.max))
        refuse_out_of_range_at(
            this, value_place(eventLine_, 1, written, s),
            "---> Link Events : \"%s\" found timer value out of range for the event \"%s\". Event times must be "
            "within %s. Please check the file \"%s\"",
            portName_.c_str(), line.c_str(), range_text(s).c_str(), event_file());
    return timeMs;
}

bool TxEvGenerator::validate_interval(double intervalMs)
{
    return intervalMs >= minEvInt_;
}

void TxEvGenerator::add_link_event(bool up, double timeMs, const std::string& line, const std::string& port)
{
    const char* file = event_file();
    // The count is checked before the interval, so an event past maxLinkEv is refused whatever its
    // time.
    if (static_cast<long>(events_.size()) >= maxLinkEv_)
        refuse_out_of_range_at(this,
                               opp_format("Line %ld is the port's event %ld; maxLinkEv is set as %s", eventLine_,
                                          static_cast<long>(events_.size()) + 1,
                                          root_setting_place(root_, "maxLinkEv").c_str()),
                               "---> Link Events : \"%s\" can setup maximum %d events. Please check the file \"%s\"",
                               port.c_str(), static_cast<int>(maxLinkEv_), file);
    // Intervals run from the previous event, the first from 0 ms. Events at 2000 and 5000 ms are
    // stored as delays of 2.0 and 3.0 s; 5000 followed by 5500 with minEvInt 1000 is refused.
    const double interval = timeMs - prevTimeMs_;
    if (!validate_interval(interval))
        refuse_out_of_range_at(
            this,
            opp_format("Line %ld, field 2 \"%s\": an event comes at least minEvInt, %g ms, after the event before "
                       "it, the first at least that after 0 ms",
                       eventLine_, event_time_text(line).c_str(), minEvInt_),
            "---> Link Events : \"%s\" found wrong timer value for the event \"%s\". Inter-events time should >= "
            "%.3f ms. Please check the file \"%s\"",
            port.c_str(), line.c_str(), minEvInt_, file);
    events_.push_back({interval / 1000.0, up});
    prevTimeMs_ = timeMs;
    // Each event's absolute time, in seconds, is noted with RunHorizon together with the port,
    // line and text it came from.
    RunHorizon::of_run().note_moment(this, timeMs / 1000.0,
                                     "Link Events : \"" + port + "\" line " + std::to_string(eventLine_) + " \"" +
                                         line + "\", an event at " + opp_format("%.15g", timeMs) + " ms,",
                                     std::string(" Please check the file \"") + file + "\"",
                                     RunHorizon::Writers::GO_ON);
}

void TxEvGenerator::display_link_event()
{
    // The delays are summed back into absolute times in seconds for the report.
    double at = 0;
    for (size_t i = 0; i < events_.size(); ++i) {
        at += events_[i].delay;
        write_linkev_conf(events_[i].up ? "PORT_UP" : "PORT_DOWN", at, static_cast<int>(i));
    }
    cPar& lastTime = root_->par("lastEvTime");
    // The root keeps the latest last event over all generators. If this port's last event is at
    // 5.0 s and the root holds 4.0, the root takes 5.0 and this module's id; a tie leaves the
    // earlier holder.
    if (at > lastTime.doubleValue()) {
        lastTime.setDoubleValue(at);
        root_->par("lastEvModId").setLongValue(id());
    }
}

void TxEvGenerator::write_linkev_conf(const char* eventType, double timeSec, int index)
{
    // The shared file is opened for each row; index 0 adds this port's block head, and the last
    // index adds its closing rule.
    OutputStream out = open_shared_output(this, root_->par("linkEvConfFile").stringValue(),
                                          root_->par("linkEvConfFileNew"), write_header);
    if (index == 0)
        out << "WWPN : " << port_->fullPath() << '\n'
            << std::string(LINE_WIDTH, '-') << '\n'
            << std::setw(15) << "EventType" << std::setw(20) << "SimTime(ms)" << '\n';
    // Times are printed in ms with four significant digits in the stream's default notation, so
    // 12.3456 s prints as 1.235e+04.
    out << std::setw(15) << eventType << std::setprecision(4) << std::setw(20) << timeSec * 1000.0 << '\n';
    if (index == static_cast<int>(events_.size()) - 1)
        out << std::string(LINE_WIDTH, '=') << '\n';
    out.finish();
}

void TxEvGenerator::activity()
{
    // Only one generator schedules EV_DONE: the one whose id is in lastEvModId, or any when it
    // holds -1. evEndMsgDone then keeps every later generator from scheduling it again.
    if (!root_->par("evEndMsgDone").boolValue()) {
        const long holder = root_->par("lastEvModId").longValue();
        if (holder == id() || holder == -1) {
            // lastEvTime is in seconds and evEndDelay in ms: with 5.0 s and 2000 ms, EV_DONE comes
            // 7.0 s after activity begins.
            const double end = root_->par("lastEvTime").doubleValue() + root_->par("evEndDelay").doubleValue() / 1000.0;
            scheduleAt(simTime() + end, new cMessage("EV_DONE", EV_DONE, 0));
            root_->par("evEndMsgDone").setBoolValue(true);
        }
    }
    for (const LinkEvent& e : events_) {
        // Each wait is the delay since the previous event, so delays of 2.0 and 3.0 s put the
        // events 2 and 5 s after activity begins.
        wait(e.delay);
        if (e.up)
            send(new cMessage("EV_TX_ON", EV_TX_ON, 0), "to_tx");
        else
            send(new cMessage("EV_TX_OFF", EV_TX_OFF, 0), "to_tx");
    }
    for (;;) {
        cMessage* msg = receive();
        EV << fullPath() << " --> " << msg->name() << "\n";
        // After the last event only EV_DONE is expected, and any other message is fatal.
        switch (msg->kind()) {
        case EV_DONE:
            delete msg;
            // The run is marked done only when ioDone is already set as well.
            root_->par("evDone").setBoolValue(true);
            if (root_->par("ioDone").boolValue())
                root_->par("simDone").setBoolValue(true);
            break;
        default: {
            const std::string name = msg->name();
            delete msg;
            error("---> No idea know how to handle message: %s", name.c_str());
        }
        }
    }
}

// Declares the module's one gate, to_tx, on which activity sends the link events.
static const sDescrItem txEvGeneratorItems[] = {
    {'M', "default", nullptr, 0}, {'G', "to_tx", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

Define_Module_Interface(TxEvGenerator, txEvGeneratorItems);
Define_Module(TxEvGenerator, 8192);
