#include <algorithm>

#include "device/SettingCatalogue.h"
#include "fcport/SequenceFrames.h"
#include "messages/MsgKinds.h"
#include "tests/fcport/Fc2Fixture.h"

namespace {

class Fc2ControllerTest : public Fc2Test {
  protected:
    // One host port row with these buffers and peers.
    static void writeHostConf(const char* name, int txBuf, int maxPeer)
    {
        writeFile(name, "[2]\nheader\n0 1 100 I 4 " + std::to_string(txBuf) + " 8 2 " + std::to_string(maxPeer) +
                            " FcCtrlB\n[2.1]\n");
    }
    static cMessage* req_plout(unsigned long peer)
    {
        auto* msg = new cMessage("REQ_PLOUT", REQ_PLOUT, 0);
        msg->addPar("peerAddrId").setLongValue(static_cast<long>(peer));
        return msg;
    }
};

TEST_F(Fc2ControllerTest, ThePairPoolIsCreatedAtInitialisationAndSizedByTheRoleOfThePort)
{
    root->par("defConCurrSeq").setLongValue(4);
    a = host("HostA");
    cModule* sw = switchDevice("Switch");
    simulation.setSimTimeLimit(1e-6);
    run();

    // An N_Port with maxEePair 2: pair 0 serves the link services of all peers.
    cModule* nx = port(a);
    EXPECT_EQ(nx->par("maxEePair").longValue(), 2);
    EXPECT_EQ(nx->submodule("Fc2")->submodule("EePair", 3), nullptr);
    EXPECT_EQ(pair(nx, 0)->oesbSize(), 12);
    EXPECT_EQ(pair(nx, 0)->resbSize(), 12);
    EXPECT_EQ(pair(nx, 0)->par("maxConCurrSeq").longValue(), 12);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(pair(nx, i)->oesbSize(), 0);
        EXPECT_FALSE(pair(nx, i)->oesbAllocFlag());
        EXPECT_EQ(pair(nx, i)->par("maxConCurrSeq").longValue(), 0);
        EXPECT_EQ(pair(nx, i)->par("peerAddrId").longValue(), 0);
        EXPECT_EQ(pair(nx, i)->index(), i);
        EXPECT_EQ(pair(nx, i)->size(), 3);
        EXPECT_STREQ(pair(nx, i)->displayString(), "i=eepair;p=60,70,row,75;b=50,50");
    }
    EXPECT_TRUE(ctrl(nx)->gate("to_eepair", 2)->isRouteOK());
    EXPECT_EQ(ctrl(nx)->gate("to_eepair", 2)->destinationGate()->ownerModule(), pair(nx, 2));
    EXPECT_EQ(pair(nx, 1)->gate("to_fc2ctrl")->destinationGate(), ctrl(nx)->gate("from_eepair", 1));
    EXPECT_EQ(nx->par("txQueLen").longValue(), 0);
    EXPECT_DOUBLE_EQ(ctrl(nx)->par("asicUtilDelta").doubleValue(), 0.0);
    EXPECT_FALSE(ctrl(nx)->par("portUp").boolValue());
    EXPECT_EQ(nx->submodule("Fc2")->par("currOxId").longValue(), 0);

    // A switch port has the link-service pair alone, of defConCurrSeq blocks.
    cModule* sp = sw->submodule("SwPort", 1);
    EXPECT_EQ(sp->par("maxEePair").longValue(), 0);
    EXPECT_EQ(pair(sp, 0)->oesbSize(), 4);
    EXPECT_EQ(pair(sp, 0)->resbSize(), 4);
    EXPECT_EQ(sp->par("reqRaTov").longValue(), 10000);
    EXPECT_EQ(sp->par("reqEdTov").longValue(), 2000);
    // Only node ports count as N_Ports of the run.
    EXPECT_EQ(root->par("realNxPortNum").longValue(), 1);
}

class DefConCurrSeqTest : public Fc2ControllerTest, public ::testing::WithParamInterface<long> {};

TEST_P(DefConCurrSeqTest, OutsideOneTo255EndsTheRunAtInitialisation)
{
    root->par("defConCurrSeq").setLongValue(GetParam());
    host("HostA");
    simulation.setSimTimeLimit(1e-6);
    const bool bad = GetParam() == 0 || GetParam() == 256;
    EXPECT_EQ(runError(), bad ? "---> defConCurrSeq must be within [1,255]. Please check the file \"omnetpp.ini\"\n"
                                "defConCurrSeq = " +
                                    std::to_string(GetParam()) +
                                    " in the file \"omnetpp.ini\": defConCurrSeq must be within [1,255]" +
                                    std::string(RANGES_LISTED)
                              : "");
}

