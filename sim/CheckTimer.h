#pragma once

#include <signal.h>
#include <sys/time.h>

#include <csignal>
#include <memory>

// Sets `flag` to 1 every `period` seconds of wall time, for as long as it
// lives: the event loop, which reads the flag before each event with one
// load, then checks the run's limits. It takes the process's real-time
// timer (ITIMER_REAL, SIGALRM) and gives back what it found there; the
// signal restarts the calls it cuts short (SA_RESTART). A thread would do
// the same without a signal, but a process that has once started one pays
// for locks in every allocation from then on.
//
// A SIGALRM that another process sends (kill, timeout -s ALRM) is no tick:
// it goes to the handler the timer found, which ends the run as it ends
// it for any other signal.
//
// The tick runs on a stack of its own (SA_ONSTACK): it can come while a
// module's coroutine runs, whose stack is kept as small as the module needs
// and is no place for a signal's frame.
//
// What it covers: events that each take long, and an event that takes long
// once and then ends (the check comes at the next event). An event that never
// ends is out of its reach, as of any check made between events.
class CheckTimer {
  public:
    CheckTimer(volatile std::sig_atomic_t& flag, double period);
    ~CheckTimer();
    CheckTimer(const CheckTimer&) = delete;
    CheckTimer& operator=(const CheckTimer&) = delete;

  private:
    static void tick(int signal, siginfo_t* info, void* context);

    struct sigaction oldAction_ {};
    itimerval oldTimer_{};
    stack_t oldStack_{};
    std::unique_ptr<char[]> stack_;
    volatile std::sig_atomic_t* oldFlag_;
    bool armed_ = false;
};
