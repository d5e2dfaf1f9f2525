/*
 * Drives a run: keeps the table of modules indexed by id, builds and initialises the network,
 * gives each simple module a starter message, and runs the loop that hands each message to its
 * module's coroutine. takeNextEvent() is the hot path: it delivers the front of the event heap
 * straight to its module unless a check is due, and otherwise defers to takeNextEventChecked(),
 * which handles stopping, limits, the observer, and deleted or ended modules. Stopping has two
 * stages: endWithInstant() asks to finish the current simulated instant, and cutInstant() cuts it
 * short after a grace period or on a memory shortage; stop() ends at once. phase_ enforces the
 * order set up, initialise, run, finish, delete.
 */
#include "sim/cSimulation.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

#include "sim/AllocationRescue.h"
#include "sim/CheckTimer.h"
#include "sim/Coroutine.h"
#include "sim/cEventObserver.h"
#include "sim/cException.h"
#include "sim/cIniFile.h"
#include "sim/cModule.h"
#include "sim/cModuleType.h"
#include "sim/cSimpleModule.h"

cSimulation simulation;
// Both flags are sig_atomic_t so they can be set outside the loop. attention_ is the one flag the
// fast path tests on each event; takeUpAttention() clears it and deals with interrupts and limits.
volatile std::sig_atomic_t cSimulation::interruptSignal_ = 0;
volatile std::sig_atomic_t cSimulation::attention_ = 0;

