/*
 * Tests of the processor module that sits between the chip and the LUN controllers. Each test
 * scripts what the chip sends (chipOut) and what each controller answers (lunPlay), then builds
 * the array from settings text and runs it. The checks cover four things: what every controller
 * heard and when, what reached the chip, the parameters and utilisation file the processor writes,
 * and the exact error or warning texts for bad settings. Scripts must be set before build, and
 * build must come before the run. renew resets the fixture between cases within one test.
 */
#include "device/SettingCatalogue.h"
#include "tests/array/CtrlMemFixture.h"

namespace {

using Outgoing = ArrayTest::Outgoing;

// The factory is a plain function pointer, so only captureless lambdas and free functions like the
// two below fit.
Outgoing fromChip(double t, cMessage* (*make)())
{
    return {t, make};
}

// IoId 77 matches the SEND_CMD_COMP that LUN 2's script answers with, and that response is
// expected back at the chip.
cMessage* scsiCmdForLun2()
{
    auto* cmd = new ScsiCmdRecvd("SCSI_CMD_RECVD", SCSI_CMD_RECVD);
    cmd->setLun(2);
    cmd->setIoId(77);
    return cmd;
}

// The event carries its own fc4Index; the test checks only how the processor copies it to each
// controller.
cMessage* devDown()
{
    auto* m = new cMessage("DEV_DOWN", DEV_DOWN, 0);
    m->addPar("fc4Index").setLongValue(1);
    return m;
}

// Set-up, the LUN table and the router: commands go to the controller of
// their LUN, a port event to every controller in LUN order, one task at a
// time; whatever a controller is given holds the processor, and its time is
// charged to that LUN, until the controller's NEXT_MSG.
TEST_F(CtrlMemTest, RoutesTasksOneAtATimeAndChargesEachLun)
{
    // All three chip messages arrive at 1 ms, but the processor handles them one task at a time.
    // The command holds LUN 2 until 1.5 ms. The event then goes to LUN 0 (1.5–2 ms), LUN 1 (2–2.5
    // ms) and LUN 2 (2.5–3 ms).
    chipOut = {
        fromChip(0.001, scsiCmdForLun2),
        fromChip(0.001, devDown),
        fromChip(0.001, [] { return new cMessage("CREATE_IT_PATH", CREATE_IT_PATH, 0); }),
        fromChip(0.004, [] { return new cMessage("RMT_IO_GEN_RDY", RMT_IO_GEN_RDY, 0); }),
    };
    // Every controller here keeps the processor 0.5 ms per task, which gives the hold times traced
    // in the checks below.
    lunPlay(1, "LunOne", {}, 0.0005);
    // LUN 2 also answers on to_cpu at 5 ms. That is after all of its tasks, so the answer routes
    // straight to the chip.
    lunPlay(2, "LunTwo",
            {{0.005, "to_cpu", -1,
              [] {
                  auto* rsp = new SendCmdComp("SEND_CMD_COMP", SEND_CMD_COMP);
                  rsp->setChipId(0);
                  rsp->setIoId(77);
                  return static_cast<cMessage*>(rsp);
              }}},
            0.0005);
    // LUN 0 is scripted with an empty name; it still hears the event and the announcement.
    lunPlay(0, "", {}, 0.0005);
    // MaxArrLun 3 gives controllers 0 to 2. The false flag yields the "N" write-through field that
    // a later test edits to "Yes".
    build(conf(3, "1", false));
    // Ending at 25 ms leaves three periods of 10 ms (0, 10 and 20), which rows(..., 3) reads
    // below.
    endRunAt(0.025);
    ASSERT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED) << console.str();

    // Set-up: what the processor publishes.
    EXPECT_EQ(array->par("pfName").longValue(), 100000);
    EXPECT_EQ(array->par("pfType").longValue(), 2);
    EXPECT_EQ(root->par("equipId").longValue(), 1);
    EXPECT_DOUBLE_EQ(array->par("cswBusWidth").doubleValue(), 64);
    EXPECT_DOUBLE_EQ(array->par("cswDlyUS").doubleValue(), 2);
    EXPECT_EQ(std::string(array->par("cpuModel").stringValue()), "CtrlMemCpu");
    EXPECT_FALSE(array->par("cchWriteThru").boolValue());
    EXPECT_EQ(std::string(array->par("cchUpdName").stringValue()), "None");
    EXPECT_FALSE(array->par("enableCchCln").boolValue());
    EXPECT_EQ(cmc->par("arrLunNum").longValue(), 3);
    EXPECT_TRUE(cmc->par("allDone").boolValue());
    for (int i = 0; i < 3; ++i) {
        cModule* ctrl = cmc->submodule("LunCtrl", i);
        ASSERT_NE(ctrl, nullptr);
        // Each controller's to_cpu gate is wired to the processor's from_lunctrl gate of the same
        // index.
        EXPECT_EQ(ctrl->gate("to_cpu")->toGate(), cpu->gate("from_lunctrl", i));
    }

