#pragma once

#include <cstddef>
#include <string>

// Memory held back while a run goes, for an allocation or a mapping that
// the system refuses before the memory watch saw the room run short (a
// burst between two of its reads, a new slab of messages under a limit of
// address space). Where one is refused, the reserve is given back, the run
// is asked to end at the memory limit at the end of its simulated instant,
// and the allocation is tried again: the module that asked goes on with its
// work, and the run ends as the watch ends it, with its finish files.
//
// The reserve is address space mapped and never touched: it takes nothing
// of the machine's memory, only of the process's limits of address space
// and data (ulimit -v, ulimit -d), which are what refuse an allocation;
// past the system's memory or a group's limit the kernel kills the process
// instead, which the watch guards against.
class AllocationRescue {
  public:
    // Maps the reserve and takes the allocator's failures over, for the run
    // that begins; false when the reserve itself cannot be mapped.
    static bool arm();
    // Gives the reserve back and the allocator's failures to whom they were.
    static void disarm();
    // For a refused allocation or mapping: gives the reserve back, asks the
    // run to end, and returns true, so that the caller tries again; false
    // when there is nothing left to give.
    static bool rescue();
    // The figures of the limit that refused, for a message: "... MB in use
    // of ... MB, the limit of address space (ulimit -v)", or empty.
    static std::string refusingLimit();
    static size_t reserveBytes();
};
