/*
 * Tests how the host processor initialises from configuration files written during each test. It
 * checks the values section [1] publishes on the host, its Hpc submodule and its CPU, how
 * equipment numbers and platform names are handed out and recorded in out/PfOut.tmp, which host
 * writes the shared Timing.txt rows, and the exact message each bad section-[1] row stops the run
 * with. Hosts come from the fixture's buildHost. Their CPUs are initialised either through the
 * whole simulation or one at a time, and errorOf turns the stopping error into text for
 * comparison.
 */
#include "device/SettingCatalogue.h"
#include "device/TaskTiming.h"
#include "host/HostProcessor.h"
#include "sim/ObjectAddress.h"
#include "tests/shared/HostFixture.h"

namespace {

// Adds one helper that gives each bad configuration its own host and file, so that no two cases in
// one test share a name or a file.
class HostSetupTest : public HostTest {
  protected:
    // The error that initialising a new host with configuration `text` stops
    // with; its file is "Host<n>.conf" for the n-th host.
    std::string setupErrorFor(const std::string& text)
    {
        // The pre-increment makes the first call build Host1 with Host1.conf. The loop below
        // predicts the file name as hostCount + 1 before calling, so both must count the same way.
        const std::string name = "Host" + std::to_string(++hostCount);
        writeFile(name + ".conf", text);
        cModule* host = buildHost(name.c_str(), 1, (name + ".conf").c_str());
        // Only this host's CPU is initialised, not the network, so hosts built earlier in the same
        // test are not initialised a second time.
        return errorOf([&] { cpuOf(host)->callInitialize(); });
    }
    static std::string section1(const std::string& line)
    {
        return "[1]\nHpcBusWidth HpcBusClock CpuModel MaxTarLun MaxRdWrIo MaxCtrlIo\n" + line + "\n[2]\n";
    }
    // Gtest builds a new fixture object for every test, so the count starts again at 0 in each
    // one.
    int hostCount = 0;
};

// Builds Host1 with no file named, and initialises the whole network rather than one CPU.
TEST_F(HostSetupTest, InitialisationPublishesSectionOneOnTheHostItsBusAndItsProcessor)
{
    cModule* host = buildHost("Host1", 2);
    simulation.callInitialize();
    cModule* cpu = cpuOf(host);
    EXPECT_DOUBLE_EQ(host->submodule("Hpc")->par("busWidth").doubleValue(), 32);
    EXPECT_DOUBLE_EQ(host->submodule("Hpc")->par("busClock").doubleValue(), 66);
    EXPECT_STREQ(host->par("cpuModel").stringValue(), "HostCpu");
    EXPECT_EQ(host->par("maxTarLun").longValue(), 8);
    EXPECT_EQ(host->par("maxRdWrIo").longValue(), 64);
    EXPECT_EQ(host->par("maxCtrlIo").longValue(), 16);
    EXPECT_EQ(host->par("pfType").longValue(), 1);
    EXPECT_DOUBLE_EQ(cpu->par("cpuClock").doubleValue(), 500);
    EXPECT_DOUBLE_EQ(cpu->par("memClock").doubleValue(), 250);
    // Each of the nine host tasks is published on the CPU as a number that object_at turns back
    // into its TaskTiming. A switch task such as SW_ROUTE gets no parameter on a host.
    ASSERT_EQ(hostTasks.size(), 9u);
    for (const std::string& task : hostTasks)
        EXPECT_NE(object_at<TaskTiming>(cpu->par(task.c_str()).longValue()), nullptr) << task;
    EXPECT_EQ(object_at<TaskTiming>(cpu->par("FC4_IU_SEND").longValue())->instrNumStddev, 100);
    EXPECT_EQ(object_at<TaskTiming>(cpu->par("COM_SCSI_IO").longValue())->cpuCylInsMean, 3);
    EXPECT_FALSE(cpu->hasPar("SW_ROUTE"));
}

TEST_F(HostSetupTest, HostsTakeEquipmentNumbersAndPlatformNamesAndADuplicateNameStopsTheRun)
{
    // Seeds the registry with a stale line. The expected contents below show that the first device
    // rewrites the file from scratch instead of appending to it.
    std::filesystem::create_directories("out");
    writeFile("out/PfOut.tmp", "left from an earlier run\n");
    cModule* h1 = buildHost("Host1", 1);
    cModule* h2 = buildHost("Host2", 1);
    cpuOf(h1)->callInitialize();
    cpuOf(h2)->callInitialize();
    // Equipment numbers count from the root's equipId and platform names from its iniEqName. After
    // two hosts, both root values hold the next number to hand out: 2 and 100002.
    EXPECT_EQ(static_cast<HostProcessor*>(cpuOf(h2))->equipId(), 1);
    EXPECT_EQ(h1->par("pfName").longValue(), 100000);
    EXPECT_EQ(h2->par("pfName").longValue(), 100001);
    EXPECT_EQ(root->par("equipId").longValue(), 2);
    EXPECT_EQ(root->par("iniEqName").longValue(), 100002);
    // The first device of the run starts the registry afresh.
    EXPECT_EQ(readLines("out/PfOut.tmp"), (std::vector<std::string>{"100000", "100001"}));

    // Pointing iniEqName back at 100001, which Host2 already registered, makes the next host's
    // name a duplicate.
    root->par("iniEqName").setLongValue(100001);
    EXPECT_EQ(errorOf([&] { cpuOf(buildHost("Host3", 1))->callInitialize(); }),
              "---> reg_pfname : found duplicate Pf_Name: 100001");
    // A platform name of 0 is refused before any duplicate check can apply.
    root->par("iniEqName").setLongValue(0);
    EXPECT_EQ(errorOf([&] { cpuOf(buildHost("Host4", 1))->callInitialize(); }),
              "---> reg_pfname : invalid Pf_Name [0]");
    // 100005 is a fresh name, but the registry file is deleted first, so the failure comes from
    // the read of that file.
    root->par("iniEqName").setLongValue(100005);
    std::filesystem::remove("out/PfOut.tmp");
    EXPECT_EQ(errorOf([&] { cpuOf(buildHost("Host5", 1))->callInitialize(); }),
              "---> Couldn't open file \"out/PfOut.tmp\" for read: No such file or directory");
}

TEST_F(HostSetupTest, OnlyTheFirstHostOfACpuModelWritesItsTimingRows)
{
    // The first host of CPU model HostCpu writes the header, the nine rows and the closing rule.
    cpuOf(buildHost("Host1", 1))->callInitialize();
    const std::string expected = timingHeader() + timingRow("FC4_IU_SEND", "6.000", "HostCpu", "Node") +
                                 timingRow("FC4_IU_RECV", "6.000") + timingRow("FCP_IU_SEND", "8.000") +
                                 timingRow("FCP_IU_RECV", "6.000") + timingRow("CRE_IT_PATH", "50.000") +
                                 timingRow("RMV_IT_PATH", "20.000") + timingRow("INI_SCSI_IO", "2.000") +
                                 timingRow("INI_SCSI_SIO", "6.000") + timingRow("COM_SCSI_IO", "2.500") + timingRule();
    EXPECT_EQ(readFile("Timing.txt"), expected);
    // A second host of the same model leaves Timing.txt byte for byte unchanged, yet still gets
    // its cpuClock.
    cModule* h2 = buildHost("Host2", 1);
    cpuOf(h2)->callInitialize();
    EXPECT_EQ(readFile("Timing.txt"), expected);
    EXPECT_DOUBLE_EQ(cpuOf(h2)->par("cpuClock").doubleValue(), 500);
}

TEST_F(HostSetupTest, EveryCheckOfSectionOneStopsTheRunWithItsMessageInFieldOrder)
{
    const std::string width = "---> Invalid HpcBusWidth. Must >= 1-bit. Normally should choose 16, 32, or 64-bit.";
    const std::string clock = "---> Invalid HpcBusClock. Must >= 1-MHz. Normally should choose 33, 66, 100 or "
                              "133-MHz.";
    // Appended to every message that reports a value out of its range.
    const std::string ranges = RANGES_LISTED;
    struct Case {
        std::string text;
        std::string message;
        bool aboutSection;      // the message ends by naming section [1] of the file
        std::string after = ""; // and then this line, "%FILE%" for the file
    };
    // Each row is checked field by field, and the first field that fails is the one reported. The
    // row "0.5 0 …" fails on width, not clock. In "32 0 NoSuchCpu …" the clock is reported before
    // the missing model file is looked for.
    const Case cases[] = {
        {section1("32 66 HostCpu 8 64 16 9"), "---> Host General Configuration : at most 6 parameters can be setup.",
         true, "\nLine 3 \"32 66 HostCpu 8 64 16 9\" holds 7 fields where the section's rows hold at most 6"},
        {section1("32 66 HostCpu 8 64"), "---> Host General Configuration : missing parameter(s).", true,
         "\nLine 3 \"32 66 HostCpu 8 64\" holds 5 fields where the section's rows hold at least 6"},
        {section1("0.5 0 HostCpu 0 0 0"), width, true,
         "\nLine 3, field 1 \"0.5\": HpcBusWidth must be within [1,4096] bit" + ranges},
        {section1("32 0 NoSuchCpu 0 0 0"), clock, true,
         "\nLine 3, field 2 \"0\": HpcBusClock must be within [1,100000] MHz" + ranges},
        // The CPU model's file is read before the limits are checked.
        {section1("32 66 NoSuchCpu 0 0 0"), "---> Couldn't open file \"NoSuchCpu.ini\": No such file or directory",
         false},
        {section1("32 66 HostCpu 0 0 0"),
         "---> Invalid MaxTarLun. At least one LUN must be setup for each Target Port.", true,
         "\nLine 3, field 4 \"0\": MaxTarLun must be within [1,2147483647]" + ranges},
        {section1("32 66 HostCpu 8 0 0"), "---> Invalid MaxRdWrIo. Must >= 1.", true,
         "\nLine 3, field 5 \"0\": MaxRdWrIo must be within [1,2147483647]" + ranges},
        {section1("32 66 HostCpu 8 64 -1"), "---> Invalid MaxCtrlIo. Must >= 1.", true,
         "\nLine 3, field 6 \"-1\": MaxCtrlIo must be within [1,2147483647]" + ranges},
        // Counts that size the I/O tables are what an int holds.
        {section1("32 66 HostCpu 8 10000000000 16"),
         "---> field 5 \"10000000000\" of line 3 is out of range: MaxRdWrIo must be within [1,2147483647].", true,
         RANGES_LISTED},
        {section1("32 66 HostCpu 8 64 2147483648"),
         "---> field 6 \"2147483648\" of line 3 is out of range: MaxCtrlIo must be within [1,2147483647].", true,
         RANGES_LISTED},
        {"[1]\nheader only\n[2]\n0 2 0.1 I 8 2 8 2 1 FcCtrlA\n", "Missing PeriBusWid setup.", true,
         "\nSection [1] of the file \"%FILE%\", whose marker is on line 1, has no row for it"},
        {"[2]\nno section [1] at all\n", "Missing PeriBusWid setup.", true,
         "\nNo line of the file \"%FILE%\" begins with \"[1]\", the section's marker, which is written from the "
         "line's first column"},
    };
    for (const Case& c : cases) {
        // Predicts the name that setupErrorFor will give the next host, because setupErrorFor
        // increments hostCount only when it is called.
        const std::string file = "Host" + std::to_string(hostCount + 1) + ".conf";
        std::string after = c.after;
        // The 6 is the length of "%FILE%", the placeholder that is replaced by the real file name.
        if (const size_t at = after.find("%FILE%"); at != std::string::npos)
            after.replace(at, 6, file);
        // Cases with aboutSection false, such as the missing model file, carry no section suffix
        // at all.
        const std::string expected =
            c.aboutSection ? c.message + " Please check section [1] of the file \"" + file + "\"" + after : c.message;
        EXPECT_EQ(setupErrorFor(c.text), expected) << c.text;
    }
    // absent.conf is never written, so opening it fails.
    cModule* host = buildHost("Absent", 1, "absent.conf");
    // Named by the setting of the host that gave it.
    EXPECT_EQ(
        errorOf([&] { cpuOf(host)->callInitialize(); }),
        "---> Couldn't open file \"absent.conf\", the value of Velmora.Absent.confFile: No such file or directory");
}

} // namespace
