/*
 * Gathers the I/O totals of a run's initiators into one object held as the simulation's run
 * object.
 */
#include "network/RunTotals.h"

#include "sim/cSimulation.h"

RunTotals& RunTotals::of_run()
{
    return simulation.runObject<RunTotals>();
}

void RunTotals::add_initiator(const InitiatorTotals& ios)
{
    initiators_.requested += ios.requested;
    initiators_.completed += ios.completed;
    initiators_.aborted += ios.aborted;
    initiators_.open += ios.open;
}
