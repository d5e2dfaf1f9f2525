#include "device/SettingCatalogue.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "device/RootPeriods.h"
#include "sim/cException.h"
#include "sim/cIniFile.h"
#include "sim/cModule.h"
#include "sim/cPar.h"
#include "sim/cSimulation.h"

namespace {

using F = SettingFile;
using T = SettingType;
constexpr double INF = std::numeric_limits<double>::infinity();

// Bounds that several settings share, each with its reason.
constexpr double MAX_CLOCK_MHZ = 100000; // a clock in MHz: ten times the fastest clocks made
constexpr double MAX_BUS_BITS = 4096;    // bus widths in bits: the widest buses made
constexpr double MAX_CREDIT = 65535;     // the login's buffer-to-buffer credit field has 16 bits
// What the holding types take.
constexpr double MAX_INT = std::numeric_limits<int>::max();
constexpr double MAX_LONG = 9223372036854774784.0; // the largest double below 2^63
constexpr double MAX_DOUBLE = std::numeric_limits<double>::max();
constexpr double MAX_UINT32 = 4294967295;
// Times in ms: up to about 31 years, where the clock, counting seconds in a
// double, still tells 0.12 us apart. A period must advance the clock even
// there, so none is shorter than that step.
constexpr double MAX_PERIOD_MS = 1e12;
constexpr double MIN_PERIOD_MS = 1.2e-4;
// Up to 2^30 s the clock's step is 2^-23 s.
static_assert(MAX_PERIOD_MS / 1000 < 1073741824.0 && MIN_PERIOD_MS / 1000 > 1.0 / 8388608);
constexpr double MAX_PEER_PORT = 65534; // a port's pairs, one gate each and one more: a gate vector holds 65535
// The longest site cable that R_T_TOV 100 ms, the longest a port takes, holds
// at any light_speed: its round trip at 290000 km/s and one primitive
// sequence at 1.0625 Gbaud (120 bit times) end within it.
constexpr double MAX_SITE_DISTANCE_KM = 14499;
static_assert(2 * MAX_SITE_DISTANCE_KM / 290000 + 120 / 1.0625e9 < 0.1);
// REC_TOV, E_D_TOV + 1000 ms, is held in an int by the pair tables of FC-2
// and FC-4.
constexpr double MAX_E_D_TOV_MS = 2147483647.0 - 1000;
constexpr double MAX_CACHE_MB = 8796093022207; // 2^43 - 1: its bytes fit in 64 bits
// A disk model's seek table holds a record of two doubles per cylinder.
constexpr double MAX_CYLINDERS = 10000000;
constexpr double MAX_BUFFER_KB = 9007199254740991; // 2^53 - 1: its bytes, times 1024, fit in a long
// With these bounds the geometry's products, cylinders x heads x sectors per
// track, stay far within the 64 bits that hold them.
const char* const PRODUCTS = "with CYL_NUM's and the other's bound, the geometry's products stay within 64 bits";
// The self-similar sources of a gap pattern stand in one list in time order,
// which each source's set-up and each I/O walks.
constexpr double MAX_SOURCES = 1000000;
constexpr double MAX_MIN_GAP_US = 8e13;
// The workload patterns' distribution parameters: sizes in KB within what a
// 32-bit transfer length spans (each I/O is cut to 1 MB), block numbers
// within the 32 bits a LUN's block number has in the array.
constexpr double MAX_SIZE_KB = 4194304;
constexpr double MAX_LUN_BLOCK = 4294967295;
// The largest multiple of the smallest block, 4 KB, whose bytes fit in 32 bits.
constexpr double MAX_STRIPE_KB = 4194300;

const char* const CLOCK = "ten times the fastest clocks made, under 10 GHz";
const char* const BUS = "the widest buses made, four 1024-bit memory stacks";
const char* const CREDIT = "the login's buffer-to-buffer credit field has 16 bits";
const char* const TOV = "an ELP carries the time-outs in 32 bits";
const char* const CSW_BUS_RATE = "with the other of `CswBusWidth` and `CswBusClock`, the bus must move 4294967295 "
                                 "bytes, the most it counts pending, in a finite time";
const char* const PERIOD = "0.12 us, the clock's step at 1e9 s: a shorter period would not advance it there";
const char* const TIME = "1e9 s (31 years): beyond it the clock's step passes 0.12 us";
const char* const INT_HOLDS = "what an int holds";
const char* const LONG_HOLDS = "what a long holds";
const char* const DOUBLE_HOLDS = "what a double holds";
// The reader refuses values outside the range with a message of its own,
// which gives the range; the catalogue names no reason of its own.
const char* const OWN_MESSAGE = nullptr;
const char* const NOT_GIVEN = "not given";
const char* const GEOMETRY = "the sectors of the bands, each band's cylinders x HEAD_NUM x its own sectors per "
                             "track, at most 4294967295";
const char* const SELF_SIM = "self_sim";
const char* const SHAPE_REPLACED = "outside (1,2), 1.5 is used";
const char* const LOAD_REPLACED = "where Load x 512 / 12500000 / Srcs, one source's share of the line, is outside "
                                  "(0,1), 0.5 is used";
const char* const SOURCES = "1000000 sources take about 160 MB and a few seconds to set up";

// The largest value below `bound`: the maximum of a range open at `bound`.
double just_below(double bound)
{
    return std::nextafter(bound, -INF);
}

// The rows of a port section, one per kind of device: `o` is the place of
// the first field after the port's key.
void add_port_rows(std::vector<Setting>& v, F file, int o)
{
    v.push_back({file, "[2]", "portSpeed", o, "", T::LONG, 1, 2, OWN_MESSAGE, 1, 2});
    v.back().members = {1, 2};
    v.push_back({file, "[2]", "R_T_TOV", o + 1, "ms", T::DOUBLE, 0.1, 100, OWN_MESSAGE, 0.1, 100});
    v.back().members = {0.1, 100};
    v.back().dependsOn = "0.1 only where an answer crosses the cable and back within it";
    const int buffers = o + 3;
    v.push_back({file, "[2]", "RxBuf", buffers, "", T::INT, 1, MAX_CREDIT, CREDIT, 1, INF, "receiver buffer size"});
    // The transmit queue's limit in frames, which no login carries.
    v.push_back(
        {file, "[2]", "TxBuf", buffers + 1, "", T::INT, 0, MAX_INT, INT_HOLDS, 0, INF, "trasmitter buffer size"});
    if (file == F::SWITCH)
        return;
    v.push_back({file, "[2]", "C3Seq", o + 5, "", T::INT, 1, 255, OWN_MESSAGE, 1, 255, "ConCurrent Sequence"});
    v.push_back({file, "[2]", "MaxSeqTry", o + 6, "", T::INT, 1, MAX_INT, INT_HOLDS, 1});
    v.push_back({file, "[2]", "MaxPeerPort", o + 7, "", T::INT, 1, MAX_PEER_PORT,
                 "a gate vector holds 65535 gates: one per peer and one more", 1});
    v.back().dependsOn = "a pair module per peer, each with a stack of min-stack-size, in memory";
}

// A board's peripheral bus, which takes whole numbers of bits and MHz.
void add_bus_rows(std::vector<Setting>& v, F file, const char* section, const char* width, const char* clock, int o)
{
    v.push_back({file, section, width, o, "bit", T::DOUBLE, 1, MAX_BUS_BITS, BUS, 1});
    v.back().replaced = "its whole part is used";
    v.push_back({file, section, clock, o + 1, "MHz", T::DOUBLE, 1, MAX_CLOCK_MHZ, CLOCK, 1});
    v.back().replaced = "its whole part is used";
}

// A board's section [1] (host) or a chip's row of it (array): `o` as above.
void add_board_rows(std::vector<Setting>& v, F file, int o)
{
    const char* width = file == F::HOST ? "HpcBusWidth" : "CpcBusWidth";
    const char* clock = file == F::HOST ? "HpcBusClock" : "CpcBusClock";
    add_bus_rows(v, file, "[1]", width, clock, o);
    v.push_back({file, "[1]", "MaxTarLun", o + 3, "", T::INT, 1, MAX_INT, INT_HOLDS, 1});
    // The I/O table gets a row per I/O open at once, made as I/Os open.
    v.push_back({file, "[1]", "MaxRdWrIo", o + 4, "", T::INT, 1, MAX_INT, INT_HOLDS, 1});
    v.push_back({file, "[1]", "MaxCtrlIo", o + 5, "", T::INT, 1, MAX_INT, INT_HOLDS, 1});
}

// The counts of omnetpp.ini that size a device of the test bed, each under
// the device's type: ports, boards, cache switches, buses and groups, each at
// least 1. Every simple module has a stack of min-stack-size carved from the
// stack arena, and a port is about nine simple modules: a host of 2048 ports,
// some 19,000 simple modules, takes about half a gigabyte to set up at the
// default min-stack-size; 256 boards, buses or groups of one kind bring their
// own buses and ports. Devices whose counts together pass what the machine
// holds meet the build's memory guard, which names the settings that count
// modules.
constexpr double MAX_DEVICE_PORTS = 2048;
constexpr double MAX_ARRAY_PARTS = 256;

void add_module_count_rows(std::vector<Setting>& v)
{
    const char* const PORTS = "2048 ports, some 19,000 simple modules, take half a gigabyte to set up";
    const char* const PARTS = "each brings its own buses and ports; counts that together pass the machine's memory "
                              "meet the set-up's memory guard";
    v.push_back({F::INI, "ClientHost", "nxPortNum", -1, "", T::INT, 1, MAX_DEVICE_PORTS, PORTS});
    // The switch centre refuses more than 255 ports once they are built.
    v.push_back({F::INI, "FcSwitch", "swPortNum", -1, "", T::INT, 1, 255, "the switch centre takes 255 ports"});
    v.push_back({F::INI, "StorageDevice", "chipNxPortNum", -1, "", T::INT, 1, MAX_DEVICE_PORTS, PORTS});
    for (const char* count : {"chipNum", "acpNum", "busNum", "cswNum", "acpArrGrpNum"})
        v.push_back({F::INI, "StorageDevice", count, -1, "", T::INT, 1, MAX_ARRAY_PARTS, PARTS});
}

std::vector<Setting> make_catalogue()
{
    std::vector<Setting> v;
    // Hosts.
    add_board_rows(v, F::HOST, 0);
    add_port_rows(v, F::HOST, 1);
    v.push_back({F::HOST, "[3]", "IoNum", 1, "", T::LONG, 1, 1e12,
                 "the hosts' counts add up in a long: 9 million rows of 1e12", 1, 1e12});
    v.push_back({F::HOST, "[3]", "StartTime", 2, "ms", T::DOUBLE, 0, MAX_PERIOD_MS, TIME, 0, INF, "Start Time"});
    v.push_back({F::HOST, "[3.1]", "R/W", 1, "", T::INT, 0, 100, OWN_MESSAGE, 0, 100, "R/W ratio"});
    // The workload patterns: each draws from one of the 32 generators.
    for (const char* pattern : {"[3.1.1]", "[3.1.2]", "[3.1.3]"})
        v.push_back({F::HOST, pattern, "RNG#", 2, "", T::LONG, 0, 31, OWN_MESSAGE, 0, 31});
    // A self-similar gap: negative values are read as not given. A gap of
    // another distribution does not read these fields.
    v.push_back({F::HOST, "[3.1.3]", "MinGap", 3, "us", T::DOUBLE, 0, MAX_MIN_GAP_US,
                 "1e15 byte times of 0.08 us, which a double counts one by one", 0, INF, nullptr, NOT_GIVEN, 1,
                 SELF_SIM});
    // A self-similar source's shapes and load: values the formulas have no
    // use for are replaced, as the run warns.
    for (auto [name, column] : {std::pair<const char*, int>{"OnShape", 4}, {"OffShape", 5}}) {
        v.push_back({F::HOST, "[3.1.3]", name, column, "", T::DOUBLE, 0, MAX_DOUBLE, DOUBLE_HOLDS, 0, INF, nullptr,
                     NOT_GIVEN, 1, SELF_SIM});
        v.back().replaced = SHAPE_REPLACED;
    }
    v.push_back(
        {F::HOST, "[3.1.3]", "Load", 6, "", T::LONG, 0, MAX_LONG, LONG_HOLDS, 0, INF, nullptr, NOT_GIVEN, 1, SELF_SIM});
    v.back().replaced = LOAD_REPLACED;
    v.push_back(
        {F::HOST, "[3.1.3]", "Srcs", 7, "", T::LONG, 0, MAX_SOURCES, SOURCES, 0, INF, nullptr, NOT_GIVEN, 1, SELF_SIM});
    // Each pattern's three distribution parameters, after the self-similar
    // fields in a gap pattern. A negative one is read as not given; those
    // past the count the distribution takes are not read, nor any of a
    // self-similar gap's.
    struct Pars {
        const char* section;
        int column;
        const char* unit;
        double max;
        const char* bound;
    };
    for (const Pars& p : {Pars{"[3.1.1]", 3, "KB|K", MAX_SIZE_KB, "4 GB, what a 32-bit transfer length spans"},
                          Pars{"[3.1.2]", 3, "", MAX_LUN_BLOCK, "a LUN's block number has 32 bits"},
                          Pars{"[3.1.3]", 8, "ms", MAX_PERIOD_MS, TIME}}) {
        int column = p.column;
        for (const char* name : {"Par1", "Par2", "Par3"}) {
            v.push_back({F::HOST, p.section, name, column++, p.unit, T::DOUBLE, 0, p.max, p.bound, 0, INF, "parameter",
                         NOT_GIVEN, 1, "triang"});
            v.back().dependsOn = "as its distribution takes it: intuniform's min <= max <= 2147483647";
            v.back().readWhere = "where the row's distribution takes it";
        }
    }

    // Arrays.
    add_board_rows(v, F::ARRAY, 1);
    add_port_rows(v, F::ARRAY, 2);
    v.push_back(
        {F::ARRAY, "[3]", "MaxArrLun", 0, "", T::INT, 1, 65535, "a gate vector holds 65535 gates, one per LUN", 1});
    v.back().dependsOn = "each LUN is a module with a stack of min-stack-size";
    v.push_back({F::ARRAY, "[3]", "CacheSize", 1, "MB", T::DOUBLE, 0.0625, MAX_CACHE_MB,
                 "the cache's size in bytes is held in 64 bits", 0.0625});
    v.push_back({F::ARRAY, "[3]", "CswBusWidth", 2, "bit", T::DOUBLE, ABOVE_ZERO, MAX_BUS_BITS, BUS, ABOVE_ZERO});
    v.back().dependsOn = CSW_BUS_RATE;
    v.push_back({F::ARRAY, "[3]", "CswBusClock", 3, "MHz", T::DOUBLE, ABOVE_ZERO, MAX_CLOCK_MHZ, CLOCK, ABOVE_ZERO});
    v.back().dependsOn = CSW_BUS_RATE;
    v.push_back({F::ARRAY, "[3]", "CswDelay", 4, "us", T::DOUBLE, ABOVE_ZERO, MAX_PERIOD_MS * 1000, TIME, ABOVE_ZERO});
    // The flush policy's fields that a policy of one kind alone uses, and
    // whose bounds its reader checks for that kind only.
    for (auto [name, column] : {std::pair<const char*, int>{"FTH_actv", 1}, {"FTH_dactv", 2}})
        v.push_back({F::ARRAY, "[3.1]", name, column, "", T::DOUBLE, 0, 1, OWN_MESSAGE, 0, 1});
    v.push_back(
        {F::ARRAY, "[3.1]", "FBR_max", 4, "", T::DOUBLE, 0, 1, OWN_MESSAGE, 0, 1, nullptr, nullptr, 0, "Fixed"});
    v.push_back({F::ARRAY, "[3.1]", "INT_flush", 3, "ms", T::DOUBLE, MIN_PERIOD_MS, MAX_PERIOD_MS, PERIOD, ABOVE_ZERO});
    // An adaptive flush's shares and factors: a share above 1 flushes all
    // the dirty copies, and the period's disk work may exceed the period
    // (the disks work in parallel); the flush sizes saturate.
    for (auto [name, column] :
         {std::pair<const char*, int>{"FBR_ini", 5}, {"FBR_min", 6}, {"TOL_fact", 7}, {"AGG_fact", 8}}) {
        v.push_back({F::ARRAY, "[3.1]", name, column, "", T::DOUBLE, ABOVE_ZERO, MAX_DOUBLE, DOUBLE_HOLDS, ABOVE_ZERO,
                     INF, nullptr, nullptr, 0, "Adapt"});
        // The period's time allowance, which each period's row prints in ms.
        if (column == 7)
            v.back().dependsOn = "TOL_fact x INT_flush in ms, the period's time allowance, must be finite";
    }
    v.push_back({F::ARRAY, "[3.2]", "INT_clean", 1, "ms", T::DOUBLE, MIN_PERIOD_MS, MAX_PERIOD_MS, PERIOD, ABOVE_ZERO});
    int column = 2;
    for (const char* name : {"HRTH", "CTH_H_actv", "CBR_H_max", "CTH_N_actv", "CBR_N_max"})
        v.push_back({F::ARRAY, "[3.2]", name, column++, "", T::DOUBLE, 0, 1, OWN_MESSAGE, 0, 1});
    add_bus_rows(v, F::ARRAY, "[4]", "ApcBusWidth", "ApcBusClock", 1);
    v.push_back({F::ARRAY, "[5]", "portSpeed", 2, "", T::INT, 1, 2, OWN_MESSAGE, 1, 2});
    v.back().members = {1, 2};
    v.push_back(
        {F::ARRAY, "[5]", "diskCount", 4, "", T::INT, 1, 126, "an arbitrated loop holds 126 ports", 1, INF, "disk"});
    v.back().dependsOn = "at least the disks the LUNs of [6] name; a LUN names a disk by one digit, so disks 10 "
                         "and above serve none, as the set-up warns";
    v.push_back({F::ARRAY, "[6]", "DSK_NUM", 1, "", T::INT, 1, 1000, "a disk is named by three digits, 000 to 999", 1,
                 1000, "disk"});
    v.back().dependsOn = "the disks the row lists, four characters each, in a row of at most 255 characters: "
                         "about 58, 29 mirrored";
    v.push_back({F::ARRAY, "[6]", "BLK_SIZE", 2, "KB|K", T::INT, 4, 64, OWN_MESSAGE, 4, 64});
    v.back().members = {4, 8, 16, 32, 64};
    // The LUN's I/O table gets a row per I/O open at once, made as I/Os open.
    v.push_back({F::ARRAY, "[6]", "CON_CURR_LUNIO", 3, "", T::INT, 1, MAX_INT, INT_HOLDS, 1});
    v.push_back({F::ARRAY, "[6]", "STRIPE_DEPTH", 4, "KB|K", T::LONG, 1, MAX_STRIPE_KB,
                 "its bytes are held in 32 bits, in whole blocks of 4 KB", 1, MAX_STRIPE_KB});
    v.back().dependsOn = "a multiple of `BLK_SIZE`";

    // Switches.
    v.push_back({F::SWITCH, "[1]", "Domain_ID", 0, "", T::INT, 1, 239, OWN_MESSAGE, 1, 239});
    v.push_back({F::SWITCH, "[1]", "R_A_TOV", 1, "ms", T::LONG, 1, MAX_UINT32, TOV, 1});
    v.push_back({F::SWITCH, "[1]", "E_D_TOV", 2, "ms", T::LONG, 1, MAX_E_D_TOV_MS,
                 "REC_TOV, E_D_TOV + 1000 ms, is held in an int", 1});
    v.back().dependsOn = "at most the round trip of a cable when no switch has a longer one is refused; a login whose "
                         "answer comes later, by a slow processor or a long route, is tried three times and given up, "
                         "the run telling E_D_TOV, the processor and the round trip, and tried again in a new round "
                         "R_A_TOV later, three rounds in all";
    v.push_back({F::SWITCH, "[2]", "Area_ID", 1, "", T::INT, 0, 255, OWN_MESSAGE, 0, 255});
    add_port_rows(v, F::SWITCH, 2);

    // CPU models.
    v.push_back({F::CPU_MODEL, "[1]", "CPU_Clock", 0, "MHz", T::DOUBLE, ABOVE_ZERO, MAX_CLOCK_MHZ, CLOCK, ABOVE_ZERO,
                 INF, "CPU clock"});
    v.push_back({F::CPU_MODEL, "[1]", "MEM_Clock", 1, "MHz", T::DOUBLE, ABOVE_ZERO, MAX_CLOCK_MHZ, CLOCK, ABOVE_ZERO,
                 INF, "MEM clock"});
    // A task's instructions, and per instruction its cycles and memory
    // references: each field is "mean,stddev", the mean bounded here. The
    // task's time, their product, is checked as a whole.
    int taskColumn = 1;
    for (const char* name : {"INSTR_NUM", "CPU_CYL_INS", "MEM_REF_INS"}) {
        v.push_back(
            {F::CPU_MODEL, "[2]", name, taskColumn++, "", T::DOUBLE, ABOVE_ZERO, MAX_DOUBLE, DOUBLE_HOLDS, ABOVE_ZERO});
        v.back().dependsOn = "the task's time, their product, must be finite";
    }

    // Disk models: seventeen values in a row. The times take the clock's
    // bound; the counts are held as the geometry and the queues hold them.
    v.push_back({F::DISK_MODEL, "", "CYL_NUM", 0, "", T::LONG, 1, MAX_CYLINDERS,
                 "the seek file's record per cylinder, 16 bytes: 160 MB", 1, MAX_CYLINDERS, "cylinder"});
    v.back().dependsOn = GEOMETRY;
    v.push_back(
        {F::DISK_MODEL, "", "DSK_SEC_SIZE", 1, "byte", T::LONG, 512, 2048, OWN_MESSAGE, 512, 2048, "sector size"});
    v.back().members = {512, 1024, 2048};
    v.push_back({F::DISK_MODEL, "", "SEC_PER_TRK", 2, "", T::LONG, 1, 100000, PRODUCTS, 1, 100000, "sector"});
    v.back().dependsOn = GEOMETRY;
    v.push_back({F::DISK_MODEL, "", "BAND_NUM", 3, "", T::INT, 1, 999,
                 "each request's cylinder is looked up band by band", 1, 999, "band"});
    v.back().dependsOn = "odd, and each band must get a cylinder (CYL_NUM x CPB) and sectors (SEC_PER_TRK x SPB)";
    for (auto [name, column] : {std::pair<const char*, int>{"CPB", 4}, {"SPB", 5}}) {
        v.push_back({F::DISK_MODEL, "", name, column, "", T::DOUBLE, ABOVE_ZERO, just_below(1), OWN_MESSAGE, ABOVE_ZERO,
                     just_below(1)});
        v.back().dependsOn = "each band must get a cylinder and sectors";
    }
    v.push_back({F::DISK_MODEL, "", "L2P_MAP", 6, "", T::INT, 0, 1, OWN_MESSAGE, 0, 1});
    v.push_back({F::DISK_MODEL, "", "HEAD_NUM", 7, "", T::INT, 1, 1000, PRODUCTS, 1, 1000, "head"});
    v.back().dependsOn = GEOMETRY;
    v.push_back({F::DISK_MODEL, "", "RPM", 8, "", T::LONG, 1, 1000000,
                 "a 3.5-inch platter's edge would move at 5 km/s, 15 times the speed of sound", 1, 1000000,
                 "rotation speed"});
    v.push_back({F::DISK_MODEL, "", "BUF_KB", 9, "KB", T::LONG, 1, MAX_BUFFER_KB, "its bytes are held in a long", 1,
                 MAX_BUFFER_KB, "buffer"});
    for (auto [name, column] : {std::pair<const char*, int>{"ADD_WR_DELAY", 10},
                                {"HEAD_SW_TIME", 11},
                                {"CYL_SW_TIME", 12},
                                {"CTRL_OVER_HEAD", 13}})
        v.push_back({F::DISK_MODEL, "", name, column, "ms", T::DOUBLE, ABOVE_ZERO, MAX_PERIOD_MS, TIME, ABOVE_ZERO});
    v.push_back(
        {F::DISK_MODEL, "", "FCAL_DELAY", 14, "us", T::DOUBLE, ABOVE_ZERO, MAX_PERIOD_MS * 1000, TIME, ABOVE_ZERO});
    v.push_back(
        {F::DISK_MODEL, "", "CMD_QUE_DPTH", 15, "", T::LONG, 1, MAX_INT, "a queue's length is an int", 1, MAX_INT});
    v.push_back({F::DISK_MODEL, "", "CMD_QUE_DELAY", 16, "us", T::DOUBLE, 0, MAX_PERIOD_MS * 1000, TIME, 0});

    // The link-event file: an event line gives its time in ms after the
    // event's letter ("D 1200").
    v.push_back({F::LINK_EVENTS, "@port", "time", 1, "ms", T::DOUBLE, 0, just_below(MAX_PERIOD_MS), TIME, 0,
                 just_below(MAX_PERIOD_MS), "timer value"});
    v.back().dependsOn = "at least minEvInt after the port's previous event";

    // omnetpp.ini: the root's run settings.
    for (const char* period : ROOT_PERIODS)
        v.push_back({F::INI, "", period, -1, "ms", T::DOUBLE, MIN_PERIOD_MS, MAX_PERIOD_MS, PERIOD, ABOVE_ZERO});
    v.push_back({F::INI, "", "light_speed", -1, "km/s", T::LONG, 290000, 300000, OWN_MESSAGE, 290000, 300000});
    for (const char* cost : {"link_1G_cost", "link_2G_cost"})
        v.push_back({F::INI, "", cost, -1, "", T::LONG, 1, 65535, "FSPF carries a link's cost in 16 bits", 1});
    v.push_back({F::INI, "", "s_fact_km", -1, "km", T::LONG, 1, MAX_LONG, LONG_HOLDS, 1});
    for (const char* distance : {"distC1C2", "distC2C3", "distC1C3"}) {
        v.push_back({F::INI, "", distance, -1, "km", T::DOUBLE, 0, MAX_SITE_DISTANCE_KM,
                     "a round trip within R_T_TOV 100 ms at any light_speed", 0});
        v.back().dependsOn = "the site links' R_T_TOV must outlast an answer's round trip: 0.1 below about 15 km";
    }
    // Capacities: tables fill as rows come, so only the type bounds them.
    for (auto [capacity, holds] :
         {std::pair<const char*, const char*>{"maxIoGen", "at least the rows of each workload section"},
          {"maxZoneNum", "at least the zones of the zone-set file"},
          {"maxZoneMem", "at least the members of each zone"},
          {"maxLinkEv", "at least the link events of each port"},
          {"maxNsDbEntry", "at least the N_Ports of the fabric"}}) {
        v.push_back({F::INI, "", capacity, -1, "", T::INT, 1, MAX_INT, INT_HOLDS, 1});
        v.back().dependsOn = holds;
    }
    v.push_back({F::INI, "", "nsDbOutCol", -1, "", T::INT, 1, 1000000,
                 "12 characters a column: lines of 12 MB in the name-server file", 1});
    v.push_back({F::INI, "", "minEvInt", -1, "ms", T::DOUBLE, 1000, MAX_PERIOD_MS, TIME, 1000});
    v.back().dependsOn = "at most the time between a port's link events";
    v.push_back({F::INI, "", "evEndDelay", -1, "ms", T::DOUBLE, 0, just_below(MAX_PERIOD_MS), TIME, 0,
                 just_below(MAX_PERIOD_MS)});
    v.push_back({F::INI, "", "defConCurrSeq", -1, "", T::LONG, 1, 255, OWN_MESSAGE, 1, 255});
    v.push_back({F::INI, "", "maxDomNum", -1, "", T::INT, 1, 239, OWN_MESSAGE, 1, 239});
    v.back().dependsOn = "at least the switches of a fabric";
    v.push_back({F::INI, "", "maxSwPortNum", -1, "", T::INT, 1, 255, OWN_MESSAGE, 1, 255});
    v.back().dependsOn = "at least a switch's ports";
    add_module_count_rows(v);

    // A disk model's seek file: each record a cylinder distance and the seek
    // time of a move that far.
    v.push_back({F::DISK_SEEK, "", "distance", 0, "", T::DOUBLE, 0, MAX_CYLINDERS, "CYL_NUM's bound", 0});
    v.push_back({F::DISK_SEEK, "", "time", 1, "ms", T::DOUBLE, 0, MAX_PERIOD_MS, TIME, 0});
    return v;
}

// A bound as a user may write it: a whole-number field reads "1e12" as 1
// (the text after the number is ignored), so its bounds are in digits.
std::string bound_text(double value, bool whole = false)
{
    if (value == ABOVE_ZERO)
        return "0";
    if (value == MAX_DOUBLE) // shown as the bound above it, open
        return "1.8e+308";
    if (whole)
        return opp_format("%.0f", value);
    return opp_format("%.10g", value);
}

// Whether the maximum is the largest value below the bound it shows.
bool is_open_max(const Setting& s)
{
    const double shown = std::strtod(bound_text(s.max).c_str(), nullptr);
    return shown != s.max && std::nextafter(s.max, INF) == shown;
}

} // namespace

