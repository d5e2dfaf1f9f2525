#include "sim/AllocationRescue.h"

#include <sys/mman.h>

#include <new>

#include "sim/AddressSanitizer.h"
#include "sim/MemoryHeadroom.h"
#include "sim/StackArena.h"
#include "sim/cException.h"
#include "sim/cSimulation.h"

namespace {

// What the end of the run takes beyond what its modules hold: the memory
// watch's reserve for a network of the shipped bed's size, with room for
// the rest of the instant.
#ifdef VELMORA_ASAN
constexpr size_t kReserve = size_t{160} << 20;
#else
constexpr size_t kReserve = size_t{32} << 20;
#endif

void* reserve = nullptr;
bool armed = false;
std::new_handler before = nullptr;

void on_refused_allocation()
{
    if (AllocationRescue::rescue())
        return;
    if (before) {
        before();
        return;
    }
    throw std::bad_alloc();
}

std::string megabytes(size_t bytes)
{
    return opp_format("%.1f MB", static_cast<double>(bytes) / (1 << 20));
}

} // namespace

size_t AllocationRescue::reserveBytes()
{
    return kReserve;
}

bool AllocationRescue::arm()
{
    if (armed)
        return true;
    void* m = mmap(nullptr, kReserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED)
        return false;
    reserve = m;
    armed = true;
    before = std::set_new_handler(on_refused_allocation);
    return true;
}

void AllocationRescue::disarm()
{
    if (!armed)
        return;
    armed = false;
    std::set_new_handler(before);
    before = nullptr;
    if (reserve)
        munmap(reserve, kReserve);
    reserve = nullptr;
}

bool AllocationRescue::rescue()
{
    if (!reserve)
        return false;
    munmap(reserve, kReserve);
    reserve = nullptr;
    std::string limit = refusingLimit();
    simulation.stopAtMemoryLimit("Memory ran out",
                                 "an allocation was refused" + (limit.empty() ? std::string() : ": " + limit) + "; " +
                                     megabytes(kReserve) + " held back for the end of the run was given back");
    return true;
}

std::string AllocationRescue::refusingLimit()
{
    const MemoryHeadroom room = MemoryHeadroom::now();
    const bool address = room.address.bounded();
    const MemoryHeadroom::Limit& l = address ? room.address : room.group;
    if (!l.bounded())
        return "";
    std::string text = megabytes(l.used) + " in use of " + megabytes(l.limit) + ", " + l.name;
    // Address space goes mostly to the modules' stacks, which take it whole
    // and touch a few pages of it.
    if (address && StackArena::mappedBytes() > l.used / 2)
        text += opp_format(", of which the modules' stacks take %s (min-stack-size = %zu bytes in [General])",
                           megabytes(StackArena::mappedBytes()).c_str(), simulation.minStackSize());
    return text;
}
