#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "host/DList.h"
#include "host/Source.h"

// Merges a set of ON/OFF sources into one packet stream in time order. Each
// step sends the packet at the head and puts its source back in place for its
// next packet. Owns its sources.
//
// The sources stand in a list in time order; an ordered index beside it finds
// a source's place in log n steps, so that setting up n sources takes n log n
// and a step log n, while the list keeps the order in which they are served.
class Generator {
  public:
    Generator() : id_(0), priority_(0) {}
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;
    ~Generator();

    // Called now and then while the sources are built, with the number built.
    using BuildProgress = std::function<void(long built)>;
    // How many sources are built between two calls of a BuildProgress.
    static constexpr long BUILD_PROGRESS_STEP = 4096;

    // Builds `srcs` Pareto sources of MinGap `minGapUs` (us), shapes and a
    // load of `load` I/Os per second shared among them, each started at a
    // random point of its cycle; `progress`, when given, hears how far it is.
    void build(double minGapUs, double onShapeValue, double offShapeValue, double load, long srcs,
               const BuildProgress& progress = {});
    // The share of the line that each of `srcs` sources of a stream of
    // `load` I/Os per second takes.
    static double source_share(double load, long srcs);

    // Places `source` before the first source whose time is not smaller, so
    // that of sources with equal times the one placed last is served first,
    // and takes the head's packet as the current one.
    void InsertInOrder(Source* source);
    // Sends the packet at the head: its source moves on to its next packet.
    void step();

    double currentTime() const { return currentTime_; }
    const DList& sources() const { return sources_; }
    int packets() const { return packets_; }
    double bytes() const { return bytes_; }

  private:
    // A source's entry in the index: its time when it was placed, and the
    // count of placements before it, which breaks ties as the list does.
    struct Placement {
        double time;
        std::uint64_t order;
        Source* source;
        bool operator<(const Placement& other) const
        {
            if (time != other.time)
                return time < other.time;
            return order > other.order;
        }
    };

    // The source that follows `source`, just placed in the index, in the
    // list's order; null when it is the last.
    Source* successor_of(std::set<Placement>::const_iterator placed) const;

    DList sources_;
    std::set<Placement> index_;
    std::uint64_t placements_ = 0;
    unsigned id_ : 10;
    unsigned priority_ : 6;
    double currentTime_ = 0;
    short packetSize_ = 0;
    double bytes_ = 0;
    int packets_ = 0;
    double previousTime_ = 0;
    int interPacketGap_ = 8;
};
