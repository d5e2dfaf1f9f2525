/*
 * Writes the warnings-log row for work whose state has ended, and advances a StateEpoch when that
 * state ends. end() raises the number, so work carrying an earlier number compares stale.
 * stale_row() and warn_stale() build the row from work_name() and ended_text(); tell_stale() and
 * warn_stale() pass it to warnings().
 */
#include "device/StateEpoch.h"

#include <iomanip>
#include <sstream>

#include "device/WarningsLog.h"
#include "sim/cSimulation.h"

void StateEpoch::end(const char* cause)
{
    // Raising the number makes every number handed out before this call stale.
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
    // A negative value is left out. The first number printed is preceded by " of" and later ones
    // by ",", so ioId 7 and lun 2 give "Late X of I/O ID 7, LUN 2".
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

std::string ended_text(const std::string& what, const char* cause, simtime_t endedAt)
{
    std::ostringstream out;
    // endedAt is in seconds, scaled to milliseconds with four decimals: 0.0125 gives "12.5000 ms".
    out << "made for " << what << ", which " << cause << " ended at " << std::fixed << std::setprecision(4)
        << endedAt * 1000 << " ms";
    return out.str();
}

std::string stale_row(const StaleWork& work, const StateEpoch& state, StateEpoch::Number madeFor)
{
    return work_name(work) + " dropped: " +
           ended_text(std::string(state.what()) + " #" + std::to_string(madeFor), state.cause(), state.endedAt()) +
           " (now #" + std::to_string(state.current()) + ")";
}

void tell_stale(const cModule* mod, const StateEpoch& state, StateEpoch::Number madeFor, const StaleWork& work,
                const char* failFormat)
{
    warnings(mod, LogKind::WARNING, stale_row(work, state, madeFor), failFormat);
}

void warn_stale(const cModule* mod, const StaleWork& work, const std::string& ended, const char* failFormat)
{
    warnings(mod, LogKind::WARNING, work_name(work) + " dropped: " + ended, failFormat);
}
