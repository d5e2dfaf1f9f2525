// Numbers of the shipped test bed as a user may get them wrong, each in a
// copy of examples/default run by the whole command-line program to the end
// of its set-up: what the run says and how it exits; and the rows its
// statistics files take.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "device/StatisticsRows.h"
#include "tests/env/CmdenvRun.h"
#include "tests/shared/ScratchDirectory.h"
#include "tests/shared/TestHelpers.h"

namespace {

// `text` with its first line that begins with `start` replaced by `line`.
std::string with_line(const std::string& text, const std::string& start, const std::string& line)
{
    std::istringstream in(text);
    std::ostringstream out;
    bool found = false;
    for (std::string l; std::getline(in, l);) {
        if (!found && l.rfind(start, 0) == 0) {
            l = line;
            found = true;
        }
        out << l << "\n";
    }
    EXPECT_TRUE(found) << start;
    return out.str();
}

class ShippedBedNumbers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("/tmp/velmora_bed_numbers_XXXXXX", VELMORA_EXAMPLE_DATA));
        edit("omnetpp.ini", "sim-time-limit", "sim-time-limit = 0s");
    }
    void edit(const std::string& file, const std::string& start, const std::string& line)
    {
        writeFile(file, with_line(readFile(file), start, line));
    }
    static CmdenvOutcome run() { return runCmdenvWith({"-f", "omnetpp.ini", "--quiet"}); }

    ScratchDirectory scratch_;
};

// A field without digits reads as 0, as the format has it, and is told
// with the file, the line and the field.
TEST_F(ShippedBedNumbers, AFieldWithoutDigitsReadsAsZeroAndIsWarnedOfNamingFileLineAndField)
{
    edit("Host1.conf", "OltpRead", "OltpRead    O70    Db8K          DataRandom     Oltp4ms");
    const CmdenvOutcome r = run();
    EXPECT_EQ(r.rc, 0) << r.err;
    const std::string told = "---> Line 47, field 2 \"O70\" reads as 0: it holds no number. Please check section "
                             "[3.1] of the file \"Host1.conf\"";
    EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    EXPECT_NE(readFile("progData/Warnings.txt").find(told), std::string::npos);
}

// The number, from 1, of the first line of `text` that begins with `start`.
int line_of(const std::string& text, const std::string& start)
{
    std::istringstream in(text);
    int n = 1;
    for (std::string l; std::getline(in, l); ++n)
        if (l.rfind(start, 0) == 0)
            return n;
    return 0;
}

// The counts that size the devices and the light speed that the cables
// between the sites divide by are refused by the root before the network is
// built, naming the setting and its line: a count that wraps or passes what a
// run can build, and a speed that makes a delay endless.
TEST_F(ShippedBedNumbers, DeviceCountsAndTheLightSpeedOutOfRangeAreRefusedBeforeTheBuild)
{
    const struct {
        const char* line; // the start of the shipped line, given `value`
        const char* value;
        const char* setting; // of the device refused first
        const char* said;    // what follows the line's number
    } cases[] = {
        {"Velmora.DataCtr1.Host5.nxPortNum", "4294967297", "Velmora.DataCtr1.Host5.nxPortNum",
         ". Must be within [1,2048]"},
        {"Velmora.DataCtr1.Sw1.swPortNum", "256", "Velmora.DataCtr1.Sw1.swPortNum", ". Must be within [1,255]"},
        {"Velmora.DataCtr1.Host5.nxPortNum", "0", "Velmora.DataCtr1.Host5.nxPortNum", ". Must be within [1,2048]"},
        {"Velmora.DataCtr1.Sw1.swPortNum", "-1", "Velmora.DataCtr1.Sw1.swPortNum", ". Must be within [1,255]"},
        {"Velmora.DataCtr*.Dev*.chipNum", "0", "Velmora.DataCtr1.Dev1.chipNum", ". Must be within [1,256]"},
        {"Velmora.DataCtr3.Dev*.chipNxPortNum", "4294967299", "Velmora.DataCtr3.Dev3.chipNxPortNum",
         ". Must be within [1,2048]"},
        {"Velmora.DataCtr*.Dev*.chipNum", "257", "Velmora.DataCtr1.Dev1.chipNum", ". Must be within [1,256]"},
        {"Velmora.DataCtr*.Dev*.acpNum", "1e9", "Velmora.DataCtr1.Dev1.acpNum", ". Must be within [1,256]"},
        {"Velmora.DataCtr*.Dev*.acpArrGrpNum", "300", "Velmora.DataCtr1.Dev1.acpArrGrpNum", ". Must be within [1,256]"},
        {"Velmora.DataCtr*.Dev*.busNum", "4294967296", "Velmora.DataCtr1.Dev1.busNum", ". Must be within [1,256]"},
        {"Velmora.DataCtr*.Dev*.cswNum", "65536", "Velmora.DataCtr1.Dev1.cswNum", ". Must be within [1,256]"},
        // Each count in range, the ports they give a device not.
        {"Velmora.DataCtr*.Dev*.chipNxPortNum", "1025", nullptr,
         "---> Invalid \"Velmora.DataCtr1.Dev1.chipNxPortNum\" 1025 × \"Velmora.DataCtr1.Dev1.chipNum\" 2: the "
         "device's 2050 ports must be at most 2048"},
        {"Velmora.light_speed", "0", nullptr, "---> Wrong light_speed setup. Consider a value within [290000,300000]"},
        {"Velmora.light_speed", "289999", nullptr,
         "---> Wrong light_speed setup. Consider a value within [290000,300000]"},
        {"Velmora.light_speed", "300001", nullptr,
         "---> Wrong light_speed setup. Consider a value within [290000,300000]"},
    };
    const std::string shipped = readFile("omnetpp.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " = " + c.value);
        const std::string start = std::string(c.line) + " =";
        writeFile("omnetpp.ini", with_line(shipped, start, start + " " + c.value));
        const std::string said =
            c.setting
                ? opp_format("---> Invalid \"%s\" %s in line %d", c.setting, c.value, line_of(shipped, start)) + c.said
                : std::string(c.said);
        const CmdenvOutcome r = run();
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find("<!> Error in module Velmora: " + said + ". Please check the file \"omnetpp.ini\""),
                  std::string::npos)
            << r.err;
    }
}

