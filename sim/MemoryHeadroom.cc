#include "sim/MemoryHeadroom.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The first figure of `key` ("MemAvailable:") in a file of "key value"
// lines, times `unit`; SIZE_MAX where the file or the key is not there.
size_t figure_of(const std::string& file, const std::string& key, size_t unit)
{
    std::ifstream in(file);
    std::string word;
    while (in >> word) {
        if (word != key)
            continue;
        unsigned long long value = 0;
        return in >> value ? static_cast<size_t>(value) * unit : SIZE_MAX;
    }
    return SIZE_MAX;
}

// A file's one number; SIZE_MAX where it is not there or says "max".
size_t number_in(const std::string& file)
{
    std::ifstream in(file);
    unsigned long long value = 0;
    return in >> value ? static_cast<size_t>(value) : SIZE_MAX;
}

// The files of one version of the memory controller.
struct GroupFiles {
    const char* limit;
    const char* usage;
    // The keys of memory.stat: the file pages the group holds, and those of
    // them in memory only (tmpfs, shared memory), which it cannot write out.
    const char* file;
    const char* shmem;
    const char* version;
};
constexpr GroupFiles V2{"memory.max", "memory.current", "file", "shmem", "cgroup v2"};
constexpr GroupFiles V1{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_cache", "total_shmem", "cgroup v1"};

// The limit of one control group and its use, less its file pages, which
// the kernel writes back where they are dirty and drops before the group
// runs short: the run's rows in the page cache are not the run's memory.
// Unbounded where the group has no limit. A version 1 group without a limit
// says so with a figure near 2^63.
MemoryHeadroom::Limit group_limit(const std::string& folder, const std::string& group, const GroupFiles& files)
{
    MemoryHeadroom::Limit l;
    const size_t limit = number_in(folder + "/" + files.limit);
    if (limit == SIZE_MAX || limit >= (size_t{1} << 62))
        return l;
    const size_t usage = number_in(folder + "/" + files.usage);
    if (usage == SIZE_MAX)
        return l;
    const std::string stat = folder + "/memory.stat";
    const size_t file = figure_of(stat, files.file, 1);
    const size_t shmem = figure_of(stat, files.shmem, 1);
    size_t dropped = file == SIZE_MAX ? 0 : file;
    dropped -= std::min(dropped, shmem == SIZE_MAX ? 0 : shmem);
    l.used = usage - std::min(usage, dropped);
    l.limit = limit;
    l.room = limit - std::min(limit, l.used);
    l.name = std::string("the memory limit of the control group ") + (group.empty() ? "/" : group) + " (" +
             files.version + " " + files.limit + ")";
    return l;
}

void keep_tighter(MemoryHeadroom::Limit& least, MemoryHeadroom::Limit l)
{
    if (l.room < least.room)
        least = std::move(l);
}

// The tightest limit of the groups from the process's own up to the top;
// the top is where the controller is mounted, which a container shows as
// its own group.
void groups_limit(MemoryHeadroom::Limit& least, const std::string& mount, std::string group, const GroupFiles& files)
{
    keep_tighter(least, group_limit(mount, "/", files));
    while (!group.empty() && group != "/") {
        keep_tighter(least, group_limit(mount + group, group, files));
        group.erase(group.rfind('/'));
    }
}

// The tightest memory limit of the control groups of the process, by the
// version 2 hierarchy ("0::/path") or the version 1 memory controller
// ("4:memory:/path") of /proc/self/cgroup.
MemoryHeadroom::Limit control_group_limit()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    MemoryHeadroom::Limit least;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) == 0)
            groups_limit(least, "/sys/fs/cgroup", line.substr(3), V2);
        const size_t memory = line.find(":memory:");
        if (memory != std::string::npos)
            groups_limit(least, "/sys/fs/cgroup/memory", line.substr(memory + 8), V1);
    }
    return least;
}

// A limit of the process and what it leaves above `used`.
MemoryHeadroom::Limit process_limit(int resource, size_t used, const char* name)
{
    MemoryHeadroom::Limit l;
    rlimit limit{};
    if (used == SIZE_MAX || ::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return l;
    l.used = used;
    l.limit = static_cast<size_t>(limit.rlim_cur);
    l.room = l.limit > used ? l.limit - used : 0;
    l.name = name;
    return l;
}

} // namespace

MemoryHeadroom::Limit MemoryHeadroom::ofGroup(const std::string& folder, const std::string& group, int version)
{
    return group_limit(folder, group, version == 1 ? V1 : V2);
}

MemoryHeadroom MemoryHeadroom::now()
{
    MemoryHeadroom room{};
    const size_t total = figure_of("/proc/meminfo", "MemTotal:", 1024);
    const size_t available = figure_of("/proc/meminfo", "MemAvailable:", 1024);
    if (total != SIZE_MAX && available != SIZE_MAX) {
        room.system.limit = total;
        room.system.used = total - std::min(total, available);
        room.system.room = available;
        room.system.name = "the system's memory (MemAvailable)";
    }
    room.group = control_group_limit();
    room.address = process_limit(RLIMIT_AS, figure_of("/proc/self/status", "VmSize:", 1024),
                                 "the limit of address space (ulimit -v)");
    keep_tighter(room.address, process_limit(RLIMIT_DATA, figure_of("/proc/self/status", "VmData:", 1024),
                                             "the limit of data memory (ulimit -d)"));
    return room;
}
