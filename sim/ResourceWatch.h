#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/AddressSanitizer.h"
#include "sim/RoomTrend.h"

// Watches, while a run goes, the memory that the process can still be given
// (MemoryHeadroom) and the free space of the file systems that the run's
// output goes to, so that a run whose open work or whose statistics outgrow
// the machine ends as a limit ends it, with its finish files written,
// rather than being killed by the system or failing at a write refused.
//
// The kernel calls check() at its periodic check, every so many events;
// each room is read and judged by its RoomTrend, against the run's events:
// it is short while what is left over the reserve that the end of the run
// needs would not hold twice what the room shrinks by over a check's worth
// of events, and it is read at every check once the fastest growth could
// take that before the next read.
//
// The space of the finish files is held from the set-up on, on the file
// system where they go, in files of their size that have no name in any
// folder (they go with the process however it ends), one for each finish
// file, each given back just before its file is written: so they are
// written though another program filled the disk meanwhile, or the run's
// own rows filled it between two reads. Every other file system watched
// keeps a few blocks, for the last rows of the files open there.
class ResourceWatch {
  public:
    enum class Shortage { NONE, MEMORY, DISK };

    ResourceWatch() = default;
    ResourceWatch(const ResourceWatch&) = delete;
    ResourceWatch& operator=(const ResourceWatch&) = delete;
    ~ResourceWatch();

    // Watches the file system of `folder` (of the nearest folder above it
    // that is there yet), keeping kFilesKept files (inodes) free, and a
    // block for each file the process holds open there, or kBlocksKept
    // blocks for a file system that holds only a `log` (a row now and then); a
    // folder of a file system watched already adds nothing.
    void watchFolder(const std::string& folder, bool log = false);
    // Holds `bytes` in `parts` equal parts on the file system of `folder`,
    // watched from now on, for the finish files. Where the space cannot be
    // held, the watch keeps it free instead.
    void holdFinishRoom(const std::string& folder, size_t bytes, size_t parts);
    // Gives back one part of the space held for the finish files.
    void releaseFinishRoomPart();
    // Gives back all the space held for the finish files.
    void releaseDiskReserve();
    static constexpr size_t kBlocksKept = 4;
    static constexpr size_t kFilesKept = 8;
    // Forgets the folders and the figures read, for a new network.
    void clear();

    // Reads what is due after `events` events, at wall-clock time `now`
    // (seconds); what runs short, with the figures that say so in `why`.
    Shortage check(uint64_t events, double now, std::string& why);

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
    // The fastest the run's memory grows, in bytes an event over a check's
    // worth of events: a burst of I/Os that stay open, the most the model
    // keeps for each event, grows it by 352 bytes an event at most on the
    // plain build.
#ifdef VELMORA_ASAN
    static constexpr double kFastestMemoryGrowth = 2048;
#else
    static constexpr double kFastestMemoryGrowth = 512;
#endif

  private:
    struct Folder {
        std::string path;
        std::string there; // the folder of the file system, as it is now
        dev_t device;
        size_t reserve;        // kept free for the finish files, where it is not held
        std::vector<int> held; // the unnamed files that hold their space
        bool log;
        RoomTrend trend;
    };

    bool memory_short(uint64_t events, double now, std::string& why);
    bool disk_short(uint64_t events, double now, std::string& why);

    RoomTrend system_{kFastestMemoryGrowth}, group_{kFastestMemoryGrowth}, address_{kFastestMemoryGrowth};
    std::vector<Folder> folders_;
};