const std::vector<Setting>& setting_catalogue()
{
    static const std::vector<Setting> catalogue = make_catalogue();
    return catalogue;
}

namespace {

// The entries of each name: a few at most (portSpeed of every port section).
using CatalogueIndex = std::unordered_map<std::string_view, std::vector<const Setting*>>;

const CatalogueIndex& catalogue_index()
{
    static const CatalogueIndex index = [] {
        CatalogueIndex by_name;
        for (const Setting& s : setting_catalogue())
            by_name[s.name].push_back(&s);
        return by_name;
    }();
    return index;
}

} // namespace

const Setting& setting(SettingFile file, const char* section, const char* name)
{
    const CatalogueIndex& index = catalogue_index();
    if (const auto found = index.find(name); found != index.end())
        for (const Setting* s : found->second)
            if (s->file == file && std::strcmp(s->section, section) == 0)
                return *s;
    throwError("The setting catalogue holds no %s %s \"%s\"", file_kind_name(file), section, name);
}

bool catalogue_accepts(const Setting& s, double value)
{
    if (value >= s.min && value <= s.max)
        return true;
    return value < s.ownBelow || value > s.ownAbove;
}

std::string range_text(const Setting& s)
{
    std::string text;
    if (s.members.empty()) {
        const bool whole = s.type != SettingType::DOUBLE;
        text = (s.min == ABOVE_ZERO ? "(" : "[") + bound_text(s.min, whole) + "," + bound_text(s.max, whole) +
               (is_open_max(s) ? ")" : "]");
    } else {
        for (double member : s.members)
            text += (text.empty() ? "{" : ",") + bound_text(member, s.type != SettingType::DOUBLE);
        text += "}";
    }
    if (*s.unit)
        text += " " + std::string(s.unit, std::strcspn(s.unit, "|"));
    return text;
}

