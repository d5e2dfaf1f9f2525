#pragma once

#include <csignal>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "sim/CpuTimeRlimit.h"
#include "sim/InodeReserve.h"
#include "sim/ResourceWatch.h"
#include "sim/SimTime.h"
#include "sim/cMessageHeap.h"

class cRuntimeError;
class cEventObserver;
class cIniFile;
class cModule;
class cNetworkType;
class cPar;
class cSimpleModule;
class Coroutine;

// How a run ended. MEMORY_LIMIT and DISK_LIMIT: the memory the process can
// be given, or the space of a folder its output goes to, was running out
// (ResourceWatch); CPU_RLIMIT: the CPU time the process may use (ulimit -t);
// the run ends as at a time limit. SIGNALLED: a signal
// asked the run to end, and it ended as at a limit. INTERRUPTED: the
// environment's observer stopped the run, or a signal came before its
// first event.
enum class RunOutcome {
    EVENTS_EXHAUSTED,
    END_SIMULATION,
    SIM_TIME_LIMIT,
    CPU_TIME_LIMIT,
    MEMORY_LIMIT,
    DISK_LIMIT,
    CPU_RLIMIT,
    SIGNALLED,
    INTERRUPTED
};

// The simulation: the modules of the network, the event list, the clock and
// the loop that delivers events to module coroutines.
//
// finish() is called only after a normal end (the event list ran dry,
// endSimulation(), a limit, a signal that came after the first event).
// After an error the run stops where it is: summaries written from a
// half-done state would mislead, so no finish() runs and the error is what
// the user sees.
class cSimulation {
  public:
    cSimulation() = default;
    cSimulation(const cSimulation&) = delete;
    cSimulation& operator=(const cSimulation&) = delete;

    // Modules.
    int registerModule(cModule* mod);
    void deregisterModule(cModule* mod);
    cModule* module(int id) const { return id >= 0 && id < static_cast<int>(modules_.size()) ? modules_[id] : nullptr; }
    int lastModuleId() const { return static_cast<int>(modules_.size()) - 1; }
    cModule* systemModule() const { return systemModule_; }
    // A module by full path from the root, such as "Velmora.DataCtr1.Host1".
    cModule* moduleByPath(const char* path) const;

    // Clock and events.
    simtime_t simTime() const { return simTime_; }
    uint64_t eventNumber() const { return eventCount_; }
    cMessageHeap& messageQueue() { return fes_; }
    void insertEvent(cMessage* msg) { fes_.insert(msg); }
    // The module whose activity() is running, or null in the main context.
    cSimpleModule* runningModule() const { return running_; }

    // Configuration.
    void setIniFile(cIniFile* ini) { ini_ = ini; }
    cIniFile* iniFile() const { return ini_; }
    // Gives an input parameter its value from the configuration, or ends the
    // set-up with a message naming the parameter's full path.
    void readInputParameter(cPar& par);
    void setMinStackSize(size_t bytes) { minStackSize_ = bytes; }
    size_t minStackSize() const { return minStackSize_; }
    void setSimTimeLimit(simtime_t t)
    {
        simTimeLimit_ = t;
        boundShortWay();
    }
    // The run's `sim-time-limit`, MAXTIME when it has none.
    simtime_t simTimeLimit() const { return simTimeLimit_; }
    void setCpuTimeLimit(double seconds) { cpuTimeLimit_ = seconds; }
    // Called every 16384 events and before the first event after each
    // kCheckPeriod of wall time, for progress lines, as the run's limits are
    // checked: the CPU-time limit, and the memory and disk space that the
    // resource watch reads. A limit met, or a signal, ends the run once the
    // events of the current simulated time are done, so that what one event
    // began and another at the same time takes up (an I/O its generator
    // issues and its SCSI layer counts) is whole in the run's summaries.
    // An instant still going kInstantGrace seconds after is cut where it is,
    // as is one in which the memory or disk space runs short again.
    void setProgressHook(std::function<void()> hook) { progressHook_ = std::move(hook); }
    double elapsedSeconds() const;
    // The wall clock, in seconds, when the run began or its limits were
    // last checked: it stands still between checks and outside a run, so
    // what is judged by it depends on the run's progress alone.
    double wallClockAtLastCheck() const { return checkedWallClock_; }
    static constexpr double kCheckPeriod = 0.1;
    static constexpr double kInstantGrace = 1.0;
    // Long set-up work tells now and then how far it is ("1024 of 70000
    // modules initialised"), for the environment's progress lines; the hook
    // hears it until it is taken off (an empty hook).
    void setSetUpProgressHook(std::function<void(const std::string&)> hook) { setUpProgressHook_ = std::move(hook); }
    void reportSetUpProgress(const std::string& done) const
    {
        if (setUpProgressHook_)
            setUpProgressHook_(done);
    }
    // The environment's per-event observer, or null (the default) for none.
    void setEventObserver(cEventObserver* observer)
    {
        observer_ = observer;
        boundShortWay();
    }
    cEventObserver* eventObserver() const { return observer_; }

