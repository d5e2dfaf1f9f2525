#pragma once

#include <string>
#include <vector>

class cModule;

// What holds a run up. A run ends once its workload, its link events and
// every running flush are over, and until then each statistics writer
// re-arms every period: one time set far beyond the others keeps the run
// going to `sim-time-limit` or, without one, for as long as that time says;
// the writers go on with it only where the time holds the work itself (a
// stream, a link event, a flush), and stop with the work where it holds the
// run alone (a login's time-out, a clean, a statistics period).
//
// The readers of such times note them here as they read them. Once every
// module is initialised, the run's times are checked against the workload's
// expected end: each stream ends at its LUN's readiness, its StartTime after
// it, the sum of its gaps and its last I/O's completion; no LUN is ready
// before its initiator port has logged in to the fabric. A time beyond
// `sim-time-limit` is warned of (user_warning), naming its setting, its value
// and where it stands, when the workload is expected to end before the
// limit, so that the time alone holds the run there; without a limit, each
// that holds the run more than a day of simulated time past its workload.
// So are the statistics periods of omnetpp.ini and the link events' end
// (`evEndDelay`), which the check reads from the root itself, a stream
// expected to end beyond the limit, statistics files expected to take more
// than a gigabyte over the run, and a run whose hosts have no workload.
//
// The estimates lean so that what is said is so: a stream is said to pass
// the limit when the typical sum of its gaps does (GapMean), and a time to
// hold the run when even the high bound of the workload's end, twice its
// sums of gaps, comes before it. A stream that its LUN's end may stop is
// judged when its LUN is known.
#include <functional>
#include <map>

#include "device/StatisticsVolume.h"

// Gaps, or a stream's end, in seconds.
struct GapBounds {
    double low = 0;    // typical, leaning low
    double likely = 0; // at the mean
    double high = 0;   // rarely passed; infinite where nothing bounds it
};

class RunHorizon {
  public:
    // The one of the run: made at the first note, it goes with the network.
    static RunHorizon& of_run();
    RunHorizon();

    // A module of the run whose checks `by` takes part in, though it may
    // note nothing: the checks run for any run that has one.
    void join(const cModule* by);

    // Each note names `what`, the setting and its value as the user wrote it
    // ("Line 12, field 3 \"200000\" (StartTime of LUN \"DB\")"), and `check`,
    // where it stands (" Please check section [3] of the file \"Host1.conf\"").

    // A workload stream of `ios` I/Os that starts `start` seconds after its
    // LUN is ready, whose gaps take `gaps` together; `stream` names the
    // stream and its gaps for the warning that it is expected to end past
    // the limit. `lasts` tells at the check the longest its last I/O can
    // take to complete. A stream that its LUN's end may stop is not judged
    // at set-up: `judge_stream` judges it once its LUN is known. `drawn`:
    // the gaps are drawn at random, so that the end is only likely.
    void note_stream(const cModule* by, double start, GapBounds gaps, long ios, const std::string& what,
                     const std::string& stream, const std::string& check, std::function<double()> lasts,
                     bool stoppedByLun, bool drawn);
    // A stream whose end is known to be `end` seconds at the earliest
    // (typically), judged against the limit now.
    void judge_stream(const cModule* by, double end, const std::string& stream, const std::string& check, bool drawn);

    // No LUN is ready before its initiator port logs in to the fabric, 0.1 s
    // after its link first comes up.
    static constexpr double EARLIEST_READY = 0.1;
    // Whether the statistics writers go on while a noted time holds the run:
    // they do while it holds the work (a link event, a flush), and stop with
    // the work where it holds the run alone.
    enum class Writers { GO_ON, STOP };
    // A moment that the run lasts until: a link event, or a time-out that is
    // never cancelled. `applies`, when given, tells at the check whether the
    // moment comes at all in this run.
    void note_moment(const cModule* by, double at, const std::string& what, const std::string& check, Writers writers,
                     std::function<bool()> applies = {});
    // A period by which the run can outlast its work: a flush or a clean
    // re-arms every period until its control memory is done, writing a row
    // of `rowBytes` each time.
    void note_period(const cModule* by, double period, double rowBytes, const std::string& what,
                     const std::string& check, Writers writers);

