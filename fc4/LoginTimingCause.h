#pragma once

#include <string>

class cModule;

// What an N_Port's logins and aborts wait on, told when one is given up at
// E_D_TOV or its answer comes after that: the E_D_TOV the port uses and where
// it is set, the round trip at the soonest over the cables between the port
// and the peer `peerId`, and the slowest device on that way (a node
// processor, a port engine, a switch's port ASIC or control centre) with its
// part of the login, its longest task and its clocks and where they are set.
// `what` opens the text ("PLOGI to N_Port 0x1e0300 had no answer within
// E_D_TOV on 3 tries"). Told once per run for each E_D_TOV place and kind and
// model of the slowest device, as a user warning of `teller`, which raises the
// errors of reading the files.
void tell_login_timing(const cModule* teller, cModule* port, unsigned long peerId, const std::string& what);

// The same without E_D_TOV, for work that the processor's pace alone made
// late: told once per run for each processor model.
void tell_processor_timing(const cModule* teller, cModule* port, const std::string& what);
