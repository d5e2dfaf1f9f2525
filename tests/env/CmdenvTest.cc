#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

#include "env/PartialRun.h"
#include "sim/AddressSanitizer.h"
#include "sim/Sim.h"
#include "tests/env/CmdenvRun.h"
#include "tests/shared/ScratchDirectory.h"

namespace {

int finishCalls = 0;

// Sets up a network of one module of type `type`, named `name`.
cModule* set_up_one_module(const char* type, const char* name)
{
    cModule* root = findModuleType(type)->create(name, nullptr);
    simulation.setSystemModule(root);
    root->readInputParams();
    return root;
}

class Talker : public cSimpleModule {
  public:
    using cSimpleModule::cSimpleModule;
    void activity() override
    {
        wait(par("delay").doubleValue());
        EV << "talker says hello at " << simTime() << "\n";
        // Left alive on purpose, and in its hands when it fails; kept
        // reachable so that leak checkers stay quiet.
        static auto* leaked = new std::vector<cMessage*>;
        leaked->push_back(new cMessage("leaked"));
        if (par("fail").boolValue())
            error("---> fail must be false. Please check the file \"omnetpp.ini\"");
    }
    void finish() override { ++finishCalls; }
};
const sDescrItem talkerItems[] = {
    {'M', "default", nullptr, 0}, {'P', "delay", "LD", 0}, {'P', "fail", "B", 0}, {'E', nullptr, nullptr, 0}};
Define_Module_Interface(Talker, talkerItems);
Define_Module(Talker, 8192);

void setupTalkNet()
{
    set_up_one_module("Talker", "TalkNet");
}
Define_Network(TalkNet, setupTalkNet);

// Makes a message in its initialisation and then stops the set-up.
class SetUpRefuser : public cSimpleModule {
  public:
    using cSimpleModule::cSimpleModule;
    void initialize() override
    {
        // Kept reachable so that leak checkers stay quiet.
        static auto* held = new std::vector<cMessage*>;
        held->push_back(new cMessage("made at set-up"));
        error("---> refused at set-up");
    }
    void activity() override {}
};
const sDescrItem setUpRefuserItems[] = {{'M', "default", nullptr, 0}, {'E', nullptr, nullptr, 0}};
Define_Module_Interface(SetUpRefuser, setUpRefuserItems);
Define_Module(SetUpRefuser, 8192);

void setupRefusedNet()
{
    set_up_one_module("SetUpRefuser", "RefusedNet");
}
Define_Network(RefusedNet, setupRefusedNet);

int abandonCalls = 0;

void write_to_closed_pipe()
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
}

// Ticks once a second for a minute, printing an unended line each time, and
// raises the signal `signal` at t = 3 s, as Ctrl-C or a kill would; with
// `signal` -1 it writes to a pipe whose reader has gone instead.
class Ticker : public cSimpleModule {
  public:
    using cSimpleModule::cSimpleModule;
    void activity() override
    {
        for (int t = 1; t <= 60; ++t) {
            wait(1.0);
            EV << "tick " << t; // a line left open
            if (t == 3 && par("signal").longValue() < 0)
                write_to_closed_pipe();
            else if (t == 3)
                std::raise(static_cast<int>(par("signal").longValue()));
        }
    }
    // With `repeatInFinish`, the signal comes again in the middle of the
    // finish, more than a second after the first.
    void finish() override
    {
        if (repeatInFinish) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            std::raise(static_cast<int>(par("signal").longValue()));
        }
        ++finishCalls;
    }
    void abandonRun() override { ++abandonCalls; }
    static bool repeatInFinish;
};
bool Ticker::repeatInFinish = false;
const sDescrItem tickerItems[] = {{'M', "default", nullptr, 0}, {'P', "signal", "LD", 0}, {'E', nullptr, nullptr, 0}};
Define_Module_Interface(Ticker, tickerItems);
Define_Module(Ticker, 8192);

void setupTickNet()
{
    set_up_one_module("Ticker", "TickNet");
}
Define_Network(TickNet, setupTickNet);

// Raises the signal `signal` while the network is set up: in the middle of
// building it, or, with `inInitialize`, in its initialisation. Its run would
// print at t = 1 s.
class SetUpInterrupter : public cSimpleModule {
  public:
    using cSimpleModule::cSimpleModule;
    void initialize() override
    {
        if (par("inInitialize").boolValue())
            std::raise(static_cast<int>(par("signal").longValue()));
    }
    void activity() override
    {
        wait(1.0);
        EV << "the run went on\n";
    }
    void finish() override { ++finishCalls; }
    void abandonRun() override { ++abandonCalls; }
};
const sDescrItem setUpInterrupterItems[] = {
    {'M', "default", nullptr, 0}, {'P', "signal", "LD", 0}, {'P', "inInitialize", "B", 0}, {'E', nullptr, nullptr, 0}};
