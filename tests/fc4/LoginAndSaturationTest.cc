#include "fc4/SequenceEnvelope.h"
#include "messages/MsgKinds.h"
#include "tests/fc4/SanTestBed.h"

namespace {

constexpr double kTol = 1e-12;
constexpr unsigned long kSilentTarget = 0x0A0B0C;

class LoginAndSaturation : public SanTest {
  protected:
    static int occurrences(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // Slow answers of the board's LUN side; as the first command reaches it,
    // FC-2 of `node` reports, one hop later, a logout of its pair 1 and, one
    // more hop later, a new login `login` on the same pair.
    void reLoginAsTheFirstCommandArrives(int node, long login)
    {
        slow_.delay = [](const ScsiCdb&, unsigned long) { return 5e-3; };
        chipCpus[0]->answerAsLunControllers(&slow_);
        auto answer = chipCpus[0]->onUpper;
        chipCpus[0]->onUpper = [this, answer, node, login](TestProcessor& cpu, cMessage* msg, int fc4) {
            if (msg->kind() == SCSI_CMD_RECVD && reLoginAt < 0) {
                reLoginAt = simTime();
                auto* out = new cMessage("PLOUT_SUCC", PLOUT_SUCC, 0);
                out->addPar("eeIndex").setLongValue(1);
                out->addPar("portIndex").setLongValue(0);
                fabric->sendToNode(out, node, fabric->hop);
                auto* in = new cMessage("PLOGI_SUCC", PLOGI_SUCC, 0);
                in->addPar("maxConCurrIu").setLongValue(8);
                in->addPar("eeIndex").setLongValue(1);
                in->addPar("portIndex").setLongValue(0);
                in->addPar("newRecTov").setLongValue(3000);
                in->addPar("login").setLongValue(fabric->loginOfPair[{node, 1}] = login);
                fabric->sendToNode(in, node, 2 * fabric->hop);
            }
            answer(cpu, msg, fc4);
        };
    }
    double reLoginAt = -1;
    // When the host's PLOGIs to `target` left.
    std::vector<double> plogiTimesTo(unsigned long target) const
    {
        std::vector<double> times;
        for (const auto* s : fabric->sequencesNamed("FC_ELS_PLOGI", 0))
            if (s->dId == target)
                times.push_back(s->time);
        return times;
    }

  private:
    TestProcessor::LunTarget slow_;
};

// Three tries, E_D_TOV apart, make a round; a round given up is tried again
// R_A_TOV later, three rounds in all, while nothing else finds the target.
TEST_F(LoginAndSaturation, APortLoginWithoutAnswerIsTriedInThreeRoundsThenGivenUp)
{
    build();
    // Registered with the name server, but nothing answers at that address.
    fabric->nameServer[kSilentTarget] = false;
    ASSERT_EQ(run(), "");
    std::vector<const TestFabric::Sequence*> tries;
    for (const auto* s : fabric->sequencesNamed("FC_ELS_PLOGI", 0))
        if (s->dId == kSilentTarget)
            tries.push_back(s);
    ASSERT_EQ(tries.size(), 9u);
    // E_D_TOV 2000 ms, then one send cost for the new request.
    EXPECT_NEAR(tries[1]->time - tries[0]->time, 2.0 + kSend, kTol);
    EXPECT_NEAR(tries[2]->time - tries[1]->time, 2.0 + kSend, kTol);
    // The next round: E_D_TOV of the last try, R_A_TOV (10 s), the grant of
    // the round's request and its send cost.
    EXPECT_NEAR(tries[3]->time - tries[2]->time, 2.0 + 10.0 + kSend, 1e-4);
    EXPECT_FALSE(tries[0]->delivered);
    EXPECT_EQ(fabric->eventsOfKind(PLOGI_TO_RM_OESB, 0).size(), 9u);
    const std::string log = warningsLog();
    EXPECT_EQ(occurrences(log, "NOTICE: PLOGI_TIME_OUT find an existing ELS StateBlock, about to re-schedule PLOGI!"),
              9);
    EXPECT_EQ(occurrences(log, "ALERT: PLOGI Exceeds the maximum retry attempts!"), 3);
    // The target that answers is logged in to all the same, and the link
    // services are left with nothing open; the silent target given up, the
    // port's login round is over.
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 1u);
    EXPECT_EQ(layer(host)->submodule("FcEls")->par("currConCurrIu").longValue(), 0);
    EXPECT_EQ(layer(host)->par("loginsUnderway").longValue(), 0);
}

// Found again by a state-change notice, a target whose login was given up
// is logged in to at once, not at the next round's time.
TEST_F(LoginAndSaturation, ATargetFoundAgainAfterItsLoginWasGivenUpIsLoggedInToAtOnce)
{
    build();
    fabric->nameServer[kSilentTarget] = false;
    fabric->injections.push_back({9.0, 0, rscnAbout(kSilentTarget, kHostAddress, 777777)});
    ASSERT_EQ(run(), "");
    const std::vector<double> tries = plogiTimesTo(kSilentTarget);
    ASSERT_EQ(tries.size(), 9u);
    EXPECT_LT(tries[2], 9.0);
    EXPECT_GT(tries[3], 9.0);
    EXPECT_LT(tries[3], 9.01);
}

// A logout from a target whose login was given up makes a login at once;
// the round due while it is under way gives way to it.
TEST_F(LoginAndSaturation, ALoginALogoutMakesTakesThePlaceOfTheNextRound)
{
    build();
    fabric->nameServer[kSilentTarget] = false;
    fabric->injections.push_back({15.0, 0, logoutFrom(kSilentTarget, kHostAddress)});
    ASSERT_EQ(run(), "");
    const std::vector<double> tries = plogiTimesTo(kSilentTarget);
    ASSERT_GE(tries.size(), 4u);
    EXPECT_GT(tries[3], 15.0);
    EXPECT_LT(tries[3], 15.01);
    for (double t : tries)
        EXPECT_FALSE(t > 15.5 && t < 16.5) << "a round at " << t << " s beside the login under way";
}

TEST_F(LoginAndSaturation, AnAcceptAfterItsLoginTimedOutIsDroppedAndTheLineNamesETov)
{
    build();
    // 1.1 s a crossing: every accept comes after the PLOGI's E_D_TOV of 2 s.
    fabric->hop = 1.1;
    ASSERT_EQ(run(), "");
    EXPECT_EQ(fabric->sequencesNamed("FC_ELS_PLOGI", 0).size(), 9u); // three rounds
    const std::string log = warningsLog();
    EXPECT_EQ(occurrences(log, "WARNING: Late FC_ELS_ACC from N_Port 0x050200 dropped: made for its PLOGI, which "
                               "E_D_TOV's time-out ended at "),
              9);
    // Told once, with the measured delay (two crossings and the costs at
    // both ends) against E_D_TOV.
    EXPECT_EQ(occurrences(log, "WARNING: PLOGI_ACC from N_Port 0x050200 came 2200.040 ms after its PLOGI, past "
                               "E_D_TOV, and was dropped: E_D_TOV is 2000 ms\n"),
              1)
        << log;
    EXPECT_EQ(occurrences(log, "ALERT: PLOGI Exceeds the maximum retry attempts!"), 3);
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 0u);
    EXPECT_EQ(layer(host)->par("loginsUnderway").longValue(), 0);
}