    // The command, then the event's three copies, each after the last
    // controller released; the announcement reaches all three at once.
    const auto lun0 = heardBy(0), lun1 = heardBy(1), lun2 = heardBy(2);
    ASSERT_EQ(lun2.size(), 3u);
    EXPECT_EQ(lun2[0]->name, "SCSI_CMD_RECVD");
    EXPECT_DOUBLE_EQ(lun2[0]->time, 0.001);
    // The processor stamps the routed command with the chip it came from, chip 0.
    EXPECT_EQ(lun2[0]->msg->par("chipId").longValue(), 0);
    ASSERT_EQ(lun0.size(), 2u);
    ASSERT_EQ(lun1.size(), 2u);
    EXPECT_EQ(lun0[0]->name, "DEV_DOWN");
    // 1.5 ms is 1 ms plus LUN 2's 0.5 ms hold on the command; each next copy waits for the
    // previous controller's release.
    EXPECT_DOUBLE_EQ(lun0[0]->time, 0.0015);
    EXPECT_EQ(lun0[0]->msg->par("lunCtrlIdx").longValue(), 0);
    EXPECT_EQ(lun0[0]->msg->par("chipId").longValue(), 0);
    // LUN 1 waits for LUN 0's release at 2 ms, and LUN 2 for LUN 1's at 2.5 ms.
    EXPECT_DOUBLE_EQ(lun1[0]->time, 0.002);
    EXPECT_EQ(lun2[1]->name, "DEV_DOWN");
    EXPECT_DOUBLE_EQ(lun2[1]->time, 0.0025);
    // The announcement sits at index 1 for LUNs 0 and 1 and index 2 for LUN 2, since LUN 2 heard
    // two earlier messages. All three copies arrive at 4 ms with no hold between them.
    for (const auto* h : {lun0[1], lun1[1], lun2[2]}) {
        EXPECT_EQ(h->name, "RMT_IO_GEN_RDY");
        EXPECT_DOUBLE_EQ(h->time, 0.004);
    }
    // The response goes to its board at once; the path event changed nothing.
    const auto chip = at("Chip");
    // Only the response reaches the chip, so CREATE_IT_PATH produced no output there.
    ASSERT_EQ(chip.size(), 1u);
    EXPECT_EQ(chip[0]->name, "SEND_CMD_COMP");
    EXPECT_DOUBLE_EQ(chip[0]->time, 0.005);

    // Utilisation: LUN 2 held the processor 1 ms, LUNs 0 and 1 0.5 ms each,
    // all in the first period.
    const auto util = rows("out/cpu/Velmora.Arr.CtrlMemCch.CpuUtil", 3);
    const std::vector<std::string> header = readLines("out/cpu/Velmora.Arr.CtrlMemCch.CpuUtil");
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ(header[0],
              col("SimTime(ms)", 15) + col("LUN[0]", 25) + col("LUN[1]", 25) + col("LUN[2]", 25) + col("Caching", 25));
    EXPECT_EQ(header[2], std::string(15 + 25 * 4, '-'));
    ASSERT_GE(util.size(), 3u);
    // Each row holds the time, then a percent and an ms column for each of LUN 0, 1, 2 and
    // caching, in that order (columns 1–8).
    EXPECT_EQ(util[0][0], "0.0000");
    EXPECT_EQ(util[1][0], "10.0000");
    EXPECT_EQ(util[1][1], "5.0000");   // LUN 0: 0.5 ms of 10
    EXPECT_EQ(util[1][2], "0.500000"); // ms
    EXPECT_EQ(util[1][4], "0.500000");
    // LUN 2 has two tasks of 0.5 ms, so 1 ms of the 10 ms period, which is 10 percent.
    EXPECT_EQ(util[1][5], "10.0000");
    EXPECT_EQ(util[1][6], "1.000000");
    EXPECT_EQ(util[1][8], "0.000000"); // routing the response takes no time
    // The second period starts at 10 ms, after every hold has ended, so LUN 0 has nothing in it.
    EXPECT_EQ(util[2][2], "0.000000");
}

