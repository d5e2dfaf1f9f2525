#pragma once

#include <string>
#include <unordered_set>

// What a row of the run's warnings log reports: a condition the run goes on
// past (a warning), a worse one (an alert), or a plain notice of progress,
// such as a path made.
enum class LogKind : unsigned char { WARNING, ALERT, NOTICE };

// The text that opens a row of `kind`: "WARNING: ", "ALERT: " or "NOTICE: ".
const char* opening_of(LogKind kind);

// The run's warnings log as the run keeps it: how many of its rows tell of
// something wrong, and the warnings given once. The root's `warningsCnt`
// counts the rows themselves. There is one per run: the first use in a run
// makes it, and it goes with the network, so a network set up afresh (the
// graphical program's Restart) starts with none. The rows are written by the
// modules (device/WarningsLog.h).
class RunLog {
  public:
    static RunLog& of_run();

    // Counts a row of `kind`.
    void count(LogKind kind)
    {
        if (kind != LogKind::NOTICE)
            ++warnings_;
    }
    // The rows that tell of something wrong: warnings and alerts.
    long warnings() const { return warnings_; }

    // True the first time in the run that `what` is asked for, false after:
    // a condition that several modules meet in one file is told once.
    bool first_time(const std::string& what) { return given_.insert(what).second; }

  private:
    long warnings_ = 0;
    std::unordered_set<std::string> given_;
};
