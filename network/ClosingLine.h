#pragma once

#include <string>

// The I/Os of every SCSI initiator of a run, as their finish() adds them up:
// requested, completed without error, aborted, and open (under way or
// waiting for a slot) when the run ended. Every I/O requested is one of the
// other three.
struct InitiatorTotals {
    long requested = 0;
    long completed = 0;
    long aborted = 0;
    long open = 0;
};

// What the run's two logs hold: the rows of the warnings log, how many of
// them are warnings or alerts rather than notices, the rows of the
// I/O-failure log, and their paths.
struct RunLogRows {
    long rows = 0;
    long warnings = 0;
    std::string warningsFile;
    long ioFails = 0;
    std::string ioFailFile;
};

// The line that closes a run: "N I/Os requested, N completed, N aborted",
// with ", N open at the time limit" (or "at the CPU time limit", "at the
// memory limit", "at the disk space limit", "at the signal") when
// `limit`, the setting that cut the run short, is given, then the warnings
// with the log that holds them, and the rows of the I/O-failure log when
// there are any, so that a run that lost work does not end looking clean.
// The I/Os open at the end of a run that ended by itself, which its end
// leaves none of, would be counted as well.
std::string closing_line(const InitiatorTotals& ios, const RunLogRows& logs, const char* limit);
