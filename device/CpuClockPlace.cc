/*
 * Builds the text that tells a user where a device's CPU clock was set. It finds the device's FC-4
 * processor, takes the clocks that processor has already published, and reopens the model's timing
 * file only to learn which line of section [1] holds them. cpu_clock_place and model_clock_place
 * both get that place from clock_place, while model_task_line scans section [2] for a task's row.
 */
#include "device/CpuClockPlace.h"

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "sim/Sim.h"

cModule* fc4_processor(cModule* device)
{
    // A host's "Cpu" is tried before an array board's "ChipCpu", and the first one present is
    // returned.
    for (const char* name : {"Cpu", "ChipCpu"})
        if (cModule* cpu = device->submodule(name))
            return cpu;
    return nullptr;
}

namespace {

std::string clock_place(const cModule* reader, const std::string& file, bool memClock)
{
    ConfigFileReader timings(reader, file);
    ConfigRow row;
    // Messages count fields from 1, so the catalogue's 0-based column is shifted: column 0 becomes
    // field 1.
    const int column = setting(SettingFile::CPU_MODEL, "[1]", "CPU_Clock").column + 1;
    // With no section [1] or no data row in it, the text names only the file, with no line.
    if (!timings.openSection("[1]", "[2]") || !timings.nextRow(row))
        return "the file \"" + file + "\"";
    if (memClock)
        return opp_format("fields %d and %d of line %ld in section [1] of the file \"%s\"", column,
                          setting(SettingFile::CPU_MODEL, "[1]", "MEM_Clock").column + 1, row.lineNumber(),
                          file.c_str());
    return opp_format("field %d of line %ld in section [1] of the file \"%s\"", column, row.lineNumber(), file.c_str());
}

} // namespace

std::string cpu_clock_place(const cModule* reader, cModule* device, bool memClock)
{
    cModule* cpu = fc4_processor(device);
    // Without a processor that published its clock, or a device that names a model, there is
    // nothing to place, so the caller gets empty text.
    if (!cpu || !cpu->hasPar("cpuClock") || !device->hasPar("cpuModel"))
        return "";
    const std::string model = device->par("cpuModel").stringValue();
    if (memClock)
        return model_clock_place(reader, model, cpu->par("cpuClock").doubleValue(), cpu->par("memClock").doubleValue());
    return opp_format("CPU_Clock is %g MHz, %s", cpu->par("cpuClock").doubleValue(),
                      clock_place(reader, model + CPU_MODEL_FILE_SUFFIX, false).c_str());
}

std::string model_clock_place(const cModule* reader, const std::string& cpuModel, double cpuClock, double memClock)
{
    return opp_format("CPU_Clock is %g MHz and MEM_Clock %g MHz, %s", cpuClock, memClock,
                      clock_place(reader, cpuModel + CPU_MODEL_FILE_SUFFIX, true).c_str());
}

long model_task_line(const cModule* reader, const std::string& cpuModel, const std::string& task)
{
    ConfigFileReader timings(reader, cpuModel + CPU_MODEL_FILE_SUFFIX);
    ConfigRow row;
    if (!timings.openSection("[2]"))
        return 0;
    // The first row whose first field is the task is the one returned; later rows of the same name
    // are never reached.
    while (timings.nextRow(row))
        if (row.count() > 0 && row.text(0) == task)
            return row.lineNumber();
    return 0;
}
