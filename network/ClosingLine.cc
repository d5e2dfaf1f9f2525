#include "network/ClosingLine.h"

#include <cstring>

namespace {

std::string count_of(long n, const char* thing)
{
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// ", N open at the time limit", or nothing for a run that ended by itself
// with every I/O ended. A limit of the machine is named as it is.
std::string open_ios(long open, const char* limit)
{
    if (!limit && open == 0)
        return "";
    const std::string when = !limit                                      ? "the end of the run"
                             : std::strcmp(limit, "cpu-time-limit") == 0 ? "the CPU time limit"
                             : std::strcmp(limit, "sim-time-limit") == 0 ? "the time limit"
                                                                         : std::string("the ") + limit;
    return ", " + std::to_string(open) + " open at " + when;
}

} // namespace

std::string closing_line(const InitiatorTotals& ios, const RunLogRows& logs, const char* limit)
{
    std::string line = std::to_string(ios.requested) + " I/Os requested, " + std::to_string(ios.completed) +
                       " completed, " + std::to_string(ios.aborted) + " aborted" + open_ios(ios.open, limit) + "; ";
    line += logs.warnings == 0 ? std::string("no warnings") : count_of(logs.warnings, "warning");
    if (logs.rows > 0)
        line += " among the " + count_of(logs.rows, "row") + " of " + logs.warningsFile;
    if (logs.ioFails > 0)
        line += "; " + count_of(logs.ioFails, "row") + " in " + logs.ioFailFile;
    return line;
}