namespace {
// The modules initialised between two reports of the set-up's progress.
constexpr size_t INITIALISED_PER_PROGRESS = 1024;

double wallClock()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int cSimulation::registerModule(cModule* mod)
{
    modules_.push_back(mod);
    // A module's id is its position in modules_, given in creation order from 0; freed slots are
    // never reused.
    return static_cast<int>(modules_.size()) - 1;
}

void cSimulation::deregisterModule(cModule* mod)
{
    int id = mod->id();
    // The slot is cleared only if it still holds this module, so a stale id leaves the table
    // alone; the slot stays as null so later ids do not shift.
    if (id >= 0 && id < static_cast<int>(modules_.size()) && modules_[id] == mod)
        modules_[id] = nullptr;
    if (mod == systemModule_)
        systemModule_ = nullptr;
}

cModule* cSimulation::moduleByPath(const char* path) const
{
    if (!systemModule_)
        return nullptr;
    // Example: with root "net", the path "net.host[2].app" matches and continues at ".", and
    // "host[2].app" is resolved below the root; "network.x" fails because the character after
    // "net" is 'w'.
    std::string root = systemModule_->fullName();
    size_t n = root.size();
    if (std::strncmp(path, root.c_str(), n) != 0)
        return nullptr;
    if (path[n] == '\0')
        return systemModule_;
    if (path[n] != '.')
        return nullptr;
    return systemModule_->moduleByRelativePath(path + n + 1);
}

void cSimulation::readInputParameter(cPar& par)
{
    std::string path = par.fullPath();
    const cIniFile::Entry* line = ini_ ? ini_->findParameterEntry(path) : nullptr;
    // The fallback file name only appears in the message when no ini file, or one with no name, is
    // loaded.
    const char* file = ini_ && !ini_->fileName().empty() ? ini_->fileName().c_str() : "omnetpp.ini";
    if (!line)
        throwError("Parameter %s has no value: give it in \"%s\"", path.c_str(), file);
    std::string why;
    if (!par.parse(line->value.c_str(), &why))
        throwError("Value %s given for parameter %s in \"%s\" line %d %s", line->value.c_str(), path.c_str(),
                   line->file.c_str(), line->line, why.c_str());
    par.setIniLine(line->file, line->line);
}

double cSimulation::elapsedSeconds() const
{
    return wallClock() - startWallClock_;
}

void cSimulation::setupNetwork(const char* networkName)
{
    cNetworkType* network = findNetwork(networkName);
    if (!network)
        throwError("Network %s not found", networkName);
    setupNetwork(network);
}

void cSimulation::setupNetwork(cNetworkType* network)
{
    // Building a new network deletes any earlier one first, which also resets all run state.
    if (phase_ != EMPTY)
        deleteNetwork();
    simTime_ = 0;
    eventCount_ = 0;
    fes_.resetInsertOrder();
    phase_ = BUILT;
    network->setupNetwork();
}

void cSimulation::initializeFrom(size_t firstId)
{
    // Modules created by an initialize() land at the end of the list and are
    // initialised in this same pass, after all that existed before them.
    for (size_t id = firstId; id < modules_.size(); ++id) {
        // Example: from firstId 0, progress is reported at 1024, 2048 and so on; the total is read
        // each time, so it grows as initialize() calls add modules.
        if (id > firstId && (id - firstId) % INITIALISED_PER_PROGRESS == 0)
            reportSetUpProgress(std::to_string(id - firstId) + " of " + std::to_string(modules_.size() - firstId) +
                                " modules initialised");
        cModule* mod = modules_[id];
        // Deleted (null) and already initialised modules are skipped, so a later pass that starts
        // lower never initialises a module twice.
        if (!mod || mod->initialized())
            continue;
        mod->callInitialize();
        // Simple modules are only queued here; they are started once every initialisation has
        // succeeded.
        if (mod->isSimple())
            startQueue_.push_back(static_cast<cSimpleModule*>(mod));
    }
}

void cSimulation::callInitialize()
{
    try {
        initializeFrom(0);
        // A check may give a new one; each runs once.
        while (!setUpChecks_.empty()) {
            // The check is moved out and erased before it runs, so a check that appends another
            // does not disturb the one running.
            const std::function<void()> check = std::move(setUpChecks_.front());
            setUpChecks_.erase(setUpChecks_.begin());
            check();
        }
    } catch (...) {
        // On any failure, the modules already initialised are told the run is abandoned, then the
        // error goes on up.
        callAbandonRun();
        throw;
    }
    phase_ = INITIALIZED;
    // The module(id) test skips queued modules that were deleted in the meantime.
    for (cSimpleModule* mod : startQueue_)
        if (module(mod->id()) == mod)
            scheduleStart(mod);
    startQueue_.clear();
}

void cSimulation::startCreatedModules(cModule* top)
{
    if (phase_ == BUILT)
        return; // the set-up's own initialisation pass will reach them
    // Ids grow in creation order, so a pass from top's id covers top and everything created after
    // it.
    initializeFrom(static_cast<size_t>(top->id()));
    for (cSimpleModule* mod : startQueue_)
        if (module(mod->id()) == mod)
            scheduleStart(mod);
    startQueue_.clear();
}

void cSimulation::scheduleStart(cSimpleModule* mod)
{
    mod->makeCoroutine();
    // The starter is an ordinary event at the current time addressed to the module; transferTo()
    // recognises it because started_ is still false, and deletes it.
    cMessage* starter = new cMessage("starter", -1);
    starter->arrival_ = simTime_;
    starter->arrivalModuleId_ = mod->id();
    starter->senderModuleId_ = mod->id();
    fes_.insert(starter);
}

void cSimulation::stop(RunOutcome outcome, std::string reason)
{
    // The first reason to stop wins; later calls are ignored.
    if (stopping_)
        return;
    setStopping(true);
    outcome_ = outcome;
    stopReason_ = std::move(reason);
}

void cSimulation::endWithInstant(RunOutcome outcome, std::string reason, std::string details)
{
    // Once an ending is pending, only a signal replaces its reason; endingAskedAt_ keeps the first
    // request's time, so the grace period is not restarted.
    if (ending_ && outcome != RunOutcome::SIGNALLED)
        return;
    if (!ending_)
        endingAskedAt_ = wallClock();
    ending_ = true;
    endingOutcome_ = outcome;
    endingReason_ = std::move(reason);
    endingDetails_ = std::move(details);
    // Bounding the fast path at the current time lets the instant's remaining events run while
    // anything later goes through the checks.
    boundShortWay();
}

void cSimulation::cutInstant()
{
    // The details move into stopDetails_ and ending_ is cleared, so takeNextEventChecked() does
    // not stop a second time.
    stop(endingOutcome_, endingReason_ + " (in the middle of a simulated instant)");
    stopDetails_ = std::move(endingDetails_);
    ending_ = false;
}

void cSimulation::takeUpAttention()
{
    attention_ = 0;
    if (interruptSignal_) {
        // Before the first event no module has begun any work: the set-up
        // was cut short.
        if (eventCount_ == 0) {
            stop(RunOutcome::INTERRUPTED, "Interrupted");
            return;
        }
        // A repeated interrupt while already ending for a signal changes nothing.
        if (!ending_ || endingOutcome_ != RunOutcome::SIGNALLED)
            endWithInstant(RunOutcome::SIGNALLED, "Interrupted");
    }
    checkLimits();
}

void cSimulation::checkLimits()
{
    if (progressHook_)
        progressHook_();
    const double now = wallClock();
    checkedWallClock_ = now;
    // A pending ending that has gone on longer than kInstantGrace is cut off.
    if (ending_ && now - endingAskedAt_ > kInstantGrace) {
        cutInstant();
        return;
    }
    std::string why;
    const ResourceWatch::Shortage shortage = watch_.check(eventCount_, now, why);
    if (shortage == ResourceWatch::Shortage::MEMORY && ending_) {
        // What is left is kept for the end: the instant gives way to it. The
        // finish files' room on disk is held from set-up, so a disk found
        // short again lets the instant end.
        cutInstant();
        return;
    }
    switch (shortage) {
    case ResourceWatch::Shortage::NONE: break;
    case ResourceWatch::Shortage::MEMORY:
        endWithInstant(RunOutcome::MEMORY_LIMIT, "Memory running out", std::move(why));
        break;
    case ResourceWatch::Shortage::DISK:
        endWithInstant(RunOutcome::DISK_LIMIT, "Disk space running out", std::move(why));
        break;
    }
    // The limit is compared with the wall-clock time since run() began.
    if (cpuTimeLimit_ > 0 && now - startWallClock_ > cpuTimeLimit_)
        endWithInstant(RunOutcome::CPU_TIME_LIMIT, "CPU time limit reached");
    if (cpuRlimit_.runningOut(why))
        endWithInstant(RunOutcome::CPU_RLIMIT, "CPU time running out", std::move(why));
}

void cSimulation::boundShortWay()
{
    const bool everyEventChecked = stopping_ || observer_;
    // shortWayUntil_ is the latest event time the fast path may deliver: minus infinity turns it
    // off while stopping or when an observer must see every event. While ending it is the current
    // time (capped by the limit). Example: ending at t=5 with a limit of 100 lets events at 5
    // through, not 5.1.
    shortWayUntil_ = everyEventChecked ? -std::numeric_limits<simtime_t>::infinity()
                     : ending_         ? std::min(simTime_, simTimeLimit_)
                                       : simTimeLimit_;
}

inline cSimpleModule* cSimulation::moduleForFastPath(const cMessageHeap::Entry* next) const
{
    // The check is due when eventCount_+1 is a multiple of 0x4000 (16384). That event goes through
    // takeNextEventChecked(), whose increment then meets the same test and calls checkLimits().
    if (attention_ || next->time > shortWayUntil_ || ((eventCount_ + 1) & 0x3FFF) == 0)
        return nullptr;
    const auto id = static_cast<size_t>(next->moduleId);
    auto* mod = static_cast<cSimpleModule*>(id < modules_.size() ? modules_[id] : nullptr);
    // Ended or missing modules go to the checked path, which reports or disposes of the message.
    return mod && !mod->ended_ ? mod : nullptr;
}

inline cSimpleModule* cSimulation::handOver(cMessage* msg, cSimpleModule* mod)
{
    ++eventCount_;
    mod->delivered_ = msg;
    return mod;
}

// Calls nothing on its way, so that it saves no registers: a message passed
// on at the current time is the common event.
cSimpleModule* cSimulation::takeNextEvent()
{
    // runFrontIfNext() offers its front entry only when it is the next event; otherwise the
    // general first entry is tried.
    const cMessageHeap::Entry* next = fes_.runFrontIfNext();
    if (!next)
        return takeNextEventOfLists();
    cSimpleModule* mod = moduleForFastPath(next);
    if (!mod)
        return takeNextEventChecked();
    simTime_ = next->time;
    return handOver(fes_.removeRunFrontNext(), mod);
}

cSimpleModule* cSimulation::takeNextEventOfLists()
{
    const cMessageHeap::Entry* next = fes_.firstEntry();
    cSimpleModule* mod = next ? moduleForFastPath(next) : nullptr;
    if (!mod)
        return takeNextEventChecked();
    simTime_ = next->time;
    return handOver(fes_.removeFirst(next), mod);
}

cSimpleModule* cSimulation::takeNextEventChecked()
{
    for (;;) {
        if (attention_)
            takeUpAttention();
        if (stopping_)
            return nullptr;
        cMessage* msg = fes_.peekFirst();
        // While ending, the first event later than now, or no event at all, means the instant is
        // complete.
        if (ending_ && (!msg || msg->arrival_ > simTime_)) {
            ending_ = false;
            stop(endingOutcome_, std::move(endingReason_));
            stopDetails_ = std::move(endingDetails_);
            return nullptr;
        }
        if (!msg) {
            stop(RunOutcome::EVENTS_EXHAUSTED, "No more events");
            return nullptr;
        }
        if (msg->arrival_ > simTimeLimit_) {
            // simTime_ is set to the limit itself, so a later run() with a higher limit resumes
            // from there.
            simTime_ = simTimeLimit_;
            stop(RunOutcome::SIM_TIME_LIMIT, "Simulation time limit reached");
            return nullptr;
        }
        if (observer_ && !observer_->beforeEvent(*msg)) {
            stop(RunOutcome::INTERRUPTED, "Simulation stopped");
            return nullptr;
        }
        fes_.removeFirst();
        simTime_ = msg->arrival_;
        ++eventCount_;
        if ((eventCount_ & 0x3FFF) == 0) {
            checkLimits();
            if (stopping_) {
                // Stopping here means the message just taken off is put back rather than
                // delivered.
                fes_.insert(msg); // undelivered; it stays for the leak count to ignore
                return nullptr;
            }
        }
        cModule* target = module(msg->arrivalModuleId_);
        if (!target) { // its module was deleted meanwhile
            cMessage::dispose(msg);
            continue;
        }
        auto* mod = static_cast<cSimpleModule*>(target);
        if (mod->ended_) {
            // The error goes through pendingError_ so that run() rethrows it once control is back
            // on the main stack.
            pendingError_ = std::make_exception_ptr(
                cRuntimeError(opp_format("Message (%s)%s arrived at module %s, whose activity() has already ended",
                                         msg->className(), msg->name(), mod->fullPath().c_str())));
            cMessage::dispose(msg);
            stop(RunOutcome::EVENTS_EXHAUSTED, "error");
            return nullptr;
        }
        mod->delivered_ = msg;
        return mod;
    }
}

void cSimulation::transferTo(cSimpleModule* mod)
{
    // The first transfer consumes the starter, so activity() begins with no message waiting.
    if (!mod->started_) {
        delete mod->delivered_; // the starter
        mod->delivered_ = nullptr;
        mod->started_ = true;
    }
    running_ = mod;
    // Returns once some coroutine switches back to main.
    Coroutine::switchTo(&mod->coroutine_);
}

void cSimulation::returnToMain()
{
    running_ = nullptr;
    Coroutine::switchTo(Coroutine::main());
}

void cSimulation::failAfterEvent(const cRuntimeError& error)
{
    // Only the first error is kept; later ones just keep the run stopping.
    if (!pendingError_)
        pendingError_ = std::make_exception_ptr(error);
    setStopping(true);
}

void cSimulation::stopAtDiskLimit(std::string reason, std::string details)
{
    if (stopping_)
        return;
    // The refused file takes no more rows; the rest of the instant still
    // counts its I/Os, so that the account stays whole.
    endWithInstant(RunOutcome::DISK_LIMIT, std::move(reason), std::move(details));
}

void cSimulation::stopAtMemoryLimit(std::string reason, std::string details)
{
    if (stopping_)
        return;
    endWithInstant(RunOutcome::MEMORY_LIMIT, std::move(reason), std::move(details));
}

void cSimulation::stopForRefusedMemory(const cModule* module)
{
    const std::string limit = AllocationRescue::refusingLimit();
    std::string details = "the work of module " + module->fullPath() +
                          " was refused memory (a setting that sizes its tables may be too large)" +
                          (limit.empty() ? std::string() : ": " + limit) + "; it ended where it was";
    // A memory ending already in progress is folded into the details; ending_ is cleared either
    // way so that it cannot replace this outcome later.
    if (ending_ && endingOutcome_ == RunOutcome::MEMORY_LIMIT)
        details = endingDetails_ + "; then " + details;
    ending_ = false;
    if (stopping_)
        return;
    stop(RunOutcome::MEMORY_LIMIT, "Memory ran out (in the middle of a simulated instant)");
    stopDetails_ = std::move(details);
}

RunOutcome cSimulation::run()
{
    // A run stopped by a time limit may go on; one that failed may not.
    if (phase_ != INITIALIZED && !(phase_ == ENDED && !failed_))
        throwError("Network is not set up and initialised, or its run failed");
    phase_ = RUNNING;
    setStopping(false);
    outcome_ = RunOutcome::EVENTS_EXHAUSTED;
    stopDetails_.clear();
    pendingError_ = nullptr;
    startWallClock_ = wallClock();
    checkedWallClock_ = startWallClock_;
    cpuRlimit_.read(kInstantGrace);
    // Armed for each run and disarmed in deleteNetwork().
    AllocationRescue::arm();
    // A signal taken up by an earlier run() holds for this one too.
    if (interruptSignal_)
        attention_ = 1;
    // The timer lives only as long as the loop.
    const CheckTimer timer(attention_, kCheckPeriod);
    for (;;) {
        // takeNextEvent() returns null once the run is stopping; transferTo() returns only when a
        // coroutine switches back to main.
        cSimpleModule* next = takeNextEvent();
        if (next)
            transferTo(next);
        running_ = nullptr;
        // A failed run is marked so that run() refuses to continue it.
        if (pendingError_) {
            phase_ = ENDED;
            failed_ = true;
            std::exception_ptr e = pendingError_;
            pendingError_ = nullptr;
            std::rethrow_exception(e);
        }
        if (stopping_)
            break;
    }
    phase_ = ENDED;
    return outcome_;
}

void cSimulation::callFinish()
{
    // The files held for the finish files are theirs now; their room is
    // given back file by file as each is begun.
    finishInodes_.release();
    // finish() is called in id order, which is creation order.
    for (cModule* mod : modules_)
        if (mod)
            mod->callFinish();
    std::vector<std::function<void()>> steps;
    // Steps added while these run land in the fresh finishSteps_ and are not run here.
    steps.swap(finishSteps_);
    for (const std::function<void()>& step : steps)
        step();
}

void cSimulation::callAbandonRun()
{
    for (cModule* mod : modules_)
        if (mod && mod->initialized())
            mod->abandonRun();
}

void cSimulation::deleteNetwork()
{
    // Modules go first: they take their own scheduled messages (time-outs)
    // off the event list; what is left there belongs to nobody else.
    delete systemModule_;
    systemModule_ = nullptr;
    // Modules created without a parent (tests) go too.
    for (size_t i = modules_.size(); i-- > 0;)
        if (modules_[i] && !modules_[i]->parentModule())
            delete modules_[i];
    fes_.clear();
    modules_.clear();
    startQueue_.clear();
    setUpChecks_.clear();
    finishSteps_.clear();
    runObjects_.clear();
    runObjectsByType_.clear();
    simTime_ = 0;
    eventCount_ = 0;
    running_ = nullptr;
    phase_ = EMPTY;
    failed_ = false;
    // The signal flags are cleared too, so an interrupt seen by this network does not carry over
    // to the next one.
    interruptSignal_ = 0;
    attention_ = 0;
    ending_ = false;
    setStopping(false);
    outcome_ = RunOutcome::EVENTS_EXHAUSTED;
    stopReason_.clear();
    stopDetails_.clear();
    watch_.clear();
    finishInodes_.release();
    AllocationRescue::disarm();
}