// The target's accept reaches the host at once, but the host's processor
// comes to it only 2.5 s later: the time-out, which judges the peer and the
// fabric, lets the login go on, and it is made with the one PLOGI.
TEST_F(LoginAndSaturation, AnAcceptThatCameInTimeIsTakenWhateverTheHostsBacklog)
{
    build();
    hostCpu->slowFrom = 0.10625; // the PLOGI left at 0.106238 s, its accept is back at 0.10626 s
    hostCpu->slowBy = 2.5;
    ASSERT_EQ(run(), "");
    EXPECT_EQ(fabric->sequencesNamed("FC_ELS_PLOGI", 0).size(), 1u);
    const std::string log = warningsLog();
    EXPECT_EQ(occurrences(log, "PLOGI_TIME_OUT"), 0) << log;
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 1u);
}

TEST_F(LoginAndSaturation, AFabricLoginUnderWayWhenTheLinkBouncesIsDroppedForTheNextOne)
{
    build();
    // The host's FLOGI is asked for at 0.1 s and leaves after its 10 us send
    // cost; the link goes down and up in between.
    fabric->linkEvents = {{0.100002, 0, false}, {0.100004, 0, true}};
    ASSERT_EQ(run(), "");
    const std::string log = warningsLog();
    EXPECT_EQ(occurrences(log, "WARNING: Late REQ_FLOGI dropped: made for the link #2, which link down ended at "
                               "100.0020 ms (now #3)"),
              1)
        << log;
    const auto flogis = fabric->sequencesNamed("FC_ELS_FLOGI", 0);
    ASSERT_EQ(flogis.size(), 1u);
    EXPECT_GT(flogis[0]->time, 0.2);
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 1u);
}

