/*
 * Appends one row to the shared timing file named by the root's timingFile, opened through
 * open_shared_output with writeHeader for a new file. Rows of one group print processor and target
 * only on their first row, and the group's last row is followed by a 65-dash rule.
 */
#include "device/TimingFile.h"

#include <iomanip>

#include "device/OutputFile.h"
#include "device/RootLookup.h"
#include "sim/cModule.h"

namespace {

const std::string rule(65, '-');

void writeHeader(std::ostream& out)
{
    out << std::setw(15) << "Processor" << std::setw(15) << "Target" << std::setw(20) << "TaskName" << std::setw(15)
        << "Timing(us)" << '\n'
        << rule << '\n';
}

} // namespace

void write_timing_file(const cModule* writer, const TimingFileRow* row)
{
    cModule* root = find_root(writer);
    OutputStream out = open_shared_output(writer, root->par("timingFile").stringValue(), root->par("timingFileNew"),
                                          writeHeader, OpenFailText::QUOTED);
    // A null row only opens and finishes the stream, with no row written.
    if (!row) {
        out.finish();
        return;
    }
    if (row->firstRow)
        out << std::setw(15) << row->processor << std::setw(15) << row->target;
    else
        out << std::setw(30) << " ";
    out << std::setw(20) << row->taskName << std::setprecision(3) << std::setw(15) << row->timingUs << '\n';
    if (row->lastRow)
        out << rule << '\n';
    out.finish();
}
