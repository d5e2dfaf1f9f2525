#pragma once

#include "device/StateEpoch.h"

// What holds a node port's N_Port address: the port's FC-2 controller
// ("Fc2.Fc2Ctrl"). The address is a state that work is made for (a login,
// an extended link service sequence); the link drop that takes the address
// ends it.
class AddressKeeper {
  public:
    virtual ~AddressKeeper() = default;
    virtual const StateEpoch& address_epoch() const = 0;
};