// Bad settings end the run at initialisation with their message; an
// unrecognised write-through flag gives a write-back cache.
TEST_F(CtrlMemTest, BadSettingsStopTheRun)
{
    const std::string file = " Please check section [3] of the file \"cm.conf\"";
    const std::string flushFile = " Please check section [3.1] of the file \"cm.conf\"";
    const std::string cleanFile = " Please check section [3.2] of the file \"cm.conf\"";
    // Each case pairs a settings text with the exact message initialisation must raise. The
    // first-row cases cover MaxArrLun 0 and -1, a cache below 0.0625 MB (64 KB), "-", rows of 8
    // and 6 fields, and a missing row. The flush cases cover an unknown name, FBR_max above 1,
    // TOL_fact 0 and a 50 ms period whose allowance is infinite (4e306 × 50 = 2e308, past the
    // double range), and INT_flush 0. The last two cases are cleaning faults.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {conf(0, "1", false), "---> MaxArrLun setup incorrect. At least one LUN (LUN0) must be setup." + file +
                                  "\nLine 3, field 1 \"0\": MaxArrLun must be within [1,65535]" +
                                  std::string(RANGES_LISTED)},
        {conf(-1, "1", false), "---> MaxArrLun setup incorrect. At least one LUN (LUN0) must be setup." + file +
                                   "\nLine 3, field 1 \"-1\": MaxArrLun must be within [1,65535]" +
                                   std::string(RANGES_LISTED)},
        {conf(1, "0.06", false),
         "---> CacheSize setup incorrect. At least 64 KB cache must be setup." + file +
             "\nLine 3, field 2 \"0.06\": CacheSize must be within [0.0625,8.796093022e+12] MB" +
             std::string(RANGES_LISTED)},
        {conf(1, "-", false), "---> CacheSize setup incorrect. At least 64 KB cache must be setup." + file +
                                  "\nLine 3, field 2 \"-\": CacheSize must be within [0.0625,8.796093022e+12] MB" +
                                  std::string(RANGES_LISTED)},
        {"[3]\nheader\n1 1 64 100 2 CtrlMemCpu N extra\n",
         "---> At most 7 parameters can be setup for CtrlMem setting." + file +
             "\nLine 3 \"1 1 64 100 2 CtrlMemCpu N extra\" holds 8 fields where the section's rows hold at most 7"},
        {"[3]\nheader\n1 1 64 100 2 CtrlMemCpu\n",
         "---> Missing parameter(s) for CtrlMem setting." + file +
             "\nLine 3 \"1 1 64 100 2 CtrlMemCpu\" holds 6 fields where the section's rows hold at least 7"},
        {"[3]\nheader\n[3.1]\n",
         "---> Missing MaxArrLun setup." + file +
             "\nSection [3] of the file \"cm.conf\", whose marker is on line 1, has no row for it"},
        {conf(1, "1", false, "Often 0.5 0.1 10 0.5 0.1 0.1 0.5 1"),
         "---> Incorrect CCH_UPD name. Must be one of the three: None, Fixed, or Adapt." + flushFile},
        {conf(1, "1", false, "Fixed 0.5 0.1 10 1.5 0.1 0.1 0.5 1"),
         "---> FBR_max setup incorrect. Must be within [0,1]." + flushFile +
             "\nLine 6, field 5 \"1.5\": FBR_max must be within [0,1]" + std::string(RANGES_LISTED)},
        {conf(1, "1", false, "Adapt 0.5 0.1 10 0.5 0.1 0.1 0 1"),
         "---> TOL_fact setup incorrect. Must > zero." + flushFile +
             "\nLine 6, field 8 \"0\": TOL_fact must be within (0,1.8e+308)" + std::string(RANGES_LISTED)},
        {conf(1, "1", false, "Adapt 0.5 0.1 50 0.5 0.1 0.1 4e306 1"),
         "---> TOL_fact setup incorrect. TOL_fact x INT_flush, 4e306 x 50 ms, the period's time allowance, must be "
         "finite." +
             flushFile + "\nLine 6, fields 8 and 4" + std::string(RANGES_LISTED)},
        {conf(1, "1", false, "None 0.5 0.1 0 0.5 0.1 0.1 0.5 1"),
         "---> INT_flush setup incorrect. Must > 0ms." + flushFile +
             "\nLine 6, field 4 \"0\": INT_flush must be within [0.00012,1e+12] ms" + std::string(RANGES_LISTED)},
        {conf(1, "1", false, "None 0.5 0.1 10 0.5 0.1 0.1 0.5 1", "N 10 0.5 0.5 0.5 - 0.5"),
         "---> CTH_N_actv setup incorrect. Must be within [0,1]." + cleanFile +
             "\nLine 9, field 6 \"-\": CTH_N_actv must be within [0,1]" + std::string(RANGES_LISTED)},
        {conf(1, "1", false, "None 0.5 0.1 10 0.5 0.1 0.1 0.5 1", "N 10 0.5 0.5 0.5 0.5"),
         "---> Missing parameter(s) for Cache Cleaning setting." + cleanFile +
             "\nLine 9 \"N 10 0.5 0.5 0.5 0.5\" holds 6 fields where the section's rows hold at least 7"},
    };
    // Each case starts from a fresh fixture, and errorOf returns the text that initialisation
    // raised.
    for (const auto& [text, message] : cases) {
        renew();
        build(text);
        EXPECT_EQ(errorOf([] { simulation.callInitialize(); }), message) << text;
    }

    renew();
    std::string yes = conf(1, "0.0625", false);
    // The 12 characters "CtrlMemCpu N" become "CtrlMemCpu Yes". "Yes" is not taken as true, so the
    // cache stays write-back.
    yes.replace(yes.find("CtrlMemCpu N"), 12, "CtrlMemCpu Yes");
    build(yes);
    // 0.0625 MB, the smallest cache allowed, passes.
    EXPECT_EQ(errorOf([] { simulation.callInitialize(); }), "");
    EXPECT_FALSE(array->par("cchWriteThru").boolValue());
    // MaxArrLun 1 builds controller 0 only.
    ASSERT_NE(cmc->submodule("LunCtrl", 0), nullptr);
    EXPECT_EQ(cmc->submodule("LunCtrl", 1), nullptr);
}

