#include "device/RunHorizon.h"

#include <algorithm>
#include <cstring>

#include "device/RootLookup.h"
#include "device/WarningsLog.h"
#include "sim/Sim.h"
#include "sim/cIniFile.h"

namespace {

const char* const MEANWHILE = ", writing its periodic statistics all the while";
const char* const NO_LIMIT = "and no sim-time-limit is set";

// The writers of the statistics files that a period of omnetpp.ini re-arms,
// by module type, and the bytes each writes per period: a row of its file,
// or of each of its files (measured on the shipped test bed, whose rows grow
// little with its workload).
struct PeriodicWriter {
    const char* type;
    double bytes;
};
struct PeriodicOutput {
    const char* setting;
    std::vector<PeriodicWriter> writers;
};

const std::vector<PeriodicOutput>& periodic_outputs()
{
    static const std::vector<PeriodicOutput> outputs = {
        {"ioGenTimeScale", {{"IoGenerator", 60}}},
        {"cpuUtilTimeScale",
         {{"HostProcessor", 160}, {"ChipProcessor", 160}, {"CtrlMemProcessor", 160}, {"SwitchConstruct", 180}}},
        {"busUtilTimeScale", {{"PeripheralController", 38}, {"CacheSwitch", 38}}},
        {"cchUtilTimeScale", {{"CtrlMemProcessor", 420}}},
        {"ioOpenTimeScale", {{"ScsiLayer", 130}, {"ScsiRmtMirr", 130}, {"LunController", 130}}},
        {"eeStatTimeScale", {{"Fc2EeStat", 1140}}},
        {"dskStatTimeScale", {{"DiskDrive", 100}}},
        {"swStatTimeScale", {{"SwitchConstruct", 320}}},
        {"swCtrUpdTimeScale", {{"SwitchConstruct", 1600}}},
    };
    return outputs;
}

bool of_type(const cModule* mod, const char* type)
{
    return mod && mod->moduleType() && std::strcmp(mod->moduleType()->name(), type) == 0;
}

// " Please check the file \"omnetpp.ini\" line 30" for a root setting.
std::string ini_check(const cPar& par)
{
    const cPar::IniLine line = par.iniLine();
    if (!line.file)
        return " Please check the file \"omnetpp.ini\"";
    return opp_format(" Please check the file \"%s\" line %d", line.file, line.line);
}

std::string seconds_text(double seconds)
{
    return opp_format("%.6g s", seconds);
}

} // namespace

RunHorizon& RunHorizon::of_run()
{
    return simulation.runObject<RunHorizon>();
}

// The checks go with the network, as the object does.
RunHorizon::RunHorizon()
{
    simulation.atEndOfSetUp([this] { check_run(); });
}

void RunHorizon::join(const cModule* by)
{
    if (!root_)
        root_ = find_root(by);
}

void RunHorizon::note(const cModule* by, Note note)
{
    join(by);
    notes_.push_back(std::move(note));
}

void RunHorizon::note_stream(const cModule* by, double start, double length, long ios, const std::string& what,
                             const std::string& check)
{
    note(by, {by, Kind::STREAM, start, start + length, ios, what, check, false});
}

void RunHorizon::note_moment(const cModule* by, double at, const std::string& what, const std::string& check)
{
    note(by, {by, Kind::MOMENT, at, at, 0, what, check, false});
}

void RunHorizon::note_period(const cModule* by, double period, const std::string& what, const std::string& check)
{
    note(by, {by, Kind::PERIOD, period, 0, 0, what, check, false});
}

bool RunHorizon::limited() const
{
    return simulation.simTimeLimit() < MAXTIME;
}

std::string RunHorizon::beyond_limit() const
{
    std::string limit = seconds_text(simulation.simTimeLimit());
    const cIniFile* ini = simulation.iniFile();
    if (const cIniFile::Entry* e = ini ? ini->find("General", "sim-time-limit") : nullptr)
        limit = e->value + " (" + e->file + " line " + std::to_string(e->line) + ")";
    return " lies beyond sim-time-limit = " + limit;
}

// Only the test bed's root holds every run-wide setting the checks read. A
// run limited to time 0 checks its set-up alone: nothing in it is to happen.
void RunHorizon::check_run()
{
    if (!root_ || !root_->hasPar("skipScsiIo") || !root_->hasPar("evEndDelay") || !(simulation.simTimeLimit() > 0))
        return;
    streams_ = !root_->par("skipScsiIo").boolValue();
    double workloadEnd = 0;
    for (const Note& n : notes_)
        if (n.kind == Kind::STREAM && streams_)
            workloadEnd = std::max(workloadEnd, n.end);
    check_notes(workloadEnd);
    check_link_events_end(workloadEnd);
    check_root_periods();
    check_for_workload();
}

void RunHorizon::check_notes(double workloadEnd)
{
    for (Note& n : notes_)
        switch (n.kind) {
        case Kind::STREAM: check_stream(n); break;
        case Kind::MOMENT: check_moment(n, workloadEnd); break;
        case Kind::PERIOD: check_period(n); break;
        }
}

void RunHorizon::check_stream(Note& n)
{
    if (!streams_)
        return;
    if (limited()) {
        if (n.seconds > simulation.simTimeLimit())
            warn(n, beyond_limit() + ": the stream would start after the run is cut off there, so none of its " +
                        std::to_string(n.ios) + " IOs is generated, and the run, waiting for them, goes on to the " +
                        "limit");
        return;
    }
    // Idle before it: the streams that start no later end earlier.
    double before = 0;
    for (const Note& o : notes_)
        if (&o != &n && o.kind == Kind::STREAM && o.seconds <= n.seconds)
            before = std::max(before, o.end);
    if (n.seconds > before + DAY)
        warn(n, " starts the stream more than a day of simulated time after the rest of the workload, " +
                    std::string(NO_LIMIT) + ": the run waits for it");
}

