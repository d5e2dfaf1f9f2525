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
size_t figure_of(const char* file, const std::string& key, size_t unit)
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

// What the limit of one control group leaves: its limit less its use.
size_t group_headroom(const std::string& folder, const char* limitFile, const char* usageFile)
{
    const size_t limit = number_in(folder + "/" + limitFile);
    if (limit == SIZE_MAX)
        return SIZE_MAX;
    const size_t usage = number_in(folder + "/" + usageFile);
    return usage == SIZE_MAX ? SIZE_MAX : limit - std::min(limit, usage);
}

// The least that the groups from the process's own up to the top leave;
// the top is where the controller is mounted, which a container shows as
// its own group.
size_t groups_headroom(const std::string& mount, std::string group, const char* limitFile, const char* usageFile)
{
    size_t least = group_headroom(mount, limitFile, usageFile);
    while (!group.empty() && group != "/") {
        least = std::min(least, group_headroom(mount + group, limitFile, usageFile));
        group.erase(group.rfind('/'));
    }
    return least;
}

// The memory that the control groups of the process leave it, by the
// version 2 hierarchy ("0::/path") or the version 1 memory controller
// ("4:memory:/path") of /proc/self/cgroup.
size_t control_group_headroom()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    size_t least = SIZE_MAX;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) == 0)
            least = std::min(least, groups_headroom("/sys/fs/cgroup", line.substr(3), "memory.max", "memory.current"));
        const size_t memory = line.find(":memory:");
        if (memory != std::string::npos)
            least = std::min(least, groups_headroom("/sys/fs/cgroup/memory", line.substr(memory + 8),
                                                    "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
    return least;
}

// What a limit of the process leaves above what it uses.
size_t limit_headroom(int resource, size_t used)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return limit.rlim_cur > used ? static_cast<size_t>(limit.rlim_cur - used) : 0;
}

} // namespace

MemoryHeadroom MemoryHeadroom::now()
{
    MemoryHeadroom room{};
    room.memory = std::min(figure_of("/proc/meminfo", "MemAvailable:", 1024), control_group_headroom());
    const size_t size = figure_of("/proc/self/status", "VmSize:", 1024);
    const size_t data = figure_of("/proc/self/status", "VmData:", 1024);
    room.address = std::min(size == SIZE_MAX ? SIZE_MAX : limit_headroom(RLIMIT_AS, size),
                            data == SIZE_MAX ? SIZE_MAX : limit_headroom(RLIMIT_DATA, data));
    return room;
}