INSTANTIATE_TEST_SUITE_P(Limits, DefConCurrSeqTest, ::testing::Values(0L, 1L, 255L, 256L));

TEST_F(Fc2ControllerTest, PairsAreGivenToPeersLowestFirstAndTakenBack)
{
    a = host("HostA");
    scripts[fc4(a)] = [](Scripted& s) {
        s.await(PORT_UP);
        s.out(req_eepair(0x010200, 6, 300));
        s.await(PLOGI_SUCC);
        s.out(req_eepair(0x010300, 2, 100));
        s.await(PLOGI_SUCC);
        s.out(req_plout(0x010200));
        s.await(PLOUT_SUCC);
        s.out(req_plout(0x010999)); // no pair: nothing happens
        // A peer that asks again while still logged in: its old pair is
        // removed first, as a logout would remove it, and it moves to the
        // lowest free pair.
        s.out(req_eepair(0x010300, 3, 100));
        s.await(PLOGI_SUCC);
    };
    run();

    const auto succ = ofKind(got(a), PLOGI_SUCC);
    ASSERT_EQ(succ.size(), 3u);
    const long want[][4] = {{6, 1, 0, 300}, {2, 2, 0, 100}, {3, 1, 0, 100}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(succ[k]->copy->par("maxConCurrIu").longValue(), want[k][0]);
        EXPECT_EQ(succ[k]->copy->par("eeIndex").longValue(), want[k][1]);
        EXPECT_EQ(succ[k]->copy->par("portIndex").longValue(), want[k][2]);
        EXPECT_EQ(succ[k]->copy->par("newRecTov").longValue(), want[k][3]);
    }
    const auto out = ofKind(got(a), PLOUT_SUCC);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->copy->par("eeIndex").longValue(), 1);
    EXPECT_EQ(out[1]->copy->par("eeIndex").longValue(), 2);
    EXPECT_LT(out[1], succ[2]); // arrived before it, in the same log
    EXPECT_NE(console.str().find("WARNING: Couldn't remove an EePair for requested peerAddrId - 67993 !"),
              std::string::npos);

    const EePairTable& table = ctrl(port(a))->eePairTable();
    EXPECT_EQ(table.entry(1).peerAddrId, 0x010300u);
    EXPECT_EQ(table.entry(1).conCurrSeq, 3);
    EXPECT_FALSE(table.entry(2).inUse);
    EXPECT_EQ(pair(port(a), 1)->par("peerAddrId").longValue(), 0x010300);
    EXPECT_EQ(pair(port(a), 1)->oesbSize(), 3);
    // The engine of the old login was emptied like one logged out.
    EXPECT_EQ(pair(port(a), 2)->par("peerAddrId").longValue(), 0);
}

// FC-4 marks the envelope of a sequence that opens a login; as it leaves, the
// login the port still holds with its D_ID ends. FC-2 does not look into
// what an envelope carries: a PLOGI in an unmarked one ends nothing.
TEST_F(Fc2ControllerTest, AnEnvelopeMarkedAsOpeningALoginEndsTheOldLoginWithItsPeer)
{
    twoHosts();
    bool heldAfterUnmarked = false;
    scripts[fc4(a)] = [this, &heldAfterUnmarked](Scripted& s) {
        s.await(PORT_UP);
        s.out(req_eepair(0x010200));
        s.await(PLOGI_SUCC);
        s.out(req_eepair(0x010300));
        s.await(PLOGI_SUCC);
        Envelope els;
        els.type = TYPE_ELS;
        els.rCtl = RCTL_ELS_REQUEST;
        els.length = 116;
        els.dId = 0x010200;
        auto* plogi = new FcElsPacket("FC_ELS_PLOGI", FC_ELS_PLOGI);
        plogi->setCmdCode(0x03000000);
        els.context = plogi;
        s.out(els.make());
        s.wait(1e-3);
        heldAfterUnmarked = ctrl(port(a))->eePairTable().entry(1).inUse;
        els.context = nullptr;
        FcSeqPayload* opening = els.make();
        opening->setOpensLogin(true);
        s.out(opening);
    };
    run();

    EXPECT_TRUE(heldAfterUnmarked);
    const EePairTable& table = ctrl(port(a))->eePairTable();
    EXPECT_FALSE(table.entry(1).inUse);
    EXPECT_EQ(table.entry(2).peerAddrId, 0x010300u);
    EXPECT_TRUE(warned("WARNING: PLOGI sent to a peer still logged in, its old EePair is removed first!"));
}

