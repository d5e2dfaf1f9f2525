// Paths that go away under the SCSI initiator: a node port that goes down
// takes its paths and their LUNs with it, the LUNs move to the paths that
// remain, and the reads and writes that were on the lost path are issued
// again with their first start time.

#include "messages/MsgKinds.h"
#include "tests/host/ScsiBed.h"

namespace {

using ScsiPathLoss = ScsiBedTest;

TEST_F(ScsiPathLoss, AReadInFlightOnALostPortIsIssuedAgainOnTheOtherWithItsFirstStartTime)
{
    ScsiBedSetup setup;
    setup.hostPorts = 2;
    setup.maskRows = {"LUN_A 0,1 - -"};
    setup.linkEvents = "@Host1.NxPort[0]\nD 1000\nU 2000\n";
    TestProcessor::LunTarget target = two_luns();
    // The first read is still being served when port 0 goes down.
    target.delay = [](const ScsiCdb& cdb, unsigned long) { return cdb.getCmdCode() == SCSI_READ ? 0.3 : 0.0; };
    setup.targets = {target};
    setup.plan = {{0.9, "LUN_A", SCSI_READ, 8192, 64, 3}};
    build(setup);
    ASSERT_EQ(run(), "");

    const auto served = commandsOf(0, SCSI_READ);
    ASSERT_EQ(served.size(), 2u);
    EXPECT_NEAR(served[0].time, 0.9, 0.001);
    EXPECT_GT(served[1].time, 1.0);
    EXPECT_LT(served[1].time, 1.01);
    EXPECT_EQ(served[1].blkAddr, 64u);
    EXPECT_EQ(served[1].dataLen, 8192u);

    const auto resp = rowsOf(ioRespFile(), 2);
    ASSERT_EQ(resp.size(), 1u);
    const auto f = fields(resp[0]);
    EXPECT_EQ(f[1], "900.0000");
    EXPECT_GT(std::stod(f[2]), 400.0);
    EXPECT_EQ(f[6], "328193"); // host port 1
    EXPECT_EQ(f[7], "328194");
    EXPECT_TRUE(readFile(ioFailFile()).empty());
    EXPECT_EQ(scsi().readStats().req, 1);
    EXPECT_EQ(scsi().readStats().succ, 1);

    // The LUN moved to port 1 when port 0 went down, and back to the lower
    // slot once port 0's new path had answered its INQUIRY.
    const auto a = activeRows("LUN_A");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0][2], "328192");
    EXPECT_NEAR(std::stod(a[1][0]), 1000.0, 1.0);
    EXPECT_EQ(a[1][2], "328193");
    EXPECT_GT(std::stod(a[2][0]), 2000.0);
    EXPECT_EQ(a[2][2], "328192");
    EXPECT_EQ(countOf(readFile(warningsFile()), "WARNING: IT_PATH [328192,328194] has been removed!"), 1);
    EXPECT_EQ(countOf(readFile(warningsFile()), "NOTICE: IT_PATH [328192,328194] has been created."), 2);
    EXPECT_EQ(scsi().openPathNum(), 2);
    EXPECT_TRUE(rootBool("ioDone"));
    expectCleanEnd();
}

// One sub-I/O at a time per path: two reads wait for the slot that the
// first holds when port 0 goes down. They go with the path, each with its
// row, and all three are issued again on port 1.
TEST_F(ScsiPathLoss, CommandsWaitingOnALostPathGoWithItWithTheirRows)
{
    ScsiBedSetup setup;
    setup.hostPorts = 2;
    setup.c3Seq = 1;
    setup.maskRows = {"LUN_A 0,1 - -"};
    setup.linkEvents = "@Host1.NxPort[0]\nD 1000\nU 2000\n";
    TestProcessor::LunTarget target = two_luns();
    target.delay = [](const ScsiCdb& cdb, unsigned long) { return cdb.getCmdCode() == SCSI_READ ? 0.3 : 0.0; };
    setup.targets = {target};
    setup.plan = {{0.9, "LUN_A", SCSI_READ, 512, 64, 3},
                  {0.91, "LUN_A", SCSI_READ, 512, 65, 4},
                  {0.92, "LUN_A", SCSI_READ, 512, 66, 5}};
    build(setup);
    ASSERT_EQ(run(), "");

    const std::string warn = readFile(warningsFile());
    for (const char* io : {"11", "12"})
        EXPECT_EQ(countOf(warn, std::string("WARNING: Late SEND_SCSI_CMD of I/O ID ") + io +
                                    ", LUN 1, initiator 0 dropped: made for IT_PATH [328192,328194], which its "
                                    "removal ended at 1000.0220 ms"),
                  1)
            << io << "\n"
            << warn;
    EXPECT_EQ(scsi().readStats().succ, 3);
    expectCleanEnd();
}

