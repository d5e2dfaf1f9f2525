#include "sim/CpuTimeRlimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

#include "sim/cException.h"

namespace {
// The end of the shipped bed takes 0.03 s of CPU time, and of the burst of
// a million open I/Os 0.25 s; a twentieth of the limit covers a larger
// network and a slower machine.
constexpr double kFinishSeconds = 0.5;
constexpr double kShareToSpare = 0.05;
} // namespace

double CpuTimeRlimit::keptForEnd(double limitSeconds, double instantGrace)
{
    return instantGrace + kFinishSeconds + kShareToSpare * limitSeconds;
}

void CpuTimeRlimit::read(double instantGrace)
{
    limit_ = 0;
    rlimit cpu{};
    if (::getrlimit(RLIMIT_CPU, &cpu) != 0 || cpu.rlim_cur == RLIM_INFINITY)
        return;
    // The soft limit's SIGXCPU would end the run as a signal does; the
    // hard limit's SIGKILL would end it without its end.
    const bool softFirst = cpu.rlim_max == RLIM_INFINITY || cpu.rlim_cur < cpu.rlim_max;
    limit_ = static_cast<double>(std::min(cpu.rlim_cur, cpu.rlim_max));
    which_ = softFirst ? "the soft limit of CPU time of the process (ulimit -St)"
                       : "the limit of CPU time of the process (ulimit -t)";
    kept_ = keptForEnd(limit_, instantGrace);
}

double CpuTimeRlimit::usedSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

bool CpuTimeRlimit::runningOut(std::string& why) const
{
    if (limit_ <= 0)
        return false;
    const double used = usedSeconds();
    if (used + kept_ < limit_)
        return false;
    why = opp_format("%.1f s of CPU time used of %.0f s, %s; %.1f s left, kept for the end of the run", used, limit_,
                     which_, std::max(0.0, limit_ - used));
    return true;
}