bool RunHorizon::holds_past(double at, double workloadEnd) const
{
    return limited() ? at > simulation.simTimeLimit() : at > workloadEnd + DAY;
}

void RunHorizon::check_moment(Note& n, double workloadEnd)
{
    if (!holds_past(n.seconds, workloadEnd))
        return;
    warn(n, limited() ? beyond_limit() + ": the run waits for it and goes on to the limit"
                      : " holds the run more than a day of simulated time past its workload, " + std::string(NO_LIMIT) +
                            ": the run waits for it");
}

void RunHorizon::check_period(Note& n)
{
    if (limited() ? n.seconds > simulation.simTimeLimit() : n.seconds > DAY)
        warn(n, (limited() ? beyond_limit() : " is more than a day of simulated time, " + std::string(NO_LIMIT)) +
                    ": the run ends only at a period after its work is done, so it can go on " +
                    (limited() ? "to the limit" : "that long past its workload"));
}

void RunHorizon::warn(Note& n, const std::string& why)
{
    n.warned = true;
    user_warning(n.by, n.what + why + MEANWHILE + "." + n.check);
}

// The link events end `evEndDelay` after the last of them; a last event
// beyond the horizon is warned of on its own.
void RunHorizon::check_link_events_end(double workloadEnd)
{
    const double last = root_->par("lastEvTime").doubleValue();
    const long holder = root_->par("lastEvModId").longValue();
    const cModule* by = holder >= 0 ? simulation.module(static_cast<int>(holder)) : first_of({"TxEvGenerator"});
    const cPar& delay = root_->par("evEndDelay");
    Note end{by,
             Kind::MOMENT,
             link_events_end(),
             0,
             0,
             opp_format("evEndDelay = %s ms, which ends the link events at %s", delay.str().c_str(),
                        seconds_text(link_events_end()).c_str()) +
                 (holder >= 0 ? opp_format(" (their last at %g ms),", last * 1000) : std::string(" (there are none),")),
             ini_check(delay),
             false};
    linkEventsBeyond_ = holds_past(end.seconds, workloadEnd);
    if (by && !holds_past(last, workloadEnd))
        check_moment(end, workloadEnd);
}

double RunHorizon::link_events_end() const
{
    return root_->par("lastEvTime").doubleValue() + root_->par("evEndDelay").doubleValue() / 1000;
}

double RunHorizon::expected_length() const
{
    if (limited())
        return simulation.simTimeLimit();
    double length = linkEventsBeyond_ ? 0 : link_events_end();
    for (const Note& n : notes_)
        if (n.kind == Kind::STREAM && streams_ && !n.warned)
            length = std::max(length, n.end);
    return length;
}

void RunHorizon::check_root_periods()
{
    const double length = expected_length();
    const std::string lengthText =
        limited() ? "the " + seconds_text(length) + " of sim-time-limit"
                  : "the " + seconds_text(length) + " that the workload and the link events are expected to last";
    for (const PeriodicOutput& output : periodic_outputs()) {
        if (!root_->hasPar(output.setting))
            continue;
        const cPar& par = root_->par(output.setting);
        const double period = par.doubleValue() / 1000;
        const cModule* first = nullptr;
        long rows = 0;
        double bytes = 0;
        for (int id = 0; id <= simulation.lastModuleId(); ++id)
            for (const PeriodicWriter& w : output.writers)
                if (const cModule* mod = simulation.module(id); of_type(mod, w.type)) {
                    first = first ? first : mod;
                    ++rows;
                    bytes += w.bytes;
                }
        if (!first || !(period > 0))
            continue;
        const std::string what = std::string(output.setting) + " = " + par.str() + " ms";
        Note held{first, Kind::PERIOD, period, 0, 0, what, ini_check(par), false};
        check_period(held);
        const double periods = length / period;
        const double total = bytes * periods;
        if (total > GIGABYTE)
            user_warning(first, opp_format("%s writes about %.3g GB over the run: %ld rows each period, of about %.0f "
                                           "bytes, times %.4g periods in %s.",
                                           what.c_str(), total / GIGABYTE, rows, bytes / static_cast<double>(rows),
                                           periods, lengthText.c_str()) +
                                    ini_check(par));
    }
}

// Without a workload nothing ends the run's I/O phase.
void RunHorizon::check_for_workload()
{
    if (root_->par("skipScsiIo").boolValue())
        return;
    for (const Note& n : notes_)
        if (n.kind == Kind::STREAM)
            return;
    const cModule* generator = first_of({"IoGenerator"});
    if (!generator)
        return;
    user_warning(generator, std::string("No host has a workload (a row in section [3] of its configuration file), ") +
                                "so nothing ends the run's I/O: it goes on " +
                                (limited() ? "to sim-time-limit" : "without end, " + std::string(NO_LIMIT)) +
                                MEANWHILE + ". Please check section [3] of the hosts' files, or set skipScsiIo");
}

const cModule* RunHorizon::first_of(const std::vector<const char*>& types)
{
    for (int id = 0; id <= simulation.lastModuleId(); ++id)
        for (const char* type : types)
            if (const cModule* mod = simulation.module(id); of_type(mod, type))
                return mod;
    return nullptr;
}
