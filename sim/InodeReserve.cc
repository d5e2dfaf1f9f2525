#include "sim/InodeReserve.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// An unnamed file in `folder`, or -1; where the file system has no unnamed
// files, a named one unlinked at once.
int unnamed_file(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = folder + "/.Velmora.inode.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

} // namespace

void InodeReserve::hold(const std::string& folder, int count)
{
    // A folder not made yet is made on the file system of the nearest one
    // above it that is there.
    std::error_code ec;
    std::filesystem::path there = std::filesystem::absolute(folder, ec).lexically_normal();
    while (there.has_relative_path() && !std::filesystem::is_directory(there, ec))
        there = there.parent_path();
    for (int i = 0; i < count; ++i) {
        const int fd = unnamed_file(there.string());
        if (fd < 0)
            return;
        held_.push_back(fd);
    }
}

void InodeReserve::release()
{
    for (int fd : held_)
        ::close(fd);
    held_.clear();
}
