#include "sim/CheckTimer.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {
volatile std::sig_atomic_t* ticked = nullptr;
// What SIGALRM did before the timer took it: another process's SIGALRM is
// a request to stop the run, which the handler found there takes up.
struct sigaction before = {};
constexpr size_t kTickStack = 64 * 1024;
} // namespace

CheckTimer::CheckTimer(volatile std::sig_atomic_t& flag, double period) : oldFlag_(ticked)
{
    // Valgrind's tools cannot follow a signal that comes while a coroutine's
    // stack is in use, and its runs are measured, not limited: there the
    // limits are checked by the event count alone.
    if (RUNNING_ON_VALGRIND)
        return;
    armed_ = true;
    ticked = &flag;
    // The stack the overflow handler already set up serves as well.
    sigaltstack(nullptr, &oldStack_);
    if (oldStack_.ss_flags & SS_DISABLE) {
        stack_.reset(new char[kTickStack]);
        stack_t own{};
        own.ss_sp = stack_.get();
        own.ss_size = kTickStack;
        sigaltstack(&own, nullptr);
    }
    struct sigaction action = {};
    action.sa_sigaction = &CheckTimer::tick;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_ONSTACK | SA_SIGINFO;
    sigaction(SIGALRM, &action, &oldAction_);
    before = oldAction_;
    itimerval every{};
    every.it_interval.tv_sec = static_cast<time_t>(period);
    every.it_interval.tv_usec =
        static_cast<suseconds_t>((period - static_cast<double>(every.it_interval.tv_sec)) * 1e6);
    every.it_value = every.it_interval;
    setitimer(ITIMER_REAL, &every, &oldTimer_);
}

CheckTimer::~CheckTimer()
{
    if (!armed_)
        return;
    setitimer(ITIMER_REAL, &oldTimer_, nullptr);
    // A tick already raised but not yet delivered would meet the default
    // action, which ends the process: ignoring the signal discards it.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGALRM, &ignore, nullptr);
    sigaction(SIGALRM, &oldAction_, nullptr);
    if (stack_)
        sigaltstack(&oldStack_, nullptr);
    ticked = oldFlag_;
}

void CheckTimer::tick(int signal, siginfo_t* info, void* context)
{
    // The timer's expiry comes from the kernel; kill(1), timeout(1) or a
    // raise() come from a process.
    if (!info || info->si_code == SI_KERNEL) {
        if (ticked)
            *ticked = 1;
        return;
    }
    if (before.sa_flags & SA_SIGINFO)
        before.sa_sigaction(signal, info, context);
    else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
        before.sa_handler(signal);
}
