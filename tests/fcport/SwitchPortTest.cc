#include <map>
#include <type_traits>

#include "fcport/FrameParts.h"
#include "fcport/SequenceFrames.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "sim/ObjectAddress.h"
#include "tests/fcport/Fc2Fixture.h"

namespace {

// The parts of frame `gid` as the switch centre hands them to an output
// port: the head in a REQ_FRM_FWD, then payload and tail carrying the link
// the port's ACK_FRM_FWD named.
cMessage* forwarded(unsigned long gid, cMessage* context = nullptr)
{
    auto* head = new FcFrameHead("FC_FRAME_HEAD", FC_FRAME_HEAD);
    head->setFrameFlag(REMOTE_FRAME);
    head->setFrmGid(gid);
    if (context) {
        head->setHasCtxPtr(true);
        head->setCtxPtr(object_address(context));
    }
    auto* fwd = new cMessage("REQ_FRM_FWD", REQ_FRM_FWD, 0);
    fwd->addPar("srcPort").setLongValue(1);
    fwd->addPar("frmFlag").setLongValue(REMOTE_FRAME);
    fwd->addPar("frmGid").setLongValue(static_cast<long>(gid));
    fwd->encapsulate(head);
    return fwd;
}
template <class Part>
cMessage* forwardedPart(unsigned long gid, unsigned long linkFor = 0)
{
    const bool tail = std::is_same<Part, FcFrameTail>::value;
    auto* part = new Part(tail ? "FC_FRAME_TAIL" : "FC_FRAME_PAYLOAD", tail ? FC_FRAME_TAIL : FC_FRAME_PAYLOAD);
    part->setFrameFlag(REMOTE_FRAME);
    part->setFrmGid(gid);
    part->setLinkFor(linkFor);
    return part;
}

// A switch of two ports between hosts A and B. Its centre, played by a
// script, forwards every frame to the other port as the switch centre does:
// the head in a REQ_FRM_FWD with the switch's Domain_ID added to its route,
// payload and tail after it, and the output port's ACK_FRM_FWD and
// COM_FRM_FWD back to the source port.
class SwitchPortTest : public Fc2Test {
  protected:
    static constexpr long DOMAIN = 5;

    void build()
    {
        setIni("**.HostA.NxPort[0].addressId = 65792\n**.HostB.NxPort[0].addressId = 66048");
        a = host("HostA");
        b = host("HostB");
        sw = switchDevice("Switch");
        cable(a, 0, sw, 0, 1e-6);
        cable(sw, 1, b, 0, 1e-6);
    }
    static void forwardingCentre(Scripted& s)
    {
        std::map<unsigned long, long> sourceOf;
        for (;;) {
            cMessage* m = s.receive();
            const int from = m->arrivalGate()->index();
            switch (m->kind()) {
            case REQ_FRM_FWD: {
                auto* head = static_cast<FcFrameHead*>(m->decapsulate());
                head->setRtPathPtr(extend_route(head->getRtPathPtr(), DOMAIN));
                head->setHopId(head->getHopId() + 1);
                sourceOf[head->getFrmGid()] = from;
                auto* fwd = new cMessage("REQ_FRM_FWD", REQ_FRM_FWD, 0);
                fwd->addPar("srcPort").setLongValue(from);
                fwd->addPar("frmFlag").setLongValue(REMOTE_FRAME);
                fwd->addPar("frmGid").setLongValue(head->getFrmGid());
                fwd->encapsulate(head);
                s.send(fwd, "out", 1 - from);
                s.take(m);
                break;
            }
            case FC_FRAME_PAYLOAD:
            case FC_FRAME_TAIL: s.send(m, "out", 1 - from); break;
            case ACK_FRM_FWD: s.send(m, "out", static_cast<int>(m->par("srcPort").longValue())); break;
            case COM_FRM_FWD:
                s.send(m, "out", static_cast<int>(sourceOf[static_cast<FrameAnswer*>(m)->getFrmGid()]));
                break;
            default: s.take(m);
            }
        }
    }
    std::string centre() const { return sw->submodule("Centre")->fullPath(); }

