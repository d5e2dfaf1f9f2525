#pragma once

#include <cstddef>
#include <string>

// The memory of coroutine stacks: regions of whole pages, each with the
// stack's guard region of Coroutine::guardSize() bytes at its bottom, carved
// top down from a few large mappings. A mapping of its own per stack would
// hold one of the process's memory areas, and its guard another (see
// StackGuard): a network of some 33,000 modules ran out of them.
//
// Regions are never given back to the system: a released one serves the next
// stack of its size. Unmapping would cost a flush of the translation buffers
// of every processor the run has been on, and the next network would fault
// the same pages in again; a network of thousands of modules paid more for
// its tear-down than for hours of its events. The spare regions are at most
// what the largest network of the process had.
class StackArena {
  public:
    struct Region {
        char* low;    // the guard region's first byte
        bool guarded; // whether the guard region faults (see StackGuard)
        bool reused;  // a released region: it holds what its last stack left
    };
    // A region of `size` bytes, a multiple of the page size. Throws
    // std::bad_alloc when the system cannot map more, or when a new mapping
    // would leave less than what the regions taken so far will touch once
    // their modules run, some kilobytes each: of the system's memory
    // (MemoryHeadroom) above 256 MB, of a control group's memory, or of
    // address space. Modules commit their stacks' top
    // pages, their tables and their gates as a network is built, and more
    // once they run; a system out of memory kills the process rather than
    // refuse it an allocation.
    static Region take(size_t size);
    static void giveBack(const Region& region, size_t size);
    // The address space the stacks' mappings take.
    static size_t mappedBytes();
    // The limit that refused the last mapping, with its figures, or empty.
    static const std::string& refusingLimit();

    // For tests: the memory the system must have left for a new mapping;
    // the next region that is not a spare one takes a new mapping.
    static void requireMemoryForTesting(size_t bytes);
};
