#include "device/RunLimit.h"

#include "sim/cSimulation.h"

const char* stopping_limit()
{
    switch (simulation.outcome()) {
    case RunOutcome::SIM_TIME_LIMIT: return "sim-time-limit";
    case RunOutcome::CPU_TIME_LIMIT: return "cpu-time-limit";
    default: return nullptr;
    }
}
