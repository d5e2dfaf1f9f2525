#include "device/StatisticsVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "device/OutputFile.h"
#include "device/RootPeriods.h"
#include "device/StatisticsRows.h"
#include "sim/Sim.h"

namespace {

using namespace statistics_rows;

bool of_type(const cModule* mod, const char* type)
{
    return mod && mod->moduleType() && std::strcmp(mod->moduleType()->name(), type) == 0;
}

double children_named(cModule* parent, const char* name)
{
    if (!parent)
        return 0;
    double n = 0;
    for (const cModule* sub : parent->submodules())
        if (std::strcmp(sub->name(), name) == 0)
            ++n;
    return n;
}

double long_par(cModule* mod, const char* name)
{
    return mod && mod->hasPar(name) ? static_cast<double>(mod->par(name).longValue()) : 0;
}

// The run's modules: its N_Ports by role and its switch centres.
StatisticsVolume::Census count_run()
{
    StatisticsVolume::Census c;
    for (int id = 0; id <= simulation.lastModuleId(); ++id) {
        cModule* mod = simulation.module(id);
        if (!mod)
            continue;
        if (of_type(mod, "SwitchConstruct"))
            ++c.switches;
        if (std::strcmp(mod->name(), "NxPort") == 0 && mod->hasPar("fcpIni"))
            ++(mod->par("fcpIni").boolValue() ? c.initiators : c.targets);
    }
    return c;
}

// The five rules of a name-server snapshot, as wide as its `columns`.
double name_server_rules(double columns)
{
    return 5 * (NS_COLUMN * columns + NS_LABEL);
}

// One name-server snapshot: its rules, the header, and each group's
// identifiers, `columns` a line.
double name_server_snapshot(double columns, double initiators, double targets)
{
    double bytes = SNAPSHOT_HEAD + name_server_rules(columns) + 146;
    for (double n : {initiators, targets, 0.0})
        bytes += std::max(1.0, std::ceil(n / columns)) * NS_LABEL + NS_COLUMN * n;
    return bytes;
}

// One routing-table snapshot: seven lines of the switches' columns.
double routing_snapshot(double switches)
{
    return SNAPSHOT_HEAD + 7 * (TIME_COLUMN + RT_COLUMN * switches) + 1;
}

} // namespace

std::string ini_setting_check(const cPar& par)
{
    const cPar::IniLine line = par.iniLine();
    if (!line.file)
        return " Please check the file \"omnetpp.ini\"";
    return opp_format(" Please check the file \"%s\" line %d", line.file, line.line);
}

StatisticsVolume::StatisticsVolume(double length, double workEnd, std::map<const cModule*, long> streams,
                                   std::vector<NotedRows> noted)
    : length_(length), workEnd_(workEnd), streams_(std::move(streams)), noted_(std::move(noted))
{
}

void StatisticsVolume::add(Writer w)
{
    if (!w.first || !(w.period > 0) || !(w.files > 0 || w.rearms))
        return;
    w.bytes = w.files * w.rowBytes * rows_from(0, w.period) * w.share;
    writers_.push_back(std::move(w));
}

// A writer writes its last row at its first period at or after the work's
// end, where it finds the work done and stops re-arming.
double StatisticsVolume::rows_from(double start, double period) const
{
    const double end = std::min(length_, std::ceil(workEnd_ / period) * period);
    return start <= end ? std::floor((end - start) / period) + 1 : 0;
}

// The bytes of one row of `mod`'s files for `setting`, 0 when it writes
// none for it; `files` is how many files take such a row.
double StatisticsVolume::row_bytes(cModule* mod, const char* setting, double& files) const
{
    const std::string s = setting;
    cModule* parent = mod->parentModule();
    files = 1;
    if (s == "ioGenTimeScale" && of_type(mod, "IoGenerator")) {
        const auto found = streams_.find(mod);
        files = found == streams_.end() ? 0 : 1;
        return TIME_COLUMN + IO_GEN_COLUMN * static_cast<double>(found == streams_.end() ? 0 : found->second + 1);
    }
    if (s == "cpuUtilTimeScale") {
        if (of_type(mod, "HostProcessor") || of_type(mod, "ChipProcessor"))
            return TIME_COLUMN + CPU_GROUP * (children_named(parent, "NxPort") + 1);
        if (of_type(mod, "CtrlMemProcessor"))
            return TIME_COLUMN + CPU_GROUP * (children_named(parent, "LunCtrl") + 1);
        if (of_type(mod, "SwitchConstruct"))
            return ASIC_CENTRE + ASIC_PORT * children_named(parent, "SwPort");
    }
    if (s == "busUtilTimeScale") {
        if (of_type(mod, "PeripheralController"))
            return BUS_UTIL_ROW;
        if (of_type(mod, "CacheSwitch"))
            return TIME_COLUMN +
                   CSW_COLUMN * (long_par(parent, "chipNum") + long_par(parent, "busNum") + long_par(parent, "acpNum"));
    }
    if (s == "ioOpenTimeScale") {
        if (of_type(mod, "ScsiLayer") || of_type(mod, "ScsiRmtMirr"))
            return IO_OPEN_ROW;
    }
    if (s == "swStatTimeScale" && of_type(mod, "SwitchConstruct")) {
        // A port-throughput file and a traffic file, told by their mean row.
        const double ports = children_named(parent, "SwPort");
        files = 2;
        return (TIME_COLUMN + SW_PORT_THRU * ports + SW_TRAFFIC_CENTRE + SW_TRAFFIC_PORT * ports) / 2;
    }
    files = 0;
    return 0;
}

