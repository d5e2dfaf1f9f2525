#pragma once

#include <cstdint>

#include "device/StateEpoch.h"
#include "fc4/LinkServiceSb.h"

// The state of one extended-link-service exchange. For ABTX the block also
// names the aborted I/O, by the FC-4 index of its initiator side, its FCP
// pair and its sub-I/O, so that the accept can free the initiator's path
// slot. A login's block keeps the number of the port's address it was sent
// for, which its accept answers. INIT_FCELS re-initialises the blocks,
// keeping key and code.
struct FcElsSb : LinkServiceSb {
    std::uint32_t cmdCode = 0;
    int initiator = 0;
    int target = 0;
    long ioId = -1;
    StateEpoch::Number addrEpoch = StateEpoch::NONE;
    double sentAt = 0; // when the request went out
    // Its answer reached the node in time and waits for the node's processor:
    // a time-out then judges this node's backlog, not the peer.
    bool answerArrived = false;
    unsigned long peer = 0;
};
