#pragma once

#include <string>
#include <vector>

class cModule;

// The LUN_WWNs of section "[6]" of a storage device's configuration file, in
// row order: row i configures LUN i + 1. Only the rows are read; each LUN
// controller checks its own row when it starts.
std::vector<std::string> lun_section_names(const cModule* reader, const std::string& confFile);

// The tokens of a disk list: runs of commas separate, a trailing comma adds
// nothing, a leading comma gives an empty first token.
std::vector<std::string> disk_tokens(const std::string& list);

// A row of section "[6]": its LUN_WWN and how many disks its primary and
// mirror lists name.
struct LunDiskCount {
    std::string lun;
    double primaries = 0;
    double mirrors = 0;
};
std::vector<LunDiskCount> lun_section_disks(const cModule* reader, const std::string& confFile);

// The LUN_WWNs of section "[2.1]": the remote LUNs that the array's
// remote-mirror initiators copy its LUNs of the same name to.
std::vector<std::string> remote_mirror_luns(const cModule* reader, const std::string& confFile);