    cModule* sw = nullptr;
};

TEST_F(SwitchPortTest, FramesCrossTheSwitchPortsAndTheRouteReachesTheStatistics)
{
    build();
    scripts[centre()] = forwardingCentre;
    scripts[fc4(a)] = [](Scripted& s) {
        s.await(PORT_UP);
        s.out(req_eepair(ADDR_B));
        s.await(PLOGI_SUCC);
        Envelope e;
        e.length = 3000;
        e.context = context_object("command");
        s.out(e.make());
    };
    scripts[fc4(b)] = [](Scripted& s) {
        s.await(PORT_UP);
        s.out(req_eepair(ADDR_A));
        s.await(PLOGI_SUCC);
        s.wait(1.5e-3);
        auto* plout = new cMessage("REQ_PLOUT", REQ_PLOUT, 0);
        plout->addPar("peerAddrId").setLongValue(ADDR_A);
        s.out(plout);
    };
    simulation.setSimTimeLimit(2.5e-3);
    run();

    const auto delivered = ofKind(got(b), FC_SEQ_PAYLOAD);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->copy->length(), 3000);
    EXPECT_EQ(delivered[0]->contextName, "command");

    // The output port sent both frames as forwarded frames.
    const Fc1Record& out = fc1(sw->submodule("SwPort", 1));
    ASSERT_EQ(out.heads().size(), 2u);
    EXPECT_EQ(out.heads()[0]->getFrameFlag(), 1); // to be forwarded
    EXPECT_EQ(out.heads()[0]->getHopId(), 1);
    EXPECT_EQ(out.routes[0], std::vector<long>{DOMAIN});
    EXPECT_EQ(out.payloads()[1]->getPayLen(), 3000 - 2048);
    // Each frame was taken (ACK) and moved whole (COM) by the output port.
    const auto& atCentre = arrivals[centre()];
    EXPECT_EQ(ofKind(atCentre, REQ_FRM_FWD).size(), 2u);
    // Forwarded frames give the output port no pair work.
    EXPECT_DOUBLE_EQ(ctrl(sw->submodule("SwPort", 1))->par("asicUtilDelta").doubleValue(), 0.0);
    EXPECT_EQ(sw->submodule("SwPort", 0)->par("currBbCnt").longValue(), 0);
    EXPECT_EQ(port(a)->par("currBbCnt").longValue(), 0);

    // B's statistics show the switch crossed while A is its peer, and lose
    // the route once the pair is gone.
    const std::string text = readFile("out/ee/From_65792_To_66048.EeStat");
    std::istringstream lines(text);
    std::string line, first, second;
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.substr(first.size() - 1), "5") << first;
    EXPECT_EQ(first.substr(0, 18), col("1.0000", 18));
    EXPECT_EQ(second.substr(second.size() - 16), "path unavailable") << second;
}

TEST_F(SwitchPortTest, FramesHandedToADownSwitchPortAreDroppedWithAWarning)
{
    build();
    fc1Scripts[sw->submodule("SwPort", 0)->fullPath()].linkUpAt = -1; // never up
    scripts[centre()] = [](Scripted& s) {
        s.send(forwarded(77, context_object("in transit")), "out", 0);
        s.send(forwardedPart<FcFramePayload>(77), "out", 0);
        s.send(forwardedPart<FcFrameTail>(77), "out", 0);
    };
    EXPECT_EQ(runError(), "");
    const std::string log = readFile("logs/Warnings.log");
    size_t n = 0;
    for (size_t at = log.find("WARNING: Cannot forward Frames in PORT_DOWN!"); at != std::string::npos;
         at = log.find("WARNING: Cannot forward Frames in PORT_DOWN!", at + 1))
        ++n;
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(deletedContexts, (std::vector<std::string>{"in transit"}));
    EXPECT_TRUE(fc1(sw->submodule("SwPort", 0)).sent.empty());
}

// The centre routes a frame to a port whose link has just dropped; the port
// drops the head, the centre, learning of the loss later, answers the source
// for it, and when the source goes the rest of the frame comes, after the
// link is back, for no link of the port (0). It is dropped, its tail
// completing it for the centre, and the next frame leaves whole. The same
// rest forwarded for the link that holds is a fault of the centre.
struct LateRestCase {
    const char* label;
    unsigned long restFor; // 0, or the number of the link that holds after one drop
    const char* error;
};
class LateRestTest : public SwitchPortTest, public ::testing::WithParamInterface<LateRestCase> {};

