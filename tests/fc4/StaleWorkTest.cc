// Work that comes after the state it was made for has ended is dropped by
// one check, with one row naming it and what ended its state: each case
// scripts the messages that make one kind of work late.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fc4/SequenceEnvelope.h"
#include "fcport/SequenceFrames.h"
#include "messages/MsgKinds.h"
#include "tests/fc4/SanTestBed.h"

namespace {

class StaleWork;

struct StaleCase {
    const char* name;
    std::function<void(StaleWork&)> script;
    const char* row; // the warnings log holds it
    std::function<void(StaleWork&)> check;
};

class StaleWork : public SanTest, public ::testing::WithParamInterface<StaleCase> {
  public:
    using SanTest::array;
    using SanTest::chipAddress;
    using SanTest::fabric;
    using SanTest::host;
    using SanTest::hostCpu;
    using SanTest::kHostAddress;
    using SanTest::kRecv;
    using SanTest::kSend;
    using SanTest::newCommand;
    using SanTest::root;
    using SanTest::targetsAnswer;
    using SanTest::warningsLog;

    // Drops `node`'s link `after` seconds after the first sequence `unit`
    // is handed to it, and brings it back 0.5 s later.
    void dropOnDelivery(const std::string& unit, int node, double after)
    {
        fabric->onDeliver = [unit, node, after, done = false](TestFabric& f, const FcSeqPayload&, int to) mutable {
            if (done || to != node || f.sequences.back().unit != unit)
                return;
            done = true;
            f.linkEventAfter(node, false, after);
            f.linkEventAfter(node, true, after + 0.5);
        };
    }

    // Data in from chip 0 for the exchange `key`, as FC-2 hands it up to the
    // host.
    FcSeqPayload* dataIn(unsigned long key) const
    {
        auto* iu = new FcpIu("FCP_DATA", FCP_DATA);
        iu->setLength(4096);
        iu->setReqSize(4096);
        EnvelopeRoute route;
        route.sId = chipAddress(0);
        route.dId = kHostAddress;
        route.rCtl = RCTL_FCP_DATA;
        route.type = TYPE_SCSI_FCP;
        return new_envelope(iu, key, root, route);
    }

    // Once the first path is made, the initiator hands over a read of I/O
    // ID `ioId` for it at each time `at`.
    void readsOnFirstPath(std::vector<std::pair<double, unsigned long>> reads)
    {
        hostCpu->onUpper = [this, reads, sent = false](TestProcessor& cpu, cMessage* msg, int fc4) mutable {
            if (msg->kind() != CREATE_IT_PATH || sent)
                return;
            sent = true;
            const int fcp = static_cast<int>(msg->par("fcpIndex").longValue());
            for (const auto& [at, ioId] : reads)
                cpu.sendDown(newCommand(SCSI_READ, 4096, fcp, ioId), fc4, at - simTime());
        };
    }