std::string range_description(const Setting& s)
{
    std::string text = range_text(s);
    if (s.readWhere)
        text += std::string(" (read ") + s.readWhere + ")";
    else if (s.ownIfText)
        text += std::string(" (read on a \"") + s.ownIfText + "\" row only)";
    if (s.dependsOn)
        text += std::string(" (") + s.dependsOn + ")";
    if (s.replaced)
        text += std::string(" (") + s.replaced + ")";
    if (s.ownBelowMeans)
        text += " (below " + bound_text(s.ownBelow) + ": " + s.ownBelowMeans + ")";
    return text;
}

const char* file_kind_name(SettingFile file)
{
    switch (file) {
    case F::HOST: return "host file";
    case F::ARRAY: return "array file";
    case F::SWITCH: return "switch file";
    case F::CPU_MODEL: return "CPU-model file";
    case F::DISK_MODEL: return "disk model file";
    case F::LINK_EVENTS: return "link-event file";
    case F::DISK_SEEK: return "disk seek file";
    default: return "omnetpp.ini";
    }
}

const std::vector<ModelField>& model_fields()
{
    // A back-end board's CpuModel (section [4] of an array) is kept on the
    // board but names no file.
    static const std::vector<ModelField> fields = {
        {F::HOST, "[1]", "[2]", "CpuModel", 2, F::CPU_MODEL},
        {F::HOST, "[2]", "[2.1]", "FcCtrl", 9, F::CPU_MODEL},
        {F::ARRAY, "[1]", "[2]", "CpuModel", 3, F::CPU_MODEL},
        {F::ARRAY, "[2]", "[2.1]", "FcCtrl", 10, F::CPU_MODEL},
        {F::ARRAY, "[3]", "[3.1]", "CpuModel", 5, F::CPU_MODEL},
        {F::ARRAY, "[5]", "[6]", "diskModel", 3, F::DISK_MODEL},
        {F::SWITCH, "[1]", "[2]", "CpuModel", 3, F::CPU_MODEL},
        {F::SWITCH, "[2]", nullptr, "FcCtrl", 8, F::CPU_MODEL},
    };
    return fields;
}

