#pragma once

#include <string>

class cModule;

// A second line for a stop that an N_Port's E_D_TOV brings about, such as
// an answer that comes after its request was given up: the E_D_TOV the port
// uses, and where it is set, the switch's section [1] that the port logged
// in with. "\nE_D_TOV is 1 ms, field 3 of line 18 in section [1] of the file
// \"Sw1.conf\": ...". `reader` raises the errors of reading that file.
std::string edtov_place(const cModule* reader, cModule* port);
