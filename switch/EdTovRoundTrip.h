#pragma once

#include <string>

class cModule;
class ZoneSet;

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

// The same for the logins that cross the fabric: an initiator N_Port cabled
// to `sw` logs in to each target port it shares a zone of `zones` with, and
// the answer comes one round trip of the soonest way over the cables between
// the two after the login. When `sw`'s E_D_TOV is no longer than the longest
// of these round trips, that login can never be answered in time, and the
// E_D_TOV is refused, naming both ports, the switches between them and the
// round trip.
void refuse_edtov_within_login_round_trip(const cModule* reader, cModule* sw, const ZoneSet& zones,
                                          const std::string& confFile, long edTovLine, const std::string& edTovText);
