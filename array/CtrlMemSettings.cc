/*
 * Reads the control-memory sections "[3]", "[3.1]" and "[3.2]" of an array configuration file into
 * settings structs and refuses bad values. Each reader opens its section, bounded by the next
 * section's marker, and takes only its first data line. It insists on an exact field count, parses
 * each field through the catalogue entry for its section and name, then range-checks the results;
 * a refusal ends the run through the reader module or the row's refuse helpers. Times written in
 * ms are checked for being positive and then turned into seconds. The flush checks depend on the
 * mode that the policy name selects.
 */
#include "array/CtrlMemSettings.h"

#include <cmath>

#include "array/CswBusRate.h"
#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "sim/Sim.h"

namespace {

// The catalogue description of one setting of the array file; it both parses a field and names
// that field's column in refusals.
const Setting& entry(const char* section, const char* name)
{
    return setting(SettingFile::ARRAY, section, name);
}

// Where the value of `name` stands in `row`, for a refusal worded by the
// reader.
std::string place(const ConfigRow& row, const char* section, const char* name)
{
    // Where a refusal points: the setting's catalogue column, as worded by the row's reader.
    const Setting& s = entry(section, name);
    return row.place(s.column, s);
}

// Only "Y" or "y" count as yes; any other text counts as no.
bool yes_flag(const std::string& text)
{
    return text == "Y" || text == "y";
}

// One data line of a section; false when the section has none.
bool first_row(ConfigFileReader& file, const char* marker, const char* endMarker, ConfigRow& row)
{
    // Fails either when the marker is not found or when no data line stands before `endMarker`;
    // each caller then stops with a "Missing" error and appends the reader's absence text.
    return file.openSection(marker, endMarker) && file.nextRow(row);
}

// A bus width and clock each in range whose rate is too small for any
// transfer to end: the smaller of the two is named, with the rule.
void refuse_endless_bus(const ConfigRow& row, double width, double clock)
{
    // When the pair gives a rate under which transfers end, nothing is refused. Otherwise the
    // field named is the smaller of clock and width, with width named on a tie, and the refusal
    // quotes its permitted range.
    if (csw_bus_transfers_end(width, clock))
        return;
    const Setting& s = clock < width ? entry("[3]", "CswBusClock") : entry("[3]", "CswBusWidth");
    row.refuse(s.column, std::string("is out of range: ") + s.name + " must be within " + range_description(s),
               RANGES_LISTED);
}

void check_fraction(const cModule* reader, const ConfigRow& row, double value, const char* name, const char* section,
                    const std::string& file)
{
    if (value < 0 || value > 1)
        refuse_out_of_range_at(
            reader, place(row, section, name),
            "---> %s setup incorrect. Must be within [0,1]. Please check section %s of the file \"%s\"", name, section,
            file.c_str());
}

void verify_cchupd_params(const cModule* reader, const ConfigRow& row, FlushSettings& s, const std::string& file)
{
    const char* f = file.c_str();
    // Positivity is checked in ms, before the conversion below; for example, 50 ms becomes 0.05 s,
    // while `intFlushMs` keeps 50 for the allowance check.
    if (s.INT_flush <= 0)
        refuse_out_of_range_at(
            reader, place(row, "[3.1]", "INT_flush"),
            "---> INT_flush setup incorrect. Must > 0ms. Please check section [3.1] of the file \"%s\"", f);
    const double intFlushMs = s.INT_flush;
    s.INT_flush /= 1000;
    // Mode None returns straight after the conversion, so in that mode neither the thresholds nor
    // any rate field is checked.
    if (s.name == "None") {
        s.mode = CchUpdMode::None;
        return;
    }
    if (s.name == "Fixed") {
        s.mode = CchUpdMode::Fixed;
        // Fixed mode checks only FBR_max among the rate fields; FBR_ini, FBR_min, TOL_fact and
        // AGG_fact go unchecked.
        check_fraction(reader, row, s.FBR_max, "FBR_max", "[3.1]", file);
    } else if (s.name == "Adapt") {
        s.mode = CchUpdMode::Adapt;
        // Adapt mode needs TOL_fact, AGG_fact, FBR_min and FBR_ini each strictly positive, and
        // TOL_fact times the period in ms finite.
        if (s.TOL_fact <= 0)
            refuse_out_of_range_at(
                reader, place(row, "[3.1]", "TOL_fact"),
                "---> TOL_fact setup incorrect. Must > zero. Please check section [3.1] of the file \"%s\"", f);
        // Each period's row prints the allowance in ms. The values are named
        // as written: near the top, a refused one and an accepted one read
        // alike in few digits.
        if (!std::isfinite(s.TOL_fact * intFlushMs))
            refuse_out_of_range(reader,
                                "---> TOL_fact setup incorrect. TOL_fact x INT_flush, %s x %s ms, the period's time "
                                "allowance, must be finite. Please check section [3.1] of the file \"%s\"\nLine %ld, "
                                "fields 8 and 4",
                                s.TOL_factText.c_str(), s.INT_flushText.c_str(), f, s.line);
        if (s.AGG_fact <= 0)
            refuse_out_of_range_at(
                reader, place(row, "[3.1]", "AGG_fact"),
                "---> AGG_fact setup incorrect. Must > zero. Please check section [3.1] of the file \"%s\"", f);
        if (s.FBR_min <= 0)
            refuse_out_of_range_at(
                reader, place(row, "[3.1]", "FBR_min"),
                "---> FBR_min setup incorrect. Must > zero. Please check section [3.1] of the file \"%s\"", f);
        if (s.FBR_ini <= 0)
            refuse_out_of_range_at(
                reader, place(row, "[3.1]", "FBR_ini"),
                "---> FBR_ini setup incorrect. Must > zero. Please check section [3.1] of the file \"%s\"", f);
    } else {
        // Names are compared exactly, so "fixed" or "adapt" in another case ends the run here.
        reader->error("---> Incorrect CCH_UPD name. Must be one of the three: None, Fixed, or Adapt. Please check "
                      "section [3.1] of the file \"%s\"",
                      f);
    }
    // Both thresholds must lie in [0,1] in Fixed and Adapt modes.
    check_fraction(reader, row, s.FTH_actv, "FTH_actv", "[3.1]", file);
    check_fraction(reader, row, s.FTH_dactv, "FTH_dactv", "[3.1]", file);
    // A deactivation threshold above the activation one is only warned about; the run continues
    // with both values as given.
    if (s.FTH_dactv > s.FTH_actv)
        user_warning(reader, opp_format("FTH_dactv %g is above FTH_actv %g: a flush stops at the first period that "
                                        "finds the dirty ratio at or below %g. Please check section [3.1] of the file "
                                        "\"%s\"",
                                        s.FTH_dactv, s.FTH_actv, s.FTH_dactv, f));
}

} // namespace

