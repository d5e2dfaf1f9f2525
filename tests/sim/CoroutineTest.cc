#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "sim/Coroutine.h"
#include "sim/StackArena.h"
#include "sim/StackGuard.h"
#include "tests/shared/TestHelpers.h"
#include "tests/shared/TestModules.h"

namespace {

struct PingPong {
    Coroutine* a = nullptr;
    Coroutine* b = nullptr;
    std::vector<int> trace;
};

TEST(Coroutine, SwitchesStraightBetweenCoroutinesAndBackToMain)
{
    PingPong pp;
    Coroutine a(
        [](void* arg) {
            auto* p = static_cast<PingPong*>(arg);
            p->trace.push_back(1);
            Coroutine::switchTo(p->b); // straight to b, not through main
            p->trace.push_back(3);
            for (;;)
                Coroutine::switchTo(Coroutine::main());
        },
        &pp, 64 * 1024, "a");
    Coroutine b(
        [](void* arg) {
            auto* p = static_cast<PingPong*>(arg);
            p->trace.push_back(2);
            Coroutine::switchTo(p->a);
            for (;;)
                Coroutine::switchTo(Coroutine::main());
        },
        &pp, 64 * 1024, "b");
    pp.a = &a;
    pp.b = &b;
    Coroutine::switchTo(&a);
    pp.trace.push_back(4);
    EXPECT_EQ(pp.trace, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Coroutine::current(), Coroutine::main());
}

TEST(Coroutine, StackIsAtLeastTheRequestedSizeInWholePages)
{
    Coroutine c([](void*) {}, nullptr, 70000, "c");
    EXPECT_GE(c.stackSize(), 70000u);
    EXPECT_EQ(c.stackSize() % Coroutine::pageSize(), 0u);
}

// Goes `depth` frames down, each with a local array, and waits there.
int descendAndWait(LambdaModule& m, int depth)
{
    volatile char frame[512];
    std::memset(const_cast<char*>(frame), depth & 0xFF, sizeof frame);
    if (depth > 0)
        return descendAndWait(m, depth - 1) + frame[depth % 512];
    delete m.receive();
    return 0;
}

TEST_F(KernelTest, ModulesOnHugeStacksAreDeletedMidActivityAndTheirStacksServeAgain)
{
    // Far beyond what the sanitizer clears by itself when an exception
    // unwinds a stack.
    simulation.setMinStackSize(256u << 20);
    int waiting = 0;
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 3; ++k)
            addModule(("deep" + std::to_string(k)).c_str(), [&, round, k](LambdaModule& m) {
                ++waiting;
                descendAndWait(m, 50 + 200 * ((round + k) % 3));
            });
        runAll();
        EXPECT_EQ(waiting, 3 * (round + 1));
        // Deleting the network unwinds every module from deep inside.
        simulation.deleteNetwork();
        root = new cCompoundModule("Net", nullptr);
        simulation.setSystemModule(root);
    }
    simulation.setMinStackSize(256u << 10);
}

int recurse(int depth)
{
    volatile char frame[1024];
    std::memset(const_cast<char*>(frame), depth & 0xFF, sizeof frame);
    return depth > 1000000 ? 0 : recurse(depth + 1) + frame[depth % 1024];
}

TEST_F(KernelTest, StackOverflowEndsTheProgramWithAMessageNamingTheModule)
{
    addModule("deep", [](LambdaModule&) { recurse(0); });
    EXPECT_EXIT(runAll(), ::testing::ExitedWithCode(1), "<!> Error in module Net\\.deep: stack overflow");
}

size_t memoryAreas()
{
    return readLines("/proc/self/maps").size();
}

