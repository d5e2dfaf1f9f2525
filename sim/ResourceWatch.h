#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Watches, while a run goes, the memory that the process can still be given
// (MemoryHeadroom) and the free space of the file systems that the run's
// output goes to, so that a run whose open work or whose statistics outgrow
// the machine ends as a limit ends it, with its finish files written,
// rather than being killed by the system or failing at a write refused.
//
// The kernel calls check() at its periodic check, every so many events;
// the watch reads the figures a few times a second of wall time, and at
// every check only where the room left would run out before the next read
// at the rate it has been shrinking. It calls it short while what is left
// is less than the reserve that the end of the run needs and twice what
// the room shrinks by between two checks.
class ResourceWatch {
  public:
    enum class Shortage { NONE, MEMORY, DISK };

    // Watches the file system of `folder`, keeping `reserve` bytes, and a
    // block for each file the process holds open, for the end of the run;
    // a folder of a file system watched already adds nothing.
    void watchFolder(const std::string& folder, size_t reserve);
    // Forgets the folders and the figures read, for a new network.
    void clear();

    // Reads what is due at wall-clock time `now` (seconds); what runs short,
    // with the figures that say so in `why`.
    Shortage check(double now, std::string& why);

    // The memory kept for the end of a run.
    static constexpr size_t kMemoryReserve = size_t{32} << 20;
    // The wall time between two reads while the room is ample.
    static constexpr double kReadPeriod = 0.25;

  private:
    // The readings of one room, and when it is to be read next.
    struct Trend {
        double lastRead = -1;
        size_t lastRoom = 0;
        double shrinkRate = 0; // bytes a second
        double nextRead = 0;

        // Takes a reading; true when the room is short.
        bool short_after(double now, size_t room, size_t reserve, double checkGap);
    };
    struct Folder {
        std::string path;
        dev_t device;
        size_t reserve;
        Trend trend;
    };

    bool memory_short(double now, double checkGap, std::string& why);
    bool disk_short(double now, double checkGap, std::string& why);

    double lastCheck_ = -1;
    double nextMemoryRead_ = 0;
    Trend system_, group_, address_;
    std::vector<Folder> folders_;
};
