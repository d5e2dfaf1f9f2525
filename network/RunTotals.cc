#include "network/RunTotals.h"

#include <memory>

#include "sim/cSimulation.h"

namespace {

RunTotals* runTotals = nullptr;

} // namespace

RunTotals& RunTotals::of_run()
{
    if (!runTotals)
        runTotals = simulation.keepForRun(std::make_unique<RunTotals>());
    return *runTotals;
}

RunTotals::~RunTotals()
{
    if (runTotals == this)
        runTotals = nullptr;
}

void RunTotals::add_initiator(const InitiatorTotals& ios)
{
    initiators_.requested += ios.requested;
    initiators_.completed += ios.completed;
    initiators_.aborted += ios.aborted;
}
