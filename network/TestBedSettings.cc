/*
 * Checks the test bed's device settings and light_speed against the setting catalogue before the
 * network is built. For each site device, every INI catalogue setting of the device's type is
 * looked up under its full module path, parsed as a parameter would be, and refused when the
 * catalogue rejects it. chipNxPortNum and chipNum are kept aside so that their product can be
 * checked against chipNxPortNum's maximum.
 */
#include "network/TestBedSettings.h"

#include <string>

#include "device/SettingCatalogue.h"
#include "network/NetworkTestBed.h"
#include "network/SiteLayout.h"
#include "sim/cIniFile.h"
#include "sim/cModule.h"
#include "sim/cPar.h"
#include "sim/cSimulation.h"

namespace {

// A device's setting as the build will read it from the ini file.
struct IniValue {
    const cIniFile::Entry* entry = nullptr;
    double value = 0;
};

IniValue ini_value(const cIniFile& ini, const std::string& path)
{
    IniValue got;
    got.entry = ini.findParameterEntry(path);
    cPar par("value");
    // An unset or unparsable value leaves entry null, so that setting is skipped by every check
    // here.
    if (!got.entry || !par.parse(got.entry->value.c_str()))
        got.entry = nullptr;
    else
        got.value = par.doubleValue();
    return got;
}

[[noreturn]] void refuse(cModule* bed, const std::string& path, const IniValue& got, const std::string& range)
{
    refuse_out_of_range(bed, "---> Invalid \"%s\" %s in line %d. Must be within %s. Please check the file \"%s\"",
                        path.c_str(), got.entry->value.c_str(), got.entry->line, range.c_str(),
                        got.entry->file.c_str());
}

void refuse_device_ports(cModule* bed, const std::string& device, const IniValue& perBoard, const IniValue& boards)
{
    const Setting& ports = setting(SettingFile::INI, "StorageDevice", "chipNxPortNum");
    // With a catalogue maximum of 16, 4 ports × 4 boards = 16 passes, while 4 × 5 = 20 is refused.
    // If either setting is absent, nothing is checked.
    if (!perBoard.entry || !boards.entry || perBoard.value * boards.value <= ports.max)
        return;
    refuse_out_of_range(
        bed,
        "---> Invalid \"%s.chipNxPortNum\" %s × \"%s.chipNum\" %s: the device's %g ports must be at most %g. "
        "Please check the file \"%s\"",
        device.c_str(), perBoard.entry->value.c_str(), device.c_str(), boards.entry->value.c_str(),
        perBoard.value * boards.value, ports.max, boards.entry->file.c_str());
}

} // namespace

void refuse_device_counts_out_of_range(cModule* bed)
{
    const cIniFile* ini = simulation.iniFile();
    // Without an ini file there are no entries to check.
    if (!ini)
        return;
    for (const TestBedSite& site : test_bed_sites())
        for (const SiteDevice& device : site.table->devices) {
            const std::string path = bed->fullPath() + "." + site.name + "." + device.name;
            IniValue perBoard, boards;
            for (const Setting& s : setting_catalogue()) {
                if (s.file != SettingFile::INI || std::string(s.section) != device.type)
                    continue;
                const std::string key = path + "." + s.name;
                const IniValue got = ini_value(*ini, key);
                if (got.entry && !catalogue_accepts(s, got.value))
                    refuse(bed, key, got, range_text(s));
                if (std::string(s.name) == "chipNxPortNum")
                    perBoard = got;
                else if (std::string(s.name) == "chipNum")
                    boards = got;
            }
            refuse_device_ports(bed, path, perBoard, boards);
        }
}

void refuse_light_speed_out_of_range(cModule* bed)
{
    const Setting& s = setting(SettingFile::INI, "", "light_speed");
    const double value = bed->par("light_speed").doubleValue();
    // Written as a negated range test so that a NaN, which fails every comparison, is refused too.
    if (!(value >= s.min && value <= s.max))
        refuse_root_worded(bed, bed, "light_speed",
                           "---> Wrong light_speed setup. Consider a value within [%g,%g]. Please check the file "
                           "\"omnetpp.ini\"",
                           s.min, s.max);
}
