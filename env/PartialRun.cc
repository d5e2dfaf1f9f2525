#include "env/PartialRun.h"

#include <csignal>
#include <cstdio>

#include "sim/Sim.h"

namespace {

void stop_at_next_event(int signal)
{
    cSimulation::interrupt(signal);
}

void catch_signal(int signal)
{
    struct sigaction action = {};
    action.sa_handler = stop_at_next_event;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART: a call that waits (an opening that waits for a
    // reader, say) ends with EINTR, so that the set-up fails there and ends
    // as interrupted, instead of waiting on for a second signal.
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

} // namespace

void catch_interrupt_signals()
{
    catch_signal(SIGINT);
    catch_signal(SIGTERM);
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

int end_partial_run(int exitCodeWithoutSignal)
{
    const int rc = report_partial_run(exitCodeWithoutSignal);
    simulation.callAbandonRun();
    return rc;
}
