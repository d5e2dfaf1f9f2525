#pragma once

#include <string>
#include <vector>

class cModule;

// What holds a run up. A run ends once its workload, its link events and
// every running flush are over, and until then each statistics writer
// re-arms every period: one time set far beyond the others keeps the run
// going, writing periodic rows all the while, to `sim-time-limit` or, without
// one, for as long as that time says.
//
// The readers of such times note them here as they read them. Once every
// module is initialised, the run's times are checked, and each that lies
// beyond `sim-time-limit` is warned of (user_warning), naming its setting, its
// value and where it stands; without a limit, each that holds the run more
// than a day of simulated time past its workload. So are the statistics
// periods of omnetpp.ini and the link events' end (`evEndDelay`), which
// the check reads from the root itself, a statistics period that would
// write more than a gigabyte over the run, and a run whose hosts have no
// workload at all.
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
    // LUN is ready and, at its mean gap, issues its last I/O `length` seconds
    // later (0 when the gap has no simple mean).
    void note_stream(const cModule* by, double start, double length, long ios, const std::string& what,
                     const std::string& check);
    // A moment that the run lasts until: a link event.
    void note_moment(const cModule* by, double at, const std::string& what, const std::string& check);
    // A period by which the run can outlast its work: a flush or a clean
    // re-arms every period until its control memory is done.
    void note_period(const cModule* by, double period, const std::string& what, const std::string& check);

    // What the checks go by, in seconds.
    static constexpr double DAY = 86400;
    static constexpr double GIGABYTE = 1e9;

  private:
    enum class Kind { STREAM, MOMENT, PERIOD };
    struct Note {
        const cModule* by;
        Kind kind;
        double seconds;
        double end; // a stream's expected end
        long ios;
        std::string what, check;
        bool warned;
    };

    void note(const cModule* by, Note note);
    void check_run();
    void check_notes(double workloadEnd);
    void check_stream(Note& n);
    void check_moment(Note& n, double workloadEnd);
    void check_period(Note& n);
    // Whether the run lasting to `at` outlasts the limit or, without one, its
    // workload by more than a day.
    bool holds_past(double at, double workloadEnd) const;
    void warn(Note& n, const std::string& why);
    void check_link_events_end(double workloadEnd);
    void check_root_periods();
    void check_for_workload();
    bool limited() const;
    // " lies beyond sim-time-limit = 120s (omnetpp.ini line 4)".
    std::string beyond_limit() const;
    // The run's expected length: the limit, or without one the latest of the
    // workload's expected end and the link events' end, leaving out those
    // warned of as holding the run.
    double expected_length() const;
    double link_events_end() const;
    // The first module of one of the `types`, null when none.
    static const cModule* first_of(const std::vector<const char*>& types);

    cModule* root_ = nullptr;
    std::vector<Note> notes_;
    bool streams_ = false;          // the streams run (skipScsiIo is false)
    bool linkEventsBeyond_ = false; // the link events end beyond the horizon
};
