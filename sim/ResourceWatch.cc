#include "sim/ResourceWatch.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "sim/FileHandleReserve.h"
#include "sim/MemoryHeadroom.h"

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
// system's own reserve, its size and its block; false where it cannot be read.
bool free_space(const std::string& folder, size_t& left, size_t& size, size_t& block)
{
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) != 0)
        return false;
    left = static_cast<size_t>(fs.f_bavail) * fs.f_frsize;
    size = static_cast<size_t>(fs.f_blocks) * fs.f_frsize;
    block = fs.f_bsize;
    return true;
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

} // namespace

bool ResourceWatch::Trend::short_after(double now, size_t room, size_t reserve, double checkGap)
{
    if (lastRead >= 0 && now > lastRead)
        shrinkRate = lastRoom > room ? static_cast<double>(lastRoom - room) / (now - lastRead) : 0;
    lastRead = now;
    lastRoom = room;
    const double left = static_cast<double>(room) - static_cast<double>(reserve);
    if (left < 2 * shrinkRate * checkGap)
        return true;
    // Ample room waits for the next period; room that could run out before
    // then is read at every check.
    nextRead = left > 2 * shrinkRate * kReadPeriod ? now + kReadPeriod : now;
    return false;
}

void ResourceWatch::watchFolder(const std::string& folder, size_t reserve)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return;
    for (const Folder& f : folders_)
        if (f.device == st.st_dev)
            return;
    folders_.push_back(Folder{folder, st.st_dev, reserve, Trend{}});
}

void ResourceWatch::clear()
{
    *this = ResourceWatch();
}

ResourceWatch::Shortage ResourceWatch::check(double now, std::string& why)
{
    const double checkGap = lastCheck_ >= 0 ? now - lastCheck_ : 0;
    lastCheck_ = now;
    if (now >= nextMemoryRead_ && memory_short(now, checkGap, why))
        return Shortage::MEMORY;
    if (disk_short(now, checkGap, why))
        return Shortage::DISK;
    return Shortage::NONE;
}

bool ResourceWatch::memory_short(double now, double checkGap, std::string& why)
{
    const MemoryHeadroom room = MemoryHeadroom::now();
    nextMemoryRead_ = now + kReadPeriod;
    for (auto [limit, trend] :
         {std::pair{&room.system, &system_}, std::pair{&room.group, &group_}, std::pair{&room.address, &address_}}) {
        if (!limit->bounded())
            continue;
        if (trend->short_after(now, limit->room, kMemoryReserve, checkGap)) {
            why = size_text(static_cast<double>(limit->used)) + " in use of " +
                  size_text(static_cast<double>(limit->limit)) + ", " + limit->name + "; " +
                  size_text(static_cast<double>(limit->room)) + " left, kept for the end of the run";
            return true;
        }
        nextMemoryRead_ = std::min(nextMemoryRead_, trend->nextRead);
    }
    return false;
}

bool ResourceWatch::disk_short(double now, double checkGap, std::string& why)
{
    size_t files = SIZE_MAX;
    for (Folder& f : folders_) {
        if (now < f.trend.nextRead)
            continue;
        size_t left = 0, size = 0, block = 0;
        if (!free_space(f.path, left, size, block)) {
            f.trend.nextRead = now + kReadPeriod;
            continue;
        }
        if (files == SIZE_MAX)
            files = static_cast<size_t>(std::max(0L, FileHandleReserve::open_now()));
        if (f.trend.short_after(now, left, f.reserve + files * block, checkGap)) {
            why = size_text(static_cast<double>(left)) + " left of " + size_text(static_cast<double>(size)) +
                  " on the file system of the output folder \"" + f.path + "\", kept for the finish files" +
                  largest_files(f.path);
            return true;
        }
    }
    return false;
}
