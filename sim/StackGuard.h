#pragma once

#include <cstddef>
#include <cstdint>

// Makes the region below a coroutine stack fault at the first touch, so that
// a stack overflow stops there instead of writing over what lies below.
//
// The kernel keeps one area per run of pages alike in protection, and a
// process may hold only vm.max_map_count of them (65530 by default): a
// protected region inside a mapping costs two, and a network of some 33,000
// modules would hold no more. Where the kernel marks guard pages in the page
// tables (MADV_GUARD_INSTALL, Linux 6.13 on), a guard costs no area and every
// stack has one. Elsewhere regions are protected while the guards' areas stay
// within half the process's budget, the other half left to the rest of the
// program; a stack beyond that has no guard, and its coroutine checks a canary
// word at its bottom instead (see Coroutine).
namespace StackGuard {

enum class Kind : uint8_t {
    PAGE_TABLE, // marked in the page tables: no area
    PROTECTED,  // mprotect'ed: two areas of the budget
    NONE,       // the budget is spent
};

// Guards [lo, lo + size), whole pages inside a read-write private mapping, if
// the budget allows.
Kind install(char* lo, size_t size);
// The same whatever the budget: for the few guards that the rest relies on.
Kind installAnyway(char* lo, size_t size);

// For tests: as if the kernel had no page-table guards and the process could
// hold `areas` areas; resetForTesting() goes back to what the system offers.
void limitForTesting(size_t areas);
void resetForTesting();

} // namespace StackGuard
