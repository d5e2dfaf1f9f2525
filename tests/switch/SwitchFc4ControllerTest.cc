// The switch port's FC-4 controller on a live inter-switch link: the limit on
// open exchanges, the reset ladder of PORT_UP and what it drops while its
// port is down.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "device/FileNameString.h"
#include "fc4/FcCodes.h"
#include "fcport/PortCodes.h"
#include "fcport/SequenceFrames.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "sim/ObjectAddress.h"
#include "tests/switch/SwitchPairTest.h"

namespace {

using SwitchFc4Controller = SwitchPairTest;

// The link is up at both ends well before this.
constexpr double LINK_IS_UP = 0.1;

cMessage* fspf_packet(const char* name, unsigned cmdCode, unsigned long msgLen)
{
    auto* p = new FspfPacket(name, 76);
    p->setCmdCode(static_cast<unsigned char>(cmdCode));
    p->setMsgLen(msgLen);
    p->setLength(static_cast<long>(msgLen));
    return p;
}

cMessage* lsu(const char* fileName)
{
    auto* p = static_cast<FspfPacket*>(fspf_packet("FSPF_LSU", 0x15, 72));
    p->setLsrNum(1);
    p->setLsuFileNamePtr(new_file_name_string(fileName));
    return p;
}

// A sequence as FC-2 hands it up, carrying `packet`.
cMessage* sequence_of(cMessage* packet, unsigned type, unsigned long key)
{
    auto* seq = new FcSeqPayload("FC_SEQ_PAYLOAD", FC_SEQ_PAYLOAD);
    seq->setType(type);
    seq->setFc4MemAddr(key);
    seq->setHasCtxPtr(true);
    seq->setCtxPtr(object_address(packet));
    return seq;
}

cMessage* flogi()
{
    auto* p = new FcElsPacket("FC_ELS_FLOGI", FC_ELS_FLOGI);
    p->setCmdCode(fc4::ELS_FLOGI);
    p->setPortMode(N_PORT_MODE);
    p->setRecvBufSize(8);
    return sequence_of(p, TYPE_ELS, 0x7001);
}

cMessage* req_gid_ft(long destDom)
{
    auto* req = new cMessage("REQ_GID_FT", REQ_GID_FT, 0);
    req->addPar("destDom").setLongValue(destDom);
    return req;
}

TEST_F(SwitchFc4Controller, WithOneExchangeAllowedANameServerQueryWaitsForTheFspfExchangeToEnd)
{
    build("Velmora.defConCurrSeq = 1");
    centre(1).sendAt(LINK_IS_UP, 0, fspf_packet("FSPF_HELLO", 0x14, 40));
    centre(1).sendAt(LINK_IS_UP, 0, req_gid_ft(2));
    ASSERT_EQ(run(), "") << errorModule;

    // The HELLO went out after its send cost and reached the other centre.
    const auto hello = down(1).carrying("FSPF_HELLO");
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_NEAR(hello[0]->time, LINK_IS_UP + 10e-6, 1e-9);
    const auto arrived = centre(2).arrivalsOfKind(76);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]->name, "FSPF_HELLO");

    // The query was held while the HELLO's exchange was open and went out
    // 10 us after FC-2 reported that exchange's end, ahead of the two other
    // services' shares of that report.
    std::vector<const MessageTap::Passage*> ends;
    for (const MessageTap::Passage* p : up(1).ofKind(OESB_FREE))
        if (p->time > LINK_IS_UP)
            ends.push_back(p);
    ASSERT_GE(ends.size(), 1u);
    const auto query = down(1).carrying("FC_GS_GIDFT");
    ASSERT_EQ(query.size(), 1u);
    EXPECT_GT(query[0]->time, hello[0]->time + 10e-6);
    EXPECT_NEAR(query[0]->time, ends[0]->time + 10e-6, 1e-9);

    // The other switch's name server answered, and the list came back.
    ASSERT_EQ(centre(2).queriesOfKind(GOT_GID_FT).size(), 1u);
    EXPECT_EQ(centre(1).arrivalsOfKind(RECV_PID_LIST).size(), 1u);
    EXPECT_EQ(fc4(1)->submodule("SwIls")->par("currConCurrIu").longValue(), 0);
}