// A command FC-4 made for a login with a peer that has since logged in
// again never leaves on the new login's pair, where the peer expects none of
// its exchanges: FC-2 drops it with its row. One made for the new login goes.
TEST_F(Fc2ControllerTest, AnFcpSequenceMadeForAReplacedLoginIsNotSentOnTheNewPair)
{
    twoHosts();
    scripts[fc4(a)] = [](Scripted& s) {
        s.await(PORT_UP);
        s.out(req_eepair(ADDR_B));
        s.await(PLOGI_SUCC);
        s.out(req_eepair(ADDR_B)); // the peer logged in again
        s.await(PLOGI_SUCC);
        for (const char* name : {"stale", "current"}) {
            Envelope cmd;
            cmd.lastSeq = false;
            cmd.loginFor = name[0] == 's' ? 1 : 2;
            cmd.fc4MemAddr = name[0] == 's' ? 1 : 2;
            cmd.context = context_object(name);
            s.out(cmd.make());
        }
    };
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();

    const auto succ = ofKind(got(a), PLOGI_SUCC);
    ASSERT_EQ(succ.size(), 2u);
    EXPECT_EQ(succ[0]->copy->par("login").longValue(), 1);
    EXPECT_EQ(succ[1]->copy->par("login").longValue(), 2);
    const auto arrived = ofKind(got(b), FC_SEQ_PAYLOAD);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]->contextName, "current");
    EXPECT_EQ(pair(port(a), 1)->oesbInUse(), 1); // the current command's exchange alone
    EXPECT_TRUE(
        warned("WARNING: Late stale dropped: made for the login with 0x010200 #1, which a new login ended at "));
    EXPECT_TRUE(warned("(now #2)"));
    EXPECT_NE(std::find(deletedContexts.begin(), deletedContexts.end(), "stale"), deletedContexts.end());
}

TEST_F(Fc2ControllerTest, APeerBeyondThePoolEndsTheRun)
{
    writeHostConf("one_peer.conf", 2, 1);
    a = device("StandInHost", "HostA", "one_peer.conf");
    scripts[fc4(a)] = [](Scripted& s) {
        s.await(PORT_UP);
        s.out(req_eepair(0x010200));
        s.out(req_eepair(0x010300));
    };
    // The message names no setting a user has; its second line names the one.
    EXPECT_EQ(runError(), "---> alloc_eepair : couldn't allocate an EePair. Please enlarge maxEePair parameter\n"
                          "maxEePair is MaxPeerPort (now 1), field 9 of line 3 (the row of NxPort[0]) in section "
                          "[2] of the file \"one_peer.conf\": one pair for each port this port is logged in with");
}

class CreditTest : public Fc2ControllerTest, public ::testing::WithParamInterface<long> {};

