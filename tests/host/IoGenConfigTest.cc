/*
 * Tests how the I/O generator reads a host's workload sections: tables [3], IO patterns [3.1], and
 * size, block and gap patterns [3.1.1] to [3.1.3]. A parameterised suite starts from one valid
 * five-section workload, replaces one section's rows in each case, and compares the exact stopping
 * message. Further tests cover warnings for numbers read only by their leading digits and for
 * pattern names given twice, run-wide root settings, distribution parameters checked at set-up,
 * and limits that keep set-up finite. The rest cover set-up progress reports, the dump of the
 * resolved tables, and separate source sets per table. Tests needing several fresh networks call
 * deleteNetwork, TearDown and SetUp, in that order, between runs.
 */
#include "device/SettingCatalogue.h"
#include "host/IoGenerator.h"
#include "tests/host/IoGenFixture.h"

namespace {

const std::string TABLES = "LunA 10 0 Mixed\n";
const std::string IO_PATTERNS = "Mixed 70 Sz Blk Gap\n";
// The fields are name, distribution, RNG#, Par1, Par2 and Par3, and "-" marks a field not given.
// Here Par1 is 4 and Par2 is 8.
const std::string SIZES = "Sz uniform 1 4 8 -\n";
const std::string BLOCKS = "Blk seq_block 0 0 - -\n";
// Eleven fields: name, distribution, RNG#, MinGap, OnShape, OffShape, Load, Srcs, Par1, Par2 and
// Par3. Here only RNG# 3 and Par1 2 are given.
const std::string GAPS = "Gap exponential 3 - - - - - 2 - -\n";

// A workload with one section's rows replaced.
struct Variant {
    const char* what;
    // Every section defaults to its valid rows, so a case only assigns the one it breaks.
    std::string tables = TABLES, ioPatterns = IO_PATTERNS, sizes = SIZES, blocks = BLOCKS, gaps = GAPS;
    std::string error;
};

// Starts a case from the valid workload with its label and the full message expected.
Variant variant(const char* what, std::string error)
{
    Variant v;
    v.what = what;
    v.error = std::move(error);
    return v;
}

// Combines the generator fixture with gtest's parameter interface, so each Variant runs as its own
// test.
class IoGenConfigTest : public IoGenTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(IoGenConfigTest, ABadWorkloadStopsTheRunWithItsMessage)
{
    const Variant& v = GetParam();
    // runError gives the text of the error the run stops with, which is compared in full.
    genHost("Host1", IoGenTest::workload(v.tables, v.ioPatterns, v.sizes, v.blocks, v.gaps));
    EXPECT_EQ(runError(), v.error) << v.what;
}

std::vector<Variant> badWorkloads()
{
    const std::string in = " of the file \"Host1.conf\"";
    const std::string ranges = RANGES_LISTED;
    std::vector<Variant> list;
    // `line` follows the file: the message's line that names the row.
    auto add = [&](const char* what, const std::string& error, auto change, const std::string& line = "") {
        // Each case states only the parts that differ: the first line, then the file suffix, then
        // the optional line that names the row.
        Variant v = variant(what, error + in + line);
        change(v);
        list.push_back(v);
    };
    add(
        "uniform without Par2", "---> \"Sz\" : missing or incorrect parameter(s). Please check section [3.1.1]",
        [](Variant& v) { v.sizes = "Sz uniform 1 4 - -\n"; },
        "\nLine 13, field 5 \"-\": Par2 is not given, where uniform takes 2 parameters");
    // A negative Par1 does not produce a range error. It is read as not given, so normal, which
    // needs 2 parameters, is one short.
    add(
        "negative normal mean", "---> \"Blk\" : missing or incorrect parameter(s). Please check section [3.1.2]",
        [](Variant& v) { v.blocks = "Blk normal 1 -5 2 -\n"; },
        "\nLine 16, field 4 \"-5\": Par1 below 0 reads as not given, where normal takes 2 parameters");
    add(
        "self_sim without Srcs", "---> \"Gap\" : missing or incorrect parameter(s). Please check section [3.1.3]",
        [](Variant& v) { v.gaps = "Gap self_sim 1 10 1.5 1.5 100 - - - -\n"; },
        "\nLine 19, field 8 \"-\": Srcs is not given, where self_sim takes 5 parameters");
    add(
        "self_sim on generator 32",
        "---> \"Gap\" : invalid RNG# 32. Must be within [0,31]. Please check section "
        "[3.1.2]",
        [](Variant& v) { v.gaps = "Gap self_sim 32 10 1.5 1.5 100 2 - - -\n"; },
        "\nLine 19, field 3 \"32\": RNG# must be within [0,31]" + ranges);
    // A "-" RNG# reads as -1, which falls outside [0,31], so the range message is given rather
    // than a missing-parameter one.
    add(
        "size on generator -1", "---> \"Sz\" : invalid RNG# -1. Must be within [0,31]. Please check section [3.1.1]",
        [](Variant& v) { v.sizes = "Sz uniform - 4 8 -\n"; },
        "\nLine 13, field 3 \"-\": RNG# must be within [0,31]" + ranges);
    add("unknown gap dist", "---> \"Gap\" : invalid distribution function  \"pareto\". Please check section [3.1.3]",
        [](Variant& v) { v.gaps = "Gap pareto 1 - - - - - 1 1 1\n"; });
    // Counts the fields: "Sz uniform 1 4 8 - 9" has 7, one more than the 6 a size row may hold.
    add(
        "seven size fields",
        "---> \"Sz\" : at most 6 parameters can be setup for Size Pattern Table. Please check section [3.1.1]",
        [](Variant& v) { v.sizes = "Sz uniform 1 4 8 - 9\n"; },
        "\nLine 13 \"Sz uniform 1 4 8 - 9\" holds 7 fields where the section's rows hold at most 6");
    add(
        "three table fields", "---> \"LunA\" : missing parameter(s). Please check section [3]",
        [](Variant& v) { v.tables = "LunA 10 0\n"; },
        "\nLine 7 \"LunA 10 0\" holds 3 fields where the section's rows hold at least 4");
    add(
        "twelve gap fields",
        "---> \"Gap\" : at most 11 parameters can be setup for Gap Pattern Table. Please check section [3.1.3]",
        [](Variant& v) { v.gaps = "Gap exponential 3 - - - - - 2 - - -\n"; },
        "\nLine 19 \"Gap exponential 3 - - - - - 2 - - -\" holds 12 fields where the section's rows hold at most 11");
    // Because of the letter l, "[3.1.l]" is not taken for a marker. It is read as a row of [3.1]
    // with 3 fields, below the 5 a row needs.
    add(
        "a typo in a section marker", "---> \"[3.1.l]\" : missing parameter(s). Please check section [3.1]",
        [](Variant& v) { v.ioPatterns += "[3.1.l] size patterns\n"; },
        "\nLine 11 \"[3.1.l] size patterns\" holds 3 fields where the section's rows hold at least 5: it is read as "
        "a row, for a section marker is \"[\", the section's number and \"]\"");
    add("long LUN_WWN", "---> Invalid LUN_WWN[LunAAAAAAAAAAAAAA]. Must not exceed 16 char. Please check section [3]",
        [](Variant& v) { v.tables = "LunAAAAAAAAAAAAAA 10 0 Mixed\n"; });
    add("long gap name",
        "---> Invalid Gap Pattern[GapGapGapGapGapGap]. Must not exceed 16 char. Please check section [3.1.2]",
        [](Variant& v) { v.gaps = "GapGapGapGapGapGap exponential 3 - - - - - 2 - -\n"; });
    add("long block name in an IO pattern",
        "---> \"Mixed\" : invalid Block Pattern[BlkBlkBlkBlkBlkBlk]. Must not exceed 16 char. Please check section "
        "[3.1]",
        [](Variant& v) { v.ioPatterns = "Mixed 70 Sz BlkBlkBlkBlkBlkBlk Gap\n"; });
    add("no IO pattern", "---> \"LunA\" : Found no IO Pattern named \"Other\". Please check section [3]",
        [](Variant& v) { v.tables = "LunA 10 0 Other\n"; });
    add("no gap pattern", "---> \"Mixed\" : Found no Gap Pattern named \"Gap\". Please check section [3.1]",
        [](Variant& v) { v.gaps = "Gap2 exponential 3 - - - - - 2 - -\n"; });
    // An IoNum of 0 falls below the lower bound of 1.
    add(
        "IoNum 0", "---> \"LunA\" : invalid IoNum 0. Must > 0. Please check section [3]",
        [](Variant& v) { v.tables = "LunA 0 0 Mixed\n"; },
        "\nLine 7, field 2 \"0\": IoNum must be within [1,1000000000000]" + ranges);
    add(
        "negative start", "---> \"LunA\" : invalid Start Time -2.000000. Must >= 0ms. Please check section [3]",
        [](Variant& v) { v.tables = "LunA 10 -2 Mixed\n"; },
        "\nLine 7, field 3 \"-2\", the StartTime in ms, is below 0" + ranges);
    // -5e-324 is the smallest negative double. %f prints it as -0.000000, yet it is still below 0
    // and refused.
    add(
        "a start below 0 by the least amount",
        "---> \"LunA\" : invalid Start Time -0.000000. Must >= 0ms. Please check section [3]",
        [](Variant& v) { v.tables = "LunA 10 -5e-324 Mixed\n"; },
        "\nLine 7, field 3 \"-5e-324\", the StartTime in ms, is below 0" + ranges);
    // Numbers keep their leading-digit reading, so "0x1F4" reads as 0 and fails the IoNum check.
    // Its text is still quoted as written.
    add(
        "IoNum in hexadecimal", "---> \"LunA\" : invalid IoNum 0x1F4. Must > 0. Please check section [3]",
        [](Variant& v) { v.tables = "LunA 0x1F4 0 Mixed\n"; },
        "\nLine 7, field 2 \"0x1F4\": IoNum must be within [1,1000000000000]" + ranges);
    add("block patterns before size patterns",
        "---> Section marker \"[3.1.2]\" on line 11 is out of place. Please check section [3.1]",
        [](Variant& v) { v.ioPatterns += "[3.1.2] block patterns\nBlk seq_block 0 0 - -\n"; });
    add("IO patterns twice", "---> Section marker \"[3.1]\" on line 14 is out of place. Please check section [3.1.1]",
        [](Variant& v) { v.sizes += "[3.1] IO patterns again\n"; });
    add(
        "ratio 101", "---> \"Mixed\" : invalid R/W ratio 101. Must be within [0,100]. Please check section [3.1]",
        [](Variant& v) { v.ioPatterns = "Mixed 101 Sz Blk Gap\n"; },
        "\nLine 10, field 2 \"101\": R/W must be within [0,100]" + ranges);
    // A ratio of "-" reads as -1 and fails the [0,100] range.
    add(
        "ratio not given", "---> \"Mixed\" : invalid R/W ratio -1. Must be within [0,100]. Please check section [3.1]",
        [](Variant& v) { v.ioPatterns = "Mixed - Sz Blk Gap\n"; },
        "\nLine 10, field 2 \"-\": R/W must be within [0,100]" + ranges);
    // The original Sz row plus the eight added here makes nine size patterns, one more than the
    // maxIoGen of 8.
    add("nine size rows",
        "---> Cannot allocate a Size Patterns table. Must enlarge the value of MaxIoGen. Current value is 8. Please "
        "check section [1]",
        [](Variant& v) {
            for (int i = 0; i < 8; ++i)
                v.sizes += "Sz" + std::to_string(i) + " uniform 1 4 8 -\n";
        });
    // MaxIoGen is no setting a user has: a second line names the one.
    list.back().error +=
        "\nMaxIoGen is maxIoGen, the rows each workload section of a host may hold: maxIoGen = 8 in the file "
        "\"omnetpp.ini\"" +
        ranges;
    return list;
}

// Variant has no printable name, so the cases are named Case0, Case1 and so on, in list order.
INSTANTIATE_TEST_SUITE_P(Workloads, IoGenConfigTest, ::testing::ValuesIn(badWorkloads()),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(IoGenTest, AWorkloadWithoutIoPatternsCannotAssignThem)
{
    // Only section [3] is written, so the table's IoPattern Mixed can match nothing.
    writeFile("Host1.conf", "[3]\nLUN_WWN IoNum StartTime IoPattern\nLunA 10 0 Mixed\n");
    // The IoGenerator is created directly on a bare compound host that carries only confFile.
    auto* host = new cCompoundModule("Host1", root);
    host->addPar("confFile").setStringValue("Host1.conf");
    findModuleType("IoGenerator")->create("IoGen", host);
    EXPECT_EQ(runError(), "---> IO Generator setting error. Cannot assign IO Patterns. Please check section [3] of "
                          "the file \"Host1.conf\"");
}

// Numbers keep their leading-digit reading and the first pattern of a name
// is the one used, as stored workloads rely on; what that passes over is
// told with its line. Units of a field's own are no loss.
TEST_F(IoGenTest, NumbersCutShortAndPatternsNamedTwiceAreToldWithTheirLines)
{
    // "5e2" and "1,500" read as 5 and 1, each with a warning. "100ms", "4KB" and "8KB" read as
    // 100, 4 and 8 without one. The second Sz and the second Gap rows are ignored, so the first of
    // each is kept.
    genHost("Host1", workload("LunA 5e2 0 Mixed\nLunB 1,500 100ms Mixed\n", IO_PATTERNS,
                              "Sz uniform 1 4KB 8KB -\nSz uniform 1 16 32 -\n", BLOCKS,
                              GAPS + "Gap uniform 3 - - - - - 1 2 -\n"));
    simulation.callInitialize();
    auto* gen = static_cast<IoGenerator*>(root->submodule("Host1")->submodule("IoGen"));
    ASSERT_EQ(gen->tables().size(), 2u);
    EXPECT_EQ(gen->tables()[0].IoNum, 5);
    EXPECT_EQ(gen->tables()[1].IoNum, 1);
    EXPECT_EQ(gen->tables()[1].StartTime, 100);
    EXPECT_EQ(gen->tables()[0].size.Par1, 4);
    EXPECT_EQ(gen->tables()[0].size.Par2, 8);
    EXPECT_EQ(gen->tables()[0].gap.dist, "exponential");

    const std::string in = ". Please check section ";
    const std::string file = " of the file \"Host1.conf\"";
    const std::vector<std::string> told = {
        "---> Line 7, field 2 \"5e2\" reads as 5: the text after the number is ignored" + in + "[3]" + file,
        "---> Line 8, field 2 \"1,500\" reads as 1: the text after the number is ignored" + in + "[3]" + file,
        "---> Line 15, field 1 \"Sz\" names the Size Pattern of line 14 again; this row is ignored" + in + "[3.1.1]" +
            file,
        "---> Line 22, field 1 \"Gap\" names the Gap Pattern of line 21 again; this row is ignored" + in + "[3.1.3]" +
            file,
    };
    const auto log = readLines("Warnings.log");
    // The warnings follow the log's first two lines. Each is compared from "WARNING: " onward,
    // skipping any prefix before it.
    ASSERT_EQ(log.size(), 2 + told.size()) << readFile("Warnings.log");
    for (size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(log[2 + i].substr(log[2 + i].find("WARNING: ")), "WARNING: " + told[i]);
    simulation.callFinish();
}

TEST_F(IoGenTest, RunWideSettingsAreChecked)
{
    // A maxIoGen of 0 falls below 1, and the second line gives its value and range.
    root->par("maxIoGen").setLongValue(0);
    genHost("Host1", workload(TABLES, IO_PATTERNS, SIZES, BLOCKS, GAPS));
    EXPECT_EQ(runError(), "---> Invalid setup for \"maxIoGen\". Must >= 1. Please check the file \"omnetpp.ini\"\n"
                          "maxIoGen = 0 in the file \"omnetpp.ini\": maxIoGen must be within [1,2147483647]" +
                              std::string(RANGES_LISTED));
    root->par("maxIoGen").setLongValue(8);
    root->par("ioGenTimeScale").setDoubleValue(0);
    simulation.deleteNetwork();
    // A fresh fixture rebuilds the root, so ioGenTimeScale has to be set again on the new root
    // below.
    TearDown();
    SetUp();
    root->par("ioGenTimeScale").setDoubleValue(0);
    genHost("Host1", workload(TABLES, IO_PATTERNS, SIZES, BLOCKS, GAPS));
    EXPECT_EQ(runError(), "---> Invalid \"ioGenTimeScale\". Must > 0ms. Please check the file \"omnetpp.ini\"\n"
                          "ioGenTimeScale = 0 in the file \"omnetpp.ini\": ioGenTimeScale must be within "
                          "[0.00012,1e+12] ms" +
                              std::string(RANGES_LISTED));
}

// Parameters that no draw can use stop the run at set-up, before the first
// draw, naming the pattern, the section and the file; a pattern that no
// table uses is not drawn and not checked.
TEST_F(IoGenTest, DistributionParametersThatCannotBeDrawnStopTheSetUp)
{
    const std::string in = " of the file \"Host1.conf\"";
    const std::string ranges = RANGES_LISTED;
    // Each error's second line names the row's parameters.
    const struct {
        std::string sizes, blocks, gaps, error, place;
    } cases[] = {
        {"Sz uniform 1 8 4 -\n", BLOCKS, GAPS,
         "---> \"Sz\" : invalid parameters for uniform: min above max. Please check section [3.1.1]",
         "Line 13, fields 4 to 5"},
        {SIZES, BLOCKS, "Gap weibull 3 - - - - - 2 0 -\n",
         "---> \"Gap\" : invalid parameters for weibull: shape (Par2) must be > 0: each draw divides by it. Please "
         "check section [3.1.3]",
         "Line 19, fields 9 to 10"},
        {"Sz pareto_shifted 1 0 4 1\n", BLOCKS, GAPS,
         "---> \"Sz\" : invalid parameters for pareto_shifted: shape (Par1) must be > 0: each draw divides by it. "
         "Please check section [3.1.1]",
         "Line 13, fields 4 to 6"},
        {"Sz beta 1 0 0 -\n", BLOCKS, GAPS,
         "---> \"Sz\" : invalid parameters for beta: alpha1 and alpha2 must not both be 0: each draw would be 0 / 0. "
         "Please check section [3.1.1]",
         "Line 13, fields 4 to 5"},
        {SIZES, "Blk intuniform 2 100 10 -\n", GAPS,
         "---> \"Blk\" : invalid parameters for intuniform: min above max. Please check section [3.1.2]",
         "Line 16, fields 4 to 5"},
        {SIZES, "Blk triang 2 5 1 9\n", GAPS,
         "---> \"Blk\" : invalid parameters for triang: needs min <= mode <= max. Please check section [3.1.2]",
         "Line 16, fields 4 to 6"},
        // Whole-number parameters beyond the types the draws take them in.
        {SIZES, "Blk intuniform 2 0 3000000000 -\n", GAPS,
         "---> \"Blk\" : invalid parameters for intuniform: max must be at most 2147483647. Please check section "
         "[3.1.2]",
         "Line 16, fields 4 to 5"},
        {SIZES, BLOCKS, "Gap erlang_k 3 - - - - - 5000000000 2 -\n",
         "---> \"Gap\" : invalid parameters for erlang_k: k must be at most 4294967295. Please check section "
         "[3.1.3]",
         "Line 19, fields 9 to 10"},
    };
    // Each case runs on a fresh network so that one failed set-up cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        simulation.deleteNetwork();
        TearDown();
        SetUp();
        genHost("Host1", workload(TABLES, IO_PATTERNS, c.sizes, c.blocks, c.gaps));
        EXPECT_EQ(runError(), c.error + in + "\n" + c.place + ranges);
        // A simulation time of 0 shows that the check ran during initialisation and not at the
        // first draw.
        EXPECT_EQ(simulation.simTime(), 0.0) << "checked at set-up, not at the first draw";
    }
    simulation.deleteNetwork();
    TearDown();
    SetUp();
    // "Unused" has min above max, but no table names it, so it is never checked and initialisation
    // ends with no error.
    genHost("Host1", workload(TABLES, IO_PATTERNS, SIZES + "Unused uniform 1 8 4 -\n", BLOCKS, GAPS));
    EXPECT_EQ(errorOf([] { simulation.callInitialize(); }), "");
}

// Settings that would make the set-up or the run go on for hours are
// refused with their range: a self-similar gap with more sources than any
// workload needs, a statistics period shorter than the least, and a
// workload row asking for more I/Os than the run-wide counts can add up.
TEST_F(IoGenTest, SettingsThatWouldMakeTheSetUpOrTheRunEndlessAreRefused)
{
    const std::string in = " of the file \"Host1.conf\"";
    // A Srcs of 100000000 is above the limit of 1000000, so the run stops before building any
    // source.
    genHost("Host1", workload(TABLES, IO_PATTERNS, SIZES, BLOCKS, "Gap self_sim 1 10 1.5 1.5 100 100000000 - - -\n"));
    EXPECT_EQ(runError(),
              "---> field 8 \"100000000\" of line 19 is out of range: Srcs must be within [0,1000000]. Please check "
              "section [3.1.3]" +
                  in + RANGES_LISTED);

    simulation.deleteNetwork();
    TearDown();
    SetUp();
    // 1e-6 ms is below the least ioGenTimeScale of 0.00012 ms.
    root->par("ioGenTimeScale").setDoubleValue(1e-6);
    genHost("Host1", workload(TABLES, IO_PATTERNS, SIZES, BLOCKS, GAPS));
    EXPECT_EQ(runError(), "---> 1e-06 is out of range: ioGenTimeScale must be within [0.00012,1e+12] ms. Please check "
                          "the file \"omnetpp.ini\"" +
                              std::string(RANGES_LISTED));

    simulation.deleteNetwork();
    TearDown();
    SetUp();
    // The largest 64-bit value is refused against the limit of 1e12, not wrapped.
    genHost("Host1", workload("LunA 9223372036854775807 0 Mixed\n", IO_PATTERNS, SIZES, BLOCKS, GAPS));
    EXPECT_EQ(runError(), "---> \"LunA\" : invalid IoNum 9223372036854775807. Must be within [1,1000000000000]. "
                          "Please check section [3]" +
                              in + "\nLine 7, field 2 \"9223372036854775807\": IoNum must be within [1,1000000000000]" +
                              std::string(RANGES_LISTED));
}

TEST_F(IoGenTest, ALongSetUpOfSelfSimilarSourcesTellsHowFarItIs)
{
    std::vector<std::string> told;
    // The hook collects each progress report. It is cleared after initialisation so that no later
    // run calls a lambda that refers to this test's vector.
    simulation.setSetUpProgressHook([&](const std::string& done) { told.push_back(done); });
    // With 9000 sources, reports come after 4096 and after 8192. None comes for the last 808.
    genHost("Host1", workload("LunB 4 0 Similar\n", IO_PATTERNS + "Similar 0 Sz Blk Ss\n", SIZES, BLOCKS,
                              GAPS + "Ss self_sim 4 10 1.5 1.2 2000 9000 - - -\n"));
    simulation.callInitialize();
    simulation.setSetUpProgressHook(nullptr);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Velmora.Host1.IoGen: 4096 of 9000 self-similar sources of the stream of LunB",
                        "Velmora.Host1.IoGen: 8192 of 9000 self-similar sources of the stream of LunB"}));
}