std::vector<std::string> model_file_names(SettingFile kind, const std::string& model)
{
    if (kind == F::DISK_MODEL)
        return {model + DISK_PARAMS_FILE_SUFFIX, model + DISK_SEEK_FILE_SUFFIX};
    return {model + CPU_MODEL_FILE_SUFFIX};
}

namespace {

// The line of the run's configuration that gave the root parameter `key` its
// value, or null when none did (a value the program set).
const cIniFile::Entry* ini_entry_of(cModule* root, const char* key)
{
    const cPar::IniLine set = root->par(key).iniLine();
    const cIniFile* ini = simulation.iniFile();
    if (!set.file || !ini)
        return nullptr;
    for (const cIniFile::Entry& e : ini->entries())
        if (e.line == set.line && e.file == set.file)
            return &e;
    return nullptr;
}

} // namespace

void refuse_out_of_range(const cModule* reader, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const std::string message = opp_vformat(fmt, ap);
    va_end(ap);
    reader->error("%s%s", message.c_str(), RANGES_LISTED);
}

std::string value_place(long line, int column, const std::string& text, const Setting& s)
{
    return opp_format("Line %ld, field %d \"%s\": %s must be within %s", line, column + 1, text.c_str(), s.name,
                      range_text(s).c_str());
}

void refuse_out_of_range_at(const cModule* reader, const std::string& place, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const std::string message = opp_vformat(fmt, ap);
    va_end(ap);
    reader->error("%s\n%s%s", message.c_str(), place.c_str(), RANGES_LISTED);
}

