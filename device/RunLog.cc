/*
 * Gives each log kind's opening text and reaches the run's single RunLog.
 */
#include "device/RunLog.h"

#include "sim/cSimulation.h"

const char* opening_of(LogKind kind)
{
    switch (kind) {
    case LogKind::WARNING: return "WARNING: ";
    case LogKind::ALERT: return "ALERT: ";
    case LogKind::NOTICE: return "NOTICE: ";
    }
    // Reached only by a value outside the three kinds.
    return "";
}

RunLog& RunLog::of_run()
{
    return simulation.runObject<RunLog>();
}
