#include "sim/ResourceWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "sim/AddressSanitizer.h"
#include "sim/MemoryHeadroom.h"
#include "sim/cMessage.h"

namespace {

std::string size_text(double bytes)
{
    char text[32];
    if (bytes >= (1 << 20))
        std::snprintf(text, sizeof text, "%.1f MB", bytes / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%.0f KB", bytes / 1024);
    return text;
}

// The space left on the file system of `folder` to a program without the
// system's own reserve, its size and its block, and the files (inodes) left
// (SIZE_MAX on a file system that does not count them); false where it
// cannot be read.
bool free_space(const std::string& folder, size_t& left, size_t& size, size_t& block, size_t& files)
{
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) != 0)
        return false;
    left = static_cast<size_t>(fs.f_bavail) * fs.f_frsize;
    size = static_cast<size_t>(fs.f_blocks) * fs.f_frsize;
    block = fs.f_bsize;
    files = fs.f_files > 0 ? static_cast<size_t>(fs.f_favail) : SIZE_MAX;
    return true;
}

// The plain files the process holds open on the file system `device`.
size_t files_open_on(dev_t device)
{
    size_t n = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return 0;
    while (const dirent* e = ::readdir(fds)) {
        struct stat st;
        if (e->d_name[0] != '.' && ::fstat(std::atoi(e->d_name), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_dev == device)
            ++n;
    }
    ::closedir(fds);
    return n;
}

// "; the files that took most: A (1.2 MB), B (300 KB), C (12 KB), of 480
// files taking 2.0 MB in the folder", by the blocks they hold.
std::string largest_files(const std::string& folder)
{
    std::vector<std::pair<double, std::string>> files;
    double total = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const double taken = static_cast<double>(st.st_blocks) * 512;
        total += taken;
        files.emplace_back(taken, it->path().string());
    }
    if (files.empty())
        return "";
    const size_t named = std::min<size_t>(3, files.size());
    std::partial_sort(files.begin(), files.begin() + static_cast<long>(named), files.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string text = "; the files that took most: ";
    for (size_t i = 0; i < named; ++i)
        text += (i ? ", " : "") + files[i].second + " (" + size_text(files[i].first) + ")";
    return text + ", of " + std::to_string(files.size()) + " files taking " + size_text(total) + " in the folder";
}

// `path`, or the nearest folder above it that is there, and its stat.
std::filesystem::path existing_part(const std::string& path, struct stat& st)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
    while (::stat(p.c_str(), &st) != 0) {
        if (!p.has_relative_path())
            return {};
        p = p.parent_path();
    }
    return p;
}

