#include "fcport/LatePortDown.h"

#include <cstring>

#include "device/CpuClockPlace.h"
#include "fcport/PortCable.h"
#include "sim/Sim.h"

std::string late_port_down(const cModule* reader, cModule* port, double downAt, double upAt)
{
    cModule* far = cable_far_port(port);
    if (!far || std::strcmp(far->name(), "NxPort") != 0)
        return "";
    cModule* device = far->parentModule();
    cModule* layer = device->submodule("Fc4", far->index());
    if (!layer || !layer->hasPar("flogiDone") || !layer->par("flogiDone").boolValue() || !(upAt > downAt))
        return "";
    const std::string clock = cpu_clock_place(reader, device);
    if (clock.empty())
        return "";
    const double behind = simulation.simTime() - downAt;
    return opp_format("\n%s: the processor of %s has not yet come to the PORT_DOWN of its %s "
                      "%g ms after the link went down at %g ms, past the %g ms the link stayed down, so the work "
                      "queued before it goes out ahead of the port's new fabric login",
                      clock.c_str(), device->fullPath().c_str(), far->fullName().c_str(), behind * 1000, downAt * 1000,
                      (upAt - downAt) * 1000);
}