TEST_F(ScsiPathLoss, WithItsOnlyPathGoneALunHasNoPathUntilTheNextDiscovery)
{
    ScsiBedSetup setup;
    setup.linkEvents = "@Host1.NxPort[0]\nD 1000\nU 2000\n";
    setup.plan = {{1.5, "LUN_A", SCSI_READ, 4096, 0, 1}, {3.0, "LUN_A", SCSI_WRITE, 4096, 8, 2}};
    build(setup);
    ASSERT_EQ(run(), "");

    const auto a = activeRows("LUN_A");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1], (std::vector<std::string>{a[1][0], "LUN_A", "0", "0"}));
    EXPECT_NEAR(std::stod(a[1][0]), 1000.0, 1.0);
    EXPECT_EQ(a[2][3], "328193");
    const std::string table = readFile(pathTblFile());
    EXPECT_EQ(countOf(table, "All paths are down. No SCSI IOs can be issued !!!\n" + std::string(53, '=')), 1);

    // The read while the port was down failed at once; the write after the
    // new discovery went through.
    const auto fail = rowsOf(ioFailFile(), 2);
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_NE(fail[0].find("SCSI_IO_ABORT  [IT path(s) unavailable]"), std::string::npos);
    const auto resp = rowsOf(ioRespFile(), 2);
    ASSERT_EQ(resp.size(), 2u);
    EXPECT_EQ(fields(resp[0])[2], "-");
    EXPECT_NE(fields(resp[1])[2], "-");
    EXPECT_EQ(fields(resp[1])[5], "Wr");
    // Each discovery reported both LUNs.
    EXPECT_EQ(iogen().ready.size(), 4u);
    EXPECT_EQ(rootLong("netIoComp"), 2);
    EXPECT_TRUE(rootBool("simDone"));
    expectCleanEnd();
}

// One control I/O at a time and slow MODE SENSE answers: when port 0 goes
// down, its path's INQUIRY of LUN 1 still waits for admission. It is aborted
// with the path instead of running, after port 0 is back, on the new path
// for the same pair before that path's REPORT LUNS.
TEST_F(ScsiPathLoss, AControlIoWaitingOnARemovedPathIsAbortedWithItAndNeverRunsOnItsSuccessor)
{
    ScsiBedSetup setup;
    setup.hostPorts = 2;
    setup.maxCtrlIo = 1;
    setup.maskRows = {"LUN_A 0,1 - -", "LUN_B 0,1 - -"};
    setup.linkEvents = "@Host1.NxPort[0]\nD 1000\nU 2000\n";
    TestProcessor::LunTarget target = two_luns();
    target.delay = [](const ScsiCdb& cdb, unsigned long) { return cdb.getCmdCode() == SCSI_MODSNS ? 0.6 : 0.0; };
    setup.targets = {target};
    build(setup);
    ASSERT_EQ(run(), "");

    const auto fail = rowsOf(ioFailFile(), 2);
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_EQ(fields(fail[0]), (std::vector<std::string>{"0", "1000.0220", "SCSI_IO", "-", "-", "-", "SCSI_IO_ABORT",
                                                         "[IT", "path(s)", "unavailable]", "Velmora.Host1.Scsi"}));
    const std::string log = readFile(warningsFile());
    EXPECT_EQ(countOf(log, "WARNING: SCSI_CTRL_IO INQUIRY of LUN 1 is aborted: IT_PATH [328192,328194] was removed "
                           "before it ran."),
              1);
    // The MODE SENSE open at the removal is dropped as before.
    EXPECT_EQ(countOf(log, "WARNING: SCSI_CTRL_IO has been removed due to IT path change!"), 1);
    EXPECT_EQ(countOf(log, "NULL"), 0) << log;
    EXPECT_EQ(scsi().ioAbrtNum(), 1);

    // The new path of port 0 asks for its LUNs afresh, after port 1's path.
    const auto modeSense = commandsOf(0, SCSI_MODSNS);
    ASSERT_EQ(modeSense.size(), 6u);
    EXPECT_GT(modeSense[4].time, 2.1);
    EXPECT_EQ(modeSense[4].lun, 1u);
    EXPECT_EQ(modeSense[5].lun, 2u);
    const auto reportLuns = commandsOf(0, SCSI_RPTLUNS);
    ASSERT_EQ(reportLuns.size(), 3u);
    EXPECT_LT(reportLuns[2].time, modeSense[4].time);
    // Port 1's path and port 0's new one each announce both LUNs.
    EXPECT_EQ(iogen().ready.size(), 4u);
    EXPECT_EQ(scsi().openPathNum(), 2);
    expectCleanEnd();
}

