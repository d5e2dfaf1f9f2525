#include "env/PartialRun.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "sim/Sim.h"

namespace {

// Signals that are not a request to stop: those ignored by default, those
// that stop or continue the process for its terminal, and those a fault of
// the program raises (the stack-overflow handler and the sanitizers take
// these), which a run cannot end well from. SIGXFSZ is ignored from the
// start: the write past the limit fails, and the run ends at its disk limit.
bool ends_a_run(int signal)
{
    switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
    case SIGXFSZ: return false;
    default: return true;
    }
}

// The last signal number: the real-time signals end a run too.
int last_signal()
{
    return SIGRTMAX;
}

// The first signal asks the run to end; a repeat of it or any other is the
// same request, however late it comes, so that the run's end, once begun,
// writes its files whole. The handler only stores numbers.
void stop_at_next_event(int signal)
{
    if (!cSimulation::interruptSignal())
        cSimulation::interrupt(signal);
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

// A signal that the process found ignored when it started stays ignored:
// `nohup` ignores SIGHUP for the program it starts, and a shell ignores
// SIGINT and SIGQUIT for the programs it starts in the background, so
// that a closed terminal or a Ctrl-C meant for the foreground leaves them
// running. So does one that something before main() took over (a
// profiler's SIGPROF).
bool taken_over_before(int signal)
{
    struct sigaction found = {};
    if (sigaction(signal, nullptr, &found) != 0)
        return true;
    return !(found.sa_flags & SA_SIGINFO) && found.sa_handler != SIG_DFL && found.sa_handler != stop_at_next_event;
}

void catch_signal(int signal, bool restartCalls)
{
    struct sigaction action = {};
    if (signal == SIGPIPE) {
        action.sa_sigaction = stop_unless_own_write;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = stop_at_next_event;
    }
    // The handler may come while a module's coroutine runs on its small
    // stack: it takes the signal stack where one is set up.
    action.sa_flags |= SA_ONSTACK | (restartCalls ? SA_RESTART : 0);
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void catch_signals(bool restartCalls)
{
    for (int signal = 1; signal <= last_signal(); ++signal)
        if (ends_a_run(signal) && !taken_over_before(signal))
            catch_signal(signal, restartCalls);
}

} // namespace

// Without SA_RESTART while the network is set up: a call that waits (an
// opening that waits for a reader, say) ends with EINTR, so that the set-up
// fails there and ends as interrupted, instead of waiting on. Once it runs,
// a call the signal cuts short is taken up again, so that no line of the
// output or of the finish files is lost to it.
void catch_interrupt_signals()
{
    catch_signals(false);
}

void let_signals_restart_calls()
{
    catch_signals(true);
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

void finish_run()
{
    try {
        simulation.callFinish();
    } catch (const cRuntimeError&) {
        // A finish file that could not be written ends the run on its error;
        // the run's temporary files go all the same.
        simulation.callAbandonRun();
        throw;
    }
}

int finish_signalled_run()
{
    const int rc = report_partial_run();
    finish_run();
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
