// The FC-1 controller's routing and the receive buffer's hand-out protocol,
// each module alone with a probe for its neighbours; and the layer's build.

#include "fcport/FrameParts.h"
#include "fcport/PortCodes.h"
#include "messages/MsgKinds.h"
#include "tests/fcport/Fc1Fixture.h"

namespace {

// One row of the routing table under test: a message kind, the gate it enters by, and the gate it
// must leave by.
struct Route {
    int kind;
    const char* from;
    const char* to;
};

// Lets googletest print a failing parameter as its kind and entry gate rather than as raw bytes.
void PrintTo(const Route& r, std::ostream* os)
{
    *os << msgKindName(r.kind) << " from " << r.from;
}

cMessage* plain(int kind)
{
    return new cMessage(msgKindName(kind), kind, 0);
}

// Builds a message of the given kind. The three frame parts become parts of frame 1: a head
// addressed to 0x010100, a payload of 10 and a tail. Any other kind becomes a bare message named
// after its kind.
cMessage* part(int kind)
{
    switch (kind) {
    case FC_FRAME_HEAD: return make_head(1, 0x010100);
    case FC_FRAME_PAYLOAD: return make_payload(1, 10);
    case FC_FRAME_TAIL: return make_tail(1);
    default: return plain(kind);
    }
}

class Fc1ControllerTest : public Fc1UnitTest, public ::testing::WithParamInterface<Route> {
  protected:
    void SetUp() override
    {
        Fc1UnitTest::SetUp();
        unit("Fc1Controller");
    }
    // Schedules the probe to put one message of the given kind into the given input gate of the
    // unit at time t.
    void put(double t, int kind, const char* gate)
    {
        probe->at(t, [kind, gate](Probe& p) { p.put(part(kind), gate); });
    }
};

// Each route must come out on its expected gate with its kind unchanged and at the very time it
// went in, so the controller adds no delay.
TEST_P(Fc1ControllerTest, PassesTheMessageOnUnchanged)
{
    put(1e-6, GetParam().kind, GetParam().from);
    run();
    ASSERT_EQ(probe->got.size(), 1u);
    EXPECT_EQ(probe->got[0].gate, GetParam().to);
    EXPECT_EQ(probe->got[0].msg->kind(), GetParam().kind);
    EXPECT_DOUBLE_EQ(probe->got[0].time, 1e-6);
}

// Test names join the kind and the entry gate, because FC_FRAME_PAYLOAD and FC_FRAME_TAIL each
// appear with two entry gates and the kind alone would repeat.
INSTANTIATE_TEST_SUITE_P(
    Routes, Fc1ControllerTest,
    ::testing::Values(Route{REQ_LINK_RESET, "from_fc2", "to_psm"}, Route{RESET_ALL, "from_fc2", "to_fc2"},
                      Route{FC_FRAME_HEAD, "from_fc2", "to_tx"}, Route{FC_FRAME_PAYLOAD, "from_fc2", "to_tx"},
                      Route{FC_FRAME_TAIL, "from_fc2", "to_tx"}, Route{FC_FRAME_PAYLOAD, "from_rxbuf", "to_fc2"},
                      Route{FC_FRAME_TAIL, "from_rxbuf", "to_fc2"}, Route{FRAME_TX_OK, "from_tx", "to_fc2"},
                      Route{REQ_FRM_FWD, "from_rxbuf", "to_fc2"}, Route{REQ_FRM_RX, "from_rxbuf", "to_fc2"},
                      Route{ACK_FRM_FWD, "from_fc2", "to_rxbuf"}, Route{RJT_FRM_FWD, "from_fc2", "to_rxbuf"},
                      Route{COM_FRM_FWD, "from_fc2", "to_rxbuf"}, Route{ACK_FRM_RX, "from_fc2", "to_rxbuf"},
                      Route{COM_FRM_RX, "from_fc2", "to_rxbuf"}, Route{R_RDY, "from_psm", "to_fc2"}),
    [](const ::testing::TestParamInfo<Route>& info) {
        return std::string(msgKindName(info.param.kind)) + "_" + info.param.from;
    });

// A plain subclass, so that these tests run once and not once per Route. It keeps the
// parameterised fixture's SetUp and helpers.
class Fc1ControllerEventsTest : public Fc1ControllerTest {};

TEST_F(Fc1ControllerEventsTest, PortReadyBecomesOneLinkUpAndPortFailTurnsTheLinkOffBeforeLinkDown)
{
    put(1e-6, PORT_READY, "from_psm");
    put(2e-6, PORT_FAIL, "from_rxbuf");
    run();
    // The order matters: the PORT_FAIL from the buffer first turns the transmitter off and only
    // then tells FC-2 of the link going down.
    ASSERT_EQ(probe->got.size(), 3u);
    EXPECT_EQ(probe->got[0].gate, "to_fc2");
    EXPECT_STREQ(probe->got[0].msg->name(), "LINK_UP");
    EXPECT_EQ(probe->got[0].msg->kind(), LINK_UP);
    EXPECT_EQ(probe->got[1].gate, "to_tx");
    EXPECT_EQ(probe->got[1].msg->kind(), TX_COLR_OFF);
    EXPECT_EQ(probe->got[2].gate, "to_fc2");
    EXPECT_EQ(probe->got[2].msg->kind(), LINK_DOWN);
}

TEST_F(Fc1ControllerEventsTest, AHeadFromTheReceiveBufferOrAKindOutsideTheTableStopsTheRun)
{
    put(1e-6, FC_FRAME_HEAD, "from_rxbuf");
    EXPECT_EQ(errorOf([&] { run(); }), "---> FC_FRAME_HEAD came from wrong place");
    // TearDown and SetUp rebuild the unit, so the second case starts on a fresh module after the
    // first run stopped with an error.
    TearDown();
    SetUp();
    // LINK_UP is a kind the controller sends to FC-2, not one it takes from there, so coming from
    // FC-2 it falls outside the table.
    put(1e-6, LINK_UP, "from_fc2");
    EXPECT_EQ(errorOf([&] { run(); }), "ERROR: No idea know how to handle message: LINK_UP !");
}

// The receive buffer alone, with one buffer (rxBuf = 1) in N_Port mode. frame puts all three parts
// of a frame on from_rx at one instant. answer plays FC-2's reply naming a frame.
class Fc1RecvBufferTest : public Fc1UnitTest {
  protected:
    void SetUp() override
    {
        Fc1UnitTest::SetUp();
        PortSetup one;
        one.rxBuf = 1;
        unit("RecvBuffer", one);
        unitPort->par("portMode").setLongValue(N_PORT_MODE);
    }
    void frame(double t, unsigned long gid)
    {
        probe->at(t, [gid](Probe& p) {
            p.put(make_head(gid, 0x010100), "from_rx");
            p.put(make_payload(gid, 10), "from_rx");
            p.put(make_tail(gid), "from_rx");
        });
    }
    // FC-2's answer of `kind` about frame `gid`.
    void answer(double t, int kind, unsigned long gid = 1)
    {
        probe->at(t, [kind, gid](Probe& p) { p.put(new_frame_answer("ANSWER", kind, gid), "from_fc1ctrl"); });
    }
};

TEST_F(Fc1RecvBufferTest, HandsAFrameOutOnePartPerAnswerAndGivesOneCreditWhenDone)
{
    frame(1e-6, 1);
    answer(2e-6, ACK_FRM_RX);
    answer(3e-6, COM_FRM_RX);
    run();
    // The head leaves at once, wrapped in REQ_FRM_RX. The payload waits for ACK_FRM_RX at 2 us,
    // and the tail follows it. COM_FRM_RX at 3 us frees the buffer and returns one R_RDY.
    ASSERT_EQ(probe->namesOn("to_fc1ctrl"),
              (std::vector<std::string>{"REQ_FRM_RX", "FC_FRAME_PAYLOAD", "FC_FRAME_TAIL"}));
    EXPECT_DOUBLE_EQ(probe->got[0].time, 1e-6);
    EXPECT_DOUBLE_EQ(probe->got[1].time, 2e-6); // held until FC-2 answered
    const cMessage* req = probe->got[0].msg.get();
    ASSERT_NE(req->encapsulatedMsg(), nullptr);
    EXPECT_EQ(req->encapsulatedMsg()->kind(), FC_FRAME_HEAD);
    ASSERT_EQ(probe->namesOn("to_psm"), std::vector<std::string>{"R_RDY"});
    EXPECT_EQ(probe->first("to_psm", R_RDY)->msg->length(), 4);
    EXPECT_DOUBLE_EQ(probe->first("to_psm", R_RDY)->time, 3e-6);
}

TEST_F(Fc1RecvBufferTest, PortFailEmptiesTheBuffersAndLateAnswersOnlyWarn)
{
    frame(1e-6, 1);
    probe->at(2e-6, [](Probe& p) { p.put(plain(PORT_FAIL), "from_psm"); });
    answer(3e-6, ACK_FRM_RX);
    answer(4e-6, COM_FRM_RX);
    frame(5e-6, 2); // with every buffer free again this is no overrun
    run();
    // PORT_FAIL is passed up. The answers at 3 and 4 us find the link down and are only warned of.
    // No R_RDY is sent, because frame 1 was emptied out rather than completed. Frame 2 then finds
    // the buffer free and is offered with its own REQ_FRM_RX.
    EXPECT_EQ(probe->namesOn("to_fc1ctrl"), (std::vector<std::string>{"REQ_FRM_RX", "PORT_FAIL", "REQ_FRM_RX"}));
    EXPECT_TRUE(probe->namesOn("to_psm").empty());
    const std::string warn = readFile("Warnings.log");
    EXPECT_NE(warn.find("RJT/ACK_FRM_FWD or ACK_FRM_RX came but link is down!"), std::string::npos);
    EXPECT_NE(warn.find("COM_FRM_FWD/RX came but link is down!"), std::string::npos);
}

// A link failure empties the buffer with a row for each frame in it, and
// the parts of a cut frame that come after it go with theirs.
TEST_F(Fc1RecvBufferTest, AFrameCutByALinkFailureIsDroppedWithItsRows)
{
    probe->at(1e-6, [](Probe& p) { p.put(make_head(1, 0x010100), "from_rx"); });
    probe->at(2e-6, [](Probe& p) { p.put(plain(PORT_FAIL), "from_psm"); });
    probe->at(3e-6, [](Probe& p) {
        p.put(make_payload(1, 10), "from_rx");
        p.put(make_tail(1), "from_rx");
    });
    run();
    // Only the head was offered before the failure at 2 us. The payload and tail arriving at 3 us
    // belong to frame 1, which the failure ended, so they are dropped rather than handed up.
    EXPECT_EQ(probe->namesOn("to_fc1ctrl"), (std::vector<std::string>{"REQ_FRM_RX", "PORT_FAIL"}));
    const std::string warn = readFile("Warnings.log");
    // One warning is expected for the emptied frame and one for each late part, each naming frame
    // 1 and the failure time, 2 us = 0.0020 ms.
    for (const char* work : {"frame", "FC_FRAME_PAYLOAD", "FC_FRAME_TAIL"})
        EXPECT_NE(warn.find(std::string("WARNING: Late ") + work +
                            " dropped: made for frame 1, which link down ended at 0.0020 ms"),
                  std::string::npos)
            << work << "\n"
            << warn;
}

TEST_F(Fc1RecvBufferTest, FramesHeldWhenTheLinkResetCompletesFinishWithoutACredit)
{
    unitPort->par("rxBufSize").setLongValue(4);
    frame(1e-6, 1);
    frame(1e-6, 2);
    probe->at(2e-6, [](Probe& p) { p.put(plain(PORT_READY), "from_psm"); });
    // Each frame's answers come 2 us apart: frame 1 is acked at 3 us and completed at 4, frame 2
    // at 5 and 6, frame 3 at 7 and 8.
    for (unsigned long gid : {1, 2, 3}) {
        answer(1e-6 + 2e-6 * static_cast<double>(gid), ACK_FRM_RX, gid);
        answer(2e-6 + 2e-6 * static_cast<double>(gid), COM_FRM_RX, gid);
    }
    frame(4.5e-6, 3);
    run();
    // Three frames, each giving a REQ_FRM_RX, a payload and a tail: 3 * 3 = 9.
    EXPECT_EQ(probe->namesOn("to_fc1ctrl").size(), 9u);
    ASSERT_EQ(probe->namesOn("to_psm"), std::vector<std::string>{"R_RDY"});
    // Frames 1 and 2 were already held when PORT_READY came at 2 us, so their completions at 4 and
    // 6 us give no credit. Frame 3 arrived at 4.5 us, after the reset, and its completion at 8 us
    // gives the only R_RDY.
    EXPECT_DOUBLE_EQ(probe->first("to_psm", R_RDY)->time, 8e-6);
}

TEST_F(Fc1RecvBufferTest, ACompletionWithNoFrameOutStopsTheRun)
{
    frame(1e-6, 1);
    answer(2e-6, ACK_FRM_RX);
    answer(3e-6, COM_FRM_RX);
    answer(4e-6, COM_FRM_RX);
    EXPECT_EQ(errorOf([&] { run(); }), "---> COM_FRM_FWD/RX expecting BufOut active");
}

// Answers name their frame. One made for a frame that a link failure emptied
// out is dropped with a warning, whether a frame is out when it comes or
// not, and is not taken for the answer to the frame out then; an answer
// that names the last frame out still finds it gone.
TEST_F(Fc1RecvBufferTest, AnAnswerForAFrameEmptiedOutIsDroppedAndTheCheckStaysOnForTheFrameOut)
{
    frame(1e-6, 1);
    probe->at(2e-6, [](Probe& p) { p.put(plain(PORT_FAIL), "from_psm"); });
    frame(3e-6, 2);
    answer(4e-6, ACK_FRM_RX, 1); // frame 2 out: its payload waits for its own answer
    answer(5e-6, ACK_FRM_RX, 2);
    answer(6e-6, COM_FRM_RX, 2);
    answer(7e-6, COM_FRM_RX, 1); // no frame out
    // Frame 2 was completed at 6 us and was never emptied by a failure. This completion therefore
    // finds nothing out and stops the run, instead of being dropped as late.
    answer(8e-6, COM_FRM_RX, 2);
    EXPECT_EQ(errorOf([&] { run(); }), "---> COM_FRM_FWD/RX expecting BufOut active");
    EXPECT_EQ(probe->namesOn("to_fc1ctrl"),
              (std::vector<std::string>{"REQ_FRM_RX", "PORT_FAIL", "REQ_FRM_RX", "FC_FRAME_PAYLOAD", "FC_FRAME_TAIL"}));
    // The payload leaves on frame 2's own ACK_FRM_RX at 5 us; the answer for frame 1 at 4 us did
    // not release it.
    EXPECT_DOUBLE_EQ(probe->got[3].time, 5e-6);
    // Frame 2's completion at 6 us gives the one credit; the late completion for frame 1 at 7 us
    // gives none.
    ASSERT_EQ(probe->namesOn("to_psm"), std::vector<std::string>{"R_RDY"});
    const std::string warn = readFile("Warnings.log");
    // The answer at 4 us, when frame 2 is out, and the completion at 7 us.
    const std::string row = "WARNING: Late ANSWER dropped: made for frame 1, which link down ended at 0.0020 ms";
    const size_t first = warn.find(row);
    ASSERT_NE(first, std::string::npos) << warn;
    // The search resumes one character past the first hit, so the same warning must appear at
    // least twice.
    EXPECT_NE(warn.find(row, first + 1), std::string::npos) << warn;
}

class Fc1LayerBuildTest : public Fc1Test {};

TEST_F(Fc1LayerBuildTest, TheLayerHoldsItsSixModulesWithTheirDisplayStringsAndZeroedCounters)
{
    addCable("DevA", "TestHost", "DevB", "TestHost", 1e-5);
    build();
    cModule* layer = port("DevA")->submodule("Fc1");
    EXPECT_STREQ(layer->backgroundDisplayString(), "o=#ffffff;p=10,10;b=475,385");
    const std::vector<std::pair<const char*, const char*>> subs = {
        {"Tx", "i=tx;p=365,156;b=50,50"},        {"Rx", "i=rx;p=365,266;b=50,50"},
        {"Fc1Ctrl", "i=asic;p=128,156;b=35,35"}, {"Psm", "i=psm;p=240,209;b=50,50"},
        {"RxBuf", "i=rxbuf;p=128,266;b=75,35"},  {"TxEvGen", "i=txev;p=240,79;b=50,50"}};
    // The layer must hold exactly these six submodules, in this order, each with its display
    // string.
    ASSERT_EQ(layer->submodules().size(), subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        EXPECT_STREQ(layer->submodules()[i]->name(), subs[i].first);
        EXPECT_STREQ(layer->submodules()[i]->displayString(), subs[i].second);
    }
    // Each Tx counter must be a LONG parameter that starts at 0.
    for (const char* p : {"txFrmDelta", "txPayDelta", "totalTxKbComp", "txByteCompDelta"}) {
        EXPECT_EQ(layer->submodule("Tx")->par(p).type(), cPar::LONG) << p;
        EXPECT_EQ(layer->submodule("Tx")->par(p).longValue(), 0) << p;
    }
    EXPECT_STREQ(layer->gate("link_in")->displayString(), "o=#ffffff");
    // TxEvGen's to_tx gate must lead to the Tx module.
    EXPECT_STREQ(layer->submodule("TxEvGen")->gate("to_tx")->toGate()->ownerModule()->name(), "Tx");
}

} // namespace