// A LUN names a disk of its group by one digit: a group of more than ten
// disks is warned of at set-up, naming those no LUN can use.
TEST_F(ShippedBedNumbers, DisksOfAGroupThatNoLunCanNameAreWarnedOf)
{
    edit("Dev1.conf", "0       1          2          VM36G15K   4 ", "0 1 2 VM36G15K 12 n");
    const CmdenvOutcome r = run();
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("Acp[0].ArrGrp[1] : 12 disks are installed, but a LUN of section [6] names a disk of its "
                         "group by one digit: disks 10 to 11 serve no LUN. Please check section [5] of the file "
                         "\"Dev1.conf\""),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ArrGrp[0] : "), std::string::npos) << "a group of four disks is not warned of";
}

// The bytes of each data row, line end included, of the files in
// progData/`folder` whose names end with `suffix`: the rows after the rule.
std::vector<size_t> data_rows(const std::string& folder, const std::string& suffix)
{
    std::vector<size_t> rows;
    for (const auto& f : std::filesystem::directory_iterator("progData/" + folder)) {
        const std::string name = f.path().filename().string();
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::istringstream in(readFile(f.path().string()));
        bool ruled = false;
        for (std::string line; std::getline(in, line);) {
            if (ruled)
                rows.push_back(line.size() + 1);
            ruled = ruled || line.rfind("---", 0) == 0;
        }
    }
    return rows;
}

// The volume estimate counts each statistics row at the bytes its writer
// lays out: every row of the shipped run is as long as it says.
TEST_F(ShippedBedNumbers, EachStatisticsRowIsAsLongAsTheVolumeEstimateCountsIt)
{
    using namespace statistics_rows;
    edit("omnetpp.ini", "sim-time-limit", "sim-time-limit = 0.3s");
    const CmdenvOutcome r = run();
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto expect_rows = [](const std::string& folder, const std::string& suffix, double bytes) {
        const std::vector<size_t> rows = data_rows(folder, suffix);
        EXPECT_FALSE(rows.empty()) << folder << " " << suffix;
        for (size_t row : rows)
            ASSERT_EQ(static_cast<double>(row), bytes) << folder << " " << suffix;
    };
    expect_rows("diskDrv", ".DskStat", DSK_STAT_ROW);
    expect_rows("ioOpen", "Host1.IoOpen", IO_OPEN_ROW);
    expect_rows("ioOpen", "Chip[1].IoOpen", IO_OPEN_ROW);
    for (const char* bus : {"Hpc.BusUtil", "Cpc.BusUtil", "Apc.BusUtil"})
        expect_rows("busUtil", bus, BUS_UTIL_ROW);
    // A switch's files by its ports: Sw1 has five, Sw4 seven.
    for (auto [sw, ports] : {std::pair<const char*, double>{"Sw1", 5}, {"Sw4", 7}}) {
        SCOPED_TRACE(sw);
        expect_rows("portThru", std::string(sw) + ".PortThru", TIME_COLUMN + SW_PORT_THRU * ports);
        expect_rows("swTraffic", std::string(sw) + ".SwTraffic", SW_TRAFFIC_CENTRE + SW_TRAFFIC_PORT * ports);
        expect_rows("swTiming", std::string(sw) + ".AsicUtil", ASIC_CENTRE + ASIC_PORT * ports);
    }
}

// A preferred target port is a path whose vector steps give an index an int
// holds; one past it is refused naming the field, rather than cut to another
// board's port.
TEST_F(ShippedBedNumbers, APreferredPortIndexThatNoIntHoldsIsRefusedNamingTheField)
{
    edit("Host1.conf", "DC1_ORA_DATA    0,1", "DC1_ORA_DATA 0,1 NxPort[0] DataCtr1.Dev1.Chip[4294967297].NxPort[0]");
    const CmdenvOutcome r = run();
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("---> Line 28, field 4 \"DataCtr1.Dev1.Chip[4294967297].NxPort[0]\" gives PRI_TAR_WWPN the "
                         "module index [4294967297], which is not a whole number within [0,2147483647]. Please check "
                         "section [2.1] of the file \"Host1.conf\""),
              std::string::npos)
        << r.err;
    // An index with leading zeros names no module in the zone-set and
    // link-event files, and none here either.
    edit("Host1.conf", "DC1_ORA_DATA 0,1", "DC1_ORA_DATA 0,1 NxPort[0] DataCtr1.Dev1.Chip[01].NxPort[0]");
    const CmdenvOutcome zeros = run();
    EXPECT_EQ(zeros.rc, 1);
    EXPECT_NE(zeros.err.find("---> Line 28, field 4 \"DataCtr1.Dev1.Chip[01].NxPort[0]\" gives PRI_TAR_WWPN the "
                             "module path DataCtr1.Dev1.Chip[01].NxPort[0], which names a module only as "
                             "DataCtr1.Dev1.Chip[1].NxPort[0]: a module path is written as the module's own, without "
                             "leading zeros. Please check section [2.1] of the file \"Host1.conf\""),
              std::string::npos)
        << zeros.err;
}

} // namespace
