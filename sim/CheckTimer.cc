#include "sim/CheckTimer.h"

#include <chrono>
#include <csignal>

namespace {
// Its loop needs little stack: a small one keeps its address space small
// under a limit of address space (`ulimit -v`).
constexpr size_t kStackSize = size_t{256} << 10;
} // namespace

CheckTimer::CheckTimer(std::atomic<int>& flag, double period) : flag_(flag), period_(period)
{
    // The signals stay the main thread's: a call it waits in is cut short by
    // them as without the timer.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackSize);
    started_ = pthread_create(&thread_, &attr, &CheckTimer::tick, this) == 0;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

CheckTimer::~CheckTimer()
{
    if (!started_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    pthread_join(thread_, nullptr);
}

void* CheckTimer::tick(void* timer)
{
    auto* self = static_cast<CheckTimer*>(timer);
    const auto period = std::chrono::duration<double>(self->period_);
    std::unique_lock<std::mutex> lock(self->mutex_);
    while (!self->wake_.wait_for(lock, period, [self] { return self->done_; }))
        self->flag_.store(1, std::memory_order_relaxed);
    return nullptr;
}
