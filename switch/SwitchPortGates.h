#pragma once

#include "sim/Sim.h"

// The gates by which a module of a switch port meets the port's FC-2
// controller and the switch control centre, found once by name.
struct SwitchPortGates {
    SwitchPortGates() = default;
    explicit SwitchPortGates(cSimpleModule* module)
        : fromFc2(module->findGate("from_fc2")), fromSwctrl(module->findGate("from_swctrl")),
          toFc2(module->gate("to_fc2")), toSwctrl(module->gate("to_swctrl"))
    {
    }

    int fromFc2 = -1;
    int fromSwctrl = -1;
    cGate* toFc2 = nullptr;
    cGate* toSwctrl = nullptr;
};
