/*
 * Checks at set-up that a switch's E_D_TOV leaves time for a login's answer. The first check sets
 * the longest E_D_TOV of any switch in the network against the longest single-cable round trip of
 * the switch's SwPorts. The second sets the switch's own E_D_TOV against the soonest round trip
 * from each initiator cabled to it to its farthest zoned target. E_D_TOV is in ms and round trips
 * in seconds, so each comparison divides by 1000.
 */
#include "switch/EdTovRoundTrip.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "device/RootLookup.h"
#include "fcport/CableRoute.h"
#include "fcport/PortCable.h"
#include "sim/Sim.h"
#include "switch/ZoneSet.h"

namespace {

// The longest E_D_TOV, in ms, among the switches under `top`.
long longest_edtov(cModule* top)
{
    // A module with both edTov and swPortNum counts as a switch, and its submodules are not
    // searched. With no switch found the result stays 0, which fails against any round trip.
    long longest = 0;
    for (cModule* sub : top->submodules()) {
        if (sub->hasPar("edTov") && sub->hasPar("swPortNum"))
            longest = std::max(longest, sub->par("edTov").longValue());
        else
            longest = std::max(longest, longest_edtov(sub));
    }
    return longest;
}

} // namespace

void refuse_edtov_within_round_trip(const cModule* reader, cModule* sw, const std::string& confFile, long edTovLine,
                                    const std::string& edTovText)
{
    cModule* longestPort = nullptr;
    double longest = 0;
    // The strict comparison keeps the first of equal round trips and never picks a port whose
    // round trip is 0.
    for (cModule* port : sw->submodules()) {
        if (std::strcmp(port->name(), "SwPort") != 0)
            continue;
        const double roundTrip = cable_round_trip(port);
        if (roundTrip > longest) {
            longest = roundTrip;
            longestPort = port;
        }
    }
    if (!longestPort)
        return;
    const long edTov = longest_edtov(find_root(reader));
    // An E_D_TOV of 2000 ms becomes 2.0 s, which passes against a round trip of 0.003 s; an
    // E_D_TOV equal to the round trip fails.
    if (static_cast<double>(edTov) / 1000 > longest)
        return;
    reader->error("---> Line %ld, field 3 \"%s\" (E_D_TOV in ms, by which N_Ports time out their logins): no switch "
                  "has an E_D_TOV longer than %ld ms, and the cable from %s to %s has a round trip of %.3f ms, so no "
                  "login across it can be answered before its E_D_TOV runs out. Please check section [1] of the "
                  "file \"%s\"",
                  edTovLine, edTovText.c_str(), edTov, longestPort->fullPath().c_str(),
                  cable_far_port(longestPort)->fullPath().c_str(), longest * 1000, confFile.c_str());
}

namespace {

// A login and the soonest round trip of its answer.
struct LoginWay {
    // The initiator stays null when no login was found, which is how the caller tells an empty
    // result.
    cModule* initiator = nullptr;
    cModule* target = nullptr;
    double roundTrip = 0;
    std::string through; // "Sw6, Sw11"
};

bool is_initiator(cModule* port)
{
    return std::strcmp(port->name(), "NxPort") == 0 && port->hasPar("fcpIni") && port->par("fcpIni").boolValue();
}

bool is_target(cModule* port)
{
    return std::strcmp(port->name(), "NxPort") == 0 && port->hasPar("fcpIni") && !port->par("fcpIni").boolValue();
}

// The longest of the soonest round trips of the logins of `initiator`.
LoginWay longest_login(const ZoneSet& zones, cModule* initiator)
{
    LoginWay longest;
    const std::set<std::string> peers = zones.peers_of(initiator->fullPath());
    if (peers.empty())
        return longest;
    const CableRoutes routes(initiator);
    for (cModule* port : routes.reached()) {
        // Ties keep the first target reached, because only a strictly longer round trip replaces
        // the best so far.
        if (!is_target(port) || !peers.count(port->fullPath()) || routes.round_trip(port) <= longest.roundTrip)
            continue;
        longest = LoginWay{initiator, port, routes.round_trip(port), ""};
        for (cModule* sw : routes.switches_to(port))
            longest.through += (longest.through.empty() ? "" : ", ") + std::string(sw->fullName());
    }
    return longest;
}

} // namespace

void refuse_edtov_within_login_round_trip(const cModule* reader, cModule* sw, const ZoneSet& zones,
                                          const std::string& confFile, long edTovLine, const std::string& edTovText)
{
    LoginWay longest;
    for (cModule* port : sw->submodules()) {
        // A SwPort whose far port is null, or is not an initiator, is skipped.
        cModule* far = std::strcmp(port->name(), "SwPort") == 0 ? cable_far_port(port) : nullptr;
        if (!far || !is_initiator(far))
            continue;
        const LoginWay way = longest_login(zones, far);
        if (way.roundTrip > longest.roundTrip)
            longest = way;
    }
    const long edTov = sw->par("edTov").longValue();
    if (!longest.initiator || static_cast<double>(edTov) / 1000 > longest.roundTrip)
        return;
    // The cable length is the one-way time times light_speed: a 0.001 s round trip with a
    // light_speed of 200000 prints 100 km.
    const double lightSpeed = find_root(reader)->par("light_speed").doubleValue();
    reader->error("---> Line %ld, field 3 \"%s\" (E_D_TOV in ms, by which N_Ports time out their logins): %s logs in "
                  "to %s and from there to %s, a port of its zone, and the round trip between the two through %s is "
                  "%.3f ms at the soonest (%g km of cable), so no such login can be answered before its E_D_TOV runs "
                  "out. Please check section [1] of the file \"%s\"",
                  edTovLine, edTovText.c_str(), longest.initiator->fullPath().c_str(), sw->fullPath().c_str(),
                  longest.target->fullPath().c_str(), longest.through.c_str(), longest.roundTrip * 1000,
                  longest.roundTrip / 2 * lightSpeed, confFile.c_str());
}