// Section "[3]" runs up to "[3.1]" and needs exactly seven fields: MaxArrLun, CacheSize,
// CswBusWidth, CswBusClock, CswDelay, the CPU model and the write-through flag, in that order.
CtrlMemSettings input_ini_ctrlmem(const cModule* reader, const std::string& confFile)
{
    ConfigFileReader file(reader, confFile);
    const char* f = confFile.c_str();
    ConfigRow row;
    // Reached when the section or its data line is absent.
    if (!first_row(file, "[3]", "[3.1]", row))
        reader->error("---> Missing MaxArrLun setup. Please check section [3] of the file \"%s\"%s", f,
                      file.absence_text().c_str());
    // Together with the check below, this makes the field count exactly seven.
    row.refuse_above(7,
                     "---> At most 7 parameters can be setup for CtrlMem setting. Please check section [3] of the "
                     "file \"%s\"",
                     f);
    row.refuse_below(7, "---> Missing parameter(s) for CtrlMem setting. Please check section [3] of the file \"%s\"",
                     f);
    CtrlMemSettings s;
    const long maxArrLun = row.asLongOrDash(0, entry("[3]", "MaxArrLun"));
    if (maxArrLun < 1)
        refuse_out_of_range_at(
            reader, place(row, "[3]", "MaxArrLun"),
            "---> MaxArrLun setup incorrect. At least one LUN (LUN0) must be setup. Please check section "
            "[3] of the file \"%s\"",
            f);
    s.arrLunNum = static_cast<int>(maxArrLun);
    const Setting& cacheSize = entry("[3]", "CacheSize");
    const double cacheMb = row.asDoubleOrDash(1, cacheSize);
    // Written as a negated comparison, so a value that compares false with the minimum, not just a
    // smaller one, is refused. The message gives the minimum in KB, truncated to an int; for
    // example, a minimum of 0.5 MB is printed as 512 KB.
    if (!(cacheMb >= cacheSize.min))
        refuse_out_of_range_at(
            reader, place(row, "[3]", "CacheSize"),
            "---> CacheSize setup incorrect. At least %d KB cache must be setup. Please check section [3] "
            "of the file \"%s\"",
            static_cast<int>(cacheSize.min * 1024), f);
    // The size is read in MB and kept in bytes: 2 MB gives 2 × 1024 × 1024 = 2097152.
    s.cchSize = static_cast<std::int64_t>(cacheMb * 1024 * 1024);
    s.cswBusWidth = row.asDoubleOrDash(2, entry("[3]", "CswBusWidth"));
    if (s.cswBusWidth <= 0)
        refuse_out_of_range_at(
            reader, place(row, "[3]", "CswBusWidth"),
            "---> CswBusWidth setup incorrect. Must > zero. Please check section [3] of the file \"%s\"", f);
    s.cswBusClock = row.asDoubleOrDash(3, entry("[3]", "CswBusClock"));
    if (s.cswBusClock <= 0)
        refuse_out_of_range_at(
            reader, place(row, "[3]", "CswBusClock"),
            "---> CswBusClock setup incorrect. Must > zero. Please check section [3] of the file \"%s\"", f);
    // Runs only once each of the two values is known to be positive, and checks them as a pair.
    refuse_endless_bus(row, s.cswBusWidth, s.cswBusClock);
    s.cswDlyUS = row.asDoubleOrDash(4, entry("[3]", "CswDelay"));
    if (s.cswDlyUS <= 0)
        refuse_out_of_range_at(
            reader, place(row, "[3]", "CswDelay"),
            "---> CswDelay setup incorrect. Must > zero. Please check section [3] of the file \"%s\"", f);
    // The model text is taken as written and is not checked here.
    s.cpuModel = row.text(5);
    s.cchWriteThru = yes_flag(row.text(6));
    return s;
}

