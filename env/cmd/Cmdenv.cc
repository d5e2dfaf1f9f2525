#include "env/cmd/Cmdenv.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "env/PartialRun.h"
#include "sim/Sim.h"

bool Cmdenv::parseOption(const std::string& arg)
{
    if (arg == "--quiet" || arg == "-q")
        quiet_ = true;
    else if (arg == "--express-mode=true" || arg == "-x")
        expressOverride_ = 1;
    else if (arg == "--express-mode=false" || arg == "-n")
        expressOverride_ = 0;
    else
        return false;
    return true;
}

bool Cmdenv::knowsSection(const std::string& section) const
{
    return section == "Cmdenv" || EnvirBase::knowsSection(section);
}

bool Cmdenv::knowsSetting(const std::string& section, const std::string& key) const
{
    if (section == "Cmdenv")
        return key == "express-mode";
    return EnvirBase::knowsSetting(section, key);
}

void Cmdenv::printUsage(std::ostream& out) const
{
    out << "Usage: " << programName_
        << " [options]\n"
           "  -f FILE                 read the configuration from FILE (default omnetpp.ini)\n"
           "  --express-mode=BOOL     true: no module output (default: [Cmdenv] express-mode,\n"
           "                          itself true by default); -x and -n are short for true/false\n"
           "  -q, --quiet             no progress lines on stderr\n"
           "  -h, --help              this text and everything the build contains\n";
}

bool Cmdenv::prepareForSetUp()
{
    catch_interrupt_signals();
    setUpStart_ = std::chrono::steady_clock::now();
    simulation.setSetUpProgressHook([this](const std::string& done) { setUpProgress(done); });
    return true;
}

void Cmdenv::setUpProgress(const std::string& done)
{
    if (quiet_)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - setUpStart_).count();
    if (elapsed - lastSetUpProgress_ < 1.0)
        return;
    lastSetUpProgress_ = elapsed;
    std::fprintf(stderr, "** set-up: %s  elapsed=%.1f s\n", done.c_str(), elapsed);
}

void Cmdenv::progress(bool force)
{
    if (quiet_)
        return;
    double elapsed = simulation.elapsedSeconds();
    if (!force && elapsed - lastProgress_ < 1.0)
        return;
    lastProgress_ = elapsed;
    double rate = elapsed > 0 ? simulation.eventNumber() / elapsed : 0;
    std::fprintf(stderr, "** t=%.6f s  events=%llu  events/s=%.0f  elapsed=%.1f s\n", simulation.simTime(),
                 static_cast<unsigned long long>(simulation.eventNumber()), rate, elapsed);
}

bool Cmdenv::beforeEvent(const cMessage& next)
{
    cModule* mod = simulation.module(next.arrivalModuleId());
    if (mod) {
        if (!outputBuffer_->atLineStart())
            ev.stream() << '\n';
        // To the picosecond, so that events apart by so little show apart.
        char time[40];
        std::snprintf(time, sizeof time, "%.12f", next.arrivalTime());
        ev.stream() << "** Event #" << simulation.eventNumber() + 1 << "  T=" << time << "  " << mod->fullPath() << " ("
                    << (mod->moduleType() ? mod->moduleType()->name() : mod->className()) << ", id=" << mod->id()
                    << ")\n";
    }
    return true;
}

int Cmdenv::runNetwork()
{
    const int rc = driveRun();
    if (outputBuffer_)
        outputBuffer_->pubsync();
    return tellLostOutput() ? std::max(rc, 1) : rc;
}

// Module output that standard output refused is told at the end, after the
// closing line; a reader gone (a pipe closed early) is no fault of the run.
bool Cmdenv::tellLostOutput() const
{
    const int refusal = outputBuffer_ ? outputBuffer_->refusal() : 0;
    if (refusal == 0 || refusal == EPIPE)
        return false;
    std::fprintf(stderr, "<!> The module output on standard output from t=%.6f s on is lost: %s\n",
                 outputBuffer_->refusedAt(), std::strerror(refusal));
    return true;
}

int Cmdenv::driveRun()
{
    bool express = ini_.getAsBool("Cmdenv", "express-mode", true);
    if (expressOverride_ >= 0)
        express = expressOverride_ == 1;
    ev.setDisabled(express);
    outputBuffer_ = std::make_unique<LineTrackingBuffer>(std::cout.rdbuf());
    output_ = std::make_unique<std::ostream>(outputBuffer_.get());
    ev.setStream(output_.get());
    simulation.setProgressHook([this] { progress(false); });
    simulation.setEventObserver(express ? nullptr : this);
    // Taken off again however the run ends: an error leaves by exception.
    struct ObserverReset {
        ~ObserverReset()
        {
            simulation.setEventObserver(nullptr);
            ev.flush();
            ev.setStream(nullptr);
        }
    } observerReset;

    try {
        simulation.callInitialize();
    } catch (const cRuntimeError& e) {
        return setupFailed(e);
    }
    // Modules made during the run are no set-up to report.
    simulation.setSetUpProgressHook(nullptr);
    let_signals_restart_calls();
    warnUnusedParameterLines();
    RunOutcome outcome;
    try {
        outcome = simulation.run();
    } catch (const cRuntimeError&) {
        // A run that failed leaves no temporary files either.
        simulation.callAbandonRun();
        throw;
    }
    if (outcome == RunOutcome::INTERRUPTED)
        return end_partial_run();
    if (outcome == RunOutcome::SIGNALLED)
        return finish_signalled_run();
    progress(true);
    // Memory, disk space or CPU time running out ends the run as a limit does, with
    // its finish files, but the run did not get as far as it was set to:
    // the cause is told however quiet the run, and the exit code says so.
    const bool machineLimit =
        outcome == RunOutcome::MEMORY_LIMIT || outcome == RunOutcome::DISK_LIMIT || outcome == RunOutcome::CPU_RLIMIT;
    if (machineLimit) {
        std::fflush(stdout);
        std::fprintf(stderr, "<!> %s at t=%.6f s after %llu events: %s\n", simulation.stopReason().c_str(),
                     simulation.simTime(), static_cast<unsigned long long>(simulation.eventNumber()),
                     simulation.stopDetails().c_str());
    } else if (!quiet_) {
        std::fprintf(stderr, "** %s at t=%.6f s after %llu events\n", simulation.stopReason().c_str(),
                     simulation.simTime(), static_cast<unsigned long long>(simulation.eventNumber()));
    }
    finish_run();
    ev.flush();
    printClosingLine(machineLimit);
    return machineLimit ? 1 : 0;
}

void Cmdenv::printClosingLine(bool always)
{
    cModule::RunSummary summary = simulation.systemModule()->runSummary();
    if (!summary.line.empty() && (!quiet_ || always || summary.notable))
        std::fprintf(stderr, "** %s\n", summary.line.c_str());
}
