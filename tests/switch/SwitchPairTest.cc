/*
 * Builds and drives the two-switch network these tests use. A compound description wires "Sw1" and
 * "Sw2" through a cable between port 0 of each, and is registered as the network type set up from
 * the root. SetUp enters a scratch directory that has an "out" folder. build() reads the test's
 * ini lines, sets up the network and taps port 0 of each switch. run() initialises the network
 * unless initialise() already did, then runs and finishes it, and returns any error text.
 */
#include "tests/switch/SwitchPairTest.h"

#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "network/CompoundBuilder.h"
#include "network/RootModule.h"
#include "network/SiteLayout.h"
#include "network/Velmora.h"
#include "tests/shared/TestHelpers.h"
#include "tests/shared/TestRoot.h"

namespace {

const CompoundDescription pairDesc = {
    {
        {"Sw1",
         "StandInFcSwitch",
         {},
         {},
         {{"link_in", Expr::own("swPortNum")}, {"link_out", Expr::own("swPortNum")}},
         "i=switch"},
        {"Sw2",
         "StandInFcSwitch",
         {},
         {},
         {{"link_in", Expr::own("swPortNum")}, {"link_out", Expr::own("swPortNum")}},
         "i=switch"},
    },
    cables({{"Sw1", 0, "Sw2", 0, "o=#ffffff", Expr(1e-6)}}),
    "",
    false,
};

void set_up_pair()
{
    setup_root("SwitchPair");
}

cNetworkType pairNetwork("SwitchPairNetwork", set_up_pair);

} // namespace

Define_Module_Interface(SwitchPair, test_root_items());
Define_Described_Compound(SwitchPair, pairDesc);

void SwitchPairTest::SetUp()
{
    // ASSERT_NO_FATAL_FAILURE ends SetUp if the scratch directory cannot be entered, so "out" is
    // never created outside it; warningCount reads out/Warnings.txt.
    ASSERT_NO_FATAL_FAILURE(scratch_.enter("/tmp/velmora_switch_XXXXXX", VELMORA_TEST_DATA));
    std::filesystem::create_directory("out");
    ev.setDisabled(true);
    simulation.deleteNetwork();
}

void SwitchPairTest::TearDown()
{
    simulation.deleteNetwork();
    simulation.setIniFile(nullptr);
    simulation.setSimTimeLimit(MAXTIME);
    ev.setDisabled(false);
    scratch_.leave();
}

void SwitchPairTest::build(const std::string& ini)
{
    // TearDown puts the limit back to MAXTIME.
    simulation.setSimTimeLimit(runLimit);
    ini_.clear();
    // The test's lines are read before omnetpp.ini, so they come first.
    ini_.readText("[Parameters]\n" + ini + "\n");
    ini_.readFile("omnetpp.ini");
    simulation.setIniFile(&ini_);
    simulation.setupNetwork(&pairNetwork);
    for (int s : {1, 2}) {
        cModule* p = port(s);
        // Slot s - 1 holds switch s's taps: the up tap on FC-2's to_fc4 gate, the down tap on
        // FC-4's to_fc2 gate.
        ups_[s - 1] = MessageTap::splice(p, "UpTap", p->submodule("Fc2")->gate("to_fc4"));
        downs_[s - 1] = MessageTap::splice(p, "DownTap", p->submodule("Fc4")->gate("to_fc2"));
    }
}

void SwitchPairTest::initialise()
{
    simulation.callInitialize();
    initialised_ = true;
}

std::string SwitchPairTest::run()
{
    return errorOf(
        [this] {
            // The flag set by initialise() keeps initialisation from running twice.
            if (!initialised_)
                simulation.callInitialize();
            simulation.run();
            simulation.callFinish();
        },
        errorModule);
}

std::string SwitchPairTest::runToError()
{
#if defined(__SANITIZE_ADDRESS__)
    // The disabler lasts until run() returns, so what a run stopped by an error leaves is not
    // reported as a leak.
    __lsan::ScopedDisabler leaksOfTheStoppedRun;
#endif
    return run();
}

cModule* SwitchPairTest::sw(int s) const
{
    return simulation.systemModule()->submodule(s == 1 ? "Sw1" : "Sw2");
}

cModule* SwitchPairTest::port(int s, int p) const
{
    return sw(s)->submodule("SwPort", p);
}

SwitchCentreStandIn& SwitchPairTest::centre(int s) const
{
    return *static_cast<SwitchCentreStandIn*>(sw(s)->submodule("SwCtrlCtr"));
}

int SwitchPairTest::warningCount(const std::string& text)
{
    const std::string log = readFile("out/Warnings.txt");
    int n = 0;
    // Each search restarts one past the last hit, so overlapping hits count: "aa" in "aaa" counts
    // 2.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}