TEST_F(SwitchFc4Controller, APortUpAfterTheLinkResetWasDoneStopsTheRun)
{
    build();
    down(1).inject(LINK_IS_UP, new cMessage("REQ_LINK_RESET", REQ_LINK_RESET, 0));
    EXPECT_EQ(runToError(), "ERROR: Received PORT_READY but both SW_ILS_ELP and LR already finished !");
    EXPECT_EQ(errorModule.substr(errorModule.size() - 12), ".Fc4.Fc4Ctrl");
    // The third PORT_UP of one of the two ends stopped it.
    EXPECT_EQ(up(1).ofKind(PORT_UP).size() + up(2).ofKind(PORT_UP).size(), 5u);
}

TEST_F(SwitchFc4Controller, RoutingPacketsForADownPortAreDroppedWithTheirFiles)
{
    build();
    // Port 1 of Sw1 has no cable and never comes up; port 0 is not up yet at
    // the start.
    centre(1).sendAt(0, 1, lsu("out/Lsu30000.tmp"));
    centre(1).sendAt(0, 0, lsu("out/Lsu30001.tmp"));
    // Once it is up, an update crosses to the other switch, whose centre
    // gets it with its file name.
    centre(1).sendAt(LINK_IS_UP, 0, lsu("out/Lsu30002.tmp"));
    ASSERT_EQ(run(), "") << errorModule;

    EXPECT_EQ(warningCount("WARNING: DEV_DOWN ignores PSPF_PACKET from SwCtrl Centre!"), 2);
    EXPECT_TRUE(down(1).carrying("FSPF_LSU").size() == 1u);
    const auto arrived = centre(2).arrivalsOfKind(76);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]->name, "FSPF_LSU");
}

} // namespace

namespace {

TEST_F(SwitchFc4Controller, ALinkDropIsReportedAndTheLinkParametersAreExchangedAgain)
{
    build("Velmora.linkEventFile = \"IslDrop.txt\"");
    ASSERT_EQ(run(), "") << errorModule;

    for (int s : {1, 2}) {
        // Both ends told their centre of the loss at once, and came back as
        // E_Ports after a second round of ELP and link reset.
        const auto downs = centre(s).portEventsOfKind(DEV_DOWN);
        ASSERT_EQ(downs.size(), 1u) << s;
        const auto lost = up(s).ofKind(PORT_DOWN);
        ASSERT_EQ(lost.size(), 1u) << s;
        EXPECT_NEAR(lost[0]->time, 1.0, 1e-4) << s;
        EXPECT_DOUBLE_EQ(downs[0]->time, lost[0]->time) << s;
        const auto ups = centre(s).portEventsOfKind(E_PORT_UP);
        ASSERT_EQ(ups.size(), 2u) << s;
        EXPECT_GT(ups[1]->time, 2.0) << s;
        const auto elps = down(s).carrying("SW_ILS_ELP");
        ASSERT_EQ(elps.size(), 2u) << s;
        const auto ports = up(s).ofKind(PORT_UP);
        ASSERT_EQ(ports.size(), 4u) << s;
        EXPECT_NEAR(elps[1]->time - ports[2]->time, 0.02 + 10e-6, 1e-9) << s;
        EXPECT_EQ(port(s)->par("portMode").longValue(), E_PORT_MODE) << s;
        EXPECT_EQ(fc4(s)->submodule("SwIls")->par("currConCurrIu").longValue(), 0) << s;
    }
}

TEST_F(SwitchFc4Controller, AStateChangeGoesFromDomainControllerToDomainController)
{
    build();
    auto* req = new cMessage("ISSUE_SW_RSCN", ISSUE_SW_RSCN, 0);
    req->addPar("portId").setLongValue(0x010300);
    req->addPar("portOnline").setBoolValue(true);
    req->addPar("registration").setLongValue(1);
    req->addPar("destDom").setLongValue(2);
    centre(1).sendAt(LINK_IS_UP, 0, req);
    ASSERT_EQ(run(), "") << errorModule;

    const auto sent = down(1).carrying("SW_ILS_SW_RSCN");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0]->time, LINK_IS_UP + 10e-6, 1e-9);
    EXPECT_EQ(sent[0]->sId, 0xFFFC01u);
    EXPECT_EQ(sent[0]->dId, 0xFFFC02u);
    EXPECT_EQ(sent[0]->code, 0x1Bu);
    // The other switch's link services handed it to their centre after
    // taking it in.
    const auto got = up(2).carrying("SW_ILS_SW_RSCN");
    ASSERT_EQ(got.size(), 1u);
    const auto told = centre(2).arrivalsOfKind(GOT_SW_RSCN);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0]->time - got[0]->time, 20e-6, 1e-9);
    // Its exchange stayed open until FC-2 reported the end.
    EXPECT_EQ(fc4(1)->submodule("SwIls")->par("currConCurrIu").longValue(), 0);
    bool ended = false;
    for (const MessageTap::Passage* p : up(1).ofKind(OESB_FREE))
        ended = ended || p->time > sent[0]->time;
    EXPECT_TRUE(ended);
}

