#pragma once

#include <string>

class cModule;

// The file handles a run's output files share, under the process's limit of
// open files (`ulimit -n`; the program raises it to the hard limit at its
// start). A run keeps hundreds of statistics files open to its end (a
// workload row's ".IoWrkLoad", a processor's ".CpuUtil", a pair of ports'
// ".EeStat"), thousands with long workload tables; the limit may leave it
// far fewer handles.
//
// Every output file holds its handle through this class, the most recently
// written first. When the handles it may hold are all taken, the file
// written least recently lends its handle: it is closed, its waiting rows
// kept, and it is opened again where it ended when it next writes them out. So the rows and bytes of a run do not
// depend on the limit, and only its speed does, a little, once the files it writes take turns.
//
// The handles it may hold are the limit less those open when the run is set
// up (the program's own, the reserve of sim/FileHandleReserve.h) and
// MOMENTARY_FILES left to the input files read meanwhile, which are opened,
// read and closed. Once every module is initialised, a limit that leaves
// fewer than WORKING_SET stops the run at set-up, naming the limit and what
// the run needs.
class OpenFileLimit {
  public:
    // A file that holds a handle it can lend: flushed and closed by
    // lend_handle(), reopened by itself when it is next written.
    class Holder {
      public:
        Holder() = default;
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

      protected:
        ~Holder() = default;
        // Closes the handle; the holder keeps any failure for its next
        // write.
        virtual void lend_handle() = 0;

      private:
        friend class OpenFileLimit;
        Holder* newer_ = nullptr;
        Holder* older_ = nullptr;
        bool holds_ = false;
    };

    // Opens `path` with the flags of open(2) for `holder`, lending the
    // handle of the least recently written file first when all are taken,
    // and others while the system says the process has none left. The
    // handle, or -1 with errno set (EMFILE: none was left).
    static int open(Holder& holder, const char* path, int flags);
    // `holder`, which holds a handle, was just written.
    static void written(Holder& holder)
    {
        if (holder.newer_)
            make_newest(holder);
    }
    // `holder` closed its handle.
    static void closed(Holder& holder);
    // `to` takes over the place of `from`, which held a handle.
    static void moved(Holder& from, Holder& to);
    // Lends the handle of the least recently written file; false when no
    // file holds one. For readers that find no handle left.
    static bool lend_one();
    // Output files holding a handle now.
    static long holding();
    // Counts anew the handles the output files may hold, from the limit and
    // the other files open now; done at first use and at each set-up.
    static void recount();

    // Checks the limit against what the run set up now needs: called at the
    // start of each set-up, the check runs once every module is initialised.
    static void check_at_set_up();
    // Counts and checks again once the end of set-up has taken handles of
    // its own (the room and the files held for the finish files), so that
    // they do not come out of those left to input files.
    static void check_after_holds(const cModule* root) { check_limit(root); }
    // Why the run cannot go on with the limit it has, with the files open
    // now: "the limit of open files (ulimit -n) is 24, too few for this run:
    // it needs 34, ... Please raise the limit with ulimit -n 34 or more".
    static std::string shortage();

    // Handles left to input files opened while the output files hold theirs:
    // a device file being read, an answer file, the ini and its includes.
    static constexpr long MOMENTARY_FILES = 16;
    // The fewest handles the output files of a run are to share.
    static constexpr long WORKING_SET = 8;

  private:
    static void make_newest(Holder& holder);
    static void check_limit(const cModule* root);
};
