/*
 * Keeps HANDLES descriptors open on /dev/null so they can be closed when handles run out, passes
 * lending and the shortage text on to hooks that set_lender installs, and counts open descriptors.
 * hold() fills only empty slots, so calling it twice takes no extra handles.
 */
#include "sim/FileHandleReserve.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int held[FileHandleReserve::HANDLES] = {-1, -1, -1, -1};
bool (*lendOne)() = nullptr;
std::string (*shortageText)() = nullptr;

} // namespace

void FileHandleReserve::hold()
{
    for (int& fd : held)
        if (fd < 0)
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void FileHandleReserve::release()
{
    for (int& fd : held)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void FileHandleReserve::set_lender(bool (*lender)(), std::string (*shortage)())
{
    lendOne = lender;
    shortageText = shortage;
}

bool FileHandleReserve::lend()
{
    // False when no lender has been set.
    return lendOne && lendOne();
}

std::string FileHandleReserve::shortage()
{
    return shortageText ? shortageText() : std::string();
}

long FileHandleReserve::open_now()
{
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        long count = 0;
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(dir);
        // The directory stream holds a descriptor of its own, which the listing counts.
        return count - 1; // the one that listed them
    }
    rlimit limit{};
    // Without /proc, numbers below the soft limit, capped at 65536, are probed with fcntl.
    const long top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? long(limit.rlim_cur) : 65536;
    long count = 0;
    for (int fd = 0; fd < top; ++fd)
        if (::fcntl(fd, F_GETFD) != -1)
            ++count;
    return count;
}