// An unnamed file of `bytes` in `folder`, which holds that much of its file
// system until it is closed; -1 where it cannot be made or given the space.
int hold_space(const std::string& folder, size_t bytes)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = folder + "/.Velmora.reserve.XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        ::unlink(name.c_str());
    }
    int err = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    if (err == EOPNOTSUPP || err == EINVAL) {
        static const char zeros[65536] = {};
        err = 0;
        for (size_t done = 0; done < bytes && !err;) {
            const ssize_t n = ::write(fd, zeros, std::min(sizeof zeros, bytes - done));
            err = n > 0 ? 0 : errno ? errno : EIO;
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
        if (!err)
            err = ::fsync(fd) == 0 ? 0 : errno;
    }
    if (err) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ResourceWatch::~ResourceWatch()
{
    releaseDiskReserve();
}

void ResourceWatch::watchFolder(const std::string& folder, bool log)
{
    struct stat st;
    const std::filesystem::path there = existing_part(folder, st);
    if (there.empty())
        return;
    for (const Folder& f : folders_)
        if (f.device == st.st_dev)
            return;
    const std::string held = S_ISDIR(st.st_mode) ? there.string() : there.parent_path().string();
    folders_.push_back(Folder{folder, held, st.st_dev, 0, {}, log, RoomTrend(0)});
}

void ResourceWatch::holdFinishRoom(const std::string& folder, size_t bytes, size_t parts)
{
    releaseDiskReserve();
    watchFolder(folder);
    struct stat st;
    if (existing_part(folder, st).empty() || parts == 0)
        return;
    for (Folder& f : folders_) {
        if (f.device != st.st_dev)
            continue;
        for (size_t i = 0; i < parts; ++i) {
            const int held = hold_space(f.there, bytes / parts);
            if (held >= 0)
                f.held.push_back(held);
            else
                f.reserve += bytes / parts;
        }
    }
}

void ResourceWatch::releaseFinishRoomPart()
{
    for (Folder& f : folders_) {
        if (!f.held.empty()) {
            ::close(f.held.back());
            f.held.pop_back();
            return;
        }
    }
}

void ResourceWatch::releaseDiskReserve()
{
    for (Folder& f : folders_) {
        for (int held : f.held)
            ::close(held);
        f.held.clear();
        f.reserve = 0;
    }
}

void ResourceWatch::clear()
{
    releaseDiskReserve();
    folders_.clear();
    system_ = group_ = address_ = RoomTrend(kFastestMemoryGrowth);
}

std::string ResourceWatch::mountPoint(const std::string& path)
{
    struct stat st;
    std::filesystem::path p = existing_part(path, st);
    if (p.empty())
        return "/";
    const dev_t device = st.st_dev;
    while (p.has_relative_path()) {
        const std::filesystem::path up = p.parent_path();
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        p = up;
    }
    return p.string();
}

void ResourceWatch::describeRefusal(const std::string& path, int reason, std::string& title, std::string& cause,
                                    std::string& details) const
{
    const std::string fileSystem = "the file system mounted at \"" + mountPoint(path) + "\"";
    cause = std::strerror(reason);
    std::string more;
    rlimit limit{};
    if (reason == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        title = "File-size limit reached";
        cause += ", at the limit of file size of the process (ulimit -f), " +
                 size_text(static_cast<double>(limit.rlim_cur)) + ", on " + fileSystem;
    } else if (reason == EFBIG) {
        title = "File-size limit reached";
        cause += ", the largest file that " + fileSystem + " takes";
    } else if (reason == EDQUOT) {
        title = "Disk quota reached";
        cause += ", the user's disk quota on " + fileSystem;
    } else {
        title = "Disk space ran out";
        cause += ", on " + fileSystem;
        size_t left = 0, size = 0, block = 0, files = 0;
        if (free_space(mountPoint(path), left, size, block, files))
            cause += ", " + size_text(static_cast<double>(left)) + " left of " + size_text(static_cast<double>(size));
        struct statvfs vfs {};
        if (::statvfs(mountPoint(path).c_str(), &vfs) == 0 && vfs.f_files > 0 && vfs.f_favail == 0)
            cause += ", and no file left of its " + std::to_string(vfs.f_files) + " (inodes)";
        struct stat st;
        existing_part(path, st);
        for (const Folder& f : folders_)
            if (f.device == st.st_dev)
                more = largest_files(f.path);
    }
    details = "a write to \"" + path + "\" was refused: " + cause + more;
}

// What the end of a run takes beyond what the process holds when the run
// stops: writing the finish files, the last rows and the closing line, and
// tearing the network down, which frees the open I/Os' messages and takes
// no more. Measured as the peak resident size over the size at the stop, on
// the burst bed run to a CPU-time limit: on the plain build 6.0 MB with 7
// I/Os open, and 6.0 MB with 115,000, 300,000 and 840,000 open (235,000 to
// 1,690,000 messages alive), so about nothing a message; on the sanitizer
// build, whose checks at the end take their own, 93 MB with 2 I/Os open, 97
// MB with 35,700 (75,700 messages alive) and 95 MB with 198,700 (402,000
// alive), some bytes a message. The reserve keeps a third more than that,
// and some bytes a message besides.
size_t ResourceWatch::memoryReserve()
{
#ifdef VELMORA_ASAN
    const size_t base = size_t{128} << 20;
    const size_t perMessage = 16;
#else
    const size_t base = size_t{8} << 20;
    const size_t perMessage = 8;
#endif
    return base + static_cast<size_t>(std::max(0L, cMessage::liveMessageCount())) * perMessage;
}

ResourceWatch::Shortage ResourceWatch::check(uint64_t events, double now, std::string& why)
{
    if (memory_short(events, now, why))
        return Shortage::MEMORY;
    if (disk_short(events, now, why))
        return Shortage::DISK;
    return Shortage::NONE;
}

bool ResourceWatch::memory_short(uint64_t events, double now, std::string& why)
{
    if (!system_.readDue(events, now) && !group_.readDue(events, now) && !address_.readDue(events, now))
        return false;
    const MemoryHeadroom room = MemoryHeadroom::now();
    const size_t reserve = memoryReserve();
    for (auto [limit, trend] :
         {std::pair{&room.system, &system_}, std::pair{&room.group, &group_}, std::pair{&room.address, &address_}}) {
        if (!limit->bounded()) {
            trend->readUnbounded(now);
            continue;
        }
        if (trend->shortAfter(events, now, limit->room, reserve)) {
            why = size_text(static_cast<double>(limit->used)) + " in use of " +
                  size_text(static_cast<double>(limit->limit)) + ", " + limit->name + "; " +
                  size_text(static_cast<double>(limit->room)) + " left, kept for the end of the run";
            return true;
        }
    }
    return false;
}

bool ResourceWatch::disk_short(uint64_t events, double now, std::string& why)
{
    for (Folder& f : folders_) {
        if (!f.trend.readDue(events, now))
            continue;
        size_t left = 0, size = 0, block = 0, files = 0;
        if (!free_space(f.path, left, size, block, files)) {
            f.trend.readUnbounded(now);
            continue;
        }
        const size_t kept = (f.log ? kBlocksKept : std::max(kBlocksKept, files_open_on(f.device))) * block;
        const bool noFiles = files < kFilesKept;
        if (noFiles || f.trend.shortAfter(events, now, left, f.reserve + kept)) {
            why = size_text(static_cast<double>(left)) + " left of " + size_text(static_cast<double>(size)) +
                  (noFiles ? " and " + std::to_string(files) + " files (inodes)" : "") +
                  " on the file system of the output folder \"" + f.path + "\", kept for the finish files" +
                  largest_files(f.path);
            return true;
        }
    }
    return false;
}
