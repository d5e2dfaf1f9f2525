/*
 * Finds, from one port, the soonest cable way to every port it reaches, and turns one such way
 * into text. next_ports gives a port's neighbours: the far end of its cable, at the cable's round
 * trip, and on a switch port each other port of that switch, at no cost. The constructor searches
 * over these neighbours and keeps, for each reached port, its round trip and the port before it.
 * ports_to, switches_to and route_round_trip_text all read those back links.
 */
#include "fcport/CableRoute.h"

#include <cstring>
#include <set>

#include "fcport/PortCable.h"
#include "sim/Sim.h"

namespace {

// Switch ports are told apart from node ports by module name alone.
bool is_switch_port(const cModule* port)
{
    return std::strcmp(port->name(), "SwPort") == 0;
}

// The ports a frame at `port` goes to next, each with the seconds there and
// back: the far end of its cable, and on a switch every other port of it.
std::vector<std::pair<cModule*, double>> next_ports(cModule* port)
{
    std::vector<std::pair<cModule*, double>> next;
    if (cModule* far = cable_far_port(port))
        next.emplace_back(far, cable_round_trip(port));
    if (!is_switch_port(port))
        return next;
    for (cModule* sibling : port->parentModule()->submodules())
        if (sibling != port && is_switch_port(sibling))
            next.emplace_back(sibling, 0.0);
    return next;
}

} // namespace

CableRoutes::CableRoutes(cModule* from)
{
    // Dijkstra's search, the nearest open port taken next and, among equals,
    // the first found, so that every run takes the same way.
    std::vector<cModule*> found{from};
    // Entries are (round trip, index into found). A port can be queued again at a shorter round
    // trip, and its stale entry is skipped once the port is done.
    std::set<std::pair<double, std::size_t>> open{{0.0, 0}};
    found_.push_back(from);
    // The start has round trip 0 and no port before it, which is where the walk in ports_to stops.
    steps_[from] = Step{};
    std::set<cModule*> done;
    while (!open.empty()) {
        const auto [roundTrip, order] = *open.begin();
        open.erase(open.begin());
        cModule* port = found[order];
        if (!done.insert(port).second)
            continue;
        for (const auto& [next, cable] : next_ports(port)) {
            const double via = roundTrip + cable;
            auto known = steps_.find(next);
            if (known != steps_.end() && known->second.roundTrip <= via)
                continue;
            // found_ takes each port once, when it is first reached, while found may hold it
            // several times.
            if (known == steps_.end())
                found_.push_back(next);
            steps_[next] = Step{via, port};
            found.push_back(next);
            open.emplace(via, found.size() - 1);
        }
    }
}

double CableRoutes::round_trip(cModule* port) const
{
    const auto step = steps_.find(port);
    return step == steps_.end() ? 0 : step->second.roundTrip;
}

std::vector<cModule*> CableRoutes::ports_to(cModule* port) const
{
    std::vector<cModule*> ports;
    if (reaches(port))
        for (cModule* at = port; at; at = steps_.at(at).before)
            ports.insert(ports.begin(), at);
    return ports;
}

std::vector<cModule*> CableRoutes::switches_to(cModule* port) const
{
    std::vector<cModule*> switches;
    for (cModule* at : ports_to(port))
        if (is_switch_port(at) && (switches.empty() || switches.back() != at->parentModule()))
            switches.push_back(at->parentModule());
    return switches;
}

const std::vector<cModule*>& CableRoutes::reached() const
{
    return found_;
}

std::string route_round_trip_text(cModule* root, const CableRoutes& routes, cModule* port, cModule* peer)
{
    if (!peer || !routes.reaches(peer) || routes.round_trip(peer) <= 0)
        return "";
    const double roundTrip = routes.round_trip(peer);
    std::string through;
    for (cModule* sw : routes.switches_to(peer))
        through += (through.empty() ? " through " : ", ") + sw->fullName();
    std::string km;
    if (root->hasPar("light_speed"))
        km = opp_format(" (%g km of cable)", roundTrip / 2 * root->par("light_speed").doubleValue());
    return opp_format("; the round trip between %s and %s%s is %.3f ms at the soonest%s", port->fullPath().c_str(),
                      peer->fullPath().c_str(), through.c_str(), roundTrip * 1000, km.c_str());
}
