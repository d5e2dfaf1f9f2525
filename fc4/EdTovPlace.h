#pragma once

#include <string>

class cModule;

// The E_D_TOV an N_Port uses and where it is set, the switch's section [1]
// that the port logged in with: "E_D_TOV is 1 ms, field 3 of line 18 in
// section [1] of the file \"Sw1.conf\"" (without the place when the port is
// not cabled to a switch). `reader` raises the errors of reading that file.
std::string edtov_setting(const cModule* reader, cModule* port);

// A second line for a stop that an N_Port's E_D_TOV brings about, such as
// an answer that comes after its request was given up: "\n" and
// edtov_setting(), and what E_D_TOV does.
std::string edtov_place(const cModule* reader, cModule* port);