TEST_F(LoginAndSaturation, AFabricLoginAcceptAfterTheLinkBouncedIsDroppedAndTheNextLoginGoesAhead)
{
    build();
    // The FLOGI leaves at 0.10001 s; the link goes down and up before its
    // accept comes back, which gives the port its address all the same.
    fabric->linkEvents = {{0.1000105, 0, false}, {0.1000110, 0, true}};
    ASSERT_EQ(run(), "");
    const std::string log = warningsLog();
    EXPECT_EQ(occurrences(log, "WARNING: Late FC_ELS_ACC from N_Port 0xfffffe dropped: made for its FLOGI, which link "
                               "down ended at "),
              1)
        << log;
    EXPECT_EQ(fabric->sequencesNamed("FC_ELS_FLOGI", 0).size(), 2u);
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 1u);
}

TEST_F(LoginAndSaturation, SaturatedLinkServicesHoldTheAnnexRequestAndAskAgainLater)
{
    SanOptions options;
    options.defConCurrSeq = 1;
    options.targets = 2;
    build(options);
    ASSERT_EQ(run(), "");
    // Both targets get their login in the end.
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 2u);
    EXPECT_EQ(hostCpu->count(ACK_PROC_REQ), hostCpu->count(COMP_CPU_PROC));
    EXPECT_TRUE(hostCpu->grantsBalanced());

    // A saturated annex grant completes at once and the request is made
    // again 0.005 s later.
    int reasked = 0;
    const auto& h = hostCpu->handshakes;
    for (size_t i = 0; i + 1 < h.size(); ++i) {
        if (h[i].kind != ACK_PROC_REQ || !h[i].anx || h[i + 1].kind != COMP_CPU_PROC ||
            std::abs(h[i + 1].time - h[i].time) > kTol)
            continue;
        for (size_t j = i + 1; j < h.size(); ++j)
            if (h[j].kind == REQ_CPU_PROC && h[j].anx && std::abs(h[j].time - (h[i].time + 0.005)) < kTol) {
                ++reasked;
                break;
            }
    }
    EXPECT_GT(reasked, 0);
}

TEST_F(LoginAndSaturation, AnExchangeEndOnTheLinkServicePairIsOfferedToBothServices)
{
    build();
    auto* free = new cMessage("OESB_FREE", OESB_FREE, 0);
    free->addPar("portIndex").setLongValue(0);
    free->addPar("eeIndex").setLongValue(0);
    free->addPar("fc4MemAddr").setLongValue(999999);
    fabric->injections.push_back({1.0, 0, free});
    ASSERT_EQ(run(), "");
    int annexRequests = 0;
    for (const auto& h : hostCpu->handshakes)
        if (h.kind == REQ_CPU_PROC && h.anx && std::abs(h.time - 1.0) < kTol)
            ++annexRequests;
    EXPECT_EQ(annexRequests, 2);
    EXPECT_TRUE(hostCpu->grantsBalanced());
    EXPECT_TRUE(hostCpu->upperOfKind(FREE_LUNPT_SIO).empty());
}

TEST_F(LoginAndSaturation, AScsiSequenceFromAPortWithoutPairIsDroppedWithAWarning)
{
    build();
    auto* iu = new FcpIu("FCP_DATA", FCP_DATA);
    iu->setLength(10);
    EnvelopeRoute route;
    route.sId = 0x0A0B0C;
    route.dId = kHostAddress;
    route.rCtl = 1;
    route.type = 8;
    fabric->injections.push_back({1.0, 0, new_envelope(iu, 5, root, route)});
    ASSERT_EQ(run(), "");
    EXPECT_NE(warningsLog().find("WARNINGS: FC-4/SCSI_FCP: FC_SEQ_PAYLOAD Break point ... for debugging"),
              std::string::npos);
    EXPECT_TRUE(hostCpu->grantsBalanced());
}

TEST_F(LoginAndSaturation, ALostPortIsLoggedOutAndItsPathRemoved)
{
    build();
    // A feature query for an unregistered port is rejected: the port is lost.
    fabric->injections.push_back({1.0, 0, rscnAboutChip(0, 777777)});
    hostCpu->onUpper = [this](TestProcessor&, cMessage* msg, int) {
        if (msg->kind() == CREATE_IT_PATH)
            fabric->nameServer.erase(static_cast<std::uint32_t>(chipAddress(0)));
    };
    ASSERT_EQ(run(), "");
    EXPECT_EQ(fabric->eventsOfKind(REQ_PLOUT, 0).size(), 1u);
    auto removed = hostCpu->upperOfKind(REMOVE_IT_PATH);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]->msg->par("fcpIndex").longValue(), 0);
    EXPECT_EQ(removed[0]->msg->par("fc4Index").longValue(), 0);
    cModule* fcp = layer(host)->submodule("Fcp", 0);
    EXPECT_FALSE(fcp->par("plogiDone").boolValue());
    EXPECT_EQ(fcp->par("eeIndex").longValue(), -1);
}

