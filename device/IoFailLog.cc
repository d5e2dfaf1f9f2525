/*
 * Appends one row per failed I/O to the run's shared I/O failure log, whose name and whether it
 * starts new come from root parameters, and numbers the rows with the root's ioFailCnt counter.
 */
#include "device/IoFailLog.h"

#include <iomanip>

#include "device/OutputFile.h"
#include "device/RootLookup.h"
#include "sim/cModule.h"

namespace {

std::string number_or_dash(long value)
{
    // -1 marks a value that was not given and prints as "-".
    return value == -1 ? std::string("-") : std::to_string(value);
}

} // namespace

void iofail(const cModule* writer, const char* sioLabel, const IoFailRow& row)
{
    cModule* root = find_root(writer);
    // The header is handed to open_shared_output rather than written here; its SIO column is
    // titled with the caller's label.
    auto header = [sioLabel](std::ostream& out) {
        out << std::setw(10) << "Count" << std::setw(15) << "SimTime(ms)" << std::setw(15) << "IoName" << std::setw(10)
            << "IoIdx" << std::setw(10) << sioLabel << std::setw(10) << "IoId" << std::setw(60) << "Events"
            << std::setw(60) << "Module" << '\n'
            << std::string(190, '-') << '\n';
    };
    OutputStream out =
        open_shared_output(writer, root->par("ioFailFile").stringValue(), root->par("ioFailFileNew"), header);
    cPar& count = root->par("ioFailCnt");
    out << std::setw(10) << count.longValue() << std::setprecision(4) << std::setw(15) << sim_time_ms() << std::setw(15)
        << row.ioName << std::setw(10) << number_or_dash(row.ioIdx) << std::setw(10) << number_or_dash(row.sioIdx)
        << std::setw(10) << number_or_dash(row.ioId) << std::setw(60) << row.event << std::setw(60)
        << writer->fullPath() << '\n';
    out.finish();
    // The counter is raised after the row is written, so the first row shows the counter's
    // starting value.
    count.setLongValue(count.longValue() + 1);
}
