#include "sim/FileHandleReserve.h"

#include <fcntl.h>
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
    return lendOne && lendOne();
}

std::string FileHandleReserve::shortage()
{
    return shortageText ? shortageText() : std::string();
}
