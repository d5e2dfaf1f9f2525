#include "sim/StackArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "sim/Coroutine.h"
#include "sim/MemoryHeadroom.h"
#include "sim/StackGuard.h"

namespace {

// Huge pages are kept off the mappings: one would commit the whole 2 MB
// around a module's top page.
constexpr size_t kMappingSize = 64 << 20;

size_t memoryFloor = 256 << 20;

// What a region's module touches once its activity runs and when it is torn
// down, beyond what its creation touched: the frames below its top page, the
// messages and tables of its first events, and its stack unwound at the end.
// Measured: some 5 KB for each of a peer's two pair modules (EePair, Fcp),
// some 9 KB for a LUN controller. Modules are made by the hundred thousand,
// and a run whose set-up fits but whose modules then touch more than the
// system gives is killed rather than refused.
constexpr size_t kRunningRegionBytes = 6 << 10;
size_t liveRegions = 0;
size_t mapped = 0;

struct Mapping {
    char* low = nullptr; // above the mapping's own guard
    char* free = nullptr;
};
Mapping current;

std::map<size_t, std::vector<StackArena::Region>>& spareRegions()
{
    static std::map<size_t, std::vector<StackArena::Region>> spare;
    return spare;
}

std::string refusal;

std::string megabytes(size_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// "the limit of address space (ulimit -v), with 1900.0 MB of its 2000.0 MB
// in use, leaves 100.0 MB"
std::string limit_text(const MemoryHeadroom::Limit& l)
{
    return l.name + ", with " + megabytes(l.used) + " of its " + megabytes(l.limit) + " in use, leaves " +
           megabytes(l.room);
}

// A new mapping of `size` bytes is refused while the system, the memory
// limits of the process's control groups or the process's own limits leave
// too little for it and for what the modules made so far will touch once
// they run: of the system's memory, more than the floor that the system
// keeps for itself and for other programs; of a group's, what fits under
// its limit; and address space, which their tables and messages take too.
void requireRoomFor(size_t size)
{
    refusal.clear();
    const size_t promised = liveRegions * kRunningRegionBytes;
    const MemoryHeadroom room = MemoryHeadroom::now();
    if (room.system.room < memoryFloor || room.system.room - memoryFloor < promised)
        refusal = limit_text(room.system) + ", less " + megabytes(memoryFloor) + " kept for the system";
    else if (room.group.room < promised)
        refusal = limit_text(room.group);
    else if (room.address.room < size || room.address.room - size < promised)
        refusal = limit_text(room.address);
    else
        return;
    refusal += ", and the modules made so far take " + megabytes(promised) + " more once they run";
    throw std::bad_alloc();
}

// The mapping's lowest pages are guarded whatever the budget: an overflow of
// a stack without a guard of its own runs down through the stacks below it
// and stops there, never in memory of the rest of the program.
void mapMore(size_t size)
{
    requireRoomFor(size);
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    char* mapping = static_cast<char*>(m);
    mapped += size;
    madvise(mapping, size, MADV_NOHUGEPAGE);
    if (StackGuard::installAnyway(mapping, Coroutine::guardSize()) == StackGuard::Kind::NONE) {
        munmap(mapping, size);
        throw std::bad_alloc();
    }
    current = Mapping{mapping + Coroutine::guardSize(), mapping + size};
}

} // namespace

StackArena::Region StackArena::take(size_t size)
{
    auto spare = spareRegions().find(size);
    if (spare != spareRegions().end() && !spare->second.empty()) {
        Region region = spare->second.back();
        spare->second.pop_back();
        region.reused = true;
        ++liveRegions;
        return region;
    }
    // Top down, one after the other, as the system would place mappings of
    // their own.
    if (static_cast<size_t>(current.free - current.low) < size)
        mapMore(std::max(kMappingSize, size + Coroutine::guardSize()));
    current.free -= size;
    ++liveRegions;
    char* low = current.free;
    return Region{low, StackGuard::install(low, Coroutine::guardSize()) != StackGuard::Kind::NONE, false};
}

void StackArena::giveBack(const Region& region, size_t size)
{
    spareRegions()[size].push_back(region);
    --liveRegions;
}

size_t StackArena::mappedBytes()
{
    return mapped;
}

const std::string& StackArena::refusingLimit()
{
    return refusal;
}

void StackArena::requireMemoryForTesting(size_t bytes)
{
    memoryFloor = bytes;
    current = Mapping{};
}