TEST_P(LateRestTest, TheRestOfAFrameForADroppedLinkIsDroppedAndTheNextFrameLeavesWhole)
{
    setIni("");
    sw = switchDevice("Switch");
    cable(sw, 0, scriptedPeer("Peer"), 0, 1e-6);
    fc1Scripts[sw->submodule("SwPort", 0)->fullPath()] = {0, 1e-4, 3e-4};
    fc1Scripts[sw->submodule("SwPort", 1)->fullPath()].linkUpAt = -1;
    const unsigned long restFor = GetParam().restFor;
    unsigned long linkFor = 0;
    scripts[centre()] = [restFor, &linkFor](Scripted& s) {
        s.wait(2e-4);
        s.send(forwarded(77), "out", 0);
        s.wait(2e-4);
        s.send(forwardedPart<FcFramePayload>(77, restFor), "out", 0);
        s.send(forwardedPart<FcFrameTail>(77, restFor), "out", 0);
        s.send(forwarded(78), "out", 0);
        linkFor = static_cast<FrameAnswer*>(s.await(ACK_FRM_FWD).copy.get())->getLinkFor();
        s.send(forwardedPart<FcFramePayload>(78, linkFor), "out", 0);
        s.send(forwardedPart<FcFrameTail>(78, linkFor), "out", 0);
    };
    EXPECT_EQ(runError(), GetParam().error);
    if (*GetParam().error)
        return;
    EXPECT_EQ(linkFor, 2u);
    const std::string late = " dropped: made for the link of SwPort[0] #0, which link down ended at 0.1000 ms (now #2)";
    EXPECT_TRUE(warned("WARNING: Late FC_FRAME_PAYLOAD" + late));
    EXPECT_TRUE(warned("WARNING: Late FC_FRAME_TAIL" + late));
    std::vector<unsigned long> sent, completed;
    for (const auto& part : fc1(sw->submodule("SwPort", 0)).sent)
        sent.push_back(frame_gid_of(sw, part.get()));
    for (const Arrival* a : ofKind(arrivals[centre()], COM_FRM_FWD))
        completed.push_back(static_cast<FrameAnswer*>(a->copy.get())->getFrmGid());
    EXPECT_EQ(sent, (std::vector<unsigned long>{78, 78, 78}));
    EXPECT_EQ(completed, (std::vector<unsigned long>{77, 78}));
}

INSTANTIATE_TEST_SUITE_P(
    Rest, LateRestTest,
    ::testing::Values(LateRestCase{"ForNoLink", 0, ""},
                      LateRestCase{"ForTheLinkThatHolds", 2,
                                   "ERROR: proc_pay_out Frame Payload being popped out inconsistent with Frame Head."}),
    [](const ::testing::TestParamInfo<LateRestCase>& info) { return std::string(info.param.label); });

// Back up but not yet logged in on its new link, the port has no route
// through it: a frame the centre routed before taking up the drop is dropped
// with its row, and nothing goes out on the new link.
TEST_F(SwitchPortTest, AFrameRoutedToAPortNotYetLoggedInOnItsNewLinkIsDropped)
{
    setIni("");
    sw = switchDevice("Switch");
    cable(sw, 0, scriptedPeer("Peer"), 0, 1e-6);
    fc1Scripts[sw->submodule("SwPort", 0)->fullPath()] = {0, 1e-4, 3e-4, -1, false};
    fc1Scripts[sw->submodule("SwPort", 1)->fullPath()].linkUpAt = -1;
    scripts[centre()] = [](Scripted& s) {
        s.wait(4e-4);
        s.send(forwarded(79, context_object("routed for the old link")), "out", 0);
    };
    EXPECT_EQ(runError(), "");
    EXPECT_TRUE(warned("WARNING: Late REQ_FRM_FWD dropped: made for the link of SwPort[0] #1, which link down ended "
                       "at 0.1000 ms (now #2)"));
    EXPECT_EQ(deletedContexts, (std::vector<std::string>{"routed for the old link"}));
    EXPECT_TRUE(fc1(sw->submodule("SwPort", 0)).sent.empty());
}

TEST_F(SwitchPortTest, ABareHeadFromTheCentreEndsTheRun)
{
    build();
    scripts[centre()] = [](Scripted& s) {
        s.wait(1e-6);
        auto* head = new FcFrameHead("FC_FRAME_HEAD", FC_FRAME_HEAD);
        head->setFrameFlag(REMOTE_FRAME);
        s.send(head, "out", 0);
    };
    EXPECT_EQ(runError(), "ERROR: FC_FRAME_HEAD came from wrong place!");
}

} // namespace
