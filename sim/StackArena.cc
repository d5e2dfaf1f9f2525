#include "sim/StackArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <vector>

#include "sim/Coroutine.h"
#include "sim/StackGuard.h"

namespace {

// Huge pages are kept off the mappings: one would commit the whole 2 MB
// around a module's top page.
constexpr size_t kMappingSize = 64 << 20;

size_t memoryFloor = 256 << 20;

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

// What the system can still give the process, in bytes (MemAvailable);
// unbounded where it does not say.
size_t memoryAvailable()
{
    size_t kb = SIZE_MAX / 1024;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %zu kB", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb * 1024;
}

// The mapping's lowest pages are guarded whatever the budget: an overflow of
// a stack without a guard of its own runs down through the stacks below it
// and stops there, never in memory of the rest of the program.
void mapMore(size_t size)
{
    if (memoryAvailable() < memoryFloor)
        throw std::bad_alloc();
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    char* mapping = static_cast<char*>(m);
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
        return region;
    }
    // Top down, one after the other, as the system would place mappings of
    // their own.
    if (static_cast<size_t>(current.free - current.low) < size)
        mapMore(std::max(kMappingSize, size + Coroutine::guardSize()));
    current.free -= size;
    char* low = current.free;
    return Region{low, StackGuard::install(low, Coroutine::guardSize()) != StackGuard::Kind::NONE, false};
}

void StackArena::giveBack(const Region& region, size_t size)
{
    spareRegions()[size].push_back(region);
}

void StackArena::requireMemoryForTesting(size_t bytes)
{
    memoryFloor = bytes;
    current = Mapping{};
}
