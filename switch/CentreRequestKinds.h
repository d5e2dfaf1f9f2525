#pragma once

#include "messages/MsgKinds.h"

// The requests and answers a switch's control centre hands to a port's FC-4
// for its services: name-server queries and their answers, and state change
// notices.
inline bool is_centre_request(int kind)
{
    switch (kind) {
    case REQ_GFF_ID:
    case ACC_GFF_ID:
    case RJT_GFF_ID:
    case REQ_GID_FT:
    case ACC_GID_FT:
    case ISSUE_RSCN:
    case ISSUE_SW_RSCN: return true;
    default: return false;
    }
}
