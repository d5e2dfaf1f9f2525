// A login that one side ended while the other kept it: the side without the
// login answers the other's next FCP sequence with a LOGO, and an initiator
// so logged out logs in again.

#include <string>

#include "fc4/SequenceEnvelope.h"
#include "messages/MsgKinds.h"
#include "tests/fc4/SanTestBed.h"

namespace {

class Logout : public SanTest {};

// The board takes the host for lost (the name server no longer lists it)
// and logs it out; the host never hears of it and keeps its login. Its next
// read reaches a board that holds no login with it.
TEST_F(Logout, ASequenceWithoutLoginIsAnsweredWithALogoutAndTheHostLogsInAgain)
{
    build();
    hostIssues({{SCSI_READ, 4096}, {SCSI_READ, 4096}}, 0.01);
    targetsAnswer();
    auto issue = hostCpu->onUpper;
    hostCpu->onUpper = [this, issue](TestProcessor& cpu, cMessage* msg, int fc4) {
        if (msg->kind() == CREATE_IT_PATH && hostCpu->upperOfKind(CREATE_IT_PATH).size() == 1) {
            fabric->nameServer.erase(static_cast<std::uint32_t>(kHostAddress));
            fabric->sendToNode(rscnAbout(kHostAddress, chipAddress(0), 4242), 1, 1e-3);
        }
        issue(cpu, msg, fc4);
    };
    ASSERT_EQ(run(), "");

    // The board's side ended; the second read was discarded there.
    ASSERT_EQ(fabric->eventsOfKind(REQ_PLOUT, 1).size(), 1u);
    const auto commands = fabric->sequencesNamed("FCP_CMND", 0);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(commands[0]->delivered);
    EXPECT_FALSE(commands[1]->delivered);
    // One LOGO from the board, and the host ends its side and logs in again.
    const auto logo = fabric->sequencesNamed("FC_ELS_LOGO", 1);
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(logo[0]->dId, kHostAddress);
    EXPECT_TRUE(logo[0]->delivered);
    const auto hostLogout = fabric->eventsOfKind(REQ_PLOUT, 0);
    ASSERT_EQ(hostLogout.size(), 1u);
    const auto plogi = fabric->sequencesNamed("FC_ELS_PLOGI", 0);
    ASSERT_EQ(plogi.size(), 2u);
    EXPECT_GT(plogi[1]->time, logo[0]->time);
    EXPECT_GT(plogi[1]->time, hostLogout[0]->time);
    EXPECT_EQ(hostCpu->upperOfKind(REMOVE_IT_PATH).size(), 1u);
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 2u);
    const std::string log = warningsLog();
    EXPECT_EQ(occurrences(log, "NOTICE: FCP frames came from N_Port 0x050203, which holds no login with this port: "
                               "it is logged out (LOGO)"),
              1)
        << log;
    EXPECT_EQ(occurrences(log, "NOTICE: N_Port 0x050200 holds no login with this port and logged it out (LOGO): this "
                               "port ends its side of the login"),
              1)
        << log;
    EXPECT_EQ(occurrences(log, "still logged in"), 0) << log;
    EXPECT_EQ(layer(host)->par("loginsUnderway").longValue(), 0);
    EXPECT_TRUE(hostCpu->grantsBalanced());
    EXPECT_TRUE(chipCpus[0]->grantsBalanced());
}

// A target that gets a LOGO ends its side and logs in to no one; an
// initiator whose PLOGI to the sender is under way lets that login answer it.
TEST_F(Logout, ALogoutEndsTheTargetsSideAndALoginUnderWayAnswersIt)
{
    build();
    auto logoFrom = [this](unsigned long sId, unsigned long dId) { return logoutFrom(sId, dId); };
    hostCpu->onUpper = [&](TestProcessor&, cMessage* msg, int) {
        if (msg->kind() == CREATE_IT_PATH && hostCpu->upperOfKind(CREATE_IT_PATH).size() == 1)
            fabric->sendToNode(logoFrom(kHostAddress, chipAddress(0)), 1, 1e-3);
    };
    // The host's PLOGI is on its way when the board's LOGO comes.
    bool crossed = false;
    fabric->onDeliver = [&](TestFabric& f, const FcSeqPayload&, int node) {
        if (node == 1 && !crossed && !f.sequencesNamed("FC_ELS_PLOGI", 0).empty()) {
            crossed = true;
            f.sendToNode(logoFrom(chipAddress(0), kHostAddress), 0, 0);
        }
    };
    ASSERT_EQ(run(), "");
    EXPECT_EQ(fabric->eventsOfKind(REQ_PLOUT, 1).size(), 1u);
    EXPECT_TRUE(fabric->eventsOfKind(REQ_PLOUT, 0).empty());
    EXPECT_EQ(fabric->sequencesNamed("FC_ELS_PLOGI", 0).size(), 1u);
    EXPECT_EQ(chipCpus[0]->upperOfKind(REMOVE_IT_PATH).size(), 1u);
    EXPECT_EQ(hostCpu->upperOfKind(CREATE_IT_PATH).size(), 1u);
}

} // namespace