// A target that answers nothing to a read while its login stands (a slow
// control memory, a stuck LUN): the read runs out of tries and is aborted,
// and the login, which nothing ended, is left alone. The next read goes over
// the same login.
TEST_F(ScsiPathLoss, APathThatAnswersNothingKeepsItsLogin)
{
    ScsiBedSetup setup;
    TestProcessor::LunTarget target = two_luns();
    target.drop = [](const ScsiCdb& cdb, unsigned long) {
        return cdb.getCmdCode() == SCSI_READ && cdb.getBlkAddr() == 1;
    };
    setup.targets = {target};
    setup.plan = {{0.5, "LUN_A", SCSI_READ, 4096, 1, 1}, {12.0, "LUN_A", SCSI_READ, 4096, 8, 2}};
    build(setup);
    ASSERT_EQ(run(), "");

    const std::string log = readFile(warningsFile());
    EXPECT_EQ(countOf(log, "has been removed"), 0) << log;
    EXPECT_EQ(countOf(log, "NOTICE: IT_PATH [328192,328193] has been created."), 1);
    EXPECT_EQ(countOf(log, "logs in to the target again"), 0);
    EXPECT_EQ(commandsOf(0, SCSI_READ).size(), 4u); // three tries, then the second read
    EXPECT_EQ(scsi().readStats().req, 2);
    EXPECT_EQ(scsi().readStats().succ, 1);
    EXPECT_EQ(scsi().ioAbrtNum(), 1);
    EXPECT_EQ(scsi().openPathNum(), 1);
    EXPECT_TRUE(rootBool("ioDone"));
    expectCleanEnd();
}

// A slow host processor takes port 0's drop up after port 0 is back, behind
// the reads queued for both ports, LUN_B's on port 1 alone: the drop takes
// port 0's old path only. Port 1's path is never touched, the reads of the
// old path move to port 1, and port 0's new path carries the reads after it.
TEST_F(ScsiPathLoss, ADropTakenUpLateTakesOnlyTheOldPathOfItsOwnPort)
{
    ScsiBedSetup setup;
    setup.hostPorts = 2;
    setup.hostCpuClock = 0.05;
    setup.maskRows = {"LUN_A 0,1 - -", "LUN_B 1 - -"};
    setup.linkEvents = "@Host1.NxPort[0]\nD 6000\nU 7000\n";
    long id = 0;
    for (int k = 0; k < 12; ++k)
        for (const char* lun : {"LUN_A", "LUN_B"})
            setup.plan.push_back({5.6 + k * 0.1, lun, SCSI_READ, 4096, 8 * k, ++id});
    for (int k = 0; k < 3; ++k)
        setup.plan.push_back({16.0 + k * 0.05, "LUN_A", SCSI_READ, 4096, 8 * k, ++id});
    build(setup);
    ASSERT_EQ(run(), "");

    // The drop was taken up after the port was back.
    const auto a = activeRows("LUN_A");
    ASSERT_EQ(a.size(), 3u) << readFile(actvPathFile()) << readFile(warningsFile()) << readFile(ioFailFile());
    EXPECT_GT(std::stod(a[1][0]), 7000.0);
    EXPECT_EQ(a[1][2], "328193");
    EXPECT_EQ(a[2][2], "328192");
    const std::string log = readFile(warningsFile());
    EXPECT_EQ(countOf(log, "has been removed!"), 1);
    EXPECT_EQ(countOf(log, "WARNING: IT_PATH [328192,328194] has been removed!"), 1);
    EXPECT_EQ(countOf(log, "NOTICE: IT_PATH [328192,328194] has been created."), 2);

    // Every read went through, LUN_B's on port 1 and the last ones on port
    // 0's new path.
    EXPECT_TRUE(rowsOf(ioFailFile(), 2).empty());
    EXPECT_EQ(scsi().readStats().succ, id);
    int onNewPath = 0;
    for (const std::string& row : rowsOf(ioRespFile(), 2)) {
        const auto f = fields(row);
        if (f[8] == "LUN_B") {
            EXPECT_EQ(f[6], "328193") << row;
        }
        if (std::stod(f[1]) >= 16000.0) {
            EXPECT_EQ(f[6], "328192") << row;
            ++onNewPath;
        }
    }
    EXPECT_EQ(onNewPath, 3);
    EXPECT_EQ(scsi().openPathNum(), 2);
    expectCleanEnd();
}

} // namespace
