#pragma once

#include <string>
#include <vector>

class cModule;

// The files a run keeps open at once, against the process's limit of open
// files (`ulimit -n`; the program raises it to the hard limit at its start).
// Each workload row opens its ".IoWrkLoad" at its first I/O and keeps it
// open to the end of the run: a run with more rows than the limit leaves
// room for would stop in the middle, at the row that finds no file handle
// left.
//
// Writers of such rows note them at set-up. Once every module is
// initialised, the files open then, the rows noted and a few files that are
// opened for a moment are counted against the limit, and a run that would
// pass it stops at set-up, naming the rows, the count and the limit. The
// statistics files that other modules open as the run goes (a pair of
// ports' ".EeStat" once they talk, a disk's ".DskStat" at its first row)
// are not foreseen: one that finds no handle left ends the run, naming it.
class OpenFileLimit {
  public:
    // The one of the run: made at the first note, it goes with the network.
    static OpenFileLimit& of_run();
    OpenFileLimit();

    // `count` rows of `by` that open a file each during the run and keep it
    // open to its end, named by `rows` ("workload rows") and `where`
    // ("section [3] of the file \"Host1.conf\"").
    void note(const cModule* by, long count, const std::string& rows, const std::string& where);

    // Files that are opened for a moment while others are kept open: a row
    // of a log, a temporary file, a device file being read.
    static constexpr long MOMENTARY_FILES = 16;

  private:
    struct Note {
        const cModule* by;
        long count;
        std::string rows, where;
    };
    void check_run() const;
    // "the 301 workload rows of section [3] of the file \"Host1.conf\" and 13
    // more of 9 other files": the largest note and what the others add.
    std::string noted_rows() const;

    std::vector<Note> notes_;
};