    // Sequences `unit` sent by `from` in [t0, t1).
    size_t sentBetween(const std::string& unit, int from, double t0, double t1) const
    {
        size_t n = 0;
        for (const auto* s : fabric->sequencesNamed(unit, from))
            n += s->time >= t0 && s->time < t1;
        return n;
    }
};

const StaleCase cases[] = {
    {"ACommandMadeForAPathThatALinkDropAndANewLoginEnded",
     [](StaleWork& t) {
         // The initiator makes a read for its first path and hands it over
         // only after the link went down and the pair was logged in anew.
         t.readsOnFirstPath({{2.0, 1000}});
         t.targetsAnswer();
         t.fabric->linkEvents = {{1.0, 0, false}, {1.2, 0, true}};
     },
     "WARNING: Late SEND_SCSI_CMD of I/O ID 1000, LUN 1, initiator 0 dropped: made for the I-T pair "
     "Velmora.Host.Fc4[0].Fcp[0] #1, which link down ended at 1000.0000 ms (now #2)",
     [](StaleWork& t) {
         EXPECT_EQ(t.hostCpu->upperOfKind(CREATE_IT_PATH).size(), 2u);
         EXPECT_EQ(t.sentBetween("FCP_CMND", 0, 0, 10), 0u);
     }},
    {"ACommandQueuedBehindALinkDropThatWaitsForTheProcessor",
     [](StaleWork& t) {
         // A read holds the processor for its send cost across the drop at
         // 1 s; a second read comes while the drop waits for the processor.
         t.readsOnFirstPath({{1.0 - t.kSend / 2, 1000}, {1.0 + t.kSend / 4, 1001}});
         t.fabric->linkEvents = {{1.0, 0, false}, {1.5, 0, true}};
     },
     "WARNING: Late SEND_SCSI_CMD dropped: made for the link of NxPort[0] #1, which link down ended at 1000.0000 ms "
     "(now #2)",
     [](StaleWork& t) { EXPECT_EQ(t.sentBetween("FCP_CMND", 0, 0.9, 1.5), 0u); }},
    {"ALoginRequestMadeBeforeALinkDropTookTheAddress",
     [](StaleWork& t) {
         auto* req = new cMessage("REQ_PLOGI", REQ_PLOGI, 0);
         req->addPar("tarAddrId").setLongValue(static_cast<long>(t.chipAddress(0)));
         req->addPar("totalTry").setLongValue(0);
         t.fabric->injections.push_back({1.0, 0, req});
         t.fabric->linkEvents = {{1.0 + t.kSend / 2, 0, false}, {1.5, 0, true}};
     },
     "WARNING: Late REQ_PLOGI to N_Port 328192 dropped: made for the address #1, which link down ended at 1000.0050 ms "
     "(now #2)",
     [](StaleWork& t) { EXPECT_EQ(t.sentBetween("FC_ELS_PLOGI", 0, 1.0, 1.5), 0u); }},
    {"ARegistrationMadeBeforeALinkDropTookTheAddress",
     [](StaleWork& t) {
         // The board's link drops while its registration waits out its
         // send cost, and comes back 0.5 s later.
         t.fabric->onLinkReset = [&t, dropped = false](TestFabric& f, int node) mutable {
             f.sendToNode(new cMessage("PORT_UP", PORT_UP, 0), node, f.resetDelay);
             if (node != 1 || dropped)
                 return;
             dropped = true;
             f.linkEventAfter(node, false, f.resetDelay + t.kSend / 2);
             f.linkEventAfter(node, true, f.resetDelay + 0.5);
         };
     },
     "WARNING: Late REQ_RFF_ID dropped: made for the address #1, which link down ended at ",
     [](StaleWork& t) {
         // The board registered once, after its return.
         const auto registrations = t.fabric->sequencesNamed("FC_GS_RFFID", 1);
         ASSERT_EQ(registrations.size(), 1u);
         EXPECT_GT(registrations[0]->time, 0.5);
     }},
    {"AnAcceptToALoginSentBeforeALinkDropTookTheAddress",
     [](StaleWork& t) { t.dropOnDelivery("FC_ELS_PLOGI_ACC", 0, t.fabric->hop + t.kRecv / 2); },
     "Velmora.Host.Fc4[0].FcEls",
     [](StaleWork& t) {
         EXPECT_NE(t.warningsLog().find(
                       "WARNING: Late PLOGI_ACC from N_Port 328192 dropped: made for the address #1, which link down "
                       "ended at "),
                   std::string::npos);
         // No pair for the dropped accept; the login after the return makes one.
         EXPECT_EQ(t.hostCpu->upperOfKind(CREATE_IT_PATH).size(), 1u);
         EXPECT_GT(t.hostCpu->upperOfKind(CREATE_IT_PATH)[0]->time, 0.5);
     }},
    {"ALoginThatReachedATargetBeforeItsLinkDropTookTheAddress",
     [](StaleWork& t) { t.dropOnDelivery("FC_ELS_PLOGI", 1, t.fabric->hop + t.kRecv / 2); },
     "Velmora.Array.Chip[0].Fc4[0].FcEls",
     [](StaleWork& t) {
         EXPECT_NE(
             t.warningsLog().find(
                 "WARNING: Late PLOGI from N_Port 328195 dropped: made for the address #1, which link down ended"),
             std::string::npos);
         const auto plogi = t.fabric->sequencesNamed("FC_ELS_PLOGI", 0);
         ASSERT_FALSE(plogi.empty());
         EXPECT_EQ(t.sentBetween("FC_ELS_PLOGI_ACC", 1, plogi[0]->time, plogi[0]->time + 0.5), 0u);
     }},
    {"ANameServerAnswerToAQueryReceivedBeforeTheSwitchPortsLinkDrop",
     [](StaleWork& t) {
         // The name server answers 50 ms after the query; the port's link
         // drops in between.
         t.fabric->nameServerDelay = 0.05;
         t.fabric->onDeliver = nullptr;
         t.fabric->injections.push_back(
             {0.12, static_cast<int>(t.fabric->nodes.size()) + 3, new cMessage("INIT_FCGS", INIT_FCGS, 0)});
     },
     "WARNING: Late ACC_GID_FT dropped: made for the link of Velmora.Switch.SwPort[3] #1, which link down ended at "
     "120.0000 ms (now #2)",
     [](StaleWork& t) {
         // The host's query, before the drop of its switch port, got no answer.
         const auto query = t.fabric->sequencesNamed("FC_GS_GIDFT", 0);
         ASSERT_EQ(query.size(), 1u);
         EXPECT_LT(query[0]->time, 0.12);
         EXPECT_TRUE(t.fabric->sequencesNamed("FC_GS_GIDFT_ACC", -1 - 3).empty());
     }},
    {"DataOfAnExchangeOlderThanThePairItReaches",
     [](StaleWork& t) {
         // Exchange 1 was drawn long before the host's login with the array:
         // its data can only be of an earlier login with that peer, whose
         // engine a new login replaced.
         t.fabric->injections.push_back({1.0, 0, t.dataIn(1)});
     },
     "WARNING: Late FCP_DATA of initiator 0 dropped: made for an exchange older than the I-T pair "
     "Velmora.Host.Fc4[0].Fcp[0], which new login ended at ",
     [](StaleWork& t) { EXPECT_EQ(t.hostCpu->upperOfKind(CREATE_IT_PATH).size(), 1u); }},
    {"AnExchangeEndOfAnEngineWhosePairSlotANewLoginTook",
     [](StaleWork& t) {
         // The host logs in anew after a link drop, and the array's engine 0
         // serves the new login; an end of exchange its engine made for the
         // first login comes after.
         t.fabric->linkEvents = {{1.0, 0, false}, {1.2, 0, true}};
         auto* release = new cMessage("RESB_FREE", RESB_FREE, 0);
         release->addPar("fc4MemAddr").setLongValue(1);
         release->addPar("fcpIdx").setLongValue(0);
         release->addPar("login").setLongValue(1);
         t.fabric->injections.push_back({2.0, 1, release});
     },
     "WARNING: Late RESB_FREE dropped: made for the login #1 of FCP pair 0, which a new login ended at 1306.2600 ms "
     "(now #3)",
     [](StaleWork& t) { EXPECT_TRUE(t.fabric->eventsOfKind(RESB_FREE, 1).empty()); }},
};

TEST_P(StaleWork, IsDroppedWithTheRowThatNamesItAndWhatEndedItsState)
{
    build();
    GetParam().script(*this);
    ASSERT_EQ(run(), "");
    EXPECT_NE(warningsLog().find(GetParam().row), std::string::npos) << warningsLog();
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleWork, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

} // namespace