TEST_F(LoginAndSaturation, ALogoutWhileTheTargetSendsAReadsResponseDropsItsExchangeReleaseWithAWarning)
{
    build();
    hostIssues({{SCSI_READ, 4096}});
    targetsAnswer();
    // The host logs out of the board (as FC-2 reports it) one hop after the
    // board's LUN side asked for the read's response, while the board's
    // engine is still building it.
    auto answer = chipCpus[0]->onUpper;
    double askedAt = -1;
    chipCpus[0]->onUpper = [this, answer, &askedAt](TestProcessor& cpu, cMessage* msg, int fc4) {
        if (msg->kind() == REQ_CMD_COMP && askedAt < 0) {
            askedAt = simTime();
            auto* out = new cMessage("PLOUT_SUCC", PLOUT_SUCC, 0);
            out->addPar("eeIndex").setLongValue(1);
            out->addPar("portIndex").setLongValue(0);
            fabric->sendToNode(out, 1, fabric->hop);
        }
        answer(cpu, msg, fc4);
    };
    ASSERT_EQ(run(), "");
    ASSERT_GT(askedAt, 0);
    // The response went out; its exchange release found the pair gone and
    // was dropped, and the pair's removal reached the LUN side.
    auto rsp = fabric->sequencesNamed("FCP_RSP", 1);
    ASSERT_EQ(rsp.size(), 1u);
    EXPECT_GT(rsp[0]->time, askedAt + fabric->hop);
    EXPECT_TRUE(fabric->eventsOfKind(RESB_FREE, 1).empty());
    EXPECT_EQ(occurrences(warningsLog(), "WARNING: RESB_FREE detected missing FCP Pair!"), 1);
    EXPECT_EQ(chipCpus[0]->upperOfKind(REMOVE_IT_PATH).size(), 1u);
    EXPECT_TRUE(chipCpus[0]->grantsBalanced());
}

TEST_F(LoginAndSaturation, APrimitiveOfAnIoThatALogoutEndedIsDroppedOnceThePairServesANewLogin)
{
    build();
    hostIssues({{SCSI_READ, 4096}});
    // As the read's command reaches the board's LUN side, FC-2 reports the
    // host logged out and, right after, logged in again on the same pair.
    reLoginAsTheFirstCommandArrives(1, 2);
    ASSERT_EQ(run(), "");
    ASSERT_GT(reLoginAt, 0);
    // The old path went, the new one came; the read's data, answered 5 ms
    // later on the new pair, belonged to the ended I/O and was dropped.
    EXPECT_EQ(chipCpus[0]->upperOfKind(REMOVE_IT_PATH).size(), 1u);
    EXPECT_EQ(occurrences(warningsLog(), "WARNING: Late SEND_DATA_IN of I/O ID"), 1);
    EXPECT_EQ(occurrences(warningsLog(), "dropped: made for its I/O, which logout ended at"), 1);
    EXPECT_TRUE(fabric->sequencesNamed("FCP_DATA", 1).empty());
    cModule* fcp = layer(chip(0))->submodule("Fcp", 0);
    EXPECT_TRUE(fcp->par("plogiDone").boolValue());
    EXPECT_TRUE(chipCpus[0]->grantsBalanced());
}

// The host logs out and in again on the same pair while its read is at the
// board: the read ended with the old login, and the board's data then comes
// on the new login's pair, in an exchange still open there. Nothing here
// answers it, so the host drops the data and aborts the exchange, which frees
// it at both ends; no path slot waits for that abort.
TEST_F(LoginAndSaturation, DataOfAReadThatALogoutEndedAbortsItsExchangeOnTheNewLogin)
{
    build();
    hostIssues({{SCSI_READ, 4096}});
    reLoginAsTheFirstCommandArrives(0, 7);
    ASSERT_EQ(run(), "");
    EXPECT_EQ(occurrences(warningsLog(), "WARNING: Late FCP_DATA of I/O ID"), 1);
    const auto cmnd = fabric->sequencesNamed("FCP_CMND", 0);
    ASSERT_EQ(cmnd.size(), 1u);
    const auto aborts = fabric->eventsOfKind(ABT_SIO_REQ_ESB, 0);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(fabric->sequencesNamed("FC_ELS_ABTX", 0).size(), 1u);
    EXPECT_EQ(fabric->sequencesNamed("FC_ELS_ABTX_ACC", 1).size(), 1u);
    EXPECT_TRUE(hostCpu->upperOfKind(FREE_LUNPT_SIO).empty());
    EXPECT_TRUE(hostCpu->grantsBalanced());
}

} // namespace
