/*
 * Merges a set of Pareto ON/OFF sources into one packet stream, kept in time order. `build` makes
 * each source, clamps its shapes and load share, and hands it to `InsertInOrder`. `InsertInOrder`
 * files the source both in the ordered index and in the list, then takes the list head's packet as
 * the current one. `step` sends the head packet, moves its source on by one slot, plus an OFF gap
 * and a fresh burst when its burst is spent, and places it again. The list and the index have to
 * keep the same order, because each removal of the list head erases the index's first entry.
 */
#include "host/Generator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double LINE_BYTES_PER_SECOND = 12500000;
constexpr short PACKET_SIZE = 512;
constexpr double BYTE_TIME_US = 0.08;
// Keeps the minimum gap in byte times well inside a long.
constexpr double LONGEST_MIN_GAP = 1e15;

} // namespace

Generator::~Generator()
{
    // The index holds raw pointers to the sources, so it is emptied before the sources that the
    // list owns are deleted.
    index_.clear();
    while (DLinkable* head = sources_.first) {
        sources_.Remove(head);
        delete head;
    }
}

double Generator::source_share(double load, long srcs)
{
    // For example, 1000 I/Os per second of 512 bytes on a 12500000 bytes-per-second line, shared
    // by 4 sources, gives each source 0.01024 of the line.
    return load * PACKET_SIZE / LINE_BYTES_PER_SECOND / static_cast<double>(srcs);
}

void Generator::build(double minGapUs, double onShapeValue, double offShapeValue, double load, long srcs,
                      const BuildProgress& progress)
{
    for (long i = 0; i < srcs; ++i) {
        if (progress && i > 0 && i % BUILD_PROGRESS_STEP == 0)
            progress(i);
        auto* s = new SourcePareto;
        s->id = static_cast<short>(i);
        s->priority = 0;
        s->packetSize = PACKET_SIZE;
        // The gap is turned from µs into byte times, so 10 µs becomes 125. The cap keeps the
        // conversion to long in range.
        s->minGap = static_cast<long>(std::min(minGapUs / BYTE_TIME_US, LONGEST_MIN_GAP));
        s->slot = PACKET_SIZE + s->minGap;
        s->onShape = onShapeValue;
        s->offShape = offShapeValue;
        SetInRange(s->onShape, 1, 2);
        SetInRange(s->offShape, 1, 2);
        double perSource = source_share(load, srcs);
        SetInRange(perSource, 0, 1);
        s->SetLoad(perSource);
        s->Reset();
        InsertInOrder(s);
    }
}

Source* Generator::successor_of(std::set<Placement>::const_iterator placed) const
{
    ++placed;
    return placed == index_.end() ? nullptr : placed->source;
}

void Generator::InsertInOrder(Source* source)
{
    // Each placement gets a fresh `order`, so the set never rejects an entry with a repeated time.
    // A larger order sorts first, so among equal times the source placed last leads.
    const auto placed = index_.insert({source->time, placements_++, source}).first;
    Source* after = successor_of(placed);
    // The source after this one in the index is the one it must stand before in the list. When
    // there is none, the source is appended after the last.
    sources_.Insert(after ? after->prev : sources_.last, source, after);

    auto* head = static_cast<Source*>(sources_.first);
    id_ = static_cast<unsigned>(head->id) & 0x3FF;
    priority_ = static_cast<unsigned>(head->priority) & 0x3F;
    packetSize_ = head->packetSize;
    // A packet can go no sooner than the previous one plus the inter-packet gap and its own size.
    // With a previous time of 1000, a gap of 8 and a size of 512, the current time is at least
    // 1520 even when the head's time is 1200.
    currentTime_ = std::max(head->time, previousTime_ + interPacketGap_ + head->packetSize);
}

void Generator::step()
{
    if (!sources_.first)
        return;
    previousTime_ = currentTime_;
    bytes_ += packetSize_;
    packets_ += 1;
    auto* s = static_cast<Source*>(sources_.first);
    sources_.Remove(s);
    // The list head is also the index's first entry, since both are ordered the same way.
    index_.erase(index_.begin());
    // A spent burst draws its next burst size and first adds an OFF gap before the next slot.
    if (s->remaining == 0) {
        s->remaining = s->GetBurstSize();
        s->time += s->GetGapSize();
    }
    s->time += static_cast<double>(s->slot);
    s->remaining -= 1;
    InsertInOrder(s);
}
