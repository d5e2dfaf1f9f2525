#include "device/StateEpoch.h"

#include <sstream>

#include "device/WarningsLog.h"
#include "sim/cSimulation.h"

void StateEpoch::end(const char* cause)
{
    ++number_;
    cause_ = cause;
    endedAt_ = simTime();
}

namespace {

std::string work_name(const StaleWork& work)
{
    std::ostringstream out;
    out << "Late " << work.name;
    const char* sep = " of";
    auto number = [&](const char* label, long value) {
        if (value < 0)
            return;
        out << sep << ' ' << label << ' ' << value;
        sep = ",";
    };
    number("I/O ID", work.ioId);
    number("IoIdx", work.ioIdx);
    number("SioIdx", work.sioIdx);
    number("LUN", work.lun);
    number("initiator", work.initiator);
    return out.str();
}

} // namespace

std::string stale_row(const StaleWork& work, const StateEpoch& state, StateEpoch::Number madeFor)
{
    std::ostringstream out;
    out << work_name(work) << " dropped: made for " << state.what() << " #" << madeFor << ", which " << state.cause()
        << " ended at " << state.endedAt() * 1000 << " ms (now #" << state.current() << ")";
    return out.str();
}

bool drop_if_stale(const cModule* mod, const StateEpoch& state, StateEpoch::Number madeFor, const StaleWork& work,
                   const char* failFormat)
{
    if (!state.stale(madeFor))
        return false;
    warnings(mod, LogKind::WARNING, stale_row(work, state, madeFor), failFormat);
    return true;
}

void warn_stale(const cModule* mod, const StaleWork& work, const std::string& ended, const char* failFormat)
{
    warnings(mod, LogKind::WARNING, work_name(work) + " dropped: " + ended, failFormat);
}
