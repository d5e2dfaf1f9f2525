/*
 * Makes guard regions fault, first by asking the kernel to mark them in the page tables and
 * otherwise by mprotect, which is counted against a budget of half of vm.max_map_count. The budget
 * is one static object, built on first use and shared by install() and installAnyway(); once
 * madvise answers EINVAL, page-table marking is not tried again until resetForTesting().
 */
#include "sim/StackGuard.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>

#ifndef MADV_GUARD_INSTALL
// Lets the code build against headers that lack the advice; a kernel that does not know it refuses
// it with EINVAL.
#define MADV_GUARD_INSTALL 102
#endif

namespace {

// An mprotect'ed region inside a mapping splits it in three: two more areas.
constexpr size_t kAreasPerGuard = 2;
constexpr size_t kDefaultMapCount = 65530;

size_t systemMapCount()
{
    size_t count = kDefaultMapCount;
    if (FILE* f = std::fopen("/proc/sys/vm/max_map_count", "r")) {
        if (std::fscanf(f, "%zu", &count) != 1)
            count = kDefaultMapCount;
        std::fclose(f);
    }
    return count;
}

struct Budget {
    bool pageTableGuards = true; // until the kernel says it has none
    // With the default 65530 this gives 32765 areas, room for 16382 protected guards.
    size_t areaLimit = systemMapCount() / 2;
    size_t areasUsed = 0;
};

Budget& budget()
{
    static Budget b;
    return b;
}

bool markInPageTables(char* lo, size_t size)
{
    Budget& b = budget();
    if (!b.pageTableGuards)
        return false;
    if (madvise(lo, size, MADV_GUARD_INSTALL) == 0)
        return true;
    // Only EINVAL turns marking off; any other failure fails this guard alone, and the next one
    // tries again.
    if (errno == EINVAL) // an older kernel: it does not know the advice
        b.pageTableGuards = false;
    return false;
}

StackGuard::Kind protect(char* lo, size_t size)
{
    if (mprotect(lo, size, PROT_NONE) != 0)
        return StackGuard::Kind::NONE;
    budget().areasUsed += kAreasPerGuard;
    return StackGuard::Kind::PROTECTED;
}

} // namespace

StackGuard::Kind StackGuard::install(char* lo, size_t size)
{
    if (markInPageTables(lo, size))
        return Kind::PAGE_TABLE;
    const Budget& b = budget();
    // installAnyway() skips this check, so areasUsed can pass areaLimit.
    if (b.areasUsed + kAreasPerGuard > b.areaLimit)
        return Kind::NONE;
    return protect(lo, size);
}

StackGuard::Kind StackGuard::installAnyway(char* lo, size_t size)
{
    if (markInPageTables(lo, size))
        return Kind::PAGE_TABLE;
    return protect(lo, size);
}

void StackGuard::limitForTesting(size_t areas)
{
    Budget& b = budget();
    b.pageTableGuards = false;
    b.areaLimit = areas;
    b.areasUsed = 0;
}

void StackGuard::resetForTesting()
{
    budget() = Budget{};
}