Define_Module_Interface(SetUpInterrupter, setUpInterrupterItems);
Define_Module(SetUpInterrupter, 8192);

void setupInterruptedNet()
{
    cModule* root = set_up_one_module("SetUpInterrupter", "InterruptedNet");
    if (!root->par("inInitialize").boolValue())
        std::raise(static_cast<int>(root->par("signal").longValue()));
}
Define_Network(InterruptedNet, setupInterruptedNet);

// Lowers the process's limit of address space to a few megabytes above what
// it holds at its first event, and then makes 40,000 messages a second of
// simulated time and keeps them, until the run ends: the message slabs meet
// the limit. Its finish frees them.
class Hoarder : public cSimpleModule {
  public:
    using cSimpleModule::cSimpleModule;
    void activity() override
    {
        held_.reserve(20'000'000);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = address_space_in_use() + (8 << 20);
        setrlimit(RLIMIT_AS, &limit);
        for (;;) {
            for (int i = 0; i < 40'000; ++i)
                held_.push_back(new cMessage("held"));
            wait(1.0);
        }
    }
    void finish() override
    {
        for (cMessage* m : held_)
            delete m;
        held_.clear();
        ++finishCalls;
    }

  private:
    static size_t address_space_in_use()
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        size_t kb = 0;
        while (status >> key && key != "VmSize:")
            status.ignore(1 << 10, '\n');
        status >> kb;
        return kb * 1024;
    }
    std::vector<cMessage*> held_;
};
const sDescrItem hoarderItems[] = {{'M', "default", nullptr, 0}, {'E', nullptr, nullptr, 0}};
Define_Module_Interface(Hoarder, hoarderItems);
Define_Module(Hoarder, 65536);

void setupHoardNet()
{
    set_up_one_module("Hoarder", "HoardNet");
}
Define_Network(HoardNet, setupHoardNet);

std::atomic<bool> fifoOpeningEnded{false};

// Opens the file `fifo` for writing in its initialisation: a FIFO that
// nobody reads holds the opening until a signal cuts it short. Its run
// would print at t = 1 s.
class FifoOpener : public SetUpInterrupter {
  public:
    using SetUpInterrupter::SetUpInterrupter;
    void initialize() override
    {
        std::ofstream out(par("fifo").stringValue());
        fifoOpeningEnded = true;
        if (!out)
            error("Couldn't open file \"%s\": %s", par("fifo").stringValue(), std::strerror(errno));
    }
};
const sDescrItem fifoOpenerItems[] = {{'M', "default", nullptr, 0}, {'P', "fifo", "S", 0}, {'E', nullptr, nullptr, 0}};
Define_Module_Interface(FifoOpener, fifoOpenerItems);
Define_Module(FifoOpener, 8192);

void setupFifoNet()
{
    set_up_one_module("FifoOpener", "FifoNet");
}
Define_Network(FifoNet, setupFifoNet);

// Whether the thread `task` of this process waits to open the file `path`:
// it is in openat(), whose second argument is the path, in this process's
// memory.
bool waits_to_open(pid_t task, const char* path)
{
    std::ifstream state("/proc/self/task/" + std::to_string(task) + "/syscall");
    long call = -1;
    unsigned long long folder = 0, name = 0;
    if (!(state >> call >> std::hex >> folder >> name) || call != SYS_openat || name == 0)
        return false;
    return std::strcmp(reinterpret_cast<const char*>(static_cast<uintptr_t>(name)), path) == 0;
}

// Each case runs in its own working directory.
class Cmdenv : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch.enter("/tmp/velmora_cmdenv_XXXXXX"));
        finishCalls = 0;
    }
    void TearDown() override { scratch.leave(); }
    CmdenvOutcome runCmdenv(const std::string& ini, std::vector<std::string> args = {})
    {
        finishCalls = 0;
        return ::runCmdenv(ini, std::move(args));
    }

    ScratchDirectory scratch;
};

const char* goodIni = "[General]\nnetwork = TalkNet\n[Parameters]\nTalkNet.delay = 2.5\nTalkNet.fail = false\n";

TEST_F(Cmdenv, NormalRunExitsZeroCallsFinishAndReportsLeakedMessages)
{
    CmdenvOutcome o = runCmdenv(goodIni);
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(finishCalls, 1);
    EXPECT_EQ(o.out.find("talker says hello"), std::string::npos); // express mode by default
    EXPECT_NE(o.err.find("1 message(s) still alive"), std::string::npos) << o.err;
}

