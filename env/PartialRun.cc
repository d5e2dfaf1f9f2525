#include "env/PartialRun.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include "sim/Sim.h"

namespace {

// A repeat that comes sooner after the first signal than this is the same
// request: timeout(1) signals the program and then its process group, the
// program again among it, within microseconds.
constexpr double SAME_REQUEST_SECONDS = 1.0;

// The signals that end a run.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE};

// Whether a signal has asked the run to stop, and when (the monotonic
// clock). Only the handler reads them once set; the signals block each
// other, so it never runs twice at once.
volatile std::sig_atomic_t requested = 0;
timespec requestedAt{};

double seconds_between(const timespec& from, const timespec& to)
{
    return static_cast<double>(to.tv_sec - from.tv_sec) + static_cast<double>(to.tv_nsec - from.tv_nsec) * 1e-9;
}

// Ends the program as the signal would without a handler. The signal is
// blocked while its handler runs, so it strikes as the handler returns.
void end_at_once(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    std::raise(signal);
}

void stop_at_next_event(int signal)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!requested) {
        requested = 1;
        requestedAt = now;
        cSimulation::interrupt(signal);
        return;
    }
    if (seconds_between(requestedAt, now) >= SAME_REQUEST_SECONDS)
        end_at_once(signal);
}

// The kernel sends SIGPIPE for a write to a pipe whose reader has gone as
// if the process had sent it to itself (SI_USER, its own pid); the write
// then fails with EPIPE, and the line is lost, not the run. One sent by
// another process, or raised, ends the run as the other signals do.
void stop_unless_own_write(int signal, siginfo_t* info, void*)
{
    if (info && info->si_code == SI_USER && info->si_pid == ::getpid())
        return;
    stop_at_next_event(signal);
}

void catch_signal(int signal)
{
    struct sigaction action = {};
    if (signal == SIGPIPE) {
        action.sa_sigaction = stop_unless_own_write;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = stop_at_next_event;
    }
    sigemptyset(&action.sa_mask);
    for (int other : ENDING_SIGNALS)
        sigaddset(&action.sa_mask, other);
    // Without SA_RESTART: a call that waits (an opening that waits for a
    // reader, say) ends with EINTR, so that the set-up fails there and ends
    // as interrupted, instead of waiting on for a second signal. The handler
    // stays: a repeat of the signal must not end the program by default.
    sigaction(signal, &action, nullptr);
}

} // namespace

void catch_interrupt_signals()
{
    requested = 0;
    for (int signal : ENDING_SIGNALS)
        catch_signal(signal);
}

int report_partial_run(int exitCodeWithoutSignal)
{
    std::fflush(stdout);
    ev.flush();
    std::fprintf(stderr, "Interrupted at t=%.6f s after %llu events\n", simulation.simTime(),
                 static_cast<unsigned long long>(simulation.eventNumber()));
    const int signal = cSimulation::interruptSignal();
    return signal ? 128 + signal : exitCodeWithoutSignal;
}

int finish_signalled_run()
{
    const int rc = report_partial_run();
    simulation.callFinish();
    ev.flush();
    const std::string line = simulation.systemModule()->runSummary().line;
    if (!line.empty())
        std::fprintf(stderr, "** %s\n", line.c_str());
    return rc;
}

int end_partial_run(int exitCodeWithoutSignal)
{
    const int rc = report_partial_run(exitCodeWithoutSignal);
    simulation.callAbandonRun();
    return rc;
}
