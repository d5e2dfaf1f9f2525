#pragma once

#include "device/StateEpoch.h"

// What holds a port's link as FC-2 takes it up and down: the port's FC-2
// controller ("Fc2.Fc2Ctrl"). The link is a state that FC-4 work is made
// for: the mode that a switch port's fabric login or link parameters fix
// belongs to the link they were agreed on. A LINK_DOWN ends it as it
// arrives; a switch port's PORT_UP names the link it reports (`upLink`).
class LinkKeeper {
  public:
    virtual ~LinkKeeper() = default;
    virtual const StateEpoch& link_epoch() const = 0;
};