TEST_F(Cmdenv, ASetUpThatStopsReportsNoLeakedMessages)
{
    CmdenvOutcome o = runCmdenv("[General]\nnetwork = RefusedNet\n");
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("<!> Error in module RefusedNet: ---> refused at set-up"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("still alive"), std::string::npos) << o.err;
}

TEST_F(Cmdenv, ModuleOutputShowsOutsideExpressMode)
{
    CmdenvOutcome o = runCmdenv(goodIni, {"--express-mode=false"});
    EXPECT_NE(o.out.find("talker says hello at 2.5"), std::string::npos) << o.out;
    CmdenvOutcome fromIni = runCmdenv(std::string(goodIni) + "[Cmdenv]\nexpress-mode = false\n");
    EXPECT_NE(fromIni.out.find("talker says hello"), std::string::npos);
}

TEST_F(Cmdenv, EachEventIsHeadedByABannerOutsideExpressModeOnly)
{
    CmdenvOutcome o = runCmdenv(goodIni, {"-n"});
    EXPECT_NE(o.out.find("** Event #1  T=0.000000000000  TalkNet (Talker, id=0)\n"
                         "** Event #2  T=2.500000000000  TalkNet (Talker, id=0)\n"
                         "talker says hello at 2.5\n"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find("** Event #3"), std::string::npos) << o.out;
    // Times to the picosecond; a line a module left open is ended first.
    CmdenvOutcome close = runCmdenv(
        "[General]\nnetwork = TalkNet\n[Parameters]\nTalkNet.delay = 2.000000000001\nTalkNet.fail = false\n", {"-n"});
    EXPECT_NE(close.out.find("** Event #2  T=2.000000000001  TalkNet"), std::string::npos) << close.out;
    CmdenvOutcome open =
        runCmdenv("[General]\nnetwork = TickNet\nsim-time-limit = 2.5s\n[Parameters]\nTickNet.signal = 0\n", {"-n"});
    EXPECT_NE(open.out.find("tick 1\n** Event #3  T=2.000000000000  TickNet (Ticker, id=0)\ntick 2"), std::string::npos)
        << open.out;
    EXPECT_EQ(runCmdenv(goodIni, {"-x"}).out.find("** Event"), std::string::npos);
    // A failed run leaves no observer behind for the next run to call.
    runCmdenv("[General]\nnetwork = TalkNet\n[Parameters]\n**.delay = 1\n**.fail = true\n", {"-n"});
    EXPECT_EQ(simulation.eventObserver(), nullptr);
}

TEST_F(Cmdenv, ModuleErrorExitsNonZeroWithItsMessageSkipsFinishAndReportsNoLeakedMessages)
{
    CmdenvOutcome o = runCmdenv("[General]\nnetwork = TalkNet\n[Parameters]\n**.delay = 1\n**.fail = true\n");
    EXPECT_NE(o.rc, 0);
    EXPECT_EQ(finishCalls, 0);
    EXPECT_NE(o.err.find("<!> Error in module TalkNet: ---> fail must be false. Please check the file "
                         "\"omnetpp.ini\""),
              std::string::npos)
        << o.err;
    // The message in its hands when it failed is no leak of the run.
    EXPECT_EQ(o.err.find("still alive"), std::string::npos) << o.err;
}

TEST_F(Cmdenv, MissingParameterEndsTheSetUpNamingItsPath)
{
    CmdenvOutcome o = runCmdenv("[General]\nnetwork = TalkNet\n[Parameters]\nTalkNet.delay = 1\n");
    EXPECT_NE(o.rc, 0);
    EXPECT_NE(o.err.find("TalkNet.fail"), std::string::npos) << o.err;
}

TEST_F(Cmdenv, ParameterMessagesNameTheFileThatWasRead)
{
    std::ofstream("other.ini") << "[General]\nnetwork = TalkNet\n[Parameters]\nTalkNet.delay = 1\n";
    CmdenvOutcome missing = runCmdenvWith({"-f", "other.ini", "--quiet"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.err.find("<!> Error: Parameter TalkNet.fail has no value: give it in \"other.ini\""),
              std::string::npos)
        << missing.err;
    std::ofstream("other.ini") << "[General]\nnetwork = TalkNet\n[Parameters]\n**.delay = \"soon\"\n";
    CmdenvOutcome mistyped = runCmdenvWith({"-f", "other.ini", "--quiet"});
    EXPECT_EQ(mistyped.rc, 1);
    EXPECT_NE(mistyped.err.find("given for parameter TalkNet.delay in \"other.ini\""), std::string::npos)
        << mistyped.err;
    EXPECT_EQ(mistyped.err.find("omnetpp.ini"), std::string::npos);
}

TEST_F(Cmdenv, BadConfigurationEndsWithAClearMessage)
{
    EXPECT_NE(runCmdenv("[General]\nnetwork = NoSuchNet\n").err.find("Network NoSuchNet not found"), std::string::npos);
    EXPECT_NE(runCmdenv("[General]\nseed = 1\n").err.find("No network given"), std::string::npos);
    CmdenvOutcome wrongType = runCmdenv("[General]\nnetwork = TalkNet\n[Parameters]\n**.delay = \"soon\"\n");
    EXPECT_NE(wrongType.rc, 0);
    EXPECT_NE(wrongType.err.find("is not a number"), std::string::npos) << wrongType.err;
    EXPECT_NE(runCmdenv(goodIni, {"--bogus"}).rc, 0);
}

TEST_F(Cmdenv, SimTimeLimitEndsTheRunNormally)
{
    CmdenvOutcome o = runCmdenv(std::string(goodIni) + "[General]\nsim-time-limit = 1s\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(finishCalls, 1);
    EXPECT_EQ(o.err.find("still alive"), std::string::npos); // the talker never got to its leak
}

// Each signal that would end the process ends the run at the end of the
// simulated instant it came in, says so, writes the finish files and exits
// with 128 + the signal: a SIGALRM not of the run's own timer too. A
// SIGPIPE raised (not one of a write to a closed pipe) is one.
TEST_F(Cmdenv, ASignalEndsTheRunAtTheEndOfItsInstantWithItsFinishFilesAndExitsWithTheSignal)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPWR,
                             SIGRTMIN + 1, SIGPIPE}) {
        SCOPED_TRACE(signal);
        abandonCalls = 0;
        CmdenvOutcome o =
            runCmdenv("[General]\nnetwork = TickNet\n[Parameters]\nTickNet.signal = " + std::to_string(signal) + "\n");
        EXPECT_EQ(o.rc, 128 + signal) << o.err;
        // The event at t = 3 s was the fourth (the first starts the module).
        EXPECT_NE(o.err.find("Interrupted at t=3.000000 s after 4 events\n"), std::string::npos) << o.err;
        EXPECT_EQ(finishCalls, 1);
        EXPECT_EQ(abandonCalls, 0);
        EXPECT_EQ(o.err.find("No more events"), std::string::npos) << o.err;
    }
    // A write to a closed pipe loses its line, not the run.
    CmdenvOutcome closedPipe = runCmdenv("[General]\nnetwork = TickNet\n[Parameters]\nTickNet.signal = -1\n");
    EXPECT_EQ(closedPipe.rc, 0) << closedPipe.err;
    EXPECT_EQ(closedPipe.err.find("Interrupted"), std::string::npos) << closedPipe.err;
    EXPECT_EQ(finishCalls, 1);
}

