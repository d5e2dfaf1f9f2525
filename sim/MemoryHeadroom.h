#pragma once

#include <cstddef>
#include <string>

// What the process can still be given, in bytes, by each kind of limit: of
// memory, what the system has available (MemAvailable) and what the memory
// limit of each control group above the process leaves; of address space,
// what the process's own limits leave (`ulimit -v`, RLIMIT_AS, on its whole
// address space; `ulimit -d`, RLIMIT_DATA, on its writable private memory).
// Where nothing says, a figure is unbounded (SIZE_MAX).
//
// Past the memory, the system or the group's limit kills the process;
// past a limit of address space, an allocation or a mapping is refused.
struct MemoryHeadroom {
    // One limit: what counts against it, where it stands and what it
    // leaves; `name` says which it is, as a person sets it.
    struct Limit {
        size_t used = 0;
        size_t limit = SIZE_MAX;
        size_t room = SIZE_MAX;
        std::string name;

        bool bounded() const { return room != SIZE_MAX; }
    };
    // The system's memory: in use, of its MemTotal; what it has available.
    Limit system;
    // The tightest memory limit of the control groups above the process. A
    // group's use leaves out its file pages, which the kernel writes back
    // and drops before the group runs short, but not those in memory only
    // (tmpfs, shared memory).
    Limit group;
    // The tighter of the limits of address space and of data memory.
    Limit address;

    // The memory the system and the groups leave.
    size_t memory() const { return system.room < group.room ? system.room : group.room; }
    static MemoryHeadroom now();
    // The limit of the control group `group` whose files are in `folder`,
    // of version 1 or 2 of the memory controller.
    static Limit ofGroup(const std::string& folder, const std::string& group, int version);
};
