#pragma once

#include <string>

class cModule;

// An N_Port times out its login at the E_D_TOV of the switch it is cabled
// to, and the answer to a login across a cable comes one round trip of that
// cable after the login at the soonest. When no switch of the bed has an
// E_D_TOV longer than the round trip of one of `sw`'s cables, no login
// across that cable can ever be answered in time, and the switch's E_D_TOV
// (`edTovLine` and `edTovText` of section [1] of `confFile`) is refused,
// naming the cable and its round trip. Runs once every switch has read its
// section [1] (its `edTov`); `reader` is the switch's control centre.
void refuse_edtov_within_round_trip(const cModule* reader, cModule* sw, const std::string& confFile, long edTovLine,
                                    const std::string& edTovText);
