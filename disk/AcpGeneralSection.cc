/*
 * Reads one array control processor's general row from section [4] of a storage device's
 * configuration file. read_board_row locates the row of board acpIdx among acpNum with four
 * fields. The fields become the bus width, the bus clock and the CPU model. A width or clock below
 * 1 stops the run through refuse_out_of_range_at, which points at the field's place in the file.
 */
#include "disk/AcpGeneralSection.h"

#include "device/BoardRows.h"
#include "device/SettingCatalogue.h"
#include "sim/cModule.h"

namespace {

constexpr int FIELDS = 4;

} // namespace

AcpGeneralRow read_acp_general_row(const cModule* reader, const std::string& confFile, long acpIdx, int acpNum,
                                   const std::string& boardPath)
{
    // Taken as a C string for the %s of the refusal messages below.
    const char* name = confFile.c_str();
    const ConfigRow line =
        read_board_row(reader, confFile, "[4]", "[5]",
                       {"Acp", acpIdx, acpNum, FIELDS, "---> Acp[%ld] General Configuration : "}, boardPath);
    AcpGeneralRow row;
    row.apcBusWidth = line.asWholeDouble(1, setting(SettingFile::ARRAY, "[4]", "ApcBusWidth"));
    row.apcBusClock = line.asWholeDouble(2, setting(SettingFile::ARRAY, "[4]", "ApcBusClock"));
    row.cpuModel = line.text(3);
    if (row.apcBusWidth < 1)
        refuse_out_of_range_at(
            reader, line.place(1, setting(SettingFile::ARRAY, "[4]", "ApcBusWidth")),
            "---> Acp[%ld] General Configuration : invalid ApcBusWidth. Must >= 1-bit. Normally should "
            "choose 16, 32, or 64-bit. Please check section [4] of the file \"%s\"",
            acpIdx, name);
    if (row.apcBusClock < 1)
        refuse_out_of_range_at(
            reader, line.place(2, setting(SettingFile::ARRAY, "[4]", "ApcBusClock")),
            "---> Acp[%ld] General Configuration : invalid ApcBusClock. Must >= 1-MHz. Normally should "
            "choose 33, 66, 100 or 133-MHz. Please check section [4] of the file \"%s\"",
            acpIdx, name);
    return row;
}