void StatisticsVolume::add_root_periods(cModule* root)
{
    const Census census = count_run();
    for (const char* setting : ROOT_PERIODS)
        if (root->hasPar(setting))
            add(writers_of(root, setting, census));
}

// The writers of one period of omnetpp.ini, found module by module.
StatisticsVolume::Writer StatisticsVolume::writers_of(cModule* root, const char* setting, const Census& census) const
{
    const cPar& par = root->par(setting);
    Writer w{std::string(setting) + " = " + par.str() + " ms",
             ini_setting_check(par),
             nullptr,
             0,
             0,
             par.doubleValue() / 1000,
             0};
    double bytes = 0, taken = 0;
    for (int id = 0; id <= simulation.lastModuleId(); ++id)
        if (cModule* mod = simulation.module(id))
            count_rows(w, bytes, taken, mod, setting);
    w.share = bytes > 0 ? taken / bytes : 1;
    if (std::strcmp(setting, "swCtrUpdTimeScale") == 0)
        count_snapshots(w, bytes, root, census);
    if (std::strcmp(setting, "eeStatTimeScale") == 0)
        count_pairs(w, bytes, census);
    w.rowBytes = w.files > 0 ? bytes / w.files : 0;
    return w;
}

// What `mod` writes by `setting`, as it noted it or as its type writes;
// `taken` adds its bytes over the periods that its files take rows in, as
// a share of the run's.
void StatisticsVolume::count_rows(Writer& w, double& bytes, double& taken, cModule* mod, const char* setting) const
{
    // A disk re-arms its period from the start, and writes its rows only
    // once a request has reached it: what its LUN noted.
    if (of_type(mod, "DiskDrive") && std::strcmp(setting, "dskStatTimeScale") == 0) {
        if (!of_type(w.first, "DiskDrive"))
            w.first = mod;
        w.rearms = true;
    }
    double files = 0;
    double row = row_bytes(mod, setting, files);
    double share = 1;
    bool noted = false;
    for (const NotedRows& n : noted_)
        if (n.by == mod && n.setting == setting && n.files > 0 && n.start < length_) {
            const double all = (noted ? row * files : 0) + n.rowBytes * n.files;
            share = ((noted ? share * row * files : 0) +
                     n.rowBytes * n.files * rows_from(n.start, w.period) / rows_from(0, w.period)) /
                    all;
            files = (noted ? files : 0) + n.files;
            row = all / files;
            noted = true;
        }
    if (!(row > 0 && files > 0))
        return;
    taken += row * files * share;
    w.first = w.first ? w.first : mod;
    if (row > w.largestRow) {
        w.largest = mod;
        w.largestRow = row;
    }
    w.files += files;
    bytes += row * files;
}

// Each switch centre's routing table and name server, a snapshot each
// period; when the name server's rules, as wide as nsDbOutCol says, take
// most of it, the warning names that setting.
void StatisticsVolume::count_snapshots(Writer& w, double& bytes, cModule* root, const Census& census)
{
    const double columns = long_par(root, "nsDbOutCol");
    const double routing = routing_snapshot(census.switches);
    const double names = name_server_snapshot(columns, census.initiators, census.targets);
    for (int id = 0; id <= simulation.lastModuleId(); ++id)
        if (const cModule* mod = simulation.module(id); of_type(mod, "SwitchConstruct")) {
            w.first = w.first ? w.first : mod;
            w.files += 2;
            bytes += routing + names;
        }
    if (name_server_rules(columns) > (routing + names) / 2 && root->hasPar("nsDbOutCol")) {
        const cPar& par = root->par("nsDbOutCol");
        w.what += " with nsDbOutCol = " + par.str();
        w.check = ini_setting_check(par);
    }
}

// Each initiator is zoned with some of the targets, between one and all of
// them: a pair's two ends write a file each.
void StatisticsVolume::count_pairs(Writer& w, double& bytes, const Census& census)
{
    w.files = 2 * census.initiators * std::sqrt(census.targets);
    bytes = EE_STAT_ROW * w.files;
    for (int id = 0; id <= simulation.lastModuleId() && !w.first; ++id)
        if (of_type(simulation.module(id), "Fc2EeStat"))
            w.first = simulation.module(id);
}

double StatisticsVolume::total() const
{
    double sum = 0;
    for (const Writer& w : writers_)
        sum += w.bytes;
    return sum;
}

std::vector<StatisticsVolume::Writer> StatisticsVolume::largest_first() const
{
    std::vector<Writer> sorted = writers_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Writer& a, const Writer& b) { return a.bytes > b.bytes; });
    return sorted;
}