// Section "[3.1]" runs up to "[3.2]" and needs exactly nine fields, with the policy name first.
FlushSettings input_ini_cchupd(const cModule* reader, const std::string& confFile)
{
    ConfigFileReader file(reader, confFile);
    const char* f = confFile.c_str();
    ConfigRow row;
    if (!first_row(file, "[3.1]", "[3.2]", row))
        reader->error("---> Missing CCH_UPD setup. Please check section [3.1] of the file \"%s\"%s", f,
                      file.absence_text().c_str());
    row.refuse_above(9,
                     "---> At most 9 parameters can be setup for Cache Update setting. Please check section [3.1] of "
                     "the file \"%s\"",
                     f);
    row.refuse_below(9,
                     "---> Missing parameter(s) for Cache Update setting. Please check section [3.1] of the file "
                     "\"%s\"",
                     f);
    FlushSettings s;
    s.name = row.text(0);
    s.FTH_actv = row.asDoubleOrDash(1, entry("[3.1]", "FTH_actv"));
    s.FTH_dactv = row.asDoubleOrDash(2, entry("[3.1]", "FTH_dactv"));
    s.INT_flush = row.asDoubleOrDash(3, entry("[3.1]", "INT_flush"));
    // The period and TOL_fact are also kept as written, with the row's line number, so that the
    // allowance refusal can quote them exactly.
    s.INT_flushText = row.text(3);
    s.line = row.lineNumber();
    s.FBR_max = row.asDoubleOrDash(4, entry("[3.1]", "FBR_max"));
    s.FBR_ini = row.asDoubleOrDash(5, entry("[3.1]", "FBR_ini"));
    s.FBR_min = row.asDoubleOrDash(6, entry("[3.1]", "FBR_min"));
    s.TOL_fact = row.asDoubleOrDash(7, entry("[3.1]", "TOL_fact"));
    s.TOL_factText = row.text(7);
    s.AGG_fact = row.asDoubleOrDash(8, entry("[3.1]", "AGG_fact"));
    // Sets `mode` and turns INT_flush into seconds, so the returned struct holds the period in s,
    // not ms.
    verify_cchupd_params(reader, row, s, confFile);
    return s;
}

