/*
 * Writes rows to the run's warnings log, and every entry point ends in log_row. log_row opens the
 * shared file named by the root's warningsFile and writes one row with the running count, the
 * simulated time and the module's path. It then raises the root's warningsCnt and the run log's
 * count for the kind. warnings() puts the kind's opening word before the text, user_warning and
 * run_warning also echo the text to stderr, and user_warning_once passes on only the texts that
 * RunLog::first_time has not yet seen.
 */
#include "device/WarningsLog.h"

#include <algorithm>
#include <iomanip>
#include <iostream>

#include "device/RootLookup.h"
#include "sim/cEnvir.h"
#include "sim/cModule.h"

namespace {

void writeHeader(std::ostream& out)
{
    out << std::setw(10) << "Count" << std::setw(15) << "SimTime(ms)" << std::setw(62) << "Module"
        << "Message\n";
    out << std::string(140, '-') << '\n';
}

void log_row(cModule* root, const cModule* mod, LogKind kind, const std::string& text, const char* failFormat)
{
    OutputStream out = open_shared_output(mod, root->par("warningsFile").stringValue(), root->par("warnFileNew"),
                                          writeHeader, failFormat);
    cPar& count = root->par("warningsCnt");
    // A text of two lines, a message and the line that names its setting,
    // is one row, the lines joined by a blank.
    std::string row = text;
    // Turning newlines into blanks keeps each entry on one line of the file, so rows and counts
    // stay in step.
    std::replace(row.begin(), row.end(), '\n', ' ');
    out << std::setw(10) << count.longValue() << std::setprecision(4) << std::setw(15) << sim_time_ms() << std::setw(62)
        << mod->fullPath() << row << '\n';
    out.finish();
    // The count is raised only after the row is written, so the first row carries the starting
    // value of warningsCnt.
    count.setLongValue(count.longValue() + 1);
    RunLog::of_run().count(kind);
}

} // namespace

void warnings_as_written(const cModule* mod, LogKind kind, const std::string& text, const char* failFormat)
{
    log_row(find_root(mod), mod, kind, text, failFormat);
}

void warnings(const cModule* mod, LogKind kind, const std::string& text, const char* failFormat)
{
    warnings_as_written(mod, kind, opening_of(kind) + text, failFormat);
}

void user_warning(const cModule* mod, const std::string& text, const char* failFormat)
{
    warnings(mod, LogKind::WARNING, text, failFormat);
    ev.flush(); // module output written earlier shows before the warning
    std::cerr << "<!> Warning in module " << mod->fullPath() << ": " << text << '\n';
}

void run_warning(cModule* root, const std::string& text)
{
    log_row(root, root, LogKind::WARNING, opening_of(LogKind::WARNING) + text, OpenFailText::QUOTED);
    ev.flush();
    std::cerr << "<!> Warning in module " << root->fullPath() << ": " << text << '\n';
}

void user_warning_once(const cModule* mod, const std::string& text)
{
    if (RunLog::of_run().first_time(text))
        user_warning(mod, text);
}
