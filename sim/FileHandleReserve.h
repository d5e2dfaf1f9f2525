#pragma once

#include <string>

// A few file handles held from the start of the program and given back when
// the process runs out of them, so that what ends the run then finds handles
// free: the report of the file that did not open, the rows it adds to the
// logs, the removal of the temporary files, and the sanitizer build's checks
// of the error, which test memory through a pipe and, without one, take any
// object for one that is gone.
class FileHandleReserve {
  public:
    // Takes the handles (on /dev/null); again after a release.
    static void hold();
    // Gives them back; nothing when none are held.
    static void release();

    // What gives a handle back to a reader that finds none left: the output
    // files lend one of theirs (device/OpenFileLimit.h). lend() is false
    // when nothing could be given back; shortage() then says what limit of
    // open files the run needs, or "" when nobody can tell.
    static void set_lender(bool (*lender)(), std::string (*shortage)());
    static bool lend();
    static std::string shortage();

    // The files the process has open now; with no handle left to list them,
    // each number below the limit of open files is tried.
    static long open_now();

    static constexpr int HANDLES = 4;
};
