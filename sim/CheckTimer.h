#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Sets `flag` to 1 every `period` seconds of wall time, from a thread of its
// own, for as long as it lives: the event loop, which reads the flag before
// each event with one load, then checks the run's limits. Where no thread
// can be started the flag is never set, and the checks every so many events
// remain.
//
// What it covers: events that each take long, and an event that takes long
// once and then ends (the check comes at the next event). An event that never
// ends is out of its reach, as of any check made between events.
class CheckTimer {
  public:
    CheckTimer(std::atomic<int>& flag, double period);
    ~CheckTimer();
    CheckTimer(const CheckTimer&) = delete;
    CheckTimer& operator=(const CheckTimer&) = delete;

  private:
    static void* tick(void* timer);

    std::atomic<int>& flag_;
    const double period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool started_ = false;
    pthread_t thread_{};
};
