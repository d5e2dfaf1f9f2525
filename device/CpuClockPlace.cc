#include "device/CpuClockPlace.h"

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "sim/Sim.h"

cModule* fc4_processor(cModule* device)
{
    for (const char* name : {"Cpu", "ChipCpu"})
        if (cModule* cpu = device->submodule(name))
            return cpu;
    return nullptr;
}

std::string cpu_clock_place(const cModule* reader, cModule* device, bool memClock)
{
    cModule* cpu = fc4_processor(device);
    if (!cpu || !cpu->hasPar("cpuClock") || !device->hasPar("cpuModel"))
        return "";
    const std::string file = std::string(device->par("cpuModel").stringValue()) + CPU_MODEL_FILE_SUFFIX;
    ConfigFileReader timings(reader, file);
    ConfigRow row;
    std::string place = "the file \"" + file + "\"";
    const int column = setting(SettingFile::CPU_MODEL, "[1]", "CPU_Clock").column + 1;
    if (timings.openSection("[1]", "[2]") && timings.nextRow(row))
        place = memClock ? opp_format("fields %d and %d of line %ld in section [1] of the file \"%s\"", column,
                                      setting(SettingFile::CPU_MODEL, "[1]", "MEM_Clock").column + 1, row.lineNumber(),
                                      file.c_str())
                         : opp_format("field %d of line %ld in section [1] of the file \"%s\"", column,
                                      row.lineNumber(), file.c_str());
    if (memClock)
        return opp_format("CPU_Clock is %g MHz and MEM_Clock %g MHz, %s", cpu->par("cpuClock").doubleValue(),
                          cpu->par("memClock").doubleValue(), place.c_str());
    return opp_format("CPU_Clock is %g MHz, %s", cpu->par("cpuClock").doubleValue(), place.c_str());
}
