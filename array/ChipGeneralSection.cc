/*
 * Reads one board's row of section "[1]" into a ChipGeneralRow and checks its values in two
 * separate stages: first the bus width and clock, then the LUN and open-I/O limits. Reading does
 * no range checking, so callers must run both checks themselves, in the order the header gives.
 * The row keeps its ConfigRow. Through place, each refusal can then point at the exact field that
 * holds the bad value, labelled with that setting's catalogue entry.
 */
#include "array/ChipGeneralSection.h"

#include "device/BoardRows.h"
#include "device/SettingCatalogue.h"
#include "sim/cModule.h"

namespace {

// A row has seven fields, ChipIdx plus the six values read below; read_board_row uses this count
// to bound the rows of other boards it passes over.
constexpr int FIELDS = 7;

// Locates column `column` of the row for a refusal, labelled with the catalogue entry of setting
// `name` in section "[1]", so the message names the field as the catalogue does.
std::string place(const ChipGeneralRow& row, int column, const char* name)
{
    return row.line.place(column, setting(SettingFile::ARRAY, "[1]", name));
}

} // namespace

ChipGeneralRow read_chip_general_row(const cModule* reader, const std::string& confFile, long chipIdx, int chipNum,
                                     const std::string& boardPath)
{
    const ConfigRow line =
        read_board_row(reader, confFile, "[1]", "[2]",
                       {"Chip", chipIdx, chipNum, FIELDS, "---> Chip[%ld] General Configuration : "}, boardPath);
    // Looks up a setting's catalogue entry, so that each typed read can refuse a field that does
    // not parse as that setting.
    const auto chip = [](const char* name) -> const Setting& { return setting(SettingFile::ARRAY, "[1]", name); };
    ChipGeneralRow row;
    row.chipIdx = chipIdx;
    // Column 0 is ChipIdx, already matched by read_board_row, so the values start at column 1;
    // width and clock must be whole numbers but are kept as doubles for the rate arithmetic.
    row.cpcBusWidth = line.asWholeDouble(1, chip("CpcBusWidth"));
    row.cpcBusClock = line.asWholeDouble(2, chip("CpcBusClock"));
    row.cpuModel = line.text(3);
    row.maxTarLun = line.asLong(4, chip("MaxTarLun"));
    row.maxRdWrIo = line.asLong(5, chip("MaxRdWrIo"));
    row.maxCtrlIo = line.asLong(6, chip("MaxCtrlIo"));
    row.line = line;
    return row;
}

void check_chip_bus(const cModule* reader, const ChipGeneralRow& row, const char* file)
{
    // Each bound is 1 and each refusal names the board's index and the file; a width or clock of 0
    // would give a bus with no rate.
    if (row.cpcBusWidth < 1)
        refuse_out_of_range_at(
            reader, place(row, 1, "CpcBusWidth"),
            "---> Chip[%ld] General Configuration : invalid CpcBusWidth. Must >= 1-bit. Normally should "
            "choose 16, 32, or 64-bit. Please check section [1] of the file \"%s\"",
            row.chipIdx, file);
    if (row.cpcBusClock < 1)
        refuse_out_of_range_at(
            reader, place(row, 2, "CpcBusClock"),
            "---> Chip[%ld] General Configuration : invalid CpcBusClock. Must >= 1-MHz. Normally should "
            "choose 33, 66, 100 or 133-MHz. Please check section [1] of the file \"%s\"",
            row.chipIdx, file);
}

void check_chip_io_limits(const cModule* reader, const ChipGeneralRow& row, const char* file)
{
    // These limits are checked only after the processor's timings are read, so a bad limit is
    // reported after any timing problem.
    if (row.maxTarLun < 1)
        refuse_out_of_range_at(
            reader, place(row, 4, "MaxTarLun"),
            "---> Chip[%ld] General Configuration : invalid MaxTarLun. At least one LUN must be setup for "
            "each Target Port. Please check section [1] of the file \"%s\"",
            row.chipIdx, file);
    if (row.maxRdWrIo < 1)
        refuse_out_of_range_at(
            reader, place(row, 5, "MaxRdWrIo"),
            "---> Chip[%ld] General Configuration : invalid MaxRdWrIo. Must >= 1. Please check section [1] "
            "of the file \"%s\"",
            row.chipIdx, file);
    if (row.maxCtrlIo < 1)
        refuse_out_of_range_at(
            reader, place(row, 6, "MaxCtrlIo"),
            "---> Chip[%ld] General Configuration : invalid MaxCtrlIo. Must >= 1. Please check section [1] "
            "of the file \"%s\"",
            row.chipIdx, file);
}