TEST_F(Cmdenv, AnInterruptWhileTheNetworkIsSetUpEndsTheRunBeforeItsFirstEvent)
{
    for (const char* during : {"false", "true"}) {
        for (auto [signal, rc] :
             {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGUSR2, 140}, std::pair{SIGALRM, 142}}) {
            SCOPED_TRACE(std::string("in initialisation: ") + during + ", signal " + std::to_string(signal));
            abandonCalls = 0;
            CmdenvOutcome o = runCmdenv("[General]\nnetwork = InterruptedNet\n[Parameters]\nInterruptedNet.signal = " +
                                            std::to_string(signal) + "\nInterruptedNet.inInitialize = " + during + "\n",
                                        {"--express-mode=false"});
            EXPECT_EQ(o.rc, rc) << o.err;
            EXPECT_NE(o.err.find("Interrupted at t=0.000000 s after 0 events\n"), std::string::npos) << o.err;
            EXPECT_EQ(o.out.find("the run went on"), std::string::npos) << o.out;
            EXPECT_EQ(finishCalls, 0);
            EXPECT_EQ(abandonCalls, 1) << "the run's temporary files are removed";
        }
    }
}

// Ctrl-C while the set-up waits to open a file: the opening fails, and the
// run ends as interrupted with the file named. Should the opening be taken
// up again, the FIFO is opened for reading after a while so that the test
// ends.
TEST_F(Cmdenv, AnInterruptWhileTheSetUpWaitsToOpenAFileEndsTheRunBeforeItsFirstEvent)
{
    ASSERT_EQ(mkfifo("w.fifo", 0600), 0);
    abandonCalls = 0;
    fifoOpeningEnded = false;
    const pthread_t setUp = pthread_self();
    const auto setUpTask = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread ctrlC([&] {
        using namespace std::chrono_literals;
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (!waits_to_open(setUpTask, "w.fifo") && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        pthread_kill(setUp, SIGINT);
        while (!fifoOpeningEnded && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        if (!fifoOpeningEnded)
            ::close(::open("w.fifo", O_RDONLY | O_NONBLOCK));
    });
    CmdenvOutcome o =
        runCmdenv("[General]\nnetwork = FifoNet\n[Parameters]\nFifoNet.fifo = \"w.fifo\"\n", {"--express-mode=false"});
    ctrlC.join();
    EXPECT_EQ(o.rc, 130) << o.err;
    EXPECT_NE(o.err.find("Couldn't open file \"w.fifo\": Interrupted system call\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Interrupted at t=0.000000 s after 0 events\n"), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("the run went on"), std::string::npos) << o.out;
    EXPECT_EQ(finishCalls, 0);
    EXPECT_EQ(abandonCalls, 1) << "the run's temporary files are removed";
}

// A new slab of messages that the limit of address space refuses ends the
// run as the memory watch ends it, with its finish, not as the module's
// error. The sanitizers' allocator ends the program on a refusal.
TEST(MemoryRefused, ASlabOfMessagesRefusedEndsTheRunAtTheMemoryLimit)
{
#ifdef VELMORA_ASAN
    GTEST_SKIP() << "the sanitizers' allocator ends the program on a refused allocation";
#endif
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.enter("/tmp/velmora_cmdenv_XXXXXX"));
    // In a process of its own: the limit stays with it.
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        finishCalls = 0;
        CmdenvOutcome o = ::runCmdenv("[General]\nnetwork = HoardNet\n");
        std::ofstream("err.txt") << o.err;
        std::_Exit(finishCalls == 1 ? o.rc : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::ifstream in("err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(
        err, std::regex("<!> Memory ran out at t=[0-9.]+ s after [0-9]+ events: an allocation was refused: [0-9.]+ "
                        "MB in use of [0-9.]+ MB, the limit of address space \\(ulimit -v\\); 32.0 MB held back "
                        "for the end of the run was given back\n")))
        << err;
    scratch.leave();
}

// A repeat of the signal while the finish files are written, however late,
// lets them be written whole: the run ends as the first signal asked.
TEST_F(Cmdenv, ARepeatOfTheSignalInTheFinishLetsItEnd)
{
    Ticker::repeatInFinish = true;
    CmdenvOutcome o =
        runCmdenv("[General]\nnetwork = TickNet\n[Parameters]\nTickNet.signal = " + std::to_string(SIGTERM) + "\n");
    Ticker::repeatInFinish = false;
    EXPECT_EQ(o.rc, 128 + SIGTERM) << o.err;
    EXPECT_NE(o.err.find("Interrupted at t=3.000000 s after 4 events\n"), std::string::npos) << o.err;
    EXPECT_EQ(finishCalls, 1);
}

// timeout(1) signals the program and then its process group, the program
// again among it; a person presses Ctrl-C again: a repeat, however late, is
// the same request, and only SIGKILL ends the program without its end.
TEST(InterruptSignals, ARepeatHoweverLateIsTheSameRequest)
{
    // A signal ignored as the program starts (nohup, a background job)
    // stays ignored.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            catch_interrupt_signals();
            std::raise(SIGHUP);
            std::_Exit(cSimulation::interruptSignal() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    using namespace std::chrono_literals;
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                catch_interrupt_signals();
                std::raise(signal);
                std::raise(signal);
                std::_Exit(cSimulation::interruptSignal() == signal ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EXIT(
            {
                catch_interrupt_signals();
                std::raise(signal);
                std::this_thread::sleep_for(1100ms);
                std::raise(signal);
                std::_Exit(cSimulation::interruptSignal() == signal ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(Cmdenv, HelpListsEverythingTheBuildContains)
{
    CmdenvOutcome o = runCmdenv(goodIni, {"-h"});
    EXPECT_EQ(o.rc, 0);
    EXPECT_NE(o.out.find("Usage: velmora_cmd"), std::string::npos);
    const size_t networks = o.out.find("Networks:\n");
    ASSERT_NE(networks, std::string::npos) << o.out;
    EXPECT_LT(o.out.find("\n  TalkNet\n", networks), o.out.find("Module types:")) << o.out;
    EXPECT_NE(o.out.find("  Talker\n"), std::string::npos);
}

} // namespace
