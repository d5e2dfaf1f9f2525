#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The readings of one room that a run's events use up, the memory left to
// the process under a limit or the free space of a file system, and what
// they say: whether what is left over the reserve of the end of the run
// could be used up before the next check, and when to read the room next.
//
// The room is measured against the run's events, not its wall time: events
// are what take memory and write rows, and a busy machine, which gives the
// run less of its time in bursts, changes the room a second of wall time
// takes but not what an event takes. The kernel checks the run's limits at
// least every kCheckEvents events, so that is the most that can pass
// between a reading and the next chance to stop.
//
// Until two readings far enough apart give a rate, the room is taken to
// shrink at the fastest rate the model reaches (`fastest`, bytes an event),
// and is read at every check.
class RoomTrend {
  public:
    // The most events between two checks of the run's limits.
    static constexpr uint64_t kCheckEvents = 16384;

    explicit RoomTrend(double fastest) : fastest_(fastest) {}

    // Takes a reading of `room` after `events` events, at wall time `now`;
    // true when what is left over `reserve` could run out before the next
    // check.
    bool shortAfter(uint64_t events, double now, size_t room, size_t reserve);
    // Whether the room is to be read at a check after `events` events, at
    // wall time `now`.
    bool readDue(uint64_t events, double now) const { return events >= nextEvents_ || now >= nextWall_; }
    // A room that could not be read, or that has no bound: read again only
    // after the read period, not at every check.
    void readUnbounded(double now)
    {
        nextEvents_ = UINT64_MAX;
        nextWall_ = now + kReadPeriod;
    }
    // Bytes an event the room shrinks by, as the readings say (the fastest
    // rate until they give one).
    double shrinkRate() const { return rateKnown_ ? std::max(rate_, lastRate_) : fastest_; }

    // The wall time between two reads while the room is ample, so that a
    // change the events do not make (another program's) is seen too.
    static constexpr double kReadPeriod = 0.25;

  private:
    double fastest_;
    bool read_ = false;
    bool rateKnown_ = false;
    uint64_t lastEvents_ = 0;
    size_t lastRoom_ = 0;
    // The rates of the last two spans: a step can fall in either.
    double rate_ = 0;
    double lastRate_ = 0;
    uint64_t nextEvents_ = 0;
    double nextWall_ = 0;
};
