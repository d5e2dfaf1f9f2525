#pragma once

#include <cstddef>

// What the process can still be given, in bytes: of memory, the least of
// what the system has available (MemAvailable) and of what the memory limit
// of each control group above the process leaves; of address space, the
// least of what the process's own limits leave (`ulimit -v`, RLIMIT_AS, on
// its whole address space; `ulimit -d`, RLIMIT_DATA, on its writable private
// memory). Where nothing says, a figure is unbounded (SIZE_MAX).
//
// Past the memory, the system or the group's limit kills the process;
// past a limit of address space, an allocation or a mapping is refused.
struct MemoryHeadroom {
    size_t memory;
    size_t address;

    static MemoryHeadroom now();
};