    // Rows that `by` writes to `files` files of its own every period of the
    // omnetpp.ini setting `setting`, counted in the run's statistics volume.
    void note_rows(const cModule* by, const char* setting, double files, double rowBytes);

    // A stream addresses the LUN named `lun` from `start` seconds after it
    // is ready.
    void note_lun_stream(const std::string& lun, double start);
    // The disks of a LUN of an array: each writes its rows of
    // dskStatTimeScale from the first sector request that reaches it. Reads
    // reach a LUN's primary disks as soon as a stream addresses it; writes
    // reach its mirror disks, and every disk of a remote copy, when the
    // array's cache writes them back, `writeBack` seconds later (0 for a
    // write-through cache). `copiedAway`: the array copies the LUN to a
    // remote copy of the same name.
    struct LunDisks {
        std::string lun;
        double primaries = 0, mirrors = 0;
        double writeBack = 0;
        bool copiedAway = false;
    };
    void note_lun_disks(const cModule* by, LunDisks disks);

    // What the checks go by, in seconds.
    static constexpr double DAY = 86400;
    static constexpr double GIGABYTE = 1e9;

  private:
    enum class Kind { STREAM, MOMENT, PERIOD };
    struct Note {
        const cModule* by;
        Kind kind;
        double seconds;
        GapBounds end; // a stream's expected end
        long ios;
        std::string what, check;
        std::string stream;
        double rowBytes = 0;
        std::function<bool()> applies;
        std::function<double()> lasts; // a stream's last I/O at most
        bool stoppedByLun = false;
        bool drawn = false; // a stream's gaps are drawn at random
        Writers writers = Writers::GO_ON;
    };

    void check_run();
    void refuse_root_periods_out_of_range();
    void reckon_workload_end();
    void check_notes();
    void check_stream(Note& n);
    void check_stream_end(const cModule* by, double end, const std::string& stream, const std::string& check,
                          bool drawn);
    // The latest expected end of the streams other than `stream`.
    double rest_of_workload_end(const Note& stream) const;
    void check_moment(Note& n);
    void check_period(Note& n);
    // Whether the run lasting to `at` is held by it: past the limit while
    // the workload ends before it or, without one, more than a day past the
    // workload.
    bool holds_past(double at) const;
    void warn(const Note& n, const std::string& why);
    void check_link_events_end();
    void check_root_periods(const StatisticsVolume& volume);
    void add_noted_writers(StatisticsVolume& volume) const;
    // The disks' rows, of the LUNs that some stream addresses.
    void note_disk_rows();
    void check_volume(const StatisticsVolume& volume);
    static std::string share_text(const StatisticsVolume::Writer& w);
    std::map<const cModule*, long> stream_counts() const;
    std::string workload_before_limit() const;
    void check_for_workload();
    bool limited() const;
    // " lies beyond sim-time-limit = 120s (omnetpp.ini line 4)".
    std::string beyond_limit() const;
    std::string limit_text() const;
    // The run's expected length: the smaller of the limit and the expected
    // end of its workload (at the means of its gaps), its moments and its
    // periods.
    double expected_length() const;
    // The same without the statistics periods of omnetpp.ini, unlimited.
    double length_without_root_periods() const;
    double link_events_end() const;
    // When the run's work, its workload and link events, is expected to be
    // done: infinite when nothing ends its I/O.
    double work_end() const;
    // The first module of one of the `types`, null when none.
    static const cModule* first_of(const std::vector<const char*>& types);

    cModule* root_ = nullptr;
    std::vector<Note> notes_;
    std::vector<StatisticsVolume::NotedRows> rows_;
    std::map<std::string, double> lunStarts_; // the earliest stream's, by LUN
    std::vector<std::pair<const cModule*, LunDisks>> lunDisks_;
    bool streams_ = false; // the streams run (skipScsiIo is false)
    GapBounds workloadEnd_;
    // The workload's end at the mean of its gaps where that is finite.
    double likelyEnd_ = 0;
    // Something ends the run's I/O: a workload, or skipScsiIo.
    bool workloadEnds_ = false;
    // The run's times were checked: streams judged later go by them too.
    bool checked_ = false;
};
