/*
 * Tests read_port_section, which finds a port's row in section [2] of the file named by its
 * device's confFile parameter and turns the row's fields into parameters on the port. Each test
 * builds a device, adds port compounds that each hold an Fc2.Fc2Ctrl, and calls read, which
 * captures the error text of the read. A test then checks the port's parameters, the warnings log,
 * or the exact error message. Host, array and switch files differ in their keys and field counts,
 * so the same checks are run for each kind of port.
 */
#include "device/SettingCatalogue.h"
#include "fcport/FcPortTiming.h"
#include "fcport/PortSection.h"
#include "tests/shared/DeviceFixture.h"

namespace {

class PortSectionTest : public DeviceTest {
  protected:
    // A port compound `name`[index] with its FC-2 controller, in `device`.
    cModule* port(cModule* device, const char* name, int index)
    {
        // The controller is built at Fc2.Fc2Ctrl because ctrl() looks it up by that relative path,
        // and read_port_section takes that controller as its first argument.
        cModule* p = compound(name, device, index, 8);
        compound("Fc2Ctrl", compound("Fc2", p));
        return p;
    }
    cModule* device(const char* name, const std::string& confFile, cModule* parent = nullptr)
    {
        cModule* d = compound(name, parent ? parent : root);
        // confFile is the only parameter the device gets; every message names the file through it,
        // e.g. "t.conf".
        d->addPar("confFile").setStringValue(confFile.c_str());
        return d;
    }
    static cModule* ctrl(cModule* port) { return port->moduleByRelativePath("Fc2.Fc2Ctrl"); }
    static std::string read(cModule* port)
    {
        // An empty string means the read succeeded, which is why tests assert read(...) == ""
        // before they look at parameters.
        return errorOf([&] { read_port_section(ctrl(port), port); });
    }
    // The error for a port whose section holds only `rows`.
    std::string errorFor(const char* kind, const std::string& rows)
    {
        writeFile("t.conf", "[2]\nheader\n" + rows + "\n");
        cModule* dev = device("Dev", "t.conf");
        // A "Chip" port sits in Chip[1], so its row is keyed by board then port and carries one
        // field more than a plain NxPort row.
        if (std::string(kind) == "Chip")
            return read(port(compound("Chip", dev, 1, 2), "NxPort", 0));
        return read(port(dev, kind, 0));
    }
};

TEST_F(PortSectionTest, HostPortTakesItsFirstRowAndBecomesParameters)
{
    cModule* host = device("Host", "host.conf");
    cModule* p0 = port(host, "NxPort", 0);
    cModule* p1 = port(host, "NxPort", 1);
    // ASSERT stops the test here, because every check below reads parameters that exist only after
    // a successful read.
    ASSERT_EQ(read(p0), "");
    ASSERT_EQ(read(p1), "");
    // The first of the two rows for NxPort[0] wins; its comment is ignored.
    const std::pair<const char*, long> longs[] = {
        {"maxPortSpeed", 2}, {"rxBufSize", 8},     {"txBufSize", 0},    {"reqC3ConCurrSeq", 4}, {"maxSeqTry", 3},
        {"maxEePair", 2},    {"currRaTov", 10000}, {"currEdTov", 2000}, {"currBbCredit", 1},    {"currBbCnt", 0}};
    for (const auto& [name, value] : longs)
        EXPECT_EQ(p0->par(name).longValue(), value) << name;
    // A maxPortSpeed field of 2 becomes 2.125e9 here, and a field of 1 becomes 1.0625e9 for
    // NxPort[1] below.
    EXPECT_DOUBLE_EQ(p0->par("currPortSpeed").doubleValue(), 2.125e9);
    // R_T_TOV keeps the value as written in the row, 100, and NxPort[1]'s row gives 0.1.
    EXPECT_DOUBLE_EQ(p0->par("rtTov").doubleValue(), 100);
    EXPECT_TRUE(p0->par("fcpIni").boolValue());
    EXPECT_STREQ(p0->par("fcCtrl").stringValue(), "FcCtrlA");
    // Port names are handed out in initialisation order.
    EXPECT_EQ(p0->par("portName").longValue(), 100000);
    // Two reads took 100000 and 100001, so root's iniEqName holds the next free name, 100002.
    EXPECT_EQ(p1->par("portName").longValue(), 100001);
    EXPECT_EQ(root->par("iniEqName").longValue(), 100002);
    // The row of NxPort[1] that begins with a blank is ignored: the next one wins.
    EXPECT_DOUBLE_EQ(p1->par("currPortSpeed").doubleValue(), 1.0625e9);
    EXPECT_DOUBLE_EQ(p1->par("rtTov").doubleValue(), 0.1);
    EXPECT_EQ(p1->par("maxSeqTry").longValue(), 2);
    // Only switch ports get areaId.
    EXPECT_FALSE(p0->hasPar("areaId"));
    EXPECT_STREQ(p0->par("gbStr").stringValue(), "FcCtrlA_For_FC_Ports");
    // The row's last field names the CPU file that is opened as name plus ".ini"; cpuClock and
    // instrNumMean come from FcCtrlA's file, not from the row.
    FcPortTiming* block = fc_port_timing(ctrl(p1), p1);
    EXPECT_DOUBLE_EQ(block->cpuClock, 400);
    EXPECT_DOUBLE_EQ(block->fcSeqSeg->instrNumMean, 1000);
}

TEST_F(PortSectionTest, ArrayBoardPortIsKeyedByBoardAndPortAndMayBeATarget)
{
    cModule* array = device("Array", "array.conf");
    // Chip[1] is the board, so the array row is keyed by board 1 and port 0.
    cModule* p = port(compound("Chip", array, 1, 2), "NxPort", 0);
    ASSERT_EQ(read(p), "");
    // Array ports may be targets, so this row's FCP field leaves fcpIni false, unlike a host port.
    EXPECT_FALSE(p->par("fcpIni").boolValue());
    EXPECT_DOUBLE_EQ(p->par("rtTov").doubleValue(), 100);
    EXPECT_EQ(p->par("rxBufSize").longValue(), 16);
    EXPECT_EQ(p->par("reqC3ConCurrSeq").longValue(), 255);
    EXPECT_STREQ(p->par("gbStr").stringValue(), "FcCtrlB_For_FC_Ports");
}

// The switch section has no closing marker, so rows are read up to the end of the file.
TEST_F(PortSectionTest, SwitchSectionRunsToTheEndOfTheFile)
{
    cModule* sw = device("Switch", "switch.conf");
    cModule* p = port(sw, "SwPort", 3);
    ASSERT_EQ(read(p), "");
    EXPECT_EQ(p->par("areaId").longValue(), 255);
    EXPECT_FALSE(p->par("bPortFlag").boolValue());
    EXPECT_DOUBLE_EQ(p->par("rtTov").doubleValue(), 100);
    EXPECT_EQ(p->par("rxBufSize").longValue(), 32);
    EXPECT_EQ(p->par("reqConCurrSeq").longValue(), 16);
    // reqRaTov exists on the port, while reqEdTov at the next line is present but holds no value.
    EXPECT_TRUE(p->hasPar("reqRaTov"));
    EXPECT_FALSE(p->par("reqEdTov").hasValue());
    EXPECT_EQ(p->par("maxEePair").longValue(), 0);
    // Switch rows have no FCP field, so no fcpIni is added.
    EXPECT_FALSE(p->hasPar("fcpIni"));
}

// A port without a row is named with where its row was looked for: in the
// section, from its marker's line, or in a file that has no such section.
TEST_F(PortSectionTest, HostSectionEndsAtTwoPointOneAndNamesTheMissingPort)
{
    // All three failures share this head; only the reason after the newline changes.
    const std::string missing = "---> Missing settings for Velmora.Host.NxPort[2]. Please check section [2] of the "
                                "file \"host.conf\"\n";
    cModule* p = port(device("Host", "host.conf"), "NxPort", 2);
    EXPECT_EQ(read(p), missing + "Section [2] of the file \"host.conf\", whose marker is on line 6, has no row for it");
    writeFile("host.conf", "");
    EXPECT_EQ(read(p), missing + "The file \"host.conf\" is empty");
    // " [2]" begins with a blank, so it is not taken as a marker, and the file has no section [2].
    writeFile("host.conf", "[1]\nhead\n32 66 HostCpu 8 64 16\n [2]\nhead\n2 2 100 I 8 0 4 3 2 FcCtrlA\n");
    EXPECT_EQ(read(p), missing + "No line of the file \"host.conf\" begins with \"[2]\", the section's marker, which "
                                 "is written from the line's first column");
}

TEST_F(PortSectionTest, EveryFieldCheckStopsTheRunWithItsMessage)
{
    // This is appended only to messages that end in '.', followed by the case's line detail.
    const std::string file = " Please check section [2] of the file \"t.conf\"";
    struct Case {
        const char* kind;
        const char* rows;
        std::string message;
        // With no line detail, the expected text ends at the file suffix.
        std::string line = ""; // after the file: the row's line
    };
    const std::string line3 = "\nLine 3 \"";
    // The fixture's RANGES_LISTED is appended to every message that reports a range.
    const std::string ranges = RANGES_LISTED;
    const Case cases[] = {
        {"NxPort", "0 2 100 I 8 0 4 3 2 FcCtrlA extra", "---> NxPort[0] : at most 10 parameters can be setup.",
         line3 + "0 2 100 I 8 0 4 3 2 FcCtrlA extra\" holds 11 fields where the section's rows hold at most 10"},
        {"NxPort", "0 2 100 I 8 0 4 3 2", "---> NxPort[0] : missing parameter(s).",
         line3 + "0 2 100 I 8 0 4 3 2\" holds 9 fields where the section's rows hold at least 10"},
        // A comment is written as the format has it, from ';'.
        {"NxPort", "# port speed R_T_TOV FCP RxBuf TxBuf C3 MaxSeqTry MaxPeerPort CPU",
         "---> NxPort[0] : at most 10 parameters can be setup.",
         line3 + "# port speed R_T_TOV FCP RxBuf TxBuf C3 MaxSeqTry MaxPeerPort CPU\" holds 11 fields where the "
                 "section's rows hold at most 10: a comment begins with ';', not '#'"},
        {"NxPort", "0 4 100 I 8 0 4 3 2 FcCtrlA",
         "---> NxPort[0] : invalid portSpeed setting. Currently we only support 1G and 2G. Please choose 1 for 1G or "
         "2 for 2G.",
         "\nLine 3, field 2 \"4\": portSpeed must be within {1,2}" + ranges},
        {"NxPort", "0 2 10 I 8 0 4 3 2 FcCtrlA",
         "---> NxPort[0] : invalid R_T_TOV. Must be either 100ms or 100us. Please choose 100 for 100ms or 0.1 for "
         "100us.",
         "\nLine 3, field 3 \"10\": R_T_TOV must be within {0.1,100} ms" + ranges},
        {"NxPort", "0 2 100 X 8 0 4 3 2 FcCtrlA",
         "---> NxPort[0] : invalid FCP Feature. Please choose I for Initiator or T for Target."},
        {"NxPort", "0 2 100 t 8 0 4 3 2 FcCtrlA", "---> NxPort[0] : Host NxPort must not be Target."},
        {"NxPort", "0 2 100 I 0 0 4 3 2 FcCtrlA", "---> NxPort[0] : receiver buffer size should > 0.",
         "\nLine 3, field 5 \"0\": RxBuf must be within [1,65535]" + ranges},
        {"NxPort", "0 2 100 I 8 -1 4 3 2 FcCtrlA", "---> NxPort[0] : trasmitter buffer size should >= 0.",
         "\nLine 3, field 6 \"-1\": TxBuf must be within [0,2147483647]" + ranges},
        {"NxPort", "0 2 100 I 8 0 256 3 2 FcCtrlA",
         "---> NxPort[0] : Class-3 ConCurrent Sequence must be within [1,255].",
         "\nLine 3, field 7 \"256\": C3Seq must be within [1,255]" + ranges},
        {"NxPort", "0 2 100 I 8 0 0 3 2 FcCtrlA",
         "---> NxPort[0] : Class-3 ConCurrent Sequence must be within [1,255].",
         "\nLine 3, field 7 \"0\": C3Seq must be within [1,255]" + ranges},
        {"NxPort", "0 2 100 I 8 0 4 0 2 FcCtrlA", "---> NxPort[0] : MaxSeqTry should > 0.",
         "\nLine 3, field 8 \"0\": MaxSeqTry must be within [1,2147483647]" + ranges},
        {"NxPort", "0 2 100 I 8 0 4 3 0 FcCtrlA", "---> NxPort[0] : MaxPeerPort should > 0.",
         "\nLine 3, field 9 \"0\": MaxPeerPort must be within [1,65534]" + ranges},
        // Fields are counted before the key is compared; missing fields of another port's row do not matter.
        {"NxPort", "5 2 100 I 8 0 4 3 2 FcCtrlA x\n0 2 100 I 8 0 4 3 2 FcCtrlA",
         "---> NxPort[5] : at most 10 parameters can be setup.",
         line3 + "5 2 100 I 8 0 4 3 2 FcCtrlA x\" holds 11 fields where the section's rows hold at most 10"},
        {"NxPort", "5 2\n0 2 100 I 8 0 4 3 2 FcCtrlA", ""},
        // In a host file a later marker is a row whose first field reads as 0.
        {"NxPort", "[3]\n0 2 100 I 8 0 4 3 2 FcCtrlA", "---> NxPort[0] : missing parameter(s).",
         line3 + "[3]\" holds 1 field where the section's rows hold at least 10: a section marker out of its place is "
                 "read as a row"},
        {"Chip", "1 0 2 100 I 8 0 4 3 2 FcCtrlA x", "---> Chip[1].NxPort[0] : at most 11 parameters can be setup.",
         line3 + "1 0 2 100 I 8 0 4 3 2 FcCtrlA x\" holds 12 fields where the section's rows hold at most 11"},
        {"Chip", "1 0 2 100 I 8 0 4 3 0 FcCtrlA", "---> Chip[1].NxPort[0] : MaxPeerPort should > 0.",
         "\nLine 3, field 10 \"0\": MaxPeerPort must be within [1,65534]" + ranges},
        {"SwPort", "0 0 2 100 n 8 0 0 FcCtrlA x", "---> SwPort[0] : at most 9 parameters can be setup.",
         line3 + "0 0 2 100 n 8 0 0 FcCtrlA x\" holds 10 fields where the section's rows hold at most 9"},
        {"SwPort", "0 256 2 100 n 8 0 0 FcCtrlA", "---> SwPort[0] : invalid Area_ID. Must within [0,255].",
         "\nLine 3, field 2 \"256\": Area_ID must be within [0,255]" + ranges},
        {"SwPort", "0 -1 2 100 n 8 0 0 FcCtrlA", "---> SwPort[0] : invalid Area_ID. Must within [0,255].",
         "\nLine 3, field 2 \"-1\": Area_ID must be within [0,255]" + ranges},
        {"SwPort", "0 0 2 100 Y 8 0 0 FcCtrlA",
         "---> SwPort[0] : currently we do not support B_Port. Please set B_Port as n or N."},
        {"SwPort", "0 0 2 100 n 0 0 0 FcCtrlA", "---> SwPort[0] : receiver buffer size should > 0.",
         "\nLine 3, field 6 \"0\": RxBuf must be within [1,65535]" + ranges},
        {"NxPort", "0 2 100 I 8 0 4 3 2 NoSuchCpu",
         "---> Couldn't open file \"NoSuchCpu.ini\": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        std::string expected = c.message;
        // Messages that do not end in '.', such as the CPU-file open failure, or an empty expected
        // text for a clean read, get no suffix. For example, "...should > 0." becomes "...should >
        // 0. Please check section [2] of the file \"t.conf\"\nLine 3, field 5 ...".
        if (!expected.empty() && expected.back() == '.')
            expected += file + c.line;
        EXPECT_EQ(errorFor(c.kind, c.rows), expected);
    }
}

// A file saved with a byte-order mark reads as one without; a row hidden by
// its indent, and a second row of a port, are still passed over as the format
// has it, but told once with their lines.
TEST_F(PortSectionTest, RowsPassedOverAreToldWithTheirLines)
{
    writeFile("t.conf", "\xEF\xBB\xBF[2]\nheader\n0 2 100ms I 8 0 4 3 2 FcCtrlA\n 1 2 100 I 8 0 4 3 2 FcCtrlA\n"
                        "1 1 100 I 8 0 4 3 2 FcCtrlA\n0 1 100 I 8 0 4 3 2 FcCtrlA\n[2.1]\n");
    cModule* dev = device("Dev", "t.conf");
    cModule* p0 = port(dev, "NxPort", 0);
    cModule* p1 = port(dev, "NxPort", 1);
    ASSERT_EQ(read(p0), "");
    ASSERT_EQ(read(p1), "");
    EXPECT_EQ(p0->par("maxPortSpeed").longValue(), 2);
    EXPECT_DOUBLE_EQ(p0->par("rtTov").doubleValue(), 100);
    EXPECT_EQ(p1->par("maxPortSpeed").longValue(), 1);
    const std::string in = ". Please check section [2] of the file \"t.conf\"";
    const auto log = readLines("logs/Warnings.log");
    ASSERT_EQ(log.size(), 4u) << readFile("logs/Warnings.log");
    EXPECT_EQ(log[2].substr(log[2].find("WARNING: ")),
              "WARNING: ---> Line 4 begins with a blank or a TAB, so it is ignored" + in);
    EXPECT_EQ(log[3].substr(log[3].find("WARNING: ")),
              "WARNING: ---> Line 6, field 1 \"0\" repeats the port of line 3; this row is ignored" + in);
}

TEST_F(PortSectionTest, OnlyExactRtTovValuesPassButTheirSpellingsMayDiffer)
{
    // Each spelling parses to exactly 100 or exactly 0.1, so each one passes.
    for (const char* value : {"100", "100.0", "1e2", "0.1", "1e-1"})
        EXPECT_EQ(errorFor("NxPort", std::string("0 2 ") + value + " I 8 0 4 3 2 FcCtrlA"), "") << value;
    // 0.10001 is close to 0.1 but not equal to it, so the R_T_TOV check rejects it.
    EXPECT_NE(errorFor("NxPort", "0 2 0.10001 I 8 0 4 3 2 FcCtrlA"), "");
}

} // namespace
