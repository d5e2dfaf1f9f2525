/*
 * Builds edited copies of a simulation configuration folder. It reads omnetpp.ini and the
 * per-device conf files as ConfigText, rewrites columns of their bracketed sections, and writes
 * the results over a plain copy of the folder's top-level files. write_io_scaled_copy and
 * write_open_io_burst_copy each do one pass over the devices found in the SiteLayout tables,
 * locating every device's file through the ini's confFile lines. HostScaledTestBed does all of its
 * edits in its constructor through edited(), which keeps one cached text per file so that edits by
 * hosts, arrays, switches, zones and ini overrides accumulate; write_copy then writes them out.
 * Every shape mismatch ends in fail, which throws std::runtime_error.
 */
#include "bench/ScaledConfiguration.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "network/SiteLayout.h"

namespace fs = std::filesystem;

namespace {

// Root configuration file, read from the source folder and written under the same name into the
// copy.
const char* const iniName = "omnetpp.ini";
// The longest LUN_WWN an array accepts.
const size_t maxLunWwnLength = 16;

// Funnels every shape error into one std::runtime_error, so callers catch a single type with the
// message.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// std::stoi accepts a numeric prefix, so "12ms" would give 12; comparing the consumed count with
// the length rejects it, while "12" gives 12. No digits or an out-of-range value makes stoi throw
// its own exceptions instead.
int to_int(const std::string& text)
{
    size_t used = 0;
    int value = std::stoi(text, &used);
    if (used != text.size())
        fail("not a whole number: " + text);
    return value;
}

// Works on the decimal text of a column: times("250", 4) gives "1000".
std::string times(const std::string& number, int factor)
{
    return std::to_string(to_int(number) * factor);
}

// Zero-based column of a line as fields_of splits it; fails instead of indexing past the end.
std::string field(const std::string& line, size_t index)
{
    std::vector<std::string> fields = fields_of(line);
    if (index >= fields.size())
        fail("too few columns in: " + line);
    return fields[index];
}

// Multiplies column `index` of every data line of section `marker` by `factor`.
void multiply_column(ConfigText& text, const std::string& marker, size_t index, int factor)
{
    // Each data row of the section is rewritten in place. For example, index 1 of section "[3]"
    // with factor 4 turns a second column of 50 into 200.
    for (size_t row : text.data_lines(marker))
        text.lines()[row] = with_field(text.lines()[row], index, times(field(text.lines()[row], index), factor));
}

// The confFile of every device in the ini, by module path below the network.
std::map<std::string, std::string> conf_files(const ConfigText& ini)
{
    // Group 1 is the module path below the network, such as DataCtr1.Host1, and group 2 is the
    // quoted file name. emplace keeps the first line if a path is set twice.
    static const std::regex confLine(R"(^\s*Velmora\.(\S+)\.confFile\s*=\s*"([^"]*)\"\s*$)");
    std::map<std::string, std::string> files;
    std::smatch m;
    for (const std::string& line : ini.lines())
        if (std::regex_match(line, m, confLine))
            files.emplace(m[1], m[2]);
    return files;
}

std::string quoted_root_setting(const ConfigText& ini, const std::string& name)
{
    // The name is spliced into the pattern as it stands, so it has to be a plain parameter name.
    // The first matching line wins.
    const std::regex settingLine(R"(^\s*Velmora\.)" + name + R"(\s*=\s*"([^"]*)\"\s*$)");
    std::smatch m;
    for (const std::string& line : ini.lines())
        if (std::regex_match(line, m, settingLine))
            return m[1];
    fail("omnetpp.ini sets no " + name);
}

int numeric_root_setting(const ConfigText& ini, const std::string& name)
{
    // Only an unquoted run of digits matches, so a value with a unit or quotes counts as not set.
    const std::regex settingLine(R"(^\s*Velmora\.)" + name + R"(\s*=\s*([0-9]+)\s*$)");
    std::smatch m;
    for (const std::string& line : ini.lines())
        if (std::regex_match(line, m, settingLine))
            return to_int(m[1]);
    fail("omnetpp.ini sets no " + name);
}

// Multiplies the number of a "key = <number><unit>" line of the ini.
void multiply_limit(ConfigText& ini, const std::string& key, const std::string& unit, int factor)
{
    // Group 1 keeps the indentation, key and "=", group 2 is the number and group 3 the unit. With
    // factor 4, "sim-time-limit = 30s" becomes "sim-time-limit = 120s". Only the first matching
    // line changes, and trailing blanks are dropped.
    const std::regex limitLine(R"(^(\s*)" + key + R"(\s*=\s*)([0-9]+)()" + unit + R"()\s*$)");
    std::smatch m;
    for (std::string& line : ini.lines())
        if (std::regex_match(line, m, limitLine)) {
            line = m.str(1) + times(m.str(2), factor) + m.str(3);
            return;
        }
    fail("omnetpp.ini has no " + key + " in " + unit);
}

// The pointers point into table.devices, so they stay usable only as long as that table does.
std::vector<const SiteDevice*> devices_of_type(const SiteTable& table, const char* type)
{
    std::vector<const SiteDevice*> found;
    for (const SiteDevice& d : table.devices)
        if (std::string(d.type) == type)
            found.push_back(&d);
    return found;
}

// The host sites of the test bed: instance name and table.
std::vector<std::pair<std::string, const SiteTable*>> host_sites()
{
    // These instance names prefix the module paths used as keys in the ini's confFile lines.
    return {{"DataCtr1", &data_centre1_table()}, {"DataCtr2", &data_centre2_table()}};
}

// The suffix is copy + 1, so copy 1 of "LUN0A" becomes "LUN0A_2". A name over 16 characters fails
// rather than being cut.
std::string lun_copy_name(const std::string& wwn, int copy)
{
    std::string name = wwn + "_" + std::to_string(copy + 1);
    if (name.size() > maxLunWwnLength)
        fail("LUN_WWN " + name + " would be longer than 16 characters");
    return name;
}

// Empty items between commas are kept; an empty list yields no items.
std::vector<std::string> split_list(const std::string& list)
{
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    return items;
}

// Reverses split_list: {"000","010"} gives "000,010".
std::string join_list(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

// The preferred initiator port of copy j of a LUN: "NxPort[p]" moves to the
// same port of copy j; with no preference, copy j prefers its first port, as
// the original LUN gets port 0 while every port is up.
std::string copy_initiator(const std::string& name, int copy, int ports)
{
    // An explicit port moves by copy * ports: "NxPort[1]", copy 2, 4 ports gives "NxPort[9]". "-"
    // with copy 2 and 4 ports gives "NxPort[8]".
    static const std::regex portName(R"(NxPort\[([0-9]+)\])");
    std::smatch m;
    if (name == "-")
        return "NxPort[" + std::to_string(copy * ports) + "]";
    if (!std::regex_match(name, m, portName))
        fail("unexpected initiator port " + name);
    return "NxPort[" + std::to_string(to_int(m[1]) + copy * ports) + "]";
}

// Every node port of a host with `ports` ports: "0,1,2,3".
std::string all_ports(int ports)
{
    // all_ports(8) is used when a host with 4 ports is doubled, masking every LUN to ports 0 to 7.
    std::vector<std::string> all;
    for (int p = 0; p < ports; ++p)
        all.push_back(std::to_string(p));
    return join_list(all);
}

// A disk list "000,010" with every board digit moved up by `shift`.
std::string shifted_disks(const std::string& list, int shift)
{
    // The first digit is taken as the board. With shift 2, "010" becomes "210". Empty items and
    // items starting with '-' pass unchanged.
    std::vector<std::string> disks = split_list(list);
    for (std::string& d : disks) {
        if (d.empty() || d[0] == '-')
            continue;
        if (d.size() != 3 || d[0] < '0' || d[0] > '9')
            fail("unexpected disk " + d);
        // A single digit has to hold the shifted board: board 7 with shift 3 fails.
        const int board = d[0] - '0' + shift;
        if (board > 9)
            fail("disk " + d + " has no room for its copy: more than 10 boards");
        d[0] = static_cast<char>('0' + board);
    }
    return join_list(disks);
}

// The row with the number in its first column moved up by `shift`.
std::string with_first_number_shifted(const std::string& row, int shift)
{
    // With shift 4, a row starting "3" starts "7" instead.
    return with_field(row, 0, std::to_string(to_int(field(row, 0)) + shift));
}

} // namespace

// Only regular files directly in `from` are copied; subfolders are not. Files already in `to` are
// overwritten.
void copy_inputs(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& f : fs::directory_iterator(from))
        if (f.is_regular_file())
            fs::copy_file(f.path(), to / f.path().filename(), fs::copy_options::overwrite_existing);
}

void write_io_scaled_copy(const fs::path& from, const fs::path& to, int factor)
{
    // Everything is read from `from` before anything is copied, so a bad ini fails before the
    // target folder is touched.
    if (factor < 1)
        fail("the I/O factor must be at least 1");
    ConfigText ini = ConfigText::read(from / iniName);
    const std::map<std::string, std::string> files = conf_files(ini);
    copy_inputs(from, to);
    // Only the ClientHost files of DataCtr1 and DataCtr2 are rewritten; every other file stays as
    // copied.
    for (const auto& [site, table] : host_sites())
        for (const SiteDevice* host : devices_of_type(*table, "ClientHost")) {
            const std::string path = site + "." + host->name;
            auto file = files.find(path);
            if (file == files.end())
                fail("omnetpp.ini names no confFile for " + path);
            ConfigText conf = ConfigText::read(from / file->second);
            multiply_column(conf, "[3]", 1, factor);
            conf.write(to / file->second);
        }
    // Both limits must be present with exactly these units, seconds and minutes, or the copy
    // fails.
    multiply_limit(ini, "sim-time-limit", "s", factor);
    multiply_limit(ini, "cpu-time-limit", "min", factor);
    ini.write(to / iniName);
}

void write_open_io_burst_copy(const fs::path& from, const fs::path& to, long ios, bool topSlots)
{
    if (ios < 1)
        fail("the burst must have at least one I/O");
    ConfigText ini = ConfigText::read(from / iniName);
    const std::map<std::string, std::string> files = conf_files(ini);
    copy_inputs(from, to);
    auto conf_of = [&files](const std::string& path) {
        auto file = files.find(path);
        if (file == files.end())
            fail("omnetpp.ini names no confFile for " + path);
        return file->second;
    };
    // The first ClientHost in DataCtr1's table order; at(0) throws std::out_of_range if the site
    // has none.
    const std::string burstHost =
        std::string("DataCtr1.") + devices_of_type(data_centre1_table(), "ClientHost").at(0)->name;
    // Unlike host_sites, DataCtr3 is included, so its arrays get the top slots too.
    const std::vector<std::pair<std::string, const SiteTable*>> sites = {
        {"DataCtr1", &data_centre1_table()}, {"DataCtr2", &data_centre2_table()}, {"DataCtr3", &data_centre3_table()}};
    // The largest 32-bit signed int, the value the declaration documents as the most these columns
    // take.
    const std::string top = "2147483647";
    for (const auto& [site, table] : sites)
        for (const SiteDevice& device : table->devices) {
            const std::string path = site + "." + device.name;
            const bool host = std::string(device.type) == "ClientHost";
            if (!host && std::string(device.type) != "StorageDevice")
                continue;
            // Without topSlots, only the burst host's file is rewritten.
            if (!topSlots && path != burstHost)
                continue;
            const std::string file = conf_of(path);
            ConfigText conf = ConfigText::read(from / file);
            if (topSlots) {
                // MaxRdWrIo and MaxCtrlIo: fields 5 and 6 of a host's [1],
                // 6 and 7 of an array board's; CON_CURR_LUNIO: field 4 of [6].
                const size_t rdWr = host ? 4 : 5;
                for (size_t r : conf.data_lines("[1]"))
                    conf.lines()[r] = with_field(with_field(conf.lines()[r], rdWr, top), rdWr + 1, top);
                if (!host)
                    for (size_t r : conf.data_lines("[6]"))
                        conf.lines()[r] = with_field(conf.lines()[r], 3, top);
            }
            if (path == burstHost) {
                // A reference into the file's lines, so the edits below change conf itself. It is
                // the first data row of [3], that is, the first stream.
                std::string& stream = conf.lines().at(conf.data_lines("[3]").at(0));
                // Column 1 becomes the burst size and column 2 becomes 3000, the start the
                // declaration documents as 3 s.
                stream = with_field(with_field(stream, 1, std::to_string(ios)), 2, "3000");
                std::string gap;
                // The stream's column 3 names a [3.1] row; that row's column 4 names the gap
                // pattern. The last matching row wins, and gap stays empty if none matches.
                for (size_t r : conf.data_lines("[3.1]"))
                    if (field(conf.lines()[r], 0) == field(stream, 3))
                        gap = field(conf.lines()[r], 4);
                bool found = false;
                // Every [3.1.3] row carrying that gap id becomes const_gap, with columns 3 to 10
                // set to "-" except column 8, which is set to "0".
                for (size_t r : conf.data_lines("[3.1.3]")) {
                    std::string& row = conf.lines()[r];
                    if (field(row, 0) != gap)
                        continue;
                    row = with_field(row, 1, "const_gap");
                    for (size_t f = 3; f <= 10; ++f)
                        row = with_field(row, f, f == 8 ? "0" : "-");
                    found = true;
                }
                if (!found)
                    fail(path + " has no gap pattern for its first stream");
            }
            conf.write(to / file);
        }
    // The factor is fixed at 10 whatever the burst size.
    multiply_limit(ini, "sim-time-limit", "s", 10);
    multiply_limit(ini, "cpu-time-limit", "min", 10);
    ini.write(to / iniName);
}

// number becomes the key of sites_: 1 and 2, in host_sites order.
struct HostScaledTestBed::Site {
    int number;
    std::string name;
    const SiteTable& table;
};

// The order matters. scale_site fills ownPorts_, portCounts_ and acpCounts_, which scale_zone_set
// and write_ini_overrides read. The overrides go in last, after conf_files has already read the
// ini's original lines.
HostScaledTestBed::HostScaledTestBed(const fs::path& from, int k) : from_(from), k_(k)
{
    if (k < 1)
        fail("the port factor must be at least 1");
    // Reading the ini through edited() caches it, so write_ini_overrides later edits this same
    // text.
    confFiles_ = conf_files(edited(iniName));
    int number = 1;
    for (const auto& [name, table] : host_sites())
        scale_site(Site{number++, name, *table});
    scale_zone_set();
    write_ini_overrides();
}

void HostScaledTestBed::write_copy(const fs::path& to) const
{
    // The plain copy comes first so that the edited files overwrite their originals.
    copy_inputs(from_, to);
    for (const auto& [name, text] : edited_)
        text.write(to / name);
}

// The first request reads the file from from_; later requests return the same cached text, so
// edits from different steps add up. References stay valid because std::map nodes do not move.
ConfigText& HostScaledTestBed::edited(const std::string& file)
{
    auto it = edited_.find(file);
    if (it == edited_.end())
        it = edited_.emplace(file, ConfigText::read(from_ / file)).first;
    return it->second;
}

std::string HostScaledTestBed::conf_file(const std::string& path) const
{
    auto it = confFiles_.find(path);
    if (it == confFiles_.end())
        fail("omnetpp.ini names no confFile for " + path);
    return it->second;
}

// A host's own port count is the number of its [2] rows, and a switch's next free port is the
// number of its [2] rows. For each copy j, each host cable adds a cable and a switch row.
void HostScaledTestBed::scale_site(const Site& site)
{
    std::map<std::string, int> hostPorts, nextSwitchPort;
    for (const SiteDevice* host : devices_of_type(site.table, "ClientHost")) {
        const std::string path = site.name + "." + host->name;
        hostPorts[host->name] = static_cast<int>(edited(conf_file(path)).data_lines("[2]").size());
        scale_host(path, hostPorts[host->name]);
    }
    for (const SiteDevice* array : devices_of_type(site.table, "StorageDevice"))
        scale_array(site.name + "." + array->name);
    for (const SiteDevice* sw : devices_of_type(site.table, "FcSwitch"))
        nextSwitchPort[sw->name] =
            static_cast<int>(edited(conf_file(site.name + "." + sw->name)).data_lines("[2]").size());

    std::vector<Cable> cableTable = site.table.cables;
    std::map<std::string, std::vector<std::string>> addedSwitchRows;
    for (int j = 1; j < k_; ++j)
        for (const Cable& c : site.table.cables) {
            // Cables are matched by their a-end only, so a host on the b-end would be missed; it
            // fails instead.
            if (hostPorts.count(c.b))
                fail(std::string("a host cable must name the host first: ") + c.b);
            if (!hostPorts.count(c.a))
                continue;
            // A host with 4 ports cabled on port 1 gets port 5 for j = 1 and port 9 for j = 2. A
            // switch with 16 rows hands out ports 16, 17 and so on.
            const int hostPort = c.portA + j * hostPorts[c.a];
            // at() throws if the far end is not a switch of this site.
            const int swPort = nextSwitchPort.at(c.b)++;
            cableTable.push_back({c.a, hostPort, c.b, swPort, c.colour, c.delay});
            // The new switch port is set up like the one that the original port uses.
            ConfigText& sw = edited(conf_file(site.name + "." + c.b));
            std::string row;
            for (size_t r : sw.data_lines("[2]"))
                if (to_int(field(sw.lines()[r], 0)) == c.portB)
                    row = sw.lines()[r];
            if (row.empty())
                fail(std::string("no section [2] row for port ") + std::to_string(c.portB) + " of " + c.b);
            // The text after ';' is dropped. Columns 0 and 1 take the new switch port, and a new
            // remark naming the host port is appended.
            row = with_field(with_field(row.substr(0, row.find(';')), 0, std::to_string(swPort)), 1,
                             std::to_string(swPort));
            addedSwitchRows[c.b].push_back(row + "; " + c.a + " port " + std::to_string(hostPort));
        }
    for (const SiteDevice* sw : devices_of_type(site.table, "FcSwitch"))
        scale_switch(site.name + "." + sw->name, nextSwitchPort[sw->name], addedSwitchRows[sw->name]);
    // The description uses the site's devices with the extended cable table.
    sites_.emplace(site.number, site_description(site.table.devices, cableTable, site.table.displayString));
}

// ports is the host's original count of [2] rows.
void HostScaledTestBed::scale_host(const std::string& path, int ports)
{
    ConfigText& conf = edited(conf_file(path));
    multiply_column(conf, "[1]", 3, k_); // MaxTarLun: every LUN of the array is reported on each path
    // Every port of the host reaches every LUN of the array, and a LUN is
    // announced ready over whichever path finds it first; a port outside
    // the LUN's mask would have its first I/Os aborted for want of a path,
    // so each LUN, the original ones too, is masked to all the ports.
    for (size_t r : conf.data_lines("[2.1]"))
        conf.lines()[r] = with_field(conf.lines()[r], 1, all_ports(ports * k_));
    // The host's I/Os are shared out over the copies of its streams.
    for (size_t r : conf.data_lines("[3]")) {
        const int ios = to_int(field(conf.lines()[r], 1));
        // Rounded up: 1000 I/Os with k = 3 gives 334 per copy.
        conf.lines()[r] = with_field(conf.lines()[r], 1, std::to_string((ios + k_ - 1) / k_));
    }
    std::vector<std::string> portRows, maskRows, streamRows;
    for (int j = 1; j < k_; ++j) {
        const int shift = j * ports;
        for (size_t r : conf.data_lines("[2]"))
            portRows.push_back(with_first_number_shifted(conf.lines()[r], shift));
        for (size_t r : conf.data_lines("[2.1]")) {
            std::string row = conf.lines()[r];
            row = with_field(row, 0, lun_copy_name(field(row, 0), j));
            maskRows.push_back(with_field(row, 2, copy_initiator(field(row, 2), j, ports)));
        }
        for (size_t r : conf.data_lines("[3]")) {
            const std::string& row = conf.lines()[r];
            streamRows.push_back(with_field(row, 0, lun_copy_name(field(row, 0), j)));
        }
    }
    // With k = 1 nothing is appended, but the mask, MaxTarLun and I/O edits above are still made
    // (as no-ops).
    if (k_ > 1) {
        conf.append_to_section("[2]", portRows);
        conf.append_to_section("[2.1]", maskRows);
        conf.append_to_section("[3]", streamRows);
    }
    // ownPorts_ also marks the path as a host for write_ini_overrides.
    portCounts_[path] = ports * k_;
    ownPorts_[path] = ports;
}

void HostScaledTestBed::scale_array(const std::string& path)
{
    ConfigText& conf = edited(conf_file(path));
    // Board count and LUN count come from the number of data rows in [4] and [6].
    const int boards = static_cast<int>(conf.data_lines("[4]").size());
    const int luns = static_cast<int>(conf.data_lines("[6]").size());
    // Each target port takes k times as many host ports logging in.
    for (size_t r : conf.data_lines("[2]"))
        if (field(conf.lines()[r], 4) == "T")
            conf.lines()[r] = with_field(conf.lines()[r], 9, times(field(conf.lines()[r], 9), k_));
    const size_t controlRow = conf.data_lines("[3]").at(0);
    // With 8 LUNs and k = 2, the first [3] row's column 0 becomes 17.
    conf.lines()[controlRow] = with_field(conf.lines()[controlRow], 0, std::to_string(luns * k_ + 1));
    std::vector<std::string> boardRows, groupRows, lunRows;
    for (int j = 1; j < k_; ++j) {
        const int shift = j * boards;
        for (size_t r : conf.data_lines("[4]"))
            boardRows.push_back(with_first_number_shifted(conf.lines()[r], shift));
        for (size_t r : conf.data_lines("[5]"))
            groupRows.push_back(with_first_number_shifted(conf.lines()[r], shift));
        for (size_t r : conf.data_lines("[6]")) {
            std::string row = conf.lines()[r];
            row = with_field(row, 0, lun_copy_name(field(row, 0), j));
            // Both disk-list columns move by the same board shift as the copied boards.
            row = with_field(row, 5, shifted_disks(field(row, 5), shift));
            lunRows.push_back(with_field(row, 6, shifted_disks(field(row, 6), shift)));
        }
    }
    if (k_ > 1) {
        conf.append_to_section("[4]", boardRows);
        conf.append_to_section("[5]", groupRows);
        conf.append_to_section("[6]", lunRows);
    }
    acpCounts_[path] = boards * k_;
}

void HostScaledTestBed::scale_switch(const std::string& path, int ports, const std::vector<std::string>& addedRows)
{
    // With no added rows the switch's file is never loaded, so it stays as copied; its port count
    // is still recorded.
    if (!addedRows.empty())
        edited(conf_file(path)).append_to_section("[2]", addedRows);
    portCounts_[path] = ports;
}

void HostScaledTestBed::scale_zone_set()
{
    // The zone file's name is the quoted zoneSetFile value in the ini; it is cached like the other
    // files.
    ConfigText& zones = edited(quoted_root_setting(edited(iniName), "zoneSetFile"));
    std::vector<std::string>& lines = zones.lines();
    // Each host's listed port numbers are collected, and their copies are inserted after the
    // host's last listed line. With ports 0 and 2 listed, 4 own ports and k = 2, ports 4 and 6 are
    // added.
    for (const auto& [host, ports] : ownPorts_) {
        const std::string prefix = host + ".NxPort[";
        size_t last = lines.size();
        std::vector<int> listed;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, prefix.size(), prefix) == 0) {
                // The port number is the text between the prefix and the first ']'.
                listed.push_back(to_int(lines[i].substr(prefix.size(), lines[i].find(']') - prefix.size())));
                last = i;
            }
        std::vector<std::string> added;
        for (int j = 1; j < k_; ++j)
            for (int p : listed)
                added.push_back(prefix + std::to_string(p + j * ports) + "]");
        // A host with no line in the zone file gets no copies.
        if (last < lines.size())
            zones.insert_after(last, added);
    }
}

void HostScaledTestBed::write_ini_overrides()
{
    ConfigText& ini = edited(iniName);
    std::vector<std::string> overrides{"# Scaled copy: every host with " + std::to_string(k_) +
                                           " times its node ports and LUNs; these lines",
                                       "# come first, so they hold over the settings of the same names below."};
    // A path in ownPorts_ is a host, which gets nxPortNum; any other entry is a switch, which gets
    // swPortNum.
    for (const auto& [path, ports] : portCounts_)
        overrides.push_back("Velmora." + path + (ownPorts_.count(path) ? ".nxPortNum = " : ".swPortNum = ") +
                            std::to_string(ports));
    for (const auto& [path, boards] : acpCounts_)
        overrides.push_back("Velmora." + path + ".acpNum = " + std::to_string(boards));
    // The value is read from the original line, which stays below the inserted override.
    overrides.push_back("Velmora.maxZoneMem = " + std::to_string(numeric_root_setting(ini, "maxZoneMem") * k_));
    // The section header must match the whole line exactly.
    auto section = std::find(ini.lines().begin(), ini.lines().end(), "[Parameters]");
    if (section == ini.lines().end())
        fail("omnetpp.ini has no [Parameters] section");
    ini.insert_after(static_cast<size_t>(section - ini.lines().begin()), overrides);
}
