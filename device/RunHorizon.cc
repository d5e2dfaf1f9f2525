/*
 * Gathers the notes that modules make during set-up on workload streams, one-off moments, periodic
 * timers, statistics rows and LUN disks, and checks them all once set-up ends. check_run()
 * estimates when the workload and the link events end. It then warns of each stream, moment or
 * period that would keep the run going past sim-time-limit or, with no limit, more than DAY past
 * its work. It also warns when the statistics files are expected to exceed GIGABYTE. Its steps
 * come in an order: periods are range-checked first, notes whose condition fails are dropped, and
 * the workload end is reckoned before the checks that compare against it.
 */
#include "device/RunHorizon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "device/OutputFile.h"
#include "device/RootLookup.h"
#include "device/RootPeriods.h"
#include "device/StatisticsRows.h"
#include "device/StatisticsVolume.h"
#include "device/WarningsLog.h"
#include "sim/Sim.h"
#include "sim/cIniFile.h"

namespace {

// The tails of warnings: MEANWHILE when periodic writers go on until the run ends, IDLE when they
// stop.
const char* const MEANWHILE = ", writing its periodic statistics all the while";
const char* const IDLE = ", idle once its work is done";
const char* const NO_LIMIT = "and no sim-time-limit is set";

// False for a null module or one without a type.
bool of_type(const cModule* mod, const char* type)
{
    return mod && mod->moduleType() && std::strcmp(mod->moduleType()->name(), type) == 0;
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
    // check_run() runs once, when the network's set-up is done.
    simulation.atEndOfSetUp([this] { check_run(); });
}

void RunHorizon::join(const cModule* by)
{
    // The root is looked up at the first note only; find_root() stops the run when there is none.
    if (!root_)
        root_ = find_root(by);
}

void RunHorizon::note_stream(const cModule* by, double start, GapBounds gaps, long ios, const std::string& what,
                             const std::string& stream, const std::string& check, std::function<double()> lasts,
                             bool stoppedByLun, bool drawn)
{
    join(by);
    // EARLIEST_READY widens the low and high bounds but not the likely one: start 2 with gaps {1,
    // 3, 5} ends at {EARLIEST_READY + 3, 5, EARLIEST_READY + 7}.
    const GapBounds end{EARLIEST_READY + start + gaps.low, start + gaps.likely, EARLIEST_READY + start + gaps.high};
    notes_.push_back(
        {by, Kind::STREAM, start, end, ios, what, check, stream, 0, {}, std::move(lasts), stoppedByLun, drawn});
}

void RunHorizon::note_moment(const cModule* by, double at, const std::string& what, const std::string& check,
                             Writers writers, std::function<bool()> applies)
{
    join(by);
    notes_.push_back({by, Kind::MOMENT, at, {}, 0, what, check, "", 0, std::move(applies), {}, false, false, writers});
}

void RunHorizon::note_period(const cModule* by, double period, double rowBytes, const std::string& what,
                             const std::string& check, Writers writers)
{
    join(by);
    notes_.push_back({by, Kind::PERIOD, period, {}, 0, what, check, "", rowBytes, {}, {}, false, false, writers});
}

void RunHorizon::note_rows(const cModule* by, const char* setting, double files, double rowBytes)
{
    join(by);
    rows_.push_back({by, setting, files, rowBytes});
}

void RunHorizon::note_lun_stream(const std::string& lun, double start)
{
    // The earliest start per LUN is kept: starts of 5 then 3 leave 3.
    const auto [at, first] = lunStarts_.emplace(lun, start);
    if (!first)
        at->second = std::min(at->second, start);
}

void RunHorizon::note_lun_disks(const cModule* by, LunDisks disks)
{
    join(by);
    lunDisks_.emplace_back(by, std::move(disks));
}

// A LUN is a remote copy where another array copies its LUN of that name
// to it: only the copies of host writes reach it.
void RunHorizon::note_disk_rows()
{
    if (!streams_)
        return;
    // True when a module other than `by` copies its LUN of the same name away.
    const auto copied_by_other = [this](const cModule* by, const std::string& lun) {
        for (const auto& [other, d] : lunDisks_)
            if (other != by && d.lun == lun && d.copiedAway)
                return true;
        return false;
    };
    for (const auto& [by, d] : lunDisks_) {
        const auto stream = lunStarts_.find(d.lun);
        if (stream == lunStarts_.end())
            continue;
        const double read = EARLIEST_READY + stream->second;
        // A remote copy's primaries get rows only from writeBack after the first reads; mirrors
        // always do.
        const bool copy = !d.copiedAway && copied_by_other(by, d.lun);
        rows_.push_back(
            {by, "dskStatTimeScale", d.primaries, statistics_rows::DSK_STAT_ROW, copy ? read + d.writeBack : read});
        rows_.push_back({by, "dskStatTimeScale", d.mirrors, statistics_rows::DSK_STAT_ROW, read + d.writeBack});
    }
}

bool RunHorizon::limited() const
{
    return simulation.simTimeLimit() < MAXTIME;
}

std::string RunHorizon::limit_text() const
{
    std::string limit = seconds_text(simulation.simTimeLimit());
    const cIniFile* ini = simulation.iniFile();
    // The ini file's own text, with its file and line, is preferred to the formatted seconds.
    if (const cIniFile::Entry* e = ini ? ini->find("General", "sim-time-limit") : nullptr)
        limit = e->value + " (" + e->file + " line " + std::to_string(e->line) + ")";
    return "sim-time-limit = " + limit;
}

std::string RunHorizon::beyond_limit() const
{
    return " lies beyond " + limit_text();
}

// Only the test bed's root holds every run-wide setting the checks read. A
// run limited to time 0 checks its set-up alone: nothing in it is to happen.
void RunHorizon::check_run()
{
    // The checks also need the root's run-wide settings and a limit above 0.
    if (!root_ || !root_->hasPar("skipScsiIo") || !root_->hasPar("evEndDelay") || !(simulation.simTimeLimit() > 0))
        return;
    refuse_root_periods_out_of_range();
    // Moments whose condition says they do not apply are dropped before any check or length reads
    // them.
    notes_.erase(std::remove_if(notes_.begin(), notes_.end(), [](const Note& n) { return n.applies && !n.applies(); }),
                 notes_.end());
    streams_ = !root_->par("skipScsiIo").boolValue();
    // From now on judge_stream() checks the ends that streams report later.
    checked_ = true;
    reckon_workload_end();
    check_notes();
    check_link_events_end();
    note_disk_rows();
    // The volume is built after note_disk_rows() has added the disk rows.
    StatisticsVolume volume(expected_length(), work_end(), stream_counts(), rows_);
    volume.add_root_periods(root_);
    check_root_periods(volume);
    add_noted_writers(volume);
    check_volume(volume);
    check_for_workload();
}

// The workload ends with its last stream's last completion; with
// skipScsiIo at once.
void RunHorizon::reckon_workload_end()
{
    // With streams on and none noted, nothing ends the workload: holds_past() is then always false
    // and work_end() infinite.
    workloadEnds_ = !streams_ || !stream_counts().empty();
    for (Note& n : notes_)
        if (n.kind == Kind::STREAM && streams_) {
            // A stream's extra running time widens only its high bound.
            if (n.lasts)
                n.end.high += n.lasts();
            workloadEnd_.low = std::max(workloadEnd_.low, n.end.low);
            workloadEnd_.high = std::max(workloadEnd_.high, n.end.high);
            likelyEnd_ = std::max(likelyEnd_, n.end.likely);
        }
}

// A period out of its range is refused before anything is said of it.
void RunHorizon::refuse_root_periods_out_of_range()
{
    for (const char* setting : ROOT_PERIODS)
        if (root_->hasPar(setting))
            time_scale_seconds(root_, root_, setting);
}

void RunHorizon::check_notes()
{
    for (Note& n : notes_)
        switch (n.kind) {
        case Kind::STREAM: check_stream(n); break;
        case Kind::MOMENT: check_moment(n); break;
        case Kind::PERIOD: check_period(n); break;
        }
}

void RunHorizon::check_stream(Note& n)
{
    if (!streams_)
        return;
    if (limited()) {
        // A stream starting past the limit while the rest of the workload ends before it loses all
        // its IOs; otherwise its own end is checked, unless its LUN stops it.
        if (EARLIEST_READY + n.seconds > simulation.simTimeLimit() &&
            rest_of_workload_end(n) < simulation.simTimeLimit())
            warn(n, beyond_limit() + ": the stream would start after the run is cut off there, so none of its " +
                        std::to_string(n.ios) + " IOs is generated, and the run, waiting for them, goes on to the " +
                        "limit");
        else if (!n.stoppedByLun)
            check_stream_end(n.by, n.end.low, n.stream, n.check, n.drawn);
        return;
    }
    // Idle before it: the streams that start no later end earlier.
    double before = 0;
    // The latest high end of the other streams that start no later: with one ending at 100 s, a
    // start after 100 s + DAY warns.
    for (const Note& o : notes_)
        if (&o != &n && o.kind == Kind::STREAM && o.seconds <= n.seconds)
            before = std::max(before, o.end.high);
    if (n.seconds > before + DAY)
        warn(n, " starts the stream more than a day of simulated time after the rest of the workload, " +
                    std::string(NO_LIMIT) + ": the run waits for it");
    else if (!n.stoppedByLun)
        check_stream_end(n.by, n.end.low, n.stream, n.check, n.drawn);
}

double RunHorizon::rest_of_workload_end(const Note& stream) const
{
    double end = 0;
    for (const Note& o : notes_)
        if (&o != &stream && o.kind == Kind::STREAM)
            end = std::max(end, o.end.high);
    return end;
}

void RunHorizon::judge_stream(const cModule* by, double end, const std::string& stream, const std::string& check,
                              bool drawn)
{
    // Ends reported before check_run() has run, or with skipScsiIo, are not checked.
    if (checked_ && streams_)
        check_stream_end(by, end, stream, check, drawn);
}

// The stream's own end, from the typical sum of its gaps: where they are
// drawn at random, the stream may yet end before it.
void RunHorizon::check_stream_end(const cModule* by, double end, const std::string& stream, const std::string& check,
                                  bool drawn)
{
    const std::string expected = stream + " is expected to end at " + seconds_text(end);
    if (limited() && end > simulation.simTimeLimit())
        user_warning(by, expected + ", which" + beyond_limit() + ": the run is " + (drawn ? "likely to be " : "") +
                             "cut off there before the stream is done." + check);
    else if (!limited() && end > DAY)
        user_warning(by, expected + ", more than a day of simulated time, " + NO_LIMIT + ": the run waits for it" +
                             MEANWHILE + "." + check);
}

bool RunHorizon::holds_past(double at) const
{
    if (!workloadEnds_)
        return false;
    if (!limited())
        return at > workloadEnd_.high + DAY;
    // With a limit, only a time past it counts, and only when the workload would have ended before
    // the limit.
    return at > simulation.simTimeLimit() && workloadEnd_.high < simulation.simTimeLimit();
}

std::string RunHorizon::workload_before_limit() const
{
    return ", while the workload is expected to end by " + seconds_text(workloadEnd_.high);
}

void RunHorizon::check_moment(Note& n)
{
    if (!holds_past(n.seconds))
        return;
    warn(n, limited() ? beyond_limit() + workload_before_limit() + ": the run waits for it and goes on to the limit"
                      : " holds the run more than a day of simulated time past its workload, " + std::string(NO_LIMIT) +
                            ": the run waits for it");
}

void RunHorizon::check_period(Note& n)
{
    // Without a limit a period warns past DAY, whatever the workload's end.
    if (limited() ? !holds_past(n.seconds) : !(n.seconds > DAY))
        return;
    warn(n, (limited() ? beyond_limit() + workload_before_limit()
                       : " is more than a day of simulated time, " + std::string(NO_LIMIT)) +
                ": the run ends only at a period after its work is done, so it can go on " +
                (limited() ? "to the limit" : "that long past its workload"));
}

void RunHorizon::warn(const Note& n, const std::string& why)
{
    user_warning(n.by, n.what + why + (n.writers == Writers::GO_ON ? MEANWHILE : IDLE) + "." + n.check);
}

// The link events end `evEndDelay` after the last of them; a last event
// beyond the horizon is warned of on its own.
void RunHorizon::check_link_events_end()
{
    const double last = root_->par("lastEvTime").doubleValue();
    const long holder = root_->par("lastEvModId").longValue();
    // A negative module id means no link event was noted; the warning then goes to the first
    // TxEvGenerator.
    const cModule* by = holder >= 0 ? simulation.module(static_cast<int>(holder)) : first_of({"TxEvGenerator"});
    const cPar& delay = root_->par("evEndDelay");
    Note end{by,
             Kind::MOMENT,
             link_events_end(),
             {},
             0,
             opp_format("evEndDelay = %s ms, which ends the link events at %s", delay.str().c_str(),
                        seconds_text(link_events_end()).c_str()) +
                 (holder >= 0 ? opp_format(" (their last at %g ms),", last * 1000) : std::string(" (there are none),")),
             ini_setting_check(delay),
             "",
             0,
             {},
             {},
             false,
             false,
             Writers::GO_ON};
    // A last event already past the horizon is not warned of here; without a module there is
    // nothing to warn on.
    if (by && !holds_past(last))
        check_moment(end);
}

double RunHorizon::link_events_end() const
{
    // evEndDelay is in ms: a last event at 2 s with a delay of 500 ms ends the link events at 2.5
    // s.
    return root_->par("lastEvTime").doubleValue() + root_->par("evEndDelay").doubleValue() / 1000;
}

// Every moment and period holds the run at least that long: a periodic
// timer armed at time 0 first fires one period later.
double RunHorizon::expected_length() const
{
    double length = length_without_root_periods();
    for (const char* setting : ROOT_PERIODS)
        if (root_->hasPar(setting))
            length = std::max(length, root_->par(setting).doubleValue() / 1000);
    return std::min(length, simulation.simTimeLimit());
}

double RunHorizon::length_without_root_periods() const
{
    // The likely end of the streams, not the latest one.
    double length = std::max(streams_ ? likelyEnd_ : 0.0, link_events_end());
    for (const Note& n : notes_)
        if (n.kind != Kind::STREAM)
            length = std::max(length, n.seconds);
    return length;
}

// The work is done once the workload and the link events are: each
// periodic writer then stops at its next period.
double RunHorizon::work_end() const
{
    if (!workloadEnds_)
        return std::numeric_limits<double>::infinity();
    return std::max(streams_ ? likelyEnd_ : 0.0, link_events_end());
}

// The periods of omnetpp.ini that some module of the run writes by.
void RunHorizon::check_root_periods(const StatisticsVolume& volume)
{
    for (const StatisticsVolume::Writer& w : volume.writers()) {
        // These writers stop once the work is done, so their warnings end with IDLE.
        Note held{w.first, Kind::PERIOD, w.period, {}, 0, w.what, w.check, "", 0, {}, {}, false, false, Writers::STOP};
        check_period(held);
    }
}

// The writers that the notes' periods re-arm, each of its own module.
void RunHorizon::add_noted_writers(StatisticsVolume& volume) const
{
    for (const Note& n : notes_)
        if (n.kind == Kind::PERIOD && n.rowBytes > 0)
            volume.add({n.what, n.check, n.by, 1, n.rowBytes, n.seconds, 0});
}

// ", about 3.52 GB in 32 files of rows of about 3299 bytes, the longest of
// Velmora.DataCtr1.Dev1.CtrlMemCch.CtrlMemCpu, of 100041 bytes".
std::string RunHorizon::share_text(const StatisticsVolume::Writer& w)
{
    std::string text = opp_format(", about %.3g GB in %.0f file%s of rows of about %.0f bytes", w.bytes / GIGABYTE,
                                  w.files, w.files == 1 ? "" : "s", w.rowBytes);
    // The longest file is named only when its rows are more than twice the average.
    if (w.largest && w.largestRow > 2 * w.rowBytes)
        text += opp_format(", the longest of %s, of %.0f bytes", w.largest->fullPath().c_str(), w.largestRow);
    return text;
}

// "the file \"Dev2.conf\": " before a writer that a line of a device's
// file sets, from its check: two devices' lines may read alike.
static std::string file_of(const StatisticsVolume::Writer& w)
{
    const size_t at = w.check.find("the file \"");
    // Only writers set by a "---> Line " of a device's file, with the file named in their check,
    // get the prefix.
    if (w.what.rfind("---> Line ", 0) != 0 || at == std::string::npos)
        return "";
    return w.check.substr(at) + ": ";
}

void RunHorizon::check_volume(const StatisticsVolume& volume)
{
    const double total = volume.total();
    // Volumes of GIGABYTE or less are not warned of.
    if (!(total > GIGABYTE))
        return;
    const std::vector<StatisticsVolume::Writer> writers = volume.largest_first();
    std::string most;
    // At most three writers, each with at least a tenth of the total: of 4 GB from writers of 2, 1
    // and 0.3 GB, the first two are named.
    for (size_t i = 0; i < writers.size() && i < 3 && writers[i].bytes >= total / 10; ++i)
        most += (i ? "; " : "") + file_of(writers[i]) + writers[i].what + share_text(writers[i]);
    // The reason the counted length ends where it does: the limit, a statistics period longer than
    // the rest of the run, or the expected end of the work.
    const bool byLimit = limited() && volume.length() >= simulation.simTimeLimit();
    const bool byPeriod = !byLimit && volume.length() > length_without_root_periods();
    user_warning(writers.front().first,
                 opp_format("The statistics files are expected to take about %.3g GB over the run's first %s (",
                            total / GIGABYTE, seconds_text(volume.length()).c_str()) +
                     (byLimit    ? limit_text()
                      : byPeriod ? std::string("the end of the longest statistics period, which holds it")
                                 : std::string("by when its workload, link events and flushes are expected to "
                                               "end; it may go on longer")) +
                     "), most of it from " + most + "." + writers.front().check);
}

std::map<const cModule*, long> RunHorizon::stream_counts() const
{
    std::map<const cModule*, long> counts;
    for (const Note& n : notes_)
        if (n.kind == Kind::STREAM)
            ++counts[n.by];
    return counts;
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
    // With no stream noted, the warning goes to the first IoGenerator, and only when there is one.
    user_warning(generator, std::string("No host has a workload (a row in section [3] of its configuration file), ") +
                                "so nothing ends the run's I/O: it goes on " +
                                (limited() ? "to sim-time-limit" : "without end, " + std::string(NO_LIMIT)) +
                                MEANWHILE + ". Please check section [3] of the hosts' files, or set skipScsiIo");
}

const cModule* RunHorizon::first_of(const std::vector<const char*>& types)
{
    // Modules are scanned by id; the first whose type is any of `types` is returned.
    for (int id = 0; id <= simulation.lastModuleId(); ++id)
        for (const char* type : types)
            if (const cModule* mod = simulation.module(id); of_type(mod, type))
                return mod;
    return nullptr;
}