    // The run's life: set up a network, initialise every module, run, finish,
    // delete. Errors are thrown as cRuntimeError.
    void setupNetwork(const char* networkName);
    void setupNetwork(cNetworkType* network);
    void setSystemModule(cModule* root) { systemModule_ = root; }
    // Initialises every module; when one fails, the modules initialised so
    // far are abandoned (callAbandonRun) before the error goes on, so that
    // a set-up that fails leaves no temporary files either.
    void callInitialize();
    // Runs `check` once, when callInitialize() has initialised every module
    // and before the first event: for checks that need the whole network
    // read. A check that fails fails the set-up.
    void atEndOfSetUp(std::function<void()> check) { setUpChecks_.push_back(std::move(check)); }
    // Runs `step` once every module has finished (callFinish), once.
    void afterFinish(std::function<void()> step) { finishSteps_.push_back(std::move(step)); }
    RunOutcome run();
    void callFinish();
    // In place of callFinish() after a run stopped part-way: the abandonRun()
    // of every module initialised, which writes no summaries.
    void callAbandonRun();
    void deleteNetwork();
    bool isRunning() const { return phase_ == RUNNING; }
    // Whether the network set up last has begun its run: its set-up ended.
    bool hasRun() const { return phase_ == RUNNING || phase_ == ENDED; }
    // Ends the run with `error` once the current event is done. For a fault
    // met in the middle of a module's work (a write the file system refuses),
    // where unwinding at once would leave the messages the module holds in
    // its hands without an owner.
    void failAfterEvent(const cRuntimeError& error);
    // Ends the run as the disk watch ends it (DISK_LIMIT), for a write the
    // file system refused for room or size: `reason` heads the stop's line,
    // `details` names the file and the cause.
    void stopAtDiskLimit(std::string reason, std::string details);
    // Ends the run as the memory watch ends it (MEMORY_LIMIT), for an
    // allocation the system refused that the memory held back for the end
    // then served (AllocationRescue).
    void stopAtMemoryLimit(std::string reason, std::string details);
    // Ends the run at once at the memory limit: `module`'s work could not
    // be given memory even from what was held back, and ended where it was.
    void stopForRefusedMemory(const cModule* module);
    // Asks the run to end as interrupted by `signal`: at the end of the
    // current simulated instant (SIGNALLED), or at once before the run's
    // first event (INTERRUPTED). It only stores the number and raises a
    // flag, so a signal handler may call it.
    static void interrupt(int signal)
    {
        interruptSignal_ = signal;
        attention_ = 1;
    }
    // The signal that interrupted the run, or 0.
    static int interruptSignal() { return interruptSignal_; }
    const std::string& stopReason() const { return stopReason_; }
    // The figures behind a stop by memory or disk space, or empty.
    const std::string& stopDetails() const { return stopDetails_; }
    // The memory and the output folders watched while the run goes.
    ResourceWatch& resourceWatch() { return watch_; }
    // The files held for the finish files on the file system they go to.
    InodeReserve& finishFileInodes() { return finishInodes_; }
    // How the latest run() ended: by itself, or cut short, and by what.
    RunOutcome outcome() const { return outcome_; }

    // Keeps `obj` until the network is deleted: records that modules share by
    // address for the whole run (task timings, shared tables) go with the run
    // instead of outliving it.
    template <class T>
    T* keepForRun(std::unique_ptr<T> obj)
    {
        T* kept = obj.get();
        runObjects_.emplace_back(std::shared_ptr<T>(std::move(obj)));
        return kept;
    }
    // The run's one object of type T: the first call in a run makes it, and
    // it goes with the network, so a network set up afresh starts without.
    template <class T>
    T& runObject()
    {
        std::shared_ptr<void>& kept = runObjectsByType_[std::type_index(typeid(T))];
        if (!kept) {
            kept = std::make_shared<T>();
            runObjects_.push_back(kept);
        }
        return *static_cast<T*>(kept.get());
    }

