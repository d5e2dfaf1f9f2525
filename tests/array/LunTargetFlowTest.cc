/*
 * Drives an array's LUN controllers through SCSI reads, writes and discovery commands, block
 * completions, aborts, and port or path losses. It checks what each controller sends and when,
 * what it counts, and what it logs. The LunTest fixture schedules each command or event at a
 * simulated time, runAll plays them out, and the tests inspect the messages recorded in
 * ArrayStandIn::heard with their send times. CtrlMemProcessorStandIn runs one task at a time at
 * the fixed costs listed below, so each expected time is a sum of those costs, the 0.3 us between
 * block requests, and blockDelay. expectEveryTaskReleasedOnce closes most tests by matching
 * NEXT_MSG releases to grants.
 */
#include "tests/array/LunFixture.h"

// The LUN controller as a SCSI target: block requests and data for reads and
// writes, the discovery answers, concurrency, aborts and lost paths. Task
// costs of the stand-in processor: SCSI_RD_SEG 2 us, SCSI_WR_SEG 3 us,
// RMV_LUN_IO 4 us, COM_BLK_RD 5 us, COM_BLK_WR 6 us.
namespace {

// LUNA is LUN 1 with 8192-byte blocks; LUNB is LUN 2 with 4096-byte blocks and one open slot.
const char* const LUNS = "LUNA 4 8 2 32 000,001,002,003 -\n"
                         "LUNB 2 4 1 4 010,011 -\n";
constexpr double US = 1e-6;
constexpr double MS = 1e-3;

class LunTargetFlowTest : public LunTest {
  protected:
    static std::vector<double> times(const std::vector<ArrayStandIn::Heard>& hs)
    {
        std::vector<double> out;
        for (const auto& h : hs)
            out.push_back(h.time);
        return out;
    }
    // Only completions and block requests carry an ioId here; other messages are skipped, so the
    // result can be shorter than hs.
    static std::vector<unsigned long> ioIds(const std::vector<ArrayStandIn::Heard>& hs)
    {
        std::vector<unsigned long> out;
        for (const auto& h : hs) {
            if (auto* c = dynamic_cast<SendCmdComp*>(h.msg))
                out.push_back(c->getIoId());
            else if (auto* io = dynamic_cast<LunBlkIo*>(h.msg))
                out.push_back(io->getIoId());
        }
        return out;
    }
    static void expectTimes(const std::vector<ArrayStandIn::Heard>& hs, const std::vector<double>& want)
    {
        const auto got = times(hs);
        // Sizes are asserted first so that got[i] stays in range; each time may differ by 1e-12 s,
        // and the streamed index names the entry that failed.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << i;
    }
    // LUN `i`'s run counts of reads ("rd") or writes ("wr"): requests,
    // successes, aborts, open and waiting.
    std::vector<long> counts(int i, const std::string& dir) const
    {
        std::vector<long> out;
        for (const char* count : {"IoReq", "IoSucc", "IoAbrt", "IoOpen", "IoWait"})
            out.push_back(lpar(i, (dir + count).c_str()));
        return out;
    }
    // Row `count` of the I/O-failure log: LUN `i` gave up LUN I/O `ioId`.
    static std::string failRow(int count, const char* at, const char* ioId, const char* event, int i)
    {
        // IoIdx and SIdx are "-" on LUN I/O rows; the widths match the IoFail.txt header checked
        // in the abort test.
        return col(std::to_string(count), 10) + col(at, 15) + col("LUN_IO", 15) + col("-", 10) + col("-", 10) +
               col(ioId, 10) + col(event, 60) + col("Velmora.Dev1.CtrlMemCch.LunCtrl[" + std::to_string(i) + "]", 60);
    }
    void expectEveryTaskReleasedOnce()
    {
        size_t releases = 0;
        // Each NEXT_MSG heard from any controller hands one task back; the total must equal the
        // grants, and no release may come without a grant.
        for (const auto& h : ArrayStandIn::heard)
            releases += h.name == "NEXT_MSG";
        EXPECT_EQ(releases, static_cast<size_t>(CtrlMemProcessorStandIn::granted));
        EXPECT_EQ(CtrlMemProcessorStandIn::strayReleases, 0);
    }
};

TEST_F(LunTargetFlowTest, ARead20KiBOver8KiBBlocksAsksThreeBlocksAndSendsTheDataOnce)
{
    array(LUNS, 3);
    CtrlMemProcessorStandIn::blockDelay = 10 * US;
    // After the size come the chip, FC4 and FCP indexes, echoed in the data and response below as
    // 1, 2 and 3.
    command(1 * MS, 1, {11, SCSI_READ, 40, 20480, 1, 2, 3});
    byIoId(2 * MS, 1, "REQ_CMD_COMP", REQ_CMD_COMP, 11);
    // The callback builds the COMP_CONF_RECVD that LUN 1 receives at 3 ms for I/O 11.
    task(3 * MS, 1, [] {
        auto* conf = new CompConfRecvd("COMP_CONF_RECVD", COMP_CONF_RECVD);
        conf->setLun(1);
        conf->setIoId(11);
        return conf;
    });
    endRunAt(20 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    // Segmentation 2 us, then one block request every 0.3 us.
    const auto reqs = sent(1, "REQ_BLK_READ");
    // 20480 / 8192 = 2.5, rounded up to three blocks numbered from 40.
    expectTimes(reqs, {1.002 * MS, 1.0023 * MS, 1.0026 * MS});
    for (size_t i = 0; i < reqs.size(); ++i) {
        auto* io = static_cast<LunBlkIo*>(reqs[i].msg);
        EXPECT_EQ(io->getLunBlk(), 40 + i);
        EXPECT_EQ(io->getLunId(), 1u);
        EXPECT_EQ(io->getBlkSize(), 8192u);
        EXPECT_EQ(io->getIoId(), 11u);
        EXPECT_EQ(io->getIoType(), SCSI_READ);
        EXPECT_FALSE(io->getReqIndex());
        EXPECT_EQ(io->length(), 8192);
    }
    // Completions 10 us after each request, 5 us of processor each, one
    // after another: the data goes after the third.
    const auto data = sent(1, "SEND_DATA_IN");
    // Blocks return at 1.012, 1.0123 and 1.0126 ms; the three 5 us tasks run back to back from
    // 1.012 ms and end at 1.017, 1.022 and 1.027 ms.
    expectTimes(data, {1.027 * MS});
    auto* din = static_cast<SendDataIn*>(data[0].msg);
    // The data goes once, at the request's 20480 bytes, not as three 8192-byte blocks.
    EXPECT_EQ(din->length(), 20480);
    EXPECT_EQ(din->getReqSize(), 20480u);
    EXPECT_EQ(din->getFc4Index(), 2);
    EXPECT_EQ(din->getFcpIndex(), 3);
    EXPECT_EQ(din->getChipId(), 1);
    EXPECT_EQ(din->getLun(), 1u);
    EXPECT_FALSE(din->getFromCsw());
    // The response 0.2 us after its request, with the I/O's values.
    const auto comps = sent(1, "SEND_CMD_COMP");
    expectTimes(comps, {2.0002 * MS});
    auto* comp = static_cast<SendCmdComp*>(comps[0].msg);
    EXPECT_EQ(comp->getIoId(), 11u);
    EXPECT_EQ(comp->getFc4Index(), 2);
    EXPECT_EQ(comp->getFcpIndex(), 3);
    EXPECT_EQ(comp->getChipId(), 1);
    EXPECT_EQ(comp->getStatus(), 0);
    EXPECT_FALSE(comp->getHasLunListPtr());
    EXPECT_FALSE(comp->getHasLunWwnPtr());
    // The confirmation only ends its task.
    expectTimes(sent(1, "NEXT_MSG"), {1.0029 * MS, 1.017 * MS, 1.022 * MS, 1.027 * MS, 2.0002 * MS, 3.0002 * MS});
    // Releases come from the read task 0.3 us after its last request, one per completion, then the
    // response and the confirmation; with three block requests, the data and the response, that
    // makes eleven messages in all.
    EXPECT_EQ(sent(1).size(), 3u + 1 + 1 + 6);
    expectEveryTaskReleasedOnce();
    EXPECT_EQ(lpar(1, "rdIoReq"), 1);
    EXPECT_EQ(lpar(1, "rdIoSucc"), 1);
    EXPECT_EQ(lpar(1, "rdIoOpen"), 0);
    EXPECT_EQ(lpar(1, "rdIoWait"), 0);
    EXPECT_EQ(lpar(1, "wrIoReq"), 0);
    EXPECT_NE(console.str().find("Velmora.Dev1.CtrlMemCch.LunCtrl[1] --> SCSI_CMD_RECVD\n"), std::string::npos);
}

TEST_F(LunTargetFlowTest, AWriteAsksForItsDataAndIsAnsweredOnceItsBlocksAreInTheCache)
{
    array(LUNS, 3);
    CtrlMemProcessorStandIn::blockDelay = 10 * US;
    // LUNB's slot is free, so RECV_DATA_OUT leaves at the command's own 1 ms.
    command(1 * MS, 2, {21, SCSI_WRITE, 10, 12288, 0, 1, 4});
    dataOut(1.5 * MS, 2, 99, 4096);
    dataOut(2 * MS, 2, 21, 12288);
    endRunAt(20 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    const auto rdo = sent(2, "RECV_DATA_OUT");
    expectTimes(rdo, {1 * MS});
    auto* r = static_cast<RecvDataOut*>(rdo[0].msg);
    EXPECT_EQ(r->getBurstLen(), 12288u);
    EXPECT_EQ(r->getIoId(), 21u);
    EXPECT_EQ(r->getFc4Index(), 1);
    EXPECT_EQ(r->getFcpIndex(), 4);
    EXPECT_EQ(r->getLun(), 2u);
    EXPECT_EQ(r->getDataRo(), 0u);
    // Data for an I/O the LUN does not hold is passed over.
    EXPECT_NE(console.str().find("WARNING: DataOutRecvd Cannot get the LUN IO Table with ioId 99"), std::string::npos);
    const auto reqs = sent(2, "REQ_BLK_WRITE");
    // 12288 / 4096 gives blocks 10 to 12; SCSI_WR_SEG adds 3 us to the data's 2 ms, hence 2.003
    // ms.
    expectTimes(reqs, {2.003 * MS, 2.0033 * MS, 2.0036 * MS});
    for (size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_EQ(static_cast<LunBlkIo*>(reqs[i].msg)->getLunBlk(), 10 + i);
        EXPECT_EQ(static_cast<LunBlkIo*>(reqs[i].msg)->getIoType(), SCSI_WRITE);
        EXPECT_EQ(reqs[i].msg->length(), 4096);
    }
    // Completions of 6 us each; the answer with the last of them.
    expectTimes(sent(2, "SEND_CMD_COMP"), {2.031 * MS});
    // Blocks return from 2.013 ms, and three 6 us tasks end at 2.019, 2.025 and 2.031 ms; no
    // REQ_CMD_COMP is scheduled, and no data goes back.
    EXPECT_TRUE(sent(2, "SEND_DATA_IN").empty());
    expectEveryTaskReleasedOnce();
    EXPECT_EQ(lpar(2, "wrIoReq"), 1);
    EXPECT_EQ(lpar(2, "wrIoSucc"), 1);
    EXPECT_EQ(lpar(2, "wrIoOpen"), 0);
    EXPECT_EQ(lpar(2, "rdIoReq"), 0);
}

TEST_F(LunTargetFlowTest, ASecondCommandWaitsForTheSlotAndAnAbortTakesItOutOfTheQueue)
{
    array(LUNS, 3);
    CtrlMemProcessorStandIn::blockDelay = 10 * US;
    // 31 takes LUNB's only slot; 32 and 33 queue behind it.
    command(1 * MS, 2, {31, SCSI_READ, 0, 4096});
    command(1.5 * MS, 2, {32, SCSI_READ, 1, 4096});
    command(1.6 * MS, 2, {33, SCSI_READ, 2, 4096});
    // 32 is still queued, so its abort is logged at once, at 1.7 ms.
    byIoId(1.7 * MS, 2, "ABORT_LUNIO", ABORT_LUNIO, 32);
    // Completing 31 frees the slot: REQ_PROC_NEXT_LUNIO leaves at 2.0003 ms, and 33 asks for its
    // block 2 us later, at 2.0023 ms.
    byIoId(2 * MS, 2, "REQ_CMD_COMP", REQ_CMD_COMP, 31);
    byIoId(3 * MS, 2, "REQ_CMD_COMP", REQ_CMD_COMP, 33);
    // The aborted command held no slot: the next one starts at once.
    command(4 * MS, 2, {34, SCSI_READ, 3, 4096});
    command(4.5 * MS, 2, {35, SCSI_READ, 4, 4096});
    byIoId(5 * MS, 2, "REQ_CMD_COMP", REQ_CMD_COMP, 34);
    // Between the request for the next command and its grant, the queue empties.
    byIoId(5.00027 * MS, 2, "ABORT_LUNIO", ABORT_LUNIO, 35);
    // An open read aborted before its block is back (the abort waits for
    // the read's task to end); the block is dropped.
    command(6 * MS, 2, {36, SCSI_READ, 5, 4096});
    // 36's block is asked for at 6.002 ms; its abort is logged at 6.0023 ms, 0.3 us later, when
    // that task ends.
    byIoId(6.001 * MS, 2, "ABORT_LUNIO", ABORT_LUNIO, 36);
    // No I/O 77 exists: the abort only prints the console warning checked below and counts
    // nothing.
    byIoId(7 * MS, 2, "ABORT_LUNIO", ABORT_LUNIO, 77);
    endRunAt(20 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    EXPECT_EQ(ioIds(sent(2, "REQ_BLK_READ")), (std::vector<unsigned long>{31, 33, 34, 36}));
    // 34 finds the slot free and asks at 4.002 ms, 2 us after its command.
    expectTimes(sent(2, "REQ_BLK_READ"), {1.002 * MS, 2.0023 * MS, 4.002 * MS, 6.002 * MS});
    EXPECT_EQ(ioIds(sent(2, "SEND_CMD_COMP")), (std::vector<unsigned long>{31, 33, 34}));
    // Only the completions of 31 and 34 left a command queued; at 3 ms the queue was already
    // empty.
    expectTimes(sent(2, "REQ_PROC_NEXT_LUNIO"), {2.0003 * MS, 5.0003 * MS});
    EXPECT_NE(console.str().find("BlkAddr - 5\n"), std::string::npos);
    EXPECT_NE(console.str().find("ABORT_LUNIO couldn't find a valid LUN IO Table ... Table was closed!"),
              std::string::npos);
    expectEveryTaskReleasedOnce();
    // Six reads were asked for, 77 not among them; 31, 33 and 34 succeed, while 32, 35 and 36
    // abort.
    EXPECT_EQ(lpar(2, "rdIoReq"), 6);
    EXPECT_EQ(lpar(2, "rdIoSucc"), 3);
    EXPECT_EQ(lpar(2, "rdIoAbrt"), 3);
    EXPECT_EQ(lpar(2, "rdIoOpen"), 0);
    EXPECT_EQ(lpar(2, "rdIoWait"), 0);

    const auto log = readLines("out/IoFail.txt");
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], col("Count", 10) + col("SimTime(ms)", 15) + col("IoName", 15) + col("IoIdx", 10) +
                          col("SIdx", 10) + col("IoId", 10) + col("Events", 60) + col("Module", 60));
    // Rows follow the abort times, with Count starting at 0 and times in ms to four places.
    const char* ids[] = {"32", "35", "36"};
    const char* at[] = {"1.7000", "5.0003", "6.0023"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(log[2 + i], col(std::to_string(i), 10) + col(at[i], 15) + col("LUN_IO", 15) + col("-", 10) +
                                  col("-", 10) + col(ids[i], 10) + col("LUN_IO_ABORT   [Initiator issuing ABTX]", 60) +
                                  col("Velmora.Dev1.CtrlMemCch.LunCtrl[2]", 60));
}

TEST_F(LunTargetFlowTest, DiscoveryAnswersTravelInFilesAndTheResponse)
{
    // Four controllers, the last without a configuration line.
    array(LUNS, 4);
    command(1 * MS, 0, {41, SCSI_RPTLUNS});
    byIoId(1.5 * MS, 0, "REQ_CMD_COMP", REQ_CMD_COMP, 41);
    command(2 * MS, 1, {42, SCSI_INQUIRY});
    // Each INQUIRY writes its own answer file: 20000, then 20001.
    command(2.1 * MS, 1, {43, SCSI_INQUIRY});
    byIoId(2.5 * MS, 1, "REQ_CMD_COMP", REQ_CMD_COMP, 42);
    byIoId(2.6 * MS, 1, "REQ_CMD_COMP", REQ_CMD_COMP, 43);
    command(3 * MS, 1, {44, SCSI_MODSNS});
    command(3 * MS, 0, {45, SCSI_MODSNS});
    byIoId(3.5 * MS, 1, "REQ_CMD_COMP", REQ_CMD_COMP, 44);
    byIoId(3.5 * MS, 0, "REQ_CMD_COMP", REQ_CMD_COMP, 45);
    // Each response names its answer file.
    std::vector<std::string> names;
    // Runs inside the simulation at 10 ms, after the last response at 3.5 ms, and follows each
    // response's answer pointer to the file name it holds.
    new LambdaModule("Probe", root, [&names](LambdaModule& m) {
        m.wait(10 * MS);
        for (const auto& h : ArrayStandIn::heard)
            if (auto* c = dynamic_cast<SendCmdComp*>(h.msg))
                names.push_back(c->getHasLunListPtr()  ? object_at<char>(c->getLunListPtr())
                                : c->getHasLunWwnPtr() ? object_at<char>(c->getLunWwnPtr())
                                                       : "-");
    });
    endRunAt(20 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    // LUN 0 and the two configured LUNs; LunCtrl[3] has no line.
    const auto list = sent(0, "SEND_DATA_IN");
    ASSERT_EQ(list.size(), 2u);
    // 32 bytes go on the wire while the requested size reads 0.
    EXPECT_NEAR(list[0].time, 1.0005 * MS, 1e-12);
    EXPECT_EQ(list[0].msg->length(), 32);
    EXPECT_EQ(static_cast<SendDataIn*>(list[0].msg)->getReqSize(), 0u);
    // The list holds LUN 0 and the two configured LUNs; each answer file takes the current id and
    // bumps it, so the counters end at 10001 and 20002.
    EXPECT_EQ(readFile("out/LunList10000.tmp"), "0\n1\n2");
    EXPECT_EQ(readFile("out/LunWwn20000.tmp"), "LUNA");
    EXPECT_EQ(readFile("out/LunWwn20001.tmp"), "LUNA");
    EXPECT_EQ(root->par("lunListFileId").longValue(), 10001);
    EXPECT_EQ(root->par("lunWwnFileId").longValue(), 20002);
    const auto inq = sent(1, "SEND_DATA_IN");
    ASSERT_EQ(inq.size(), 3u);
    EXPECT_EQ(inq[0].msg->length(), 12);
    EXPECT_EQ(inq[1].msg->length(), 12);
    EXPECT_EQ(inq[2].msg->length(), 8);
    EXPECT_EQ(list[1].msg->length(), 8);

    const auto comps0 = sent(0, "SEND_CMD_COMP");
    const auto comps1 = sent(1, "SEND_CMD_COMP");
    ASSERT_EQ(comps0.size(), 2u);
    ASSERT_EQ(comps1.size(), 3u);
    auto* rpt = static_cast<SendCmdComp*>(comps0[0].msg);
    EXPECT_TRUE(rpt->getHasLunListPtr());
    EXPECT_FALSE(rpt->getHasLunWwnPtr());
    EXPECT_TRUE(static_cast<SendCmdComp*>(comps1[0].msg)->getHasLunWwnPtr());
    auto* sense = static_cast<SendCmdComp*>(comps1[2].msg);
    // LUNA answers with 8192-byte blocks and 96 of them; LUN 0, without disks, answers 0 and 0.
    EXPECT_EQ(sense->getLunBlkLen(), 8192u);
    EXPECT_EQ(sense->getLunBlkNum(), 96u);
    auto* sense0 = static_cast<SendCmdComp*>(comps0[1].msg);
    EXPECT_EQ(sense0->getLunBlkLen(), 0u);
    EXPECT_EQ(sense0->getLunBlkNum(), 0u);
    // In heard order; the two MODE SENSE responses point at no file and give "-".
    EXPECT_EQ(names, (std::vector<std::string>{"out/LunList10000.tmp", "out/LunWwn20000.tmp", "out/LunWwn20001.tmp",
                                               "-", "-"}));
    expectEveryTaskReleasedOnce();
    // Discovery is not counted as reads or writes.
    EXPECT_EQ(lpar(1, "rdIoReq"), 0);
    EXPECT_EQ(lpar(0, "rdIoReq"), 0);
}

TEST_F(LunTargetFlowTest, ALostPortOrPathClosesOnlyItsOwnIos)
{
    // LUNP holds four I/Os open with 4 KB blocks; LunCtrl[2] has no line and so is inactive.
    array("LUNP 2 4 4 4 000,001 -\n", 3);
    CtrlMemProcessorStandIn::blockDelay = 10 * US;
    // By chip, FC4 and FCP: 51 and 55 are on chip 0 FC4 0, 52 is on chip 0 FC4 1, and 53 and 54
    // are on chip 1 FC4 0 with FCP 2 and 3.
    command(1.0 * MS, 1, {51, SCSI_READ, 0, 4096, 0, 0, 1});
    command(1.1 * MS, 1, {52, SCSI_READ, 1, 4096, 0, 1, 1});
    command(1.2 * MS, 1, {53, SCSI_READ, 2, 4096, 1, 0, 2});
    command(1.3 * MS, 1, {54, SCSI_READ, 3, 4096, 1, 0, 3});
    command(1.4 * MS, 1, {55, SCSI_READ, 4, 4096, 0, 0, 1});
    // A port loss names the chip and FC4; a negative fcp leaves out the FCP index, which a path
    // loss needs.
    auto event = [](const char* name, int kind, int chip, int fc4, int fcp) {
        return [=] {
            auto* e = new cMessage(name, kind, 0);
            e->addPar("chipId").setLongValue(chip);
            e->addPar("fc4Index").setLongValue(fc4);
            if (fcp >= 0)
                e->addPar("fcpIndex").setLongValue(fcp);
            return e;
        };
    };
    // Port chip 0, FC4 0 on LUN 1 takes waiting 55 and open 51; 52 on FC4 1 stays.
    task(2 * MS, 1, event("DEV_DOWN", DEV_DOWN, 0, 0, -1));
    // The same loss on the inactive LunCtrl[2] and on LUN 0 only checks when each hands the
    // processor back.
    task(2.5 * MS, 2, event("DEV_DOWN", DEV_DOWN, 0, 0, -1));
    task(2.6 * MS, 0, event("DEV_DOWN", DEV_DOWN, 0, 0, -1));
    // Chip 1, FC4 0, FCP 2 matches 53 only; 54 uses FCP 3.
    task(3 * MS, 1, event("REMOVE_IT_PATH", REMOVE_IT_PATH, 1, 0, 2));
    byIoId(4 * MS, 1, "REQ_CMD_COMP", REQ_CMD_COMP, 52);
    byIoId(4.1 * MS, 1, "REQ_CMD_COMP", REQ_CMD_COMP, 54);
    endRunAt(20 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    // Four open, the fifth waiting: it goes with its port and never starts.
    EXPECT_EQ(ioIds(sent(1, "REQ_BLK_READ")), (std::vector<unsigned long>{51, 52, 53, 54}));
    EXPECT_EQ(ioIds(sent(1, "SEND_CMD_COMP")), (std::vector<unsigned long>{52, 54}));
    // 55 was removed with its port, so no next I/O is ever asked for.
    EXPECT_TRUE(sent(1, "REQ_PROC_NEXT_LUNIO").empty());
    // An inactive LUN gives the processor back at once; LUN 0 after the cost.
    expectTimes(sent(2, "NEXT_MSG"), {2.5 * MS});
    // LUN 0 pays RMV_LUN_IO: 2.6 ms + 4 us = 2.604 ms.
    expectTimes(sent(0, "NEXT_MSG"), {2.604 * MS});
    expectEveryTaskReleasedOnce();
    EXPECT_EQ(lpar(1, "rdIoReq"), 5);
    EXPECT_EQ(lpar(1, "rdIoSucc"), 2);
    EXPECT_EQ(lpar(1, "rdIoAbrt"), 3);
    EXPECT_EQ(lpar(1, "rdIoOpen"), 0);
    EXPECT_EQ(lpar(1, "rdIoWait"), 0);
    // The waiting command goes first, then the open one.
    const auto log = readLines("out/IoFail.txt");
    ASSERT_EQ(log.size(), 5u);
    // Port aborts are logged at 2.0040 ms, the loss plus RMV_LUN_IO's 4 us; the path abort is
    // logged at 3.0040 ms the same way.
    EXPECT_EQ(log[2], col("0", 10) + col("2.0040", 15) + col("LUN_IO", 15) + col("-", 10) + col("-", 10) +
                          col("55", 10) + col("LUN_IO_ABORT   [Target Port (local port) DOWN]", 60) +
                          col("Velmora.Dev1.CtrlMemCch.LunCtrl[1]", 60));
    EXPECT_EQ(log[3], col("1", 10) + col("2.0040", 15) + col("LUN_IO", 15) + col("-", 10) + col("-", 10) +
                          col("51", 10) + col("LUN_IO_ABORT   [Target Port (local port) DOWN]", 60) +
                          col("Velmora.Dev1.CtrlMemCch.LunCtrl[1]", 60));
    EXPECT_EQ(log[4], col("2", 10) + col("3.0040", 15) + col("LUN_IO", 15) + col("-", 10) + col("-", 10) +
                          col("53", 10) + col("LUN_IO_ABORT   [Initiator Port (peer port) DOWN]", 60) +
                          col("Velmora.Dev1.CtrlMemCch.LunCtrl[1]", 60));
}

// With one slot, reads and writes wait behind an open read. The port loss
// takes the open read and a waiting write; the next waiting read starts in
// the freed slot; the path loss takes a waiting read. Every request ends
// succeeded, aborted and logged, open or waiting.
TEST_F(LunTargetFlowTest, WaitingCommandsOfALostPortOrPathAreAbortedAndLogged)
{
    // With LUNB's single slot, 61 opens and the other four queue in arrival order.
    array(LUNS, 3);
    CtrlMemProcessorStandIn::blockDelay = 10 * US;
    command(1.0 * MS, 2, {61, SCSI_READ, 0, 4096, 0, 0, 1});
    command(1.1 * MS, 2, {62, SCSI_WRITE, 1, 4096, 0, 0, 1});
    command(1.2 * MS, 2, {63, SCSI_READ, 2, 4096, 0, 1, 2});
    command(1.3 * MS, 2, {64, SCSI_WRITE, 3, 4096, 1, 0, 3});
    command(1.4 * MS, 2, {65, SCSI_READ, 4, 4096, 0, 1, 4});
    // fc4 is 0 for the port loss and 1 for the path loss; chip is 0 in both.
    auto lost = [](const char* name, int kind, int fcp) {
        return [=] {
            auto* e = new cMessage(name, kind, 0);
            e->addPar("chipId").setLongValue(0);
            e->addPar("fc4Index").setLongValue(fcp < 0 ? 0 : 1);
            if (fcp >= 0)
                e->addPar("fcpIndex").setLongValue(fcp);
            return e;
        };
    };
    // Port chip 0, FC4 0 holds open 61 and queued 62; 63 then takes the freed slot and sends the
    // second block read.
    task(2 * MS, 2, lost("DEV_DOWN", DEV_DOWN, -1));
    // Chip 0, FC4 1, FCP 4 matches only queued 65; 64, on chip 1, keeps waiting.
    task(3 * MS, 2, lost("REMOVE_IT_PATH", REMOVE_IT_PATH, 4));
    endRunAt(20 * MS);
    EXPECT_EQ(runAll(), RunOutcome::EVENTS_EXHAUSTED);

    EXPECT_EQ(ioIds(sent(2, "REQ_BLK_READ")), (std::vector<unsigned long>{61, 63}));
    // Neither write ever held the slot, so no data was asked for.
    EXPECT_TRUE(sent(2, "RECV_DATA_OUT").empty());
    expectEveryTaskReleasedOnce();
    // Reads 61, 63 and 65: two aborted, 63 still open. Writes 62 and 64: 62 aborted, 64 still
    // waiting.
    EXPECT_EQ(counts(2, "rd"), (std::vector<long>{3, 0, 2, 1, 0}));
    EXPECT_EQ(counts(2, "wr"), (std::vector<long>{2, 0, 1, 0, 1}));
    const char* portDown = "LUN_IO_ABORT   [Target Port (local port) DOWN]";
    const auto log = readLines("out/IoFail.txt");
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[2], failRow(0, "2.0040", "62", portDown, 2));
    EXPECT_EQ(log[3], failRow(1, "2.0040", "61", portDown, 2));
    EXPECT_EQ(log[4], failRow(2, "3.0040", "65", "LUN_IO_ABORT   [Initiator Port (peer port) DOWN]", 2));
}

TEST_F(LunTargetFlowTest, AnUnknownCommandEndsTheRun)
{
    array(LUNS, 3);
    command(1 * MS, 1, {61, 0x00});
    EXPECT_EQ(runError(), "scsi_cmd_recvd : LUN_CTRL[1] cannot handle SCSI Command: 0");
}

TEST_F(LunTargetFlowTest, AReadOfLun0IsRefused)
{
    array(LUNS, 3);
    command(1 * MS, 0, {62, SCSI_READ, 0, 4096});
    EXPECT_EQ(runError(), "---> scsi_cmd_recvd : LUN_CTRL[0] (LUN0) has no disks and cannot serve SCSI Command: "
                          "136. Reads and writes must address a LUN of section [6]");
}

TEST_F(LunTargetFlowTest, WriteDataOfAnotherLengthEndsTheRun)
{
    array(LUNS, 3);
    command(1 * MS, 1, {63, SCSI_WRITE, 0, 8192});
    // 4096 bytes arrive for an 8192-byte write.
    dataOut(2 * MS, 1, 63, 4096);
    EXPECT_EQ(runError(), "---> scsi_write_frag : DataOutRecvd found inconsistent burstLen");
}

} // namespace