// Only the self-similar table gets a generator, and it has as many sources as its Srcs field.
TEST_F(IoGenTest, ResolvedTablesAreDumpedWithTheirPatterns)
{
    genHost("Host1", workload("LunA 10 1.5 Mixed\nLunB 4 0 Similar\n", IO_PATTERNS + "Similar 0 Sz Blk Ss\n", SIZES,
                              BLOCKS, GAPS + "Ss self_sim 4 10 1.5 1.2 2000 3 - - -\n"));
    simulation.callInitialize();
    auto* gen = static_cast<IoGenerator*>(root->submodule("Host1")->submodule("IoGen"));
    ASSERT_EQ(gen->tables().size(), 2u);
    const IoGenTable& similar = gen->tables()[1];
    EXPECT_TRUE(similar.gap.selfSim);
    ASSERT_TRUE(similar.generator);
    EXPECT_EQ(similar.generator->sources().count, 3);
    EXPECT_FALSE(gen->tables()[0].generator);
    EXPECT_EQ(similar.ratio, 0);
    EXPECT_EQ(similar.size.dist, "uniform");
    // The root's hostNum counts the hosts with a generator, here 1.
    EXPECT_EQ(rootLong("hostNum"), 1);

    const auto dump = readLines("out/iogen/Velmora.Host1.IoGen.IoGenTbl");
    // The dump's rules are 120 characters wide.
    const std::string eq(120, '='), dash(120, '-');
    const std::vector<std::string> expected = {
        eq,
        "IO Generation Table for Velmora.Host1.IoGen",
        eq,
        col("ID", 5) + col("LUN_WWN", 15) + col("IoNum", 15) + col("STime(ms)", 15) + col("IoPattern", 15),
        col("0", 5) + col("LunA", 15) + col("10", 15) + num(1.5, 4, 15) + col("Mixed", 15),
        dash,
        " |____ " + col("IoPattern", 15) + col("R/W", 8) + col("SizPattern", 15) + col("BlkPattern", 15) +
            col("GapPattern", 15),
        "       " + col("Mixed", 15) + col("70", 8) + col("Sz", 15) + col("Blk", 15) + col("Gap", 15),
        dash,
        "        |____ " + col("SizPattern", 15) + col("RNG_NAME", 15) + col("RNG#", 8) + col("Par1", 15) +
            col("Par2", 15) + col("Par3", 15),
        std::string(14, ' ') + col("Sz", 15) + col("uniform", 15) + col("1", 8) + num(4, 4, 15) + num(8, 4, 15) +
            col("xxxxx", 15),
        "        |____ " + col("BlkPattern", 15) + col("RNG_NAME", 15) + col("RNG#", 8) + col("Par1", 15) +
            col("Par2", 15) + col("Par3", 15),
        std::string(14, ' ') + col("Blk", 15) + col("seq_block", 15) + col("0", 8) + num(0, 4, 15) + col("xxxxx", 15) +
            col("xxxxx", 15),
    };
    // The size check pins the dump's full length. Only the prefix, the gap header and row at 12
    // and 13 lines past it, and the closing rule are compared.
    ASSERT_EQ(dump.size(), expected.size() + 2 + 12 + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(dump[i], expected[i]) << i;
    EXPECT_EQ(dump[expected.size() + 12], "        |____ " + col("GapPattern", 15) + col("RNG_NAME", 15) +
                                              col("RNG#", 8) + col("MinGap", 15) + col("OnShape", 15) +
                                              col("OffShape", 15) + col("Load(IOPS)", 15) + col("Srcs", 8));
    EXPECT_EQ(dump[expected.size() + 13], std::string(14, ' ') + col("Ss", 15) + col("self_sim", 15) + col("4", 8) +
                                              num(10, 4, 15) + num(1.5, 4, 15) + num(1.2, 4, 15) + col("2000", 15) +
                                              col("3", 8));
    EXPECT_EQ(dump.back(), eq);
    simulation.callFinish();
}

TEST_F(IoGenTest, TablesNamingOneSelfSimilarGapGetSourceSetsOfTheirOwn)
{
    // Both tables name the one gap Ss. Each gets its own generator object, each with the 2 sources
    // Srcs gives.
    genHost("Host1", workload("LunA 10 0 Similar\nLunB 10 0 Similar\n", "Similar 50 Sz Blk Ss\n", SIZES, BLOCKS,
                              "Ss self_sim 4 10 1.5 1.2 2000 2 - - -\n"));
    simulation.callInitialize();
    auto* gen = static_cast<IoGenerator*>(root->submodule("Host1")->submodule("IoGen"));
    ASSERT_TRUE(gen->tables()[0].generator && gen->tables()[1].generator);
    EXPECT_NE(gen->tables()[0].generator.get(), gen->tables()[1].generator.get());
    EXPECT_EQ(gen->tables()[1].generator->sources().count, 2);
    simulation.callFinish();
}

} // namespace
