#include "switch/EdTovRoundTrip.h"

#include <algorithm>
#include <cstring>

#include "device/RootLookup.h"
#include "fcport/PortCable.h"
#include "sim/Sim.h"

namespace {

// The longest E_D_TOV, in ms, among the switches under `top`.
long longest_edtov(cModule* top)
{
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
    if (static_cast<double>(edTov) / 1000 > longest)
        return;
    reader->error("---> Line %ld, field 3 \"%s\" (E_D_TOV in ms, by which N_Ports time out their logins): no switch "
                  "has an E_D_TOV longer than %ld ms, and the cable from %s to %s has a round trip of %.3f ms, so no "
                  "login across it can be answered before its E_D_TOV runs out. Please check section [1] of the "
                  "file \"%s\"",
                  edTovLine, edTovText.c_str(), edTov, longestPort->fullPath().c_str(),
                  cable_far_port(longestPort)->fullPath().c_str(), longest * 1000, confFile.c_str());
}
