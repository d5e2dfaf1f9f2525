#pragma once

#include <string>

// The CPU time the process may use, `ulimit -t` (RLIMIT_CPU): at its soft
// limit the system sends SIGXCPU, and again each second, at its hard limit
// SIGKILL, which no program outlives. A run ends ahead of the lower of the
// two, at the end of the simulated instant it is in, with time left for its
// end: the instant, cut when it takes kInstantGrace, and the finish files.
class CpuTimeRlimit {
  public:
    // The CPU time left for the end of a run: the instant's grace, and the
    // finish files with a share of the limit to spare.
    static double keptForEnd(double limitSeconds, double instantGrace);
    // Reads the limit (none when both are unlimited).
    void read(double instantGrace);
    // Whether the CPU time used leaves no more than what the end takes; if
    // so, `why` says how much was used of what limit.
    bool runningOut(std::string& why) const;
    bool bounded() const { return limit_ > 0; }

  private:
    static double usedSeconds();

    double limit_ = 0;
    double kept_ = 0;
    const char* which_ = "";
};
