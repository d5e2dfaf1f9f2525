#pragma once

#include <cerrno>
#include <streambuf>

#include "sim/cSimulation.h"

// A stream buffer that passes everything on to another and remembers
// whether what it passed last ended a line, so that a banner never starts
// in the middle of a module's unfinished line. Once the other refuses what
// it is given (a full disk, a file-size limit under standard output
// redirected to a file, a reader gone), what follows is dropped, and the
// reason is kept for the end of the run.
class LineTrackingBuffer : public std::streambuf {
  public:
    explicit LineTrackingBuffer(std::streambuf* target) : target_(target) {}
    bool atLineStart() const { return atLineStart_; }
    // The errno of the first write refused, or 0.
    int refusal() const { return refusal_; }
    // The simulated time of the first refusal.
    simtime_t refusedAt() const { return refusedAt_; }

  protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        atLineStart_ = traits_type::to_char_type(c) == '\n';
        if (refusal_)
            return c;
        errno = 0;
        if (traits_type::eq_int_type(target_->sputc(traits_type::to_char_type(c)), traits_type::eof()))
            refuse();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n > 0)
            atLineStart_ = s[n - 1] == '\n';
        if (refusal_)
            return n;
        errno = 0;
        if (target_->sputn(s, n) < n)
            refuse();
        return n;
    }
    int sync() override
    {
        if (refusal_)
            return 0;
        errno = 0;
        if (target_->pubsync() != 0)
            refuse();
        return 0;
    }

  private:
    void refuse()
    {
        refusal_ = errno ? errno : EIO;
        refusedAt_ = simulation.simTime();
    }

    std::streambuf* target_;
    bool atLineStart_ = true;
    int refusal_ = 0;
    simtime_t refusedAt_ = 0;
};
