#pragma once

#include <cstdint>
#include <string>

#include "device/OutputFile.h"
#include "sim/SimTime.h"

class cModule;

// Work that comes after the state it was made for has ended.
//
// A state that work or an answer can be made for keeps a StateEpoch: a node
// port's address, a port's link as its FC-2 controller, its FC-4 controller
// or its state machine sees it, a switch port's link for its name-server
// queries, an I-T pair at its FCP engine (docs/LAYERS.md lists them, with
// who carries and who checks each number). Logins, exchanges and frames keep
// none: identities unique in the run serve as their number (a frame's id, a
// path's opening, an I/O ID), or a record kept by key tells that the state
// has gone (warn_stale). The event that ends the state (link down, logout,
// a new login on the engine) calls end(), which advances the epoch's number.
// Work queued for a processor or a timer, and a request that crosses the
// fabric, carries the number of the state it was made for; its answer
// carries it back. Where the work or the answer is taken up, one check compares the
// two: drop_if_stale() drops stale work with the one row every late piece of
// work gets, and the caller frees it. A number that matches is current work,
// and whatever then goes wrong with it is a fault of the configuration, told
// as the run's error.
class StateEpoch {
  public:
    using Number = std::uint64_t;

    // `what` names the state for the row ("the link of NxPort[0]", "the
    // login with 0x010200"); it must outlive the epoch.
    explicit StateEpoch(const char* what = "state") : what_(what) {}

    // The number no state ever has: work made while its state does not
    // hold (a port without address) is made for none, and always stale.
    static constexpr Number NONE = 0;

    Number current() const { return number_; }
    // The number for work made now: the current one while the state holds,
    // NONE otherwise.
    Number made_for(bool holds) const { return holds ? number_ : NONE; }
    bool stale(Number madeFor) const { return madeFor != number_; }

    // Ends the state: work made for it so far is stale from now on. `cause`
    // says what ended it ("link down", "logout", "time-out"); it must be a
    // literal or outlive the epoch.
    void end(const char* cause);

    const char* what() const { return what_; }
    void set_what(const char* what) { what_ = what; }
    const char* cause() const { return cause_; }
    simtime_t endedAt() const { return endedAt_; }

  private:
    const char* what_;
    Number number_ = 1;
    const char* cause_ = "";
    simtime_t endedAt_ = 0;
};

// What a dropped piece of work is, for its row. Work that belongs to an I/O
// names it as IoFail.txt does, so the two files join; -1 leaves a number out.
struct StaleWork {
    std::string name;
    long ioId = -1;
    long ioIdx = -1;
    long sioIdx = -1;
    long lun = -1;
    long initiator = -1;
};

// "made for WHAT, which CAUSE ended at T ms", T as the warnings log writes
// times.
std::string ended_text(const std::string& what, const char* cause, simtime_t endedAt);

// The row of a dropped piece of work:
// "WARNING: Late NAME [of I/O ID n, IoIdx i, SioIdx s, LUN l, initiator p]
//  dropped: made for WHAT #m, which CAUSE ended at T ms (now #c)".
std::string stale_row(const StaleWork& work, const StateEpoch& state, StateEpoch::Number madeFor);

// The row of stale work, written to the warnings log.
void tell_stale(const cModule* mod, const StateEpoch& state, StateEpoch::Number madeFor, const StaleWork& work,
                const char* failFormat);

// The one check: false for current work, at the cost of one compare; for
// stale work, writes its row to the warnings log and returns true, and the
// caller frees the work. `describe()` returns the work's StaleWork and is
// called for stale work only; `failFormat` is how the run ends if the
// warnings log cannot be written.
template <class Describe>
bool drop_if_stale(const cModule* mod, const StateEpoch& state, StateEpoch::Number madeFor, const char* failFormat,
                   Describe&& describe)
{
    if (!state.stale(madeFor))
        return false;
    tell_stale(mod, state, madeFor, describe(), failFormat);
    return true;
}

// The row alone, for work whose state is already gone (a block freed, a
// pair removed) so that no epoch is left to compare with: `ended` says which
// state ended and how.
void warn_stale(const cModule* mod, const StaleWork& work, const std::string& ended,
                const char* failFormat = OpenFailText::QUOTED);