// A process holds a limited number of memory areas (vm.max_map_count): a
// mapping and a guard for each module's stack ran out of them near 33,000
// modules. Here the budget is lowered to 200 areas, with no page-table guards,
// and 3,000 modules run without an area each.
TEST_F(KernelTest, ModulesFarBeyondTheBudgetOfMemoryAreasRunWithoutAnAreaEach)
{
    StackGuard::limitForTesting(200);
    simulation.setMinStackSize(64 * 1024);
    const size_t areasBefore = memoryAreas();
    constexpr int kModules = 3000;
    int woken = 0;
    for (int i = 0; i < kModules; ++i)
        addModule(("m" + std::to_string(i)).c_str(), [&woken](LambdaModule& m) {
            m.wait(1.0);
            ++woken;
        });
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);
    EXPECT_EQ(woken, kModules);
    EXPECT_LT(memoryAreas() - areasBefore, 300u);
    StackGuard::resetForTesting();
    simulation.setMinStackSize(256 * 1024);
}

// Stacks' memory is committed as a network grows, and a system out of memory
// kills the process: a stack that needs a new mapping is refused while the
// system has too little left.
TEST(Coroutine, StacksAreRefusedWhileTheSystemHasTooLittleMemoryLeft)
{
    Coroutine c;
    StackArena::requireMemoryForTesting(SIZE_MAX);
    EXPECT_THROW(c.make([](void*) {}, nullptr, 3u << 20, "c"), cRuntimeError);
    StackArena::requireMemoryForTesting(256u << 20);
    c.make([](void*) {}, nullptr, 3u << 20, "c");
    EXPECT_TRUE(c.made());
}

// The process's address space in use, from /proc/self/status.
size_t addressSpaceInUse()
{
    for (const std::string& line : readLines("/proc/self/status"))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// Stacks are priced at what their modules will touch once they run: under a
// limit of address space some 20 mappings above what the process has, the
// regions taken one after the other are refused while a new mapping would
// still fit, because the modules of those regions would have no room left
// to run; the refusal comes before the limit would refuse the mapping itself.
TEST(Coroutine, StacksAreRefusedWhileTheirModulesWouldHaveNoRoomLeftToRun)
{
#ifdef VELMORA_ASAN
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit leaves";
#endif
    constexpr size_t kMapping = 64u << 20;
    StackGuard::limitForTesting(200);
    StackArena::requireMemoryForTesting(256u << 20);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit limit = before;
    limit.rlim_cur = addressSpaceInUse() + 20 * kMapping;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const size_t regionSize = Coroutine::guardSize() + Coroutine::pageSize();
    std::vector<StackArena::Region> regions;
    bool refused = false;
    while (!refused && regions.size() < 20 * kMapping / regionSize) {
        try {
            regions.push_back(StackArena::take(regionSize));
        } catch (const std::bad_alloc&) {
            refused = true;
        }
    }
    void* mapping = mmap(nullptr, kMapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    setrlimit(RLIMIT_AS, &before);
    EXPECT_TRUE(refused);
    EXPECT_NE(mapping, MAP_FAILED) << "refused by the limit, after " << regions.size() << " regions";
    if (mapping != MAP_FAILED)
        munmap(mapping, kMapping);
    for (const StackArena::Region& region : regions)
        StackArena::giveBack(region, regionSize);
    StackGuard::resetForTesting();
}

// An allocation that fails in a module (a setting that sizes a table beyond
// what the machine holds) ends the run at once at the memory limit, which
// then writes its end, with details that name the module and say it was
// refused memory, not with a bare "std::bad_alloc".
TEST_F(KernelTest, AnAllocationFailureInAModuleEndsTheRunAtTheMemoryLimitNamingTheModule)
{
    addModule("Sizer", [](LambdaModule&) { throw std::bad_alloc(); });
    simulation.callInitialize();
    EXPECT_EQ(simulation.run(), RunOutcome::MEMORY_LIMIT);
    EXPECT_EQ(simulation.stopReason(), "Memory ran out (in the middle of a simulated instant)");
    EXPECT_NE(simulation.stopDetails().find("the work of module Net.Sizer was refused memory"), std::string::npos)
        << simulation.stopDetails();
}

} // namespace
