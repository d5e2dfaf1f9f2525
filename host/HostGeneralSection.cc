/*
 * Reads the data lines of section "[1]" of a host's configuration file and checks their values.
 * `next` takes each row from the file reader, insists on exactly six fields, and converts each
 * field against its catalogue setting. Each row keeps its `ConfigRow`, so that the two check
 * functions can point a refusal at the field's own place in the file. The checks stand apart from
 * reading, so that a caller can run them at its own points, before and after other steps.
 */
#include "host/HostGeneralSection.h"

#include "device/SettingCatalogue.h"
#include "sim/cModule.h"

HostGeneralSection::HostGeneralSection(const cModule* reader, const std::string& confFile)
    : file_(reader, confFile), found_(file_.openSection("[1]", "[2]"))
{
}

bool HostGeneralSection::next(HostGeneralRow& row)
{
    ConfigRow line;
    // A section that was never found yields no rows at all, even when the file holds data lines.
    if (!found_ || !file_.nextRow(line))
        return false;
    line.check_count(6, "---> Host General Configuration : ");
    const auto host = [](const char* name) -> const Setting& { return setting(SettingFile::HOST, "[1]", name); };
    row.hpcBusWidth = line.asWholeDouble(0, host("HpcBusWidth"));
    row.hpcBusClock = line.asWholeDouble(1, host("HpcBusClock"));
    row.cpuModel = line.text(2);
    row.maxTarLun = line.asLong(3, host("MaxTarLun"));
    row.maxRdWrIo = line.asLong(4, host("MaxRdWrIo"));
    row.maxCtrlIo = line.asLong(5, host("MaxCtrlIo"));
    // The row keeps the line as read, so that `place` can later name the column of any value that
    // is refused.
    row.line = line;
    return true;
}

namespace {

std::string place(const HostGeneralRow& row, int column, const char* name)
{
    // Gives the place text of one field of the row, looked up through its setting in the host
    // catalogue's section "[1]".
    return row.line.place(column, setting(SettingFile::HOST, "[1]", name));
}

} // namespace

void check_host_bus(const cModule* reader, const HostGeneralRow& row, const char* file)
{
    // Anything below 1 is refused, so a width of 0 or a fraction such as 0.5 stops the run.
    if (row.hpcBusWidth < 1)
        refuse_out_of_range_at(
            reader, place(row, 0, "HpcBusWidth"),
            "---> Invalid HpcBusWidth. Must >= 1-bit. Normally should choose 16, 32, or 64-bit. Please "
            "check section [1] of the file \"%s\"",
            file);
    if (row.hpcBusClock < 1)
        refuse_out_of_range_at(
            reader, place(row, 1, "HpcBusClock"),
            "---> Invalid HpcBusClock. Must >= 1-MHz. Normally should choose 33, 66, 100 or 133-MHz. "
            "Please check section [1] of the file \"%s\"",
            file);
}

void check_host_io_limits(const cModule* reader, const HostGeneralRow& row, const char* file)
{
    // Each of the three limits must be at least 1, and the first one below that stops the run
    // through `refuse_out_of_range_at`.
    if (row.maxTarLun < 1)
        refuse_out_of_range_at(
            reader, place(row, 3, "MaxTarLun"),
            "---> Invalid MaxTarLun. At least one LUN must be setup for each Target Port. Please check "
            "section [1] of the file \"%s\"",
            file);
    if (row.maxRdWrIo < 1)
        refuse_out_of_range_at(reader, place(row, 4, "MaxRdWrIo"),
                               "---> Invalid MaxRdWrIo. Must >= 1. Please check section [1] of the file \"%s\"", file);
    if (row.maxCtrlIo < 1)
        refuse_out_of_range_at(reader, place(row, 5, "MaxCtrlIo"),
                               "---> Invalid MaxCtrlIo. Must >= 1. Please check section [1] of the file \"%s\"", file);
}
