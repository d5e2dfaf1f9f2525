#include "fc4/LoginTimingCause.h"

#include <algorithm>
#include <cstring>

#include "device/CpuClockPlace.h"
#include "device/NodeProcessor.h"
#include "device/RootLookup.h"
#include "device/RunLog.h"
#include "device/WarningsLog.h"
#include "fc4/EdTovPlace.h"
#include "fc4/Fc4Controller.h"
#include "fc4/SlowestOnRoute.h"
#include "fcport/CableRoute.h"
#include "fcport/PortCable.h"
#include "sim/Sim.h"

namespace {

// The node port holding address `id` under `top`; null when none does.
cModule* port_holding(cModule* top, unsigned long id)
{
    for (cModule* sub : top->submodules()) {
        if (std::strcmp(sub->name(), "NxPort") == 0 && sub->hasPar("addressId")) {
            if (static_cast<unsigned long>(sub->par("addressId").longValue()) == id)
                return sub;
            continue;
        }
        if (cModule* found = port_holding(sub, id))
            return found;
    }
    return nullptr;
}

// ", with 40 requests waiting for it, 12 of them the FC-4 work of NxPort[1]":
// the backlog of `device`'s processor.
std::string waiting_text(cModule* device, const cModule* port)
{
    long own = 0;
    if (cModule* layer = device->submodule("Fc4", port->index()))
        if (auto* ctrl = dynamic_cast<Fc4Controller*>(layer->submodule("Fc4Ctrl")))
            own = ctrl->normalQueue().length() + ctrl->annexQueue().length();
    const auto* cpu = dynamic_cast<const NodeProcessor*>(fc4_processor(device));
    return opp_format(", with %d requests waiting for it, %ld of them the FC-4 work of %s",
                      cpu ? cpu->waiting_requests() : 0, own, port->fullName().c_str());
}

// "CPU_Clock is 1 MHz and MEM_Clock 266 MHz, ... for the processor of
// Velmora...Host7, with 40 requests waiting for it, 12 of them the FC-4 work
// of NxPort[1]"; empty for a port without such a processor.
std::string processor_backlog(const cModule* reader, cModule* port)
{
    cModule* device = port->parentModule();
    const std::string clock = cpu_clock_place(reader, device, true);
    if (clock.empty())
        return "";
    return clock + " for the processor of " + device->fullPath() + waiting_text(device, port);
}

// The ports a login of `port` to `peer` passes; to the first switch port
// when the peer is no N_Port of the bed (a login to the fabric).
std::vector<cModule*> login_ports(const CableRoutes& routes, cModule* port, cModule* peer)
{
    if (peer && routes.reaches(peer))
        return routes.ports_to(peer);
    std::vector<cModule*> ports{port};
    if (cModule* far = cable_far_port(port))
        ports.push_back(far);
    return ports;
}

} // namespace

void tell_login_timing(const cModule* teller, cModule* port, unsigned long peerId, const std::string& what)
{
    cModule* root = find_root(teller);
    cModule* peer = port_holding(root, peerId);
    const std::string edTov = edtov_setting(teller, port);
    const CableRoutes routes(port);
    const std::vector<RouteWork> work = route_work(teller, login_ports(routes, port, peer));
    const RouteWork* most = slowest(work);
    const std::string key =
        edTov.substr(0, edTov.find(',')) + (most ? most->what.substr(0, most->what.find(" of ")) + most->model : "");
    if (!RunLog::of_run().first_time("login timing: " + key))
        return;
    std::string slow;
    if (most)
        slow = "; the slowest on the way is " + route_work_text(teller, *most) +
               (most->node ? waiting_text(most->node, most->port) : "");
    user_warning(teller, what + ": " + edTov + route_round_trip_text(root, routes, port, peer) + slow,
                 OpenFailText::ERROR_BANG);
}

void tell_processor_timing(const cModule* teller, cModule* port, const std::string& what)
{
    const std::string here = processor_backlog(teller, port);
    const std::string backlog = here.empty() ? "" : "; " + here;
    if (!RunLog::of_run().first_time("processor timing: " + here.substr(0, here.find(" for the processor"))))
        return;
    user_warning(teller, what + backlog, OpenFailText::ERROR_BANG);
}
