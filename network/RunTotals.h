#pragma once

#include "network/ClosingLine.h"

// The I/O totals of the run's SCSI initiators, which each adds at its
// finish() and the run's closing line reports. There is one per run: the
// first use in a run makes it, and it goes with the network, so a network set
// up afresh starts with none.
class RunTotals {
  public:
    static RunTotals& of_run();

    void add_initiator(const InitiatorTotals& ios);
    const InitiatorTotals& initiators() const { return initiators_; }

  private:
    InitiatorTotals initiators_;
};