// A file saved with a byte-order mark reads as one without. The settings keep
// the leading-number reading stored files rely on, and what it cuts off is
// told with its line; a field's own unit is no loss.
TEST_F(CtrlMemTest, SettingsCutShortAreReadAsBeforeAndToldWithTheirLines)
{
    // The warnings log starts with two lines before the first warning, as the index 2 below shows.
    root->addPar("warningsFile").setStringValue("Warnings.txt");
    root->addPar("warnFileNew").setBoolValue(true);
    root->addPar("warningsCnt").setLongValue(0);
    // The prefix is the UTF-8 byte-order mark. The "1MB" and "10ms" fields carry their own units
    // and draw no warning. "0,5" reads as 0 and "1,0" as 1, and both are warned of.
    build("\xEF\xBB\xBF" + conf(1, "1MB", false, "None 0,5 0.1 10ms 0.5 0.1 0.1 0.5 1", "N 10ms 0.5 0.5 0.5 1,0 0.5"));
    ASSERT_EQ(errorOf([] { simulation.callInitialize(); }), "");
    const std::vector<std::string> told = {
        "---> Line 6, field 2 \"0,5\" reads as 0: the text after the number is ignored. Please check section "
        "[3.1] of the file \"cm.conf\"",
        "---> Line 9, field 6 \"1,0\" reads as 1: the text after the number is ignored. Please check section "
        "[3.2] of the file \"cm.conf\"",
    };
    const auto log = readLines("Warnings.txt");
    // The two leading lines plus one line per warning.
    ASSERT_EQ(log.size(), 2 + told.size()) << readFile("Warnings.txt");
    for (size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(log[2 + i].substr(log[2 + i].find("WARNING: ")), "WARNING: " + told[i]);
}

// A command for a LUN the array does not have ends the run; so does a
// release from a controller that does not hold the processor.
TEST_F(CtrlMemTest, IllegalLunAndReleaseWhileIdleStopTheRun)
{
    // MaxArrLun 2 gives LUNs 0 and 1 only, so a command for LUN 2 is illegal.
    chipOut = {{0.001, [] {
                    auto* cmd = new ScsiCmdRecvd("SCSI_CMD_RECVD", SCSI_CMD_RECVD);
                    cmd->setLun(2);
                    return static_cast<cMessage*>(cmd);
                }}};
    build(conf(2, "1", false));
    EXPECT_EQ(runError(), "---> task_router : found illegal LUN_ID for this IO task!");

    renew();
    // LUN 1 releases at 2 ms without ever having been given a task.
    lunPlay(1, "LunOne", {{0.002, "to_cpu", -1, [] { return new cMessage("NEXT_MSG", NEXT_MSG, 0); }}});
    build(conf(2, "1", false));
    EXPECT_EQ(runError(),
              "ERROR: Velmora.Arr.CtrlMemCch.CtrlMemCpu got NEXT_MSG from LunCtrl[1] while its processor was idle");
}

} // namespace