// Section "[3.2]" runs up to "[4]" and needs exactly seven fields, the enable flag first.
CleanSettings input_ini_cchcln(const cModule* reader, const std::string& confFile)
{
    ConfigFileReader file(reader, confFile);
    const char* f = confFile.c_str();
    ConfigRow row;
    if (!first_row(file, "[3.2]", "[4]", row))
        reader->error("---> Missing \"Enable\" flag setup for Cache Cleaning Operation. Please check section [3.2] of "
                      "the file \"%s\"%s",
                      f, file.absence_text().c_str());
    row.refuse_above(7,
                     "---> At most 7 parameters can be setup for Cache Cleaning setting. Please check section [3.2] "
                     "of the file \"%s\"",
                     f);
    row.refuse_below(7,
                     "---> Missing parameter(s) for Cache Cleaning setting. Please check section [3.2] of the file "
                     "\"%s\"",
                     f);
    CleanSettings s;
    s.enableCchCln = yes_flag(row.text(0));
    s.INT_clean = row.asDoubleOrDash(1, entry("[3.2]", "INT_clean"));
    s.INT_cleanText = row.text(1);
    s.line = row.lineNumber();
    if (s.INT_clean <= 0)
        refuse_out_of_range_at(
            reader, place(row, "[3.2]", "INT_clean"),
            "---> INT_clean setup incorrect. Must > 0ms. Please check section [3.2] of the file \"%s\"", f);
    // Checked positive in ms first; for example, 200 ms becomes 0.2 s.
    s.INT_clean /= 1000;
    s.HRTH = row.asDoubleOrDash(2, entry("[3.2]", "HRTH"));
    s.CTH_H_actv = row.asDoubleOrDash(3, entry("[3.2]", "CTH_H_actv"));
    s.CBR_H_max = row.asDoubleOrDash(4, entry("[3.2]", "CBR_H_max"));
    s.CTH_N_actv = row.asDoubleOrDash(5, entry("[3.2]", "CTH_N_actv"));
    s.CBR_N_max = row.asDoubleOrDash(6, entry("[3.2]", "CBR_N_max"));
    // All five ratios must lie in [0,1], and they are checked whether or not cleaning is enabled.
    check_fraction(reader, row, s.HRTH, "HRTH", "[3.2]", confFile);
    check_fraction(reader, row, s.CTH_H_actv, "CTH_H_actv", "[3.2]", confFile);
    check_fraction(reader, row, s.CBR_H_max, "CBR_H_max", "[3.2]", confFile);
    check_fraction(reader, row, s.CTH_N_actv, "CTH_N_actv", "[3.2]", confFile);
    check_fraction(reader, row, s.CBR_N_max, "CBR_N_max", "[3.2]", confFile);
    return s;
}
