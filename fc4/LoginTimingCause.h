#pragma once

#include <string>

class cModule;

// What an N_Port's logins and aborts wait on, told when one is given up at
// E_D_TOV or its answer comes after that: the E_D_TOV the port uses and where
// it is set, the clock of the device's processor and where it is set with the
// port's FC-4 work waiting for it, and, when the peer `peerId` is at another
// site, the round trip between the two sites at the soonest. `what` opens the
// text ("PLOGI to N_Port 0x1e0300 had no answer within E_D_TOV on 3 tries").
// Told once per run for each E_D_TOV place and processor model, as a user
// warning of `teller`, which raises the errors of reading the files.
void tell_login_timing(const cModule* teller, cModule* port, unsigned long peerId, const std::string& what);

// The same without E_D_TOV, for work that the processor's pace alone made
// late: told once per run for each processor model.
void tell_processor_timing(const cModule* teller, cModule* port, const std::string& what);
