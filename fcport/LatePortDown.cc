#include "fcport/LatePortDown.h"

#include <cstring>

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "fcport/PortCable.h"
#include "sim/Sim.h"

namespace {

// The processor that gives the FC-4 layers of `device` their time: a
// host's, or an array board's.
cModule* fc4_processor(cModule* device)
{
    for (const char* name : {"Cpu", "ChipCpu"})
        if (cModule* cpu = device->submodule(name))
            return cpu;
    return nullptr;
}

} // namespace

std::string late_port_down(const cModule* reader, cModule* port, double downAt, double upAt)
{
    cModule* far = cable_far_port(port);
    if (!far || std::strcmp(far->name(), "NxPort") != 0)
        return "";
    cModule* device = far->parentModule();
    cModule* layer = device->submodule("Fc4", far->index());
    cModule* cpu = fc4_processor(device);
    if (!layer || !layer->hasPar("flogiDone") || !layer->par("flogiDone").boolValue() || !cpu ||
        !cpu->hasPar("cpuClock") || !device->hasPar("cpuModel") || !(upAt > downAt))
        return "";
    const std::string file = std::string(device->par("cpuModel").stringValue()) + CPU_MODEL_FILE_SUFFIX;
    ConfigFileReader timings(reader, file);
    ConfigRow row;
    std::string place = "the file \"" + file + "\"";
    if (timings.openSection("[1]", "[2]") && timings.nextRow(row))
        place =
            opp_format("field %d of line %ld in section [1] of the file \"%s\"",
                       setting(SettingFile::CPU_MODEL, "[1]", "CPU_Clock").column + 1, row.lineNumber(), file.c_str());
    const double behind = simulation.simTime() - downAt;
    return opp_format("\nCPU_Clock is %g MHz, %s: the processor of %s has not yet come to the PORT_DOWN of its %s "
                      "%g ms after the link went down at %g ms, past the %g ms the link stayed down, so the work "
                      "queued before it goes out ahead of the port's new fabric login",
                      cpu->par("cpuClock").doubleValue(), place.c_str(), device->fullPath().c_str(),
                      far->fullName().c_str(), behind * 1000, downAt * 1000, (upAt - downAt) * 1000);
}
