#include "sim/FileHandleReserve.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

int held[FileHandleReserve::HANDLES] = {-1, -1, -1, -1};
bool (*lendOne)() = nullptr;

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

void FileHandleReserve::set_lender(bool (*lender)())
{
    lendOne = lender;
}

bool FileHandleReserve::lend()
{
    return lendOne && lendOne();
}
