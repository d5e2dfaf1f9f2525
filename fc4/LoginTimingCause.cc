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

// 1 to 3 for a module inside DataCtr1 to DataCtr3, else 0.
int site_of(const cModule* mod)
{
    for (; mod; mod = mod->parentModule())
        if (std::strncmp(mod->name(), "DataCtr", 7) == 0)
            return std::atoi(mod->name() + 7);
    return 0;
}

double site_distance(cModule* root, int a, int b)
{
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    const char* name = lo == 1 ? (hi == 2 ? "distC1C2" : "distC1C3") : "distC2C3";
    return root->hasPar(name) ? root->par(name).doubleValue() : 0;
}

// "; the round trip between DataCtr1 and DataCtr3 is 96.7 ms at the
// soonest (14499 km)", or empty when both ends are at one site.
std::string site_round_trip(cModule* root, cModule* port, cModule* peer)
{
    const int here = site_of(port);
    const int there = peer ? site_of(peer) : 0;
    if (here == 0 || there == 0 || here == there || !root->hasPar("light_speed"))
        return "";
    const int third = 6 - here - there;
    const double km = std::min(site_distance(root, here, there),
                               site_distance(root, here, third) + site_distance(root, third, there));
    const double ms = 2 * km / root->par("light_speed").doubleValue() * 1000;
    return opp_format("; the round trip between DataCtr%d and DataCtr%d is %.3f ms at the soonest (%g km)", here, there,
                      ms, km);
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
    long own = 0;
    if (cModule* layer = device->submodule("Fc4", port->index()))
        if (auto* ctrl = dynamic_cast<Fc4Controller*>(layer->submodule("Fc4Ctrl")))
            own = ctrl->normalQueue().length() + ctrl->annexQueue().length();
    const auto* cpu = dynamic_cast<const NodeProcessor*>(fc4_processor(device));
    return opp_format("%s for the processor of %s, with %d requests waiting for it, %ld of them the FC-4 work of %s",
                      clock.c_str(), device->fullPath().c_str(), cpu ? cpu->waiting_requests() : 0, own,
                      port->fullName().c_str());
}

// The processors at both ends, the peer's when it is a node port.
std::string both_backlogs(const cModule* reader, cModule* port, cModule* peer)
{
    const std::string here = processor_backlog(reader, port);
    std::string text = here.empty() ? "" : "; " + here;
    const std::string there = peer ? processor_backlog(reader, peer) : "";
    if (!there.empty())
        text += "; at the other end, " + there;
    return text;
}

// What tells one cause from another: the E_D_TOV in ms and the processor
// models with their clocks and files, without the figures of the moment.
std::string cause_key(const std::string& edTov, const std::string& backlogs)
{
    std::string key = edTov.substr(0, edTov.find(','));
    for (size_t at = 0; at < backlogs.size();) {
        const size_t end = backlogs.find(" for the processor", at);
        key += backlogs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t next = backlogs.find("; at the other end", at + 1);
        at = next == std::string::npos ? backlogs.size() : next;
    }
    return key;
}

} // namespace

void tell_login_timing(const cModule* teller, cModule* port, unsigned long peerId, const std::string& what)
{
    cModule* root = find_root(teller);
    cModule* peer = port_holding(root, peerId);
    const std::string edTov = edtov_setting(teller, port);
    const std::string backlogs = both_backlogs(teller, port, peer);
    if (!RunLog::of_run().first_time("login timing: " + cause_key(edTov, backlogs)))
        return;
    user_warning(teller, what + ": " + edTov + site_round_trip(root, port, peer) + backlogs, OpenFailText::ERROR_BANG);
}

void tell_processor_timing(const cModule* teller, cModule* port, const std::string& what)
{
    const std::string here = processor_backlog(teller, port);
    const std::string backlog = here.empty() ? "" : "; " + here;
    if (!RunLog::of_run().first_time("processor timing: " + cause_key("", backlog)))
        return;
    user_warning(teller, what + backlog, OpenFailText::ERROR_BANG);
}