TEST_F(SwitchFc4Controller, AnFcpSequenceAtASwitchPortStopsTheRun)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sequence stays in the hands of the controller that stops.
    __lsan::ScopedDisabler leftWithTheStoppedRun;
#endif
    build();
    auto* iu = new FcpIu("FCP_CMND", 141);
    auto* seq = new FcSeqPayload("FC_SEQ_PAYLOAD", FC_SEQ_PAYLOAD);
    seq->setType(8);
    seq->setHasCtxPtr(true);
    seq->setCtxPtr(object_address(iu));
    up(1).inject(LINK_IS_UP, seq);
    EXPECT_EQ(runToError(), "ERROR: proc_recv_seq Unknown TYPE field - 8 !");
    EXPECT_EQ(errorModule, "Velmora.Sw1.SwPort[0].Fc4.Fc4Ctrl");
}

} // namespace

namespace {

TEST_F(SwitchFc4Controller, APortLostAgainBeforeItCameUpAgreesItsLinkParametersAfresh)
{
    // Both ends hear of a loss after the link parameters were agreed and
    // before the link reset that follows brought the ports back up, while
    // they still count as down from the start.
    build();
    up(1).inject(0.022, new cMessage("PORT_DOWN", PORT_DOWN, 0));
    up(2).inject(0.022, new cMessage("PORT_DOWN", PORT_DOWN, 0));
    ASSERT_EQ(run(), "") << errorModule;

    for (int s : {1, 2}) {
        // The centre heard of no loss: the port had not come up yet.
        EXPECT_TRUE(centre(s).portEventsOfKind(DEV_DOWN).empty()) << s;
        // The link reset's PORT_UP started the bring-up again: a second
        // ELP 20 ms later, its own link reset, and only after that third
        // PORT_UP the port came up as an E_Port, once.
        const auto ports = up(s).ofKind(PORT_UP);
        ASSERT_EQ(ports.size(), 3u) << s;
        EXPECT_GT(ports[1]->time, 0.022) << s;
        const auto elps = down(s).carrying("SW_ILS_ELP");
        ASSERT_EQ(elps.size(), 2u) << s;
        EXPECT_LT(elps[0]->time, 0.022) << s;
        EXPECT_NEAR(elps[1]->time - ports[1]->time, 0.02 + 10e-6, 1e-9) << s;
        const auto ups = centre(s).portEventsOfKind(E_PORT_UP);
        ASSERT_EQ(ups.size(), 1u) << s;
        EXPECT_DOUBLE_EQ(ups[0]->time, ports[2]->time) << s;
        EXPECT_EQ(port(s)->par("portMode").longValue(), E_PORT_MODE) << s;
        EXPECT_TRUE(fc4(s)->par("elpDone").boolValue()) << s;
        EXPECT_TRUE(fc4(s)->par("elpLrDone").boolValue()) << s;
    }
    EXPECT_EQ(warningCount("ALERT: Already in DEV_DOWN mode!"), 2);
}

} // namespace

