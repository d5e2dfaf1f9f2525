/*
 * Checks two outputs a run leaves under out/: each LUN's periodic IoOpen table, and the run-wide
 * list of configured LUNs with the warnings and errors about names shared between arrays. Each
 * test sets up arrays and timed events through the LunTest fixture and plays them with runAll or
 * runError. It then compares the files line by line with text rebuilt by group and header, whose
 * fixed widths must follow the writer's layout.
 */
#include "device/SettingCatalogue.h"
#include "tests/array/LunFixture.h"

// The LUN's periodic ".IoOpen" file and the run's list of configured LUNs
// across arrays.
namespace {

// LUNB takes one open I/O at a time, which is why one of its two reads below waits.
const char* const LUNS = "LUNA 4 8 2 32 000,001,002,003 -\n"
                         "LUNB 2 4 1 4 010,011 -\n";
constexpr double MS = 1e-3;

class LunFilesTest : public LunTest {
  protected:
    // One group of a row: requests, average KB, successes, aborts, open, waiting.
    static std::string group(long req, double kb, long succ, long abrt, long open, long wait)
    {
        // Widths 10+12+10+10+10+13 make 65, the width of each group title in header; the 18-wide
        // time column plus three groups gives the 213-character rule.
        return col(std::to_string(req), 10) + num(kb, 3, 12) + col(std::to_string(succ), 10) +
               col(std::to_string(abrt), 10) + col(std::to_string(open), 10) + col(std::to_string(wait), 13);
    }
    // Group titles, column names for total, read and write, and the dash rule open every IoOpen
    // file.
    static std::vector<std::string> header()
    {
        std::string names = col(" ", 18);
        for (int i = 0; i < 3; ++i)
            names += col("IoReq", 10) + col("IoSiz(KB)", 12) + col("IoSucc", 10) + col("IoAbrt", 10) +
                     col("IoOpen", 10) + col("IoWait", 13);
        return {col("SimTime(ms)", 18) + col("[LUN_IO - Total]", 65) + col("[LUN_IO - SCSI_READ]", 65) +
                    col("[LUN_IO - SCSI_WRITE]", 65),
                names, std::string(213, '-')};
    }
};

TEST_F(LunFilesTest, IoOpenRowsStartWithTheFirstRequestAndFollowEveryPeriod)
{
    // Four controllers, LUN0 and the three configured LUNs; only LUNA and LUNB get commands.
    array(LUNS + std::string("LUNC 1 4 1 4 100 -\n"), 4);
    CtrlMemProcessorStandIn::blockDelay = 1e-5;
    command(1 * MS, 1, {1, SCSI_READ, 0, 20480});
    byIoId(2 * MS, 1, "REQ_CMD_COMP", REQ_CMD_COMP, 1);
    command(12 * MS, 1, {2, SCSI_WRITE, 0, 8192});
    dataOut(13 * MS, 1, 2, 8192);
    // LUNB's first request comes in the third period, so its file starts at the 30 ms row.
    command(25 * MS, 2, {3, SCSI_READ, 0, 4096});
    command(25.1 * MS, 2, {4, SCSI_READ, 1, 4096});
    endRunAt(35 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    std::vector<std::string> a = header();
    // The size column averages in KB: the single 20480-byte read shows as 20 under total and read,
    // and the 12 ms write falls in the next row as 8.
    a.push_back(num(10, 4, 18) + group(1, 20, 1, 0, 0, 0) + group(1, 20, 1, 0, 0, 0) + group(0, 0, 0, 0, 0, 0));
    a.push_back(num(20, 4, 18) + group(1, 8, 1, 0, 0, 0) + group(0, 0, 0, 0, 0, 0) + group(1, 8, 1, 0, 0, 0));
    a.push_back(num(30, 4, 18) + group(0, 0, 0, 0, 0, 0) + group(0, 0, 0, 0, 0, 0) + group(0, 0, 0, 0, 0, 0));
    // The period that ends after the run is done still has its row.
    a.push_back(num(40, 4, 18) + group(0, 0, 0, 0, 0, 0) + group(0, 0, 0, 0, 0, 0) + group(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(readLines("out/ioopen/Velmora.Dev1.LUNA.IoOpen"), a);

    // One read open, the other waiting for the single slot; the levels stay.
    std::vector<std::string> b = header();
    // No REQ_CMD_COMP reaches either read, so no success is counted; two 4096-byte reads average 4
    // KB.
    b.push_back(num(30, 4, 18) + group(2, 4, 0, 0, 1, 1) + group(2, 4, 0, 0, 1, 1) + group(0, 0, 0, 0, 0, 0));
    b.push_back(num(40, 4, 18) + group(0, 0, 0, 0, 1, 1) + group(0, 0, 0, 0, 1, 1) + group(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(readLines("out/ioopen/Velmora.Dev1.LUNB.IoOpen"), b);
    // A LUN without requests, configured or LUN0, writes no file.
    EXPECT_FALSE(std::filesystem::exists("out/ioopen/Velmora.Dev1.LUNC.IoOpen"));
    EXPECT_FALSE(std::filesystem::exists("out/ioopen/Velmora.Dev1.LUN0.IoOpen"));
}

TEST_F(LunFilesTest, ANonPositiveIoOpenPeriodEndsTheRun)
{
    root->par("ioOpenTimeScale").setLongValue(0);
    array(LUNS, 2);
    EXPECT_EQ(runError(), "---> Invalid \"ioOpenTimeScale\". Must > 0ms. Please check the file \"omnetpp.ini\"\n"
                          "ioOpenTimeScale = 0 in the file \"omnetpp.ini\": ioOpenTimeScale must be within "
                          "[0.00012,1e+12] ms" +
                              std::string(RANGES_LISTED));
}

// Capacities compare in whole MB. Dev1 and Dev2 both configure SHARED (six
// disks of 200 KB, 1 MB whole, and one of 100 KB) and SAME (100 KB and
// 200 KB: 0 MB both).
TEST_F(LunFilesTest, TheRunsLunListWarnsOfOneNameWithTwoSizes)
{
    // SHARED spans six 200 KB disks: 1200 KB is listed as 1200/1048576 = 0.0011444091796875 and is
    // 1 whole MB, against Dev2's 100 KB at 0 MB.
    array("SHARED 6 4 1 4 000,001,002,003,010,011 -\nSAME 1 4 1 4 100 -\n", 3, "Dev1", "array1.conf");
    array("SAME 1 4 1 4 000 -\nSHARED 1 4 1 4 100 -\n", 3, "Dev2", "array2.conf");
    endRunAt(1 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    EXPECT_EQ(
        readLines("out/GlobalLUNs.tmp"),
        (std::vector<std::string>{"SHARED 0.0011444091796875 Velmora.Dev1", "SAME 9.5367431640625e-05 Velmora.Dev1",
                                  "SAME 0.00019073486328125 Velmora.Dev2", "SHARED 9.5367431640625e-05 Velmora.Dev2"}));
    const auto log = readLines("out/Warnings.txt");
    // Only SHARED warns: SAME differs in KB, but both of its sizes are 0 whole MB.
    ASSERT_EQ(log.size(), 3u);
    // The row comes from Dev2's LunCtrl[2], the controller of its second line, at time 0, and it
    // names the later array first.
    EXPECT_EQ(log[2], col("0", 10) + col("0.0000", 15) + col("Velmora.Dev2.CtrlMemCch.LunCtrl[2]", 62) +
                          "WARNING: Both Velmora.Dev2 and Velmora.Dev1 have setup LUN_WWN[SHARED] but their "
                          "capacities do not match.");
}

TEST_F(LunFilesTest, AThirdArrayWithTheSameNameEndsTheRun)
{
    // Two arrays may share a LUN name; the third one ends the run.
    array("SHARED 1 4 1 4 000 -\n", 2, "Dev1", "array1.conf");
    array("SHARED 1 4 1 4 000 -\n", 2, "Dev2", "array2.conf");
    array("SHARED 1 4 1 4 000 -\n", 2, "Dev3", "array3.conf");
    EXPECT_EQ(runError(), "---> LUN_WWN [SHARED] setup incorrect : this LUN was found being setup in more than 2 disk "
                          "arrays. For remote mirroring or data replica applications, please setup a given LUN_WWN in "
                          "at most 2 separate disk arrays");
}

} // namespace
