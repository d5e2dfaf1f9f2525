/*
 * Reads section [1] of a switch's configuration file into a SwitchGeneralRow. It opens the section
 * up to the "[2]" marker, takes its first row, requires four fields, and checks the Domain_ID
 * against [MIN_DOMAIN_ID, MAX_DOMAIN_ID] and both timeouts against a 1 ms floor. Any failure stops
 * the run through the reader module. Once the row is filled, a helper looks for a second "[1]"
 * marker and only warns, so the first section stays the one used.
 */
#include "switch/SwitchGeneralSection.h"

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "sim/cException.h"
#include "sim/cModule.h"

namespace {

// The first section [1] is the one used; a second one is warned of.
void warn_repeated_section(const cModule* reader, ConfigFileReader& section)
{
    // Taken before the search, because markerLine() is read again after findMarker to give the
    // repeated section's line.
    const long first = section.markerLine();
    if (section.findMarker("[1]"))
        user_warning_once(reader, opp_format("---> Section [1] on line %ld repeats the one on line %ld and is "
                                             "ignored. Please check the file \"%s\"",
                                             section.markerLine(), first, section.name().c_str()));
}

} // namespace

SwitchGeneralRow read_switch_general_row(const cModule* reader, const std::string& confFile)
{
    const char* file = confFile.c_str();
    ConfigFileReader section(reader, confFile);
    ConfigRow line;
    // A missing section and a section with no data row fail alike, with absence_text() added to
    // the message.
    if (!section.openSection("[1]", "[2]") || !section.nextRow(line))
        reader->error("Missing Domain_ID setup. Please check section [1] of the file \"%s\"%s", file,
                      section.absence_text().c_str());
    // The four fields are Domain_ID, R_A_TOV, E_D_TOV and the processor model, in that order.
    line.check_count(4, "---> Switch Construct setting : ");
    SwitchGeneralRow row;
    row.domainId = line.asLong(0, setting(SettingFile::SWITCH, "[1]", "Domain_ID"));
    // Both bounds are inclusive: 1 and 239 pass, 0 and 240 are refused.
    if (row.domainId < MIN_DOMAIN_ID || row.domainId > MAX_DOMAIN_ID)
        refuse_out_of_range_at(
            reader, line.place(0, setting(SettingFile::SWITCH, "[1]", "Domain_ID")),
            "---> Invalid Domain_ID %s. Must within [%d,%d]. Please check section [1] of the file \"%s\"",
            line.text(0).c_str(), MIN_DOMAIN_ID, MAX_DOMAIN_ID, file);
    row.raTov = line.asLong(1, setting(SettingFile::SWITCH, "[1]", "R_A_TOV"));
    if (row.raTov < 1)
        refuse_out_of_range_at(
            reader, line.place(1, setting(SettingFile::SWITCH, "[1]", "R_A_TOV")),
            "---> Domain[%ld] : R_A_TOV setup incorrect. Must >= 1ms. Please check section [1] of the file \"%s\"",
            row.domainId, file);
    row.edTov = line.asLong(2, setting(SettingFile::SWITCH, "[1]", "E_D_TOV"));
    if (row.edTov < 1)
        refuse_out_of_range_at(
            reader, line.place(2, setting(SettingFile::SWITCH, "[1]", "E_D_TOV")),
            "---> Domain[%ld] : E_D_TOV setup incorrect. Must >= 1ms. Please check section [1] of the file \"%s\"",
            row.domainId, file);
    row.cpuModel = line.text(3);
    row.line = line.lineNumber();
    row.edTovText = line.text(2);
    // Runs only after the first row passed every check.
    warn_repeated_section(reader, section);
    return row;
}