void refuse_root_worded(const cModule* reader, cModule* root, const char* key, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const std::string message = opp_vformat(fmt, ap);
    va_end(ap);
    const Setting& s = setting(SettingFile::INI, "", key);
    reader->error("%s\n%s: %s must be within %s%s", message.c_str(), root_setting_place(root, key).c_str(), s.name,
                  range_text(s).c_str(), RANGES_LISTED);
}

void refuse_root_setting(const cModule* reader, cModule* root, const char* key)
{
    const Setting& s = setting(SettingFile::INI, "", key);
    const std::string range = range_text(s);
    if (const cIniFile::Entry* e = ini_entry_of(root, key))
        refuse_out_of_range(
            reader,
            "---> \"%s\" of line %d is out of range: %s must be within %s. Please check section [%s] of the "
            "file \"%s\"",
            e->value.c_str(), e->line, s.name, range.c_str(), e->section.c_str(), e->file.c_str());
    refuse_out_of_range(reader,
                        "---> %.15g is out of range: %s must be within %s. Please check the file \"omnetpp.ini\"",
                        root->par(key).doubleValue(), s.name, range.c_str());
}

std::string root_setting_place(cModule* root, const char* key)
{
    if (const cIniFile::Entry* e = ini_entry_of(root, key))
        return opp_format("%s = %s, line %d in section [%s] of the file \"%s\"", e->key.c_str(), e->value.c_str(),
                          e->line, e->section.c_str(), e->file.c_str());
    return opp_format("%s = %s in the file \"omnetpp.ini\"", key, root->par(key).str().c_str());
}

double root_double_setting(const cModule* reader, cModule* root, const char* key)
{
    const Setting& s = setting(SettingFile::INI, "", key);
    const double value = root->par(key).doubleValue();
    if (!catalogue_accepts(s, value))
        refuse_root_setting(reader, root, key);
    return value;
}

long root_long_setting(const cModule* reader, cModule* root, const char* key)
{
    const double value = root_double_setting(reader, root, key);
    // Left to a reader's own check, a value may still be too big for a long.
    if (!(std::fabs(value) <= MAX_LONG))
        refuse_root_setting(reader, root, key);
    return root->par(key).longValue();
}