TEST_P(CreditTest, CreditLimitsTheFramesInFlight)
{
    const long credit = GetParam();
    twoHosts(1e-5);
    scripts[fc4(a)] = loggedIn(ADDR_B, [credit, this](Scripted& s) {
        port(a)->par("currBbCredit").setLongValue(credit); // as a login would
        Envelope e;
        e.length = 5 * 2048;
        s.out(e.make());
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();
    const Fc1Record& tx = fc1(port(a));
    ASSERT_EQ(tx.heads().size(), 5u);
    EXPECT_EQ(tx.maxFramesInFlight, credit);
    EXPECT_EQ(port(a)->par("currBbCnt").longValue(), 0);
    // With one credit each frame waits for the R_RDY of the one before, a
    // round trip of the cable and more; with three the next one follows at once.
    const double gap = tx.frameTxOkTimes[1] - tx.frameTxOkTimes[0];
    if (credit == 1)
        EXPECT_GT(gap, 2e-5);
    else
        EXPECT_LT(gap, 2e-5);
    EXPECT_EQ(ofKind(got(b), FC_SEQ_PAYLOAD).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Credits, CreditTest, ::testing::Values(1L, 3L));

class TxBufTest : public Fc2ControllerTest, public ::testing::WithParamInterface<int> {};

// With one credit and a long cable the first frame is on the line and the
// others wait: a frame is moved into TX_QUE while it holds no more whole
// frames than txBufSize, so of four waiting frames txBufSize 0 lets one in
// (3 messages) and txBufSize 2 three (9).
TEST_P(TxBufTest, TheTransmitBufferSizeBoundsTheFramesMovedAhead)
{
    const int txBuf = GetParam();
    writeHostConf("tx.conf", txBuf, 2);
    twoHosts(1e-4, "tx.conf");
    long seen = -1;
    scripts[fc4(a)] = loggedIn(ADDR_B, [&seen, this](Scripted& s) {
        Envelope e;
        e.length = 5 * 2048;
        s.out(e.make());
        s.wait(1e-5);
        seen = port(a)->par("txQueLen").longValue();
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();
    EXPECT_EQ(seen, txBuf == 0 ? 3 : 9);
    EXPECT_EQ(port(a)->par("txQueLen").longValue(), 0);
    EXPECT_EQ(fc1(port(a)).heads().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TxBufTest, ::testing::Values(0, 2));

TEST_F(Fc2ControllerTest, LinkDownResetsThePortAndEveryPairAndLinkUpReportsThePortAgain)
{
    twoHosts();
    fc1Scripts[port(a)->fullPath()].linkDownAt = 1e-4;
    fc1Scripts[port(a)->fullPath()].linkUpAgainAt = 3e-4;
    scripts[fc4(a)] = loggedIn(ADDR_B, [this](Scripted& s) {
        cModule* nx = port(a);
        nx->par("currBbCredit").setLongValue(5);
        s.await(PORT_DOWN);
        EXPECT_EQ(nx->par("addressId").longValue(), 0);
        EXPECT_EQ(nx->par("currBbCredit").longValue(), 1);
        EXPECT_EQ(nx->par("currBbCnt").longValue(), 0);
        EXPECT_EQ(nx->par("currRaTov").longValue(), 10000);
        EXPECT_DOUBLE_EQ(nx->par("currPortSpeed").doubleValue(), 1.0625e9);
        EXPECT_FALSE(ctrl(nx)->portIsUp());
        // What FC-4 hands down meanwhile is turned away.
        Envelope e;
        e.context = context_object("too early");
        s.out(e.make());
        s.out(req_eepair(ADDR_B));
        s.await(PORT_UP);
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();

    EXPECT_EQ(ofKind(got(a), PORT_UP).size(), 2u);
    EXPECT_EQ(ofKind(got(a), PORT_DOWN).size(), 1u);
    EXPECT_TRUE(ctrl(port(a))->portIsUp());
    // Pairs were reset: the peer's pair is free again, pair 0 is whole.
    EXPECT_EQ(pair(port(a), 1)->par("peerAddrId").longValue(), 0);
    EXPECT_EQ(pair(port(a), 1)->oesbSize(), 0);
    EXPECT_EQ(pair(port(a), 0)->oesbSize(), 48);
    EXPECT_FALSE(ctrl(port(a))->eePairTable().entry(1).inUse);
    EXPECT_TRUE(warned("WARNING: PORT_DOWN ignores any FC_SEQ_PAYLOAD to be sent out!"));
    EXPECT_TRUE(warned("WARNING: PORT_DOWN ignores any REQ_EEPAIR request!"));
    EXPECT_EQ(deletedContexts, (std::vector<std::string>{"too early"}));
    EXPECT_NE(console.str().find("Velmora.HostA.NxPort[0].Fc2.Fc2Ctrl --> LINK_DOWN"), std::string::npos);
    EXPECT_NE(console.str().find("Velmora.HostA.NxPort[0].Fc2.EePair[1] --> INIT_EEPAIR"), std::string::npos);
}

// A link that drops while a pair holds the controller: the LINK_DOWN waits
// for the pair, the pair's frames made for the dropped link are dropped, and
// the link's return waits for the LINK_DOWN, or is dropped when the link went
// down again meanwhile.
TEST_F(Fc2ControllerTest, ALinkBounceWhileAPairWorksReachesFc4InOrder)
{
    struct Case {
        double downAgainAt;
        std::vector<int> kinds; // what FC-4 hears of the link
        bool upAtEnd;
        const char* row;
    };
    const Case cases[] = {
        {-1, {PORT_UP, PORT_DOWN, PORT_UP}, true, nullptr},
        {1.1e-6,
         {PORT_UP, PORT_DOWN},
         false,
         "WARNING: Late LINK_UP dropped: made for the link of NxPort[0] #2, which link down ended at 0.0011 ms (now "
         "#3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downAgainAt);
        twoHosts();
        // The pair holds the controller until 1.15 us.
        fc1Scripts[port(a)->fullPath()] = {0, 0.5e-6, 1e-6, c.downAgainAt};
        scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) { s.out(Envelope().make()); });
        scripts[fc4(b)] = loggedIn(ADDR_A);
        run();
        std::vector<int> kinds;
        for (const Arrival& arrival : got(a))
            if (arrival.kind == PORT_UP || arrival.kind == PORT_DOWN)
                kinds.push_back(arrival.kind);
        EXPECT_EQ(kinds, c.kinds);
        // The pair's first frame, made for the link that dropped, does not
        // leave on the link that came back.
        EXPECT_TRUE(fc1Records[port(a)->fullPath()].heads().empty());
        EXPECT_TRUE(warned("WARNING: Late frame dropped: made for the link of NxPort[0] #1, which link down ended at "
                           "0.0005 ms (now #2)"));
        EXPECT_EQ(ctrl(port(a))->portIsUp(), c.upAtEnd);
        if (c.row) {
            EXPECT_TRUE(warned(c.row)) << readFile("logs/Warnings.log");
        }
        TearDown();
        SetUp();
    }
}

// The end of a frame's transmission that comes after the link it left on
// dropped and came back ends no transmission on the new link.
TEST_F(Fc2ControllerTest, TheTransmissionEndOfAFrameOfADroppedLinkIsDropped)
{
    // The far end's R_RDY would come back after the run.
    twoHosts(1.5e-3);
    // The frame's tail starts on the line at 20.2 us; the link drops and
    // comes back before.
    fc1Scripts[port(a)->fullPath()] = {0, 10e-6, 15e-6};
    scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) {
        Envelope e;
        e.length = 2000;
        s.out(e.make());
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();

    ASSERT_EQ(fc1Records[port(a)->fullPath()].frameTxOkTimes.size(), 1u);
    EXPECT_GT(fc1Records[port(a)->fullPath()].frameTxOkTimes[0], 15e-6);
    EXPECT_TRUE(ctrl(port(a))->portIsUp());
    EXPECT_TRUE(warned("WARNING: Late FRAME_TX_OK dropped: made for the link of NxPort[0] #1, which link down ended "
                       "at 0.0100 ms (now #2)"))
        << readFile("logs/Warnings.log");
}

// A sequence FC-4 hands down after the link went down, while the LINK_DOWN
// waits for the pair that holds the controller until 1.15 us, waits behind
// it and goes, with its row, as the LINK_DOWN empties the queues.
TEST_F(Fc2ControllerTest, ASequenceQueuedBehindAWaitingLinkDownGoesWithItsRow)
{
    twoHosts();
    fc1Scripts[port(a)->fullPath()] = {0, 0.5e-6, -1};
    scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) {
        s.out(Envelope().make());
        s.wait(0.8e-6 - simTime());
        Envelope late;
        late.context = context_object("queued behind the loss");
        s.out(late.make());
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();

    EXPECT_EQ(ofKind(got(a), PORT_DOWN).size(), 1u);
    EXPECT_TRUE(warned("WARNING: Late FC_SEQ_PAYLOAD dropped: made for the link of NxPort[0] #1, which link down "
                       "ended at 0.0005 ms (now #2)"))
        << readFile("logs/Warnings.log");
    EXPECT_EQ(deletedContexts, (std::vector<std::string>{"queued behind the loss"}));
}

TEST_F(Fc2ControllerTest, ASecondLinkDownBeforeLinkUpEndsTheRun)
{
    twoHosts();
    fc1Scripts[port(a)->fullPath()].linkDownAt = 1e-5;
    scripts[fc4(a)] = [](Scripted& s) {
        s.await(PORT_DOWN);
        s.out(new cMessage("LINK_DOWN", LINK_DOWN, 0));
    };
    EXPECT_EQ(runError(), "ERROR: Already in LINK_DOWN mode!");
}

TEST_F(Fc2ControllerTest, AReportForFc4WhileThePortIsDownEndsTheRun)
{
    const auto reportWhileDown = [this](const char* name, int kind) {
        twoHosts();
        fc1Scripts[port(a)->fullPath()].linkDownAt = 1e-5;
        scripts[fc4(a)] = [name, kind](Scripted& s) {
            s.await(PORT_DOWN);
            s.out(new cMessage(name, kind, 0));
        };
        return runError();
    };
    EXPECT_EQ(reportWhileDown("PLOGI_SUCC", PLOGI_SUCC),
              "ERROR: No way Fc2Ctrl can receive PLOGI_SUCC in PORT_DOWN mode!");
    TearDown();
    SetUp();
    EXPECT_EQ(reportWhileDown("OESB_FREE", OESB_FREE), "ERROR: can not receive OESB_FREE in PORT_DOWN!");
}

TEST_F(Fc2ControllerTest, AnOutdatedResetOrAKindTheControllerDoesNotServeEndsTheRun)
{
    a = host("HostA");
    scripts[fc4(a)] = [](Scripted& s) { s.out(new cMessage("RESET_ALL", RESET_ALL, 0)); };
    EXPECT_EQ(runError(), "ERROR: Already outdated RESET_ALL");
    TearDown();
    SetUp();
    a = host("HostA");
    scripts[fc4(a)] = [](Scripted& s) { s.out(new cMessage("SCSI_RDWR_IO", SCSI_RDWR_IO, 0)); };
    EXPECT_EQ(runError(), "ERROR: No idea know how to handle message: SCSI_RDWR_IO !");
}

TEST_F(Fc2ControllerTest, ANodePortTakesTheAddressOfItsFirstFrameAfterLoginAndWritesOneMapRow)
{
    setIni("");
    a = host("HostA");
    cModule* array = device("StandInArray", "Array", "fc2_array.conf");
    cModule* target = array->submodule("Chip", 0)->submodule("NxPort", 0);
    cable(a, 0, array, 0, 1e-6);
    fc1Scripts[port(a)->fullPath()].linkDownAt = 3e-4;
    fc1Scripts[port(a)->fullPath()].linkUpAgainAt = 4e-4;
    scripts[fc4(a)] = [](Scripted& s) {
        s.await(PORT_UP);
        Envelope e;
        e.type = 1;
        e.dId = 0xFFFFFE; // the login server's address is never taken
        s.out(e.make());
        s.wait(1e-4);
        e.dId = ADDR_B;
        e.fc4MemAddr = 2;
        s.out(e.make());
        s.await(PORT_UP); // again, after the link went down
    };
    const std::string targetFc4 = array->submodule("Chip", 0)->submodule("Fc4", 0)->fullPath();
    scripts[targetFc4] = [](Scripted& s) {
        s.await(PORT_UP);
        s.await(FC_SEQ_PAYLOAD);
        s.await(FC_SEQ_PAYLOAD);
        for (long at : {0L, 1L}) { // answers after login and again after the link reset
            Envelope e;
            e.type = 1;
            e.sId = ADDR_B;
            e.dId = ADDR_A;
            e.fc4MemAddr = 10 + at;
            s.out(e.make());
            s.wait(3.5e-4);
        }
    };
    run();

    EXPECT_EQ(target->par("addressId").longValue(), static_cast<long>(ADDR_B));
    EXPECT_EQ(port(a)->par("addressId").longValue(), static_cast<long>(ADDR_A));
    EXPECT_EQ(target->par("portMode").longValue(), 1);
    const std::string map = readFile("NxPortMap.txt");
    const std::string rows = map.substr(map.find(std::string(135, '-')) + 136);
    EXPECT_EQ(rows, col("1", 7) + col("Target", 13) + col("66048", 15) + col("Velmora.Array.Chip[0].NxPort[0]", 55) +
                        col("Velmora.HostA.NxPort[0]", 45) + "\n" + col("2", 7) + col("Initiator", 13) +
                        col("65792", 15) + col("Velmora.HostA.NxPort[0]", 55) +
                        col("Velmora.Array.Chip[0].NxPort[0]", 45) + "\n");
}

// A request that names an exchange by its key, made for a port's `login`.
cMessage* exchange_request(const char* name, int kind, long fc4MemAddr, long eeIdx, long login = 1)
{
    auto* msg = new cMessage(name, kind, 0);
    msg->addPar("fc4MemAddr").setLongValue(fc4MemAddr);
    msg->addPar("eeIdx").setLongValue(eeIdx);
    msg->addPar("login").setLongValue(login);
    return msg;
}

// The slot of a pair goes to the next login at once, while the requests of
// the exchanges of the old one may still wait: one made for the old login
// must not free or hold the block of an exchange of the new one.
TEST_F(Fc2ControllerTest, AnExchangeRequestMadeForAReplacedLoginLeavesTheNewLoginsExchange)
{
    twoHosts();
    scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) {
        s.wait(1e-4); // the peer has logged in again by now
        Envelope e;
        e.lastSeq = false;
        e.fc4MemAddr = 7;
        s.out(e.make());
    });
    int openAfterStale = -1;
    scripts[fc4(b)] = [this, &openAfterStale](Scripted& s) {
        s.await(PORT_UP);
        s.out(req_eepair(ADDR_A));
        s.await(PLOGI_SUCC);
        s.out(req_eepair(ADDR_A)); // login #2, on the same pair
        s.await(PLOGI_SUCC);
        s.await(FC_SEQ_PAYLOAD);
        s.out(exchange_request("HOLD_INIT", HOLD_INIT, 7, 1, 1));
        s.out(exchange_request("RESB_FREE", RESB_FREE, 7, 1, 1));
        for (long oxId = 0; oxId < 4; ++oxId) { // an ABTX taken in while login #1 held
            auto* abort = new cMessage("ABORT_EXCHANGE", ABORT_EXCHANGE, 0);
            abort->addPar("peerAddrId").setLongValue(ADDR_A);
            abort->addPar("oxId").setLongValue(oxId);
            abort->addPar("rxId").setLongValue(0xFFFF);
            abort->addPar("login").setLongValue(1);
            s.out(abort);
        }
        s.wait(1e-4);
        openAfterStale = pair(port(b), 1)->resbInUse();
        s.out(exchange_request("RESB_FREE", RESB_FREE, 7, 1, 2));
    };
    run();

    EXPECT_EQ(ofKind(got(b), PLOGI_SUCC).back()->copy->par("login").longValue(), 2);
    EXPECT_EQ(openAfterStale, 1);
    EXPECT_EQ(pair(port(b), 1)->resbInUse(), 0); // the current request freed it
    for (const char* late : {"HOLD_INIT", "RESB_FREE", "ABORT_EXCHANGE"})
        EXPECT_TRUE(warned(std::string("WARNING: Late ") + late +
                           " dropped: made for the login with 0x010100 #1, which a new login ended at "));
    EXPECT_FALSE(warned("found no requested ESB Table"));
}

TEST_F(Fc2ControllerTest, RequestsOfFc4ReachTheExchangeOfTheirPair)
{
    twoHosts();
    // An exchange that stays open: its first sequence is not its last.
    scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) {
        Envelope e;
        e.lastSeq = false;
        e.fc4MemAddr = 7;
        s.out(e.make());
        s.await(KEEP_IU_INIT);
        s.out(exchange_request("HOLD_INIT", HOLD_INIT, 7, 1));
        cMessage* abort = exchange_request("ABT_SIO_REQ_ESB", ABT_SIO_REQ_ESB, 7, 1);
        abort->addPar("initiator").setLongValue(3);
        abort->addPar("target").setLongValue(4);
        abort->addPar("ioId").setLongValue(5);
        s.out(abort);
        const Arrival& ack = s.await(ABT_SIO_ACK_ESB);
        EXPECT_EQ(ack.copy->par("sId").longValue(), static_cast<long>(ADDR_A));
        EXPECT_EQ(ack.copy->par("oxId").longValue(), 0);
        EXPECT_EQ(ack.copy->par("rxId").longValue(), 0xFFFF);
        EXPECT_EQ(ack.copy->par("peerAddrId").longValue(), static_cast<long>(ADDR_B));
        EXPECT_EQ(ack.copy->par("totalTry").longValue(), 0);
        EXPECT_EQ(ack.copy->par("initiator").longValue(), 3);
        EXPECT_EQ(ack.copy->par("target").longValue(), 4);
        // The exchange is gone now; pair 2 serves no peer.
        s.out(exchange_request("HOLD_INIT", HOLD_INIT, 7, 1));
        s.out(exchange_request("PLOGI_TO_RM_OESB", PLOGI_TO_RM_OESB, 99, 0));
        s.out(exchange_request("RESB_FREE", RESB_FREE, 7, 2));
    });
    // The responder is told by the peer's abort to end its exchange.
    scripts[fc4(b)] = loggedIn(ADDR_A, [](Scripted& s) {
        s.await(FC_SEQ_PAYLOAD);
        auto* abort = new cMessage("ABORT_EXCHANGE", ABORT_EXCHANGE, 0);
        abort->addPar("peerAddrId").setLongValue(ADDR_A);
        abort->addPar("oxId").setLongValue(0);
        s.out(abort);
        const Arrival& fcpio = s.await(ABORT_FCPIO);
        EXPECT_EQ(fcpio.copy->par("fc4MemAddr").longValue(), 7);
        EXPECT_EQ(fcpio.copy->par("eeIdx").longValue(), 1);
        EXPECT_EQ(fcpio.copy->par("portIdx").longValue(), 0);
    });
    run();

    EXPECT_EQ(ofKind(got(a), ABT_SIO_ACK_ESB).size(), 1u);
    EXPECT_EQ(ofKind(got(b), ABORT_FCPIO).size(), 1u);
    EXPECT_EQ(pair(port(a), 1)->oesbInUse(), 0);
    EXPECT_EQ(pair(port(b), 1)->resbInUse(), 0);
    EXPECT_TRUE(ofKind(got(a), OESB_FREE).empty()); // aborts free without notice
    const std::string log = readFile("logs/Warnings.log");
    EXPECT_NE(log.find("WARNING: HOLD_INIT found no requested ESB Table!"), std::string::npos);
    EXPECT_NE(log.find("WARNING: PLOGI/ABTX_TO_RM_OESB found no requested ESB Table"), std::string::npos);
    EXPECT_NE(log.find("WARNING: RESB_FREE detected missing EePair!"), std::string::npos);
    EXPECT_EQ(log.find("WARNING: ABORT_EXCHANGE"), std::string::npos);
    EXPECT_EQ(ctrl(port(a))->inProcFlag(), 0);
}

TEST_F(Fc2ControllerTest, OxIdsRunTo0xFFFEThenFrom0AndAReusedOneEndsTheOldExchange)
{
    twoHosts();
    scripts[fc4(a)] = loggedIn(ADDR_B, [this](Scripted& s) {
        cPar& next = port(a)->submodule("Fc2")->par("currOxId");
        next.setLongValue(0xFFFE);
        Envelope e;
        e.lastSeq = false;
        for (long key : {1L, 2L, 3L}) {
            if (key == 3)
                next.setLongValue(0); // OX_ID 0 is still in use by exchange 2
            e.fc4MemAddr = key;
            s.out(e.make());
            s.await(KEEP_IU_INIT);
        }
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();

    const auto heads = fc1(port(a)).heads();
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0]->getOxId(), 0xFFFE);
    EXPECT_EQ(heads[1]->getOxId(), 0);
    EXPECT_EQ(heads[2]->getOxId(), 0);
    EXPECT_TRUE(warned("ALERT: encountered OX_ID overlap. Abort the old Exchange bearing that OX_ID"));
    EXPECT_TRUE(ofKind(got(a), OESB_FREE).empty());
    const EndToEndPair* ee = pair(port(a), 1);
    EXPECT_EQ(ee->oesbUsed(), 3);
    EXPECT_EQ(ee->oesbInUse(), 2);
    // The responder numbered its exchanges from RX_ID 0.
    EXPECT_EQ(pair(port(b), 1)->resbInUse(), 3);
    EXPECT_EQ(port(b)->submodule("Fc2")->par("currRxId").longValue(), 3);
}

TEST_F(Fc2ControllerTest, RxIdsRunTo0xFFFEThenFrom0AndAReusedOneEndsTheOldExchange)
{
    twoHosts();
    scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) {
        Envelope e;
        e.lastSeq = false;
        for (long key : {1L, 2L, 3L}) {
            s.wait(1e-4); // the responder sees each exchange before the next
            e.fc4MemAddr = key;
            s.out(e.make());
            s.await(KEEP_IU_INIT);
        }
    });
    scripts[fc4(b)] = loggedIn(ADDR_A, [this](Scripted& s) {
        cPar& next = port(b)->submodule("Fc2")->par("currRxId");
        next.setLongValue(0xFFFE);
        s.await(FC_SEQ_PAYLOAD);
        s.await(FC_SEQ_PAYLOAD);
        next.setLongValue(0); // RX_ID 0 is still in use by exchange 2
        s.await(FC_SEQ_PAYLOAD);
    });
    run();

    EXPECT_TRUE(warned("ALERT: encountered RX_ID overlap. Abort the old Exchange bearing that RX_ID"));
    EXPECT_FALSE(warned("ALERT: encountered OX_ID overlap. Abort the old Exchange bearing that OX_ID"));
    const EndToEndPair* ee = pair(port(b), 1);
    EXPECT_EQ(ee->resbUsed(), 3);
    EXPECT_EQ(ee->resbInUse(), 2);
    std::vector<std::pair<unsigned long, unsigned>> open;
    for (const ESB& esb : ee->resbTable())
        if (esb.isOpen())
            open.emplace_back(esb.fc4MemAddr, esb.rxId);
    EXPECT_EQ(open, (std::vector<std::pair<unsigned long, unsigned>>{{1, 0xFFFE}, {3, 0}}));
    EXPECT_EQ(ofKind(got(b), FC_SEQ_PAYLOAD).size(), 3u);
    // The originator keeps all three.
    EXPECT_EQ(pair(port(a), 1)->oesbInUse(), 3);
}

TEST_F(Fc2ControllerTest, TheControllerIsBusyWhileAPairWorks)
{
    twoHosts();
    scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) { s.out(Envelope().make()); });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();
    // Segmentation (1 us) and pacing (0.15 us), then a transmit update
    // (1 us); the pair allocation at time 0 took no time.
    EXPECT_NEAR(ctrl(port(a))->par("asicUtilDelta").doubleValue(), 2.15e-6, 1e-12);
    EXPECT_EQ(ctrl(port(a))->inProcFlag(), 0);
    EXPECT_EQ(ctrl(port(a))->reqProcQueLength(), 0);
}

} // namespace