namespace {

// At 1 s a service of switch 1's port takes up bring-up work on the live
// link: a new request for link parameters, or a fabric login from the far
// end. The cable fails before the outcome comes, and comes back 1.1 s later:
// the outcome, made for the failed link, fixes no mode, and the port comes
// back as the E_Port it was.
TEST_F(SwitchFc4Controller, ABringUpOutcomeMadeForALinkThatFailedMeanwhileFixesNoMode)
{
    struct Case {
        const char* events;
        cMessage* (*work)();
        const char* row;
    };
    const Case cases[] = {
        {"@Sw1.SwPort[0]\nD 1000.045\nU 2100\n", [] { return new cMessage("REQ_ILS_ELP", REQ_ILS_ELP, 0); },
         "WARNING: Late E_PORT_FOUND dropped: made for the link of SwPort[0] #1, which link down ended at 1000.0470 "
         "ms (now #2)"},
        {"@Sw1.SwPort[0]\nD 1000.005\nU 2100\n", flogi,
         "WARNING: Late F_PORT_FOUND dropped: made for the link of SwPort[0] #1, which link down ended at 1000.0070 "
         "ms (now #2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        writeFile("LateOutcome.txt", c.events);
        build("Velmora.linkEventFile = \"LateOutcome.txt\"");
        up(1).inject(1.0, c.work());
        ASSERT_EQ(run(), "") << errorModule;

        EXPECT_EQ(warningCount(c.row), 1) << readFile("out/Warnings.txt");
        EXPECT_TRUE(down(1).carrying("FC_ELS_FLOGI_ACC").empty());
        for (int s : {1, 2}) {
            // One loss, and one return as an E_Port after it.
            EXPECT_EQ(up(s).ofKind(PORT_DOWN).size(), 1u) << s;
            EXPECT_TRUE(centre(s).portEventsOfKind(F_PORT_UP).empty()) << s;
            const auto ups = centre(s).portEventsOfKind(E_PORT_UP);
            ASSERT_EQ(ups.size(), 2u) << s;
            EXPECT_GT(ups[1]->time, 2.1) << s;
            EXPECT_EQ(port(s)->par("portMode").longValue(), E_PORT_MODE) << s;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(SwitchFc4Controller, ALoginTakenUpAfterItsLinkWentDownUnseenIsDroppedAndTheNextLinkStartsAfresh)
{
    // Port ASICs 1000 times slower: the link services take 1 s to send a
    // unit and 2 s to take one in. Sw2's FC-4 takes no part, so Sw1's port
    // gets no mode, and the drop at 1 s and the return at 2 s reach its FC-4
    // only as the next PORT_UP.
    std::string model = readFile("FcCtrlS.ini");
    model.replace(model.find("200 200"), 7, "0.001 200");
    writeFile("FcCtrlS.ini", model);
    build("Velmora.linkEventFile = \"IslDrop.txt\"");
    up(2).holdFrom(0);
    // A fabric login waits behind the ELP's send work (0.02 s to 1.02 s),
    // the link drops under it, and the far end resets the new link later.
    up(1).inject(0.5, flogi());
    down(1).inject(3.5, new cMessage("REQ_LINK_RESET", REQ_LINK_RESET, 0));
    ASSERT_EQ(run(), "") << errorModule;

    // The login, and the ELP whose send work the drop overtook, are dropped
    // with their rows.
    EXPECT_EQ(warningCount("WARNING: Late FC_SEQ_PAYLOAD dropped: made for the link of SwPort[0] #1, which link down "
                           "ended at 1000.00"),
              2);
    EXPECT_TRUE(down(1).carrying("FC_ELS_FLOGI_ACC").empty());
    EXPECT_TRUE(centre(1).portEventsOfKind(F_PORT_UP).empty());
    EXPECT_FALSE(fc4(1)->par("elpDone").boolValue());
    // The new link's PORT_UP at 2 s asked for link parameters afresh.
    ASSERT_EQ(up(1).ofKind(PORT_UP).size(), 3u);
    const auto elps = down(1).carrying("SW_ILS_ELP");
    ASSERT_EQ(elps.size(), 1u);
    EXPECT_NEAR(elps[0]->time, 2.02 + 1.000005, 1e-4);
}

TEST_F(SwitchFc4Controller, RoutingPacketsThatComeBeforeThePortIsUpReachTheCentreOnceItIs)
{
    build();
    auto* hello = static_cast<FspfPacket*>(fspf_packet("FSPF_HELLO", 0x14, 40));
    up(1).inject(0.01, sequence_of(hello, TYPE_SW_ILS, 0x7002));
    ASSERT_EQ(run(), "") << errorModule;

    const auto ups = centre(1).portEventsOfKind(E_PORT_UP);
    ASSERT_EQ(ups.size(), 1u);
    const auto arrived = centre(1).arrivalsOfKind(76);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]->name, "FSPF_HELLO");
    EXPECT_DOUBLE_EQ(arrived[0]->time, ups[0]->time);
}

TEST_F(SwitchFc4Controller, APortUpThatComesWhileTheLossWaitsItsTurnBringsThePortUpAgain)
{
    build();
    up(2).holdFrom(0.4);
    // The loss and the new link's PORT_UP both wait behind a routing packet
    // that the link services take in for 20 us.
    auto* hello = static_cast<FspfPacket*>(fspf_packet("FSPF_HELLO", 0x14, 40));
    up(1).inject(0.5, sequence_of(hello, TYPE_SW_ILS, 0x7003));
    up(1).inject(0.500001, new cMessage("PORT_DOWN", PORT_DOWN, 0));
    up(1).inject(0.500002, new cMessage("PORT_UP", PORT_UP, 0));
    ASSERT_EQ(run(), "") << errorModule;

    ASSERT_EQ(centre(1).portEventsOfKind(DEV_DOWN).size(), 1u);
    const auto elps = down(1).carrying("SW_ILS_ELP");
    ASSERT_EQ(elps.size(), 2u);
    EXPECT_NEAR(elps[1]->time, 0.50002 + 0.02 + 10e-6, 1e-9);
}

} // namespace

namespace {

TEST_F(SwitchFc4Controller, ACentreRequestForALinkThatEndedWhileTheLossWaitedIsDroppedNotSentOnTheNextLink)
{
    // Link services take 1.5 s to take a unit in. A routing packet keeps the
    // controller busy from 3.5 s to 5 s; the cable fails at 3.6 s and comes
    // back at 4.7 s, so the loss and the new link's PORT_UP wait behind it,
    // and the centre, not yet told of the loss, asks for a state change
    // notice at 4.8 s.
    std::string model = readFile("FcCtrlS.ini");
    model.replace(model.find("FC4_IU_RECV 2000"), 16, "FC4_IU_RECV 150000000");
    writeFile("FcCtrlS.ini", model);
    writeFile("LateRscn.txt", "@Sw1.SwPort[0]\nD 3600\nU 4700\n");
    runLimit = 8;
    build("Velmora.linkEventFile = \"LateRscn.txt\"");
    auto* hello = static_cast<FspfPacket*>(fspf_packet("FSPF_HELLO", 0x14, 40));
    up(1).inject(3.5, sequence_of(hello, TYPE_SW_ILS, 0x7004));
    auto* req = new cMessage("ISSUE_SW_RSCN", ISSUE_SW_RSCN, 0);
    req->addPar("portId").setLongValue(0x010300);
    req->addPar("portOnline").setBoolValue(true);
    req->addPar("registration").setLongValue(1);
    req->addPar("destDom").setLongValue(2);
    centre(1).sendAt(4.8, 0, req);
    ASSERT_EQ(run(), "") << errorModule;

    ASSERT_EQ(up(1).ofKind(PORT_DOWN).size(), 1u);
    ASSERT_EQ(centre(1).portEventsOfKind(DEV_DOWN).size(), 1u);
    // The request went with the loss it waited behind: no notice left on
    // the new link, which agreed its link parameters afresh.
    const auto elps = down(1).carrying("SW_ILS_ELP");
    ASSERT_EQ(elps.size(), 2u);
    EXPECT_GT(elps[1]->time, 5.0);
    EXPECT_TRUE(down(1).carrying("SW_ILS_SW_RSCN").empty());
}

TEST_F(SwitchFc4Controller, APortUpWhoseLinkFailedWhileItWaitedIsDropped)
{
    // On the live link a routing packet holds the controller for 20 us from
    // 1 s; a PORT_UP waits behind it, and the cable fails before its turn.
    writeFile("LateUp.txt", "@Sw1.SwPort[0]\nD 1000.005\nU 2100\n");
    build("Velmora.linkEventFile = \"LateUp.txt\"");
    auto* hello = static_cast<FspfPacket*>(fspf_packet("FSPF_HELLO", 0x14, 40));
    up(1).inject(1.0, sequence_of(hello, TYPE_SW_ILS, 0x7004));
    up(1).inject(1.000001, new cMessage("PORT_UP", PORT_UP, 0));
    ASSERT_EQ(run(), "") << errorModule;

    EXPECT_EQ(warningCount("WARNING: Late PORT_UP dropped: made for the link of SwPort[0] #1, which link down ended at "
                           "1000.0070 ms (now #2)"),
              1)
        << readFile("out/Warnings.txt");
    // One loss, and one return as an E_Port after the cable's.
    for (int s : {1, 2}) {
        EXPECT_EQ(centre(s).portEventsOfKind(DEV_DOWN).size(), 1u) << s;
        const auto ups = centre(s).portEventsOfKind(E_PORT_UP);
        ASSERT_EQ(ups.size(), 2u) << s;
        EXPECT_GT(ups[1]->time, 2.1) << s;
    }
}

TEST_F(SwitchFc4Controller, WorkQueuedForALinkThatFailedIsDroppedWithItsRowsOnceTheLossIsServed)
{
    // On the live link a routing packet holds the controller for 20 us from
    // 1 s; the cable fails at 1000.005 ms. One packet waits ahead of the
    // loss, one comes behind it.
    writeFile("QueuedLoss.txt", "@Sw1.SwPort[0]\nD 1000.005\nU 2100\n");
    build("Velmora.linkEventFile = \"QueuedLoss.txt\"");
    unsigned long key = 0x7010;
    for (double at : {1.0, 1.000001, 1.000015}) {
        auto* hello = static_cast<FspfPacket*>(fspf_packet("FSPF_HELLO", 0x14, 40));
        up(1).inject(at, sequence_of(hello, TYPE_SW_ILS, key++));
    }
    ASSERT_EQ(run(), "") << errorModule;

    // The one ahead is dropped as it is taken up, the one behind as the loss
    // empties the queue.
    EXPECT_EQ(warningCount("WARNING: Late FC_SEQ_PAYLOAD dropped: made for the link of SwPort[0] #1, which link down "
                           "ended at 1000.0070 ms (now #2)"),
              2)
        << readFile("out/Warnings.txt");
    EXPECT_EQ(centre(1).portEventsOfKind(DEV_DOWN).size(), 1u);
}

TEST_F(SwitchFc4Controller, RoutingPacketsHeldForALinkThatFailedBeforeThePortCameUpAreDropped)
{
    // Sw2's FC-4 takes no part, so Sw1's port stays down, without a mode: a
    // routing packet that comes at 0.5 s is held, the link drops at 1 s and
    // comes back at 2 s.
    build("Velmora.linkEventFile = \"IslDrop.txt\"");
    up(2).holdFrom(0);
    auto* hello = static_cast<FspfPacket*>(fspf_packet("FSPF_HELLO", 0x14, 40));
    up(1).inject(0.5, sequence_of(hello, TYPE_SW_ILS, 0x7005));
    ASSERT_EQ(run(), "") << errorModule;

    EXPECT_EQ(warningCount("WARNING: Late FSPF_HELLO dropped: made for the link of SwPort[0] #1, which link down "
                           "ended at 1000.00"),
              1)
        << readFile("out/Warnings.txt");
    EXPECT_TRUE(centre(1).arrivalsOfKind(76).empty());
    EXPECT_EQ(up(1).ofKind(PORT_UP).size(), 2u);
}

} // namespace
