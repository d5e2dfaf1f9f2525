#include "sim/ModuleStackBlock.h"

#include <algorithm>
#include <cstring>

#include "sim/Coroutine.h"
#include "sim/StackArena.h"
#include "sim/cSimulation.h"

namespace {

constexpr size_t kLine = 64;
// Objects are placed at one of this many cache-line offsets below the top of
// their blocks, in turn: blocks are alike in size, so at one offset every
// module's hot fields and suspended frames would compete for the same few
// sets of the caches.
constexpr size_t kColours = 64;
size_t nextColour = 0;
// What a suspended module keeps on its stack just below its object: the
// frames of its activity down to the switch, some 500 to 700 bytes.
constexpr size_t kSuspendedFrames = 768;

// Just below the object, on its own cache line; the stack starts beneath it.
struct alignas(kLine) BlockHeader {
    char* block;
    size_t blockSize;
    char* stackBottom;
    size_t stackSize;
    const void* object;
    bool guarded;
};

// The block handed out last: the object's constructor asks for its block
// right after allocate(), before any other module is made.
const BlockHeader* lastBlock = nullptr;

size_t roundUp(size_t n, size_t unit)
{
    return (n + unit - 1) / unit * unit;
}

// As many colours as keep an object and its suspended frames in the top page
// of the block, so that resuming the module needs one entry of the
// translation buffer; all of them for an object too large for that anyway.
size_t coloursWithinTopPage(size_t objectRoom, size_t page)
{
    if (objectRoom + kSuspendedFrames >= page)
        return kColours;
    return std::min(kColours, (page - objectRoom - kSuspendedFrames) / kLine + 1);
}

} // namespace

void* ModuleStackBlock::allocate(size_t objectSize)
{
    const size_t page = Coroutine::pageSize();
    const size_t objectRoom = roundUp(objectSize, kLine);
    const size_t top = objectRoom + sizeof(BlockHeader);
    size_t size = Coroutine::guardSize() + roundUp(simulation.minStackSize() + top + kColours * kLine, page);
    // An odd number of pages apart, blocks spread over every set of the
    // translation buffer instead of a sixteenth of them.
    if ((size / page) % 2 == 0)
        size += page;
    const StackArena::Region region = StackArena::take(size);
    char* block = region.low;
    const size_t colour = nextColour++ % coloursWithinTopPage(objectRoom, page);
    char* object = block + size - objectRoom - colour * kLine;
    if (region.reused) // the object starts as on a fresh mapping: zeroed
        std::memset(object, 0, objectRoom);
    auto* header = reinterpret_cast<BlockHeader*>(object - sizeof(BlockHeader));
    char* stackBottom = block + Coroutine::guardSize();
    const auto stack = static_cast<size_t>(reinterpret_cast<char*>(header) - stackBottom);
    *header = BlockHeader{block, size, stackBottom, stack, object, region.guarded};
    lastBlock = header;
    return object;
}

void ModuleStackBlock::release(void* object)
{
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(object) - sizeof(BlockHeader));
    if (lastBlock == header)
        lastBlock = nullptr;
    StackArena::giveBack(StackArena::Region{header->block, header->guarded, false}, header->blockSize);
}

bool ModuleStackBlock::stackOf(const void* object, char*& stackBottom, size_t& stackSize, bool& guarded)
{
    if (!lastBlock || lastBlock->object != object)
        return false;
    stackBottom = lastBlock->stackBottom;
    stackSize = lastBlock->stackSize;
    guarded = lastBlock->guarded;
    return true;
}
