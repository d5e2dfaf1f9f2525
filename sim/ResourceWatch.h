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
//
// The space of the finish files is held from the set-up on, in a file of
// their size on each file system watched that has no name in any folder
// (it goes with the process however it ends), and given back just before
// they are written: so they are written though another program filled the
// disk meanwhile, or the run's own rows filled it between two reads.
class ResourceWatch {
  public:
    enum class Shortage { NONE, MEMORY, DISK };

    ResourceWatch() = default;
    ResourceWatch(const ResourceWatch&) = delete;
    ResourceWatch& operator=(const ResourceWatch&) = delete;
    ~ResourceWatch();

    // Watches the file system of `folder` (of the nearest folder above it
    // that is there yet), keeping a block free for each file the process
    // holds open; a folder of a file system watched already adds nothing.
    void watchFolder(const std::string& folder);
    // Holds `bytes` on each file system watched for the end of the run.
    // Where the space cannot be held, the watch keeps it free instead.
    void holdDiskReserve(size_t bytes);
    // Gives back the space held for the end of the run.
    void releaseDiskReserve();
    // Forgets the folders and the figures read, for a new network.
    void clear();

    // Reads what is due at wall-clock time `now` (seconds); what runs short,
    // with the figures that say so in `why`.
    Shortage check(double now, std::string& why);

    // What a write of `path` that the file system refused with `reason`
    // (ENOSPC, EFBIG or EDQUOT) met, as the run's stop tells it: `title`
    // ("Disk space ran out"); `cause`, the system's reason with the limit
    // met and the mount point of the file system; `details`, the file and
    // the cause, with the files that took most for a full one.
    void describeRefusal(const std::string& path, int reason, std::string& title, std::string& cause,
                         std::string& details) const;
    // The mount point of the file system that holds `path`, or of the
    // nearest folder above it that is there.
    static std::string mountPoint(const std::string& path);

    // The memory kept for the end of a run: what its end takes, writing
    // the finish files and tearing down the network, at most.
    static size_t memoryReserve();
    // The wall time between two reads while the room is ample.
    static constexpr double kReadPeriod = 0.25;
    // The shortest wall time over which a rate of shrinking is taken.
    static constexpr double kRateSpan = 0.05;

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
        std::string there; // the folder of the file system, as it is now
        dev_t device;
        size_t reserve; // kept free; 0 where it is held in `held`
        int held;       // the unnamed file that holds the reserve, or -1
        Trend trend;
    };

    bool memory_short(double now, double checkGap, std::string& why);
    bool disk_short(double now, double checkGap, std::string& why);

    double lastCheck_ = -1;
    double nextMemoryRead_ = 0;
    Trend system_, group_, address_;
    std::vector<Folder> folders_;
};