    // Initialises a module tree created while the network is already
    // initialised, and starts its coroutines at the current time.
    void startCreatedModules(cModule* top);

  private:
    friend class cSimpleModule;
    enum Phase { EMPTY, BUILT, INITIALIZED, RUNNING, ENDED };

    void scheduleStart(cSimpleModule* mod);
    void initializeFrom(size_t firstId);
    // Picks the next event and hands its message to its module; returns that
    // module, or null when the run must stop. Never throws: a kernel error is
    // kept for the main context to raise.
    cSimpleModule* takeNextEvent();
    // The same when the next event is not the front of the run.
    [[gnu::noinline]] cSimpleModule* takeNextEventOfLists();
    // The module of `next` when nothing calls for takeNextEventChecked():
    // no stop, interrupt, observer, limit or periodic check, and a module
    // that exists and has not ended.
    cSimpleModule* moduleForFastPath(const cMessageHeap::Entry* next) const;
    // Counts the event and gives its message to its module.
    cSimpleModule* handOver(cMessage* msg, cSimpleModule* mod);
    // The same for every case: a stop, the end of the list or of the time
    // allowed, an observer, the periodic limit check, a module deleted or
    // ended. takeNextEvent() and takeNextEventOfLists() handle the common one.
    cSimpleModule* takeNextEventChecked();
    // Runs `mod` (which must have a delivered message) from whatever context
    // calls it: the main loop or another module's coroutine.
    void transferTo(cSimpleModule* mod);
    void returnToMain();
    void stop(RunOutcome outcome, std::string reason);
    // Ends the run once the events at the current simulated time are done.
    // A signal replaces an end asked for already; anything else keeps it.
    void endWithInstant(RunOutcome outcome, std::string reason, std::string details = "");
    // Stops an end asked for by endWithInstant() at once, its reason
    // saying "(in the middle of a simulated instant)".
    void cutInstant();
    // A signal or the check timer raised the flag.
    void takeUpAttention();
    void checkLimits();
    void boundShortWay();
    void setStopping(bool stopping)
    {
        stopping_ = stopping;
        boundShortWay();
    }

    std::vector<cModule*> modules_;
    cModule* systemModule_ = nullptr;
    cMessageHeap fes_;
    simtime_t simTime_ = 0;
    uint64_t eventCount_ = 0;
    cSimpleModule* running_ = nullptr;
    cIniFile* ini_ = nullptr;
    size_t minStackSize_ = 256 * 1024;
    simtime_t simTimeLimit_ = MAXTIME;
    double cpuTimeLimit_ = 0;
    double startWallClock_ = 0;
    double checkedWallClock_ = 0;
    std::function<void()> progressHook_;
    std::function<void(const std::string&)> setUpProgressHook_;
    cEventObserver* observer_ = nullptr;
    // The latest time an event may take the short way: the time limit, or
    // before every event while the run is stopping or observed. It folds
    // those tests into one comparison.
    simtime_t shortWayUntil_ = MAXTIME;
    Phase phase_ = EMPTY;
    bool stopping_ = false;
    bool failed_ = false;
    // An end asked for by endWithInstant(), due after the events at the
    // time it was asked.
    bool ending_ = false;
    RunOutcome endingOutcome_ = RunOutcome::EVENTS_EXHAUSTED;
    std::string endingReason_;
    std::string endingDetails_;
    double endingAskedAt_ = 0;
    RunOutcome outcome_ = RunOutcome::EVENTS_EXHAUSTED;
    std::string stopReason_;
    std::string stopDetails_;
    ResourceWatch watch_;
    CpuTimeRlimit cpuRlimit_;
    InodeReserve finishInodes_;
    std::exception_ptr pendingError_;
    std::vector<cSimpleModule*> startQueue_;
    std::vector<std::function<void()>> setUpChecks_;
    std::vector<std::function<void()>> finishSteps_;
    std::vector<std::shared_ptr<void>> runObjects_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> runObjectsByType_;
    static volatile std::sig_atomic_t interruptSignal_;
    // Raised by a signal and by the check timer; read before every event. A
    // volatile flag rather than an atomic: the compiler keeps what the fast
    // path has loaded across a volatile read, not across an atomic one.
    static volatile std::sig_atomic_t attention_;
};

extern cSimulation simulation;

inline simtime_t simTime()
{
    return simulation.simTime();
}
