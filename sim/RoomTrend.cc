#include "sim/RoomTrend.h"

#include <algorithm>

bool RoomTrend::shortAfter(uint64_t events, double now, size_t room, size_t reserve)
{
    // The room moves in steps (a slab of messages, a block of a file): a
    // rate is taken over a check's worth of events at least, across which
    // the steps even out.
    if (!read_) {
        read_ = true;
        lastEvents_ = events;
        lastRoom_ = room;
    } else if (events >= lastEvents_ + kCheckEvents) {
        const double shrunk = lastRoom_ > room ? static_cast<double>(lastRoom_ - room) : 0;
        lastRate_ = rate_;
        rate_ = shrunk / static_cast<double>(events - lastEvents_);
        rateKnown_ = true;
        lastEvents_ = events;
        lastRoom_ = room;
    }
    const double left = static_cast<double>(room) - static_cast<double>(reserve);
    // Twice what the next check's worth of events takes at the rate known:
    // a rate measured over a span is an average, and a burst runs above it.
    const double rate = shrinkRate();
    const double margin = rateKnown_ ? 2 * rate * kCheckEvents : rate * kCheckEvents;
    if (left < margin)
        return true;
    // The next read comes while the room left would last through a check's
    // worth of events at the fastest rate, and at every check once it
    // would not; no later than the read period of wall time.
    const double fastest = std::max(rate, fastest_);
    const double lasts = fastest > 0 ? (left - margin) / fastest - static_cast<double>(kCheckEvents) : 1e18;
    nextEvents_ = events + static_cast<uint64_t>(std::clamp(lasts, 0.0, 1e18));
    nextWall_ = now + kReadPeriod;
    return false;
}
