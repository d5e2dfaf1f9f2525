/*
 * Maps the simulation's outcome to the name of the limit that ended the run, and tells whether a
 * limit other than sim-time-limit did.
 */
#include "device/RunLimit.h"

#include "sim/cSimulation.h"

const char* stopping_limit()
{
    switch (simulation.outcome()) {
    case RunOutcome::SIM_TIME_LIMIT: return "sim-time-limit";
    case RunOutcome::CPU_TIME_LIMIT: return "cpu-time-limit";
    case RunOutcome::MEMORY_LIMIT: return "memory limit";
    case RunOutcome::DISK_LIMIT: return "disk space limit";
    case RunOutcome::CPU_RLIMIT: return "CPU time limit";
    case RunOutcome::SIGNALLED: return "signal";
    default: return nullptr;
    }
}

bool stopped_short_of_sim_time_limit()
{
    const char* limit = stopping_limit();
    // A null name means the run ended by itself, so only a named limit other than sim-time-limit
    // counts.
    return limit && simulation.outcome() != RunOutcome::SIM_TIME_LIMIT;
}
