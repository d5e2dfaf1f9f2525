/*
 * Tests of aborting a SCSI I/O on the simulated SAN. A host handler opens a read as soon as an
 * initiator-target path exists and sends REQ_ABT_SIO for it after a delay. The first test follows
 * the abort through ABTX and its ACC to the board's LUN layer and back to the freeing of the
 * host's entry. The second has the board send data after the abort and checks that this data is
 * dropped with a warning while a later read still completes. The third aborts an I/O that was
 * never issued.
 */
#include "messages/MsgKinds.h"
#include "tests/fc4/SanTestBed.h"

namespace {

class Abort : public SanTest {
  protected:
    // The host sends one read and aborts it `after` seconds later; a second
    // read follows when `thenRead`.
    void hostReadsAndAborts(double after, bool thenRead)
    {
        // Replaces whatever onUpper the host had. On CREATE_IT_PATH it issues I/O 1000 at once and
        // the abort `after` seconds later. It confirms every CMD_COMP_RECVD it sees.
        hostCpu->onUpper = [this, after, thenRead](TestProcessor& cpu, cMessage* msg, int fc4) {
            if (msg->kind() == CREATE_IT_PATH) {
                // The path's fcpIndex is the target of both the read and the abort.
                const int fcp = static_cast<int>(msg->par("fcpIndex").longValue());
                cpu.sendDown(newCommand(SCSI_READ, 4096, fcp, 1000), fc4);
                auto* abort = new cMessage("REQ_ABT_SIO", REQ_ABT_SIO, 0);
                // The abort names I/O 1000, the ID the read above was given, so it finds that
                // read. An ID that was never issued only warns, as the last test shows.
                abort->addPar("ioId").setLongValue(1000);
                abort->addPar("initiator").setLongValue(0);
                abort->addPar("target").setLongValue(fcp);
                // The delay makes the abort follow the read rather than race it.
                cpu.sendDown(abort, fc4, after);
                if (thenRead)
                    cpu.sendDown(newCommand(SCSI_READ, 4096, fcp, 1001), fc4, 2 * after);
            } else if (msg->kind() == CMD_COMP_RECVD) {
                auto* comp = static_cast<CmdCompRecvd*>(msg);
                // The cast relies on the kind check above. The confirmation carries no data and
                // echoes the completion's fcpIndex, LUN and I/O ID.
                auto* conf = new CmdCompConf("CMD_COMP_CONF", CMD_COMP_CONF);
                conf->setLength(0);
                conf->setFcpIndex(comp->getFcpIndex());
                conf->setLun(comp->getLun());
                conf->setIoId(comp->getIoId());
                cpu.sendDown(conf, fc4);
            }
        };
    }
};

TEST_F(Abort, AnAbortedReadIsClosedAtBothEnds)
{
    build();
    // No targetsAnswer here, so the board never completes the read and only the abort can end it.
    hostReadsAndAborts(0.01, false);
    // The board's LUN controller sits on the command.
    ASSERT_EQ(run(), "");

    // The second argument picks the side. The ABTX found at 0 has the host as source, and the ACC
    // found at 1 has the host as destination.
    auto esb = fabric->eventsOfKind(ABT_SIO_REQ_ESB, 0);
    ASSERT_EQ(esb.size(), 1u);
    auto abtx = fabric->sequencesNamed("FC_ELS_ABTX", 0);
    ASSERT_EQ(abtx.size(), 1u);
    EXPECT_EQ(abtx[0]->length, 44);
    EXPECT_EQ(abtx[0]->sId, kHostAddress);
    EXPECT_EQ(abtx[0]->dId, chipAddress(0));
    EXPECT_EQ(fabric->eventsOfKind(ABORT_EXCHANGE, 1).size(), 1u);
    auto acc = fabric->sequencesNamed("FC_ELS_ABTX_ACC", 1);
    ASSERT_EQ(acc.size(), 1u);
    EXPECT_EQ(acc[0]->length, 4);
    EXPECT_EQ(acc[0]->dId, kHostAddress);

    // The board's upper layer is told which I/O to drop: ID 1000 on LUN 1, FC-4 0, FCP pair 0,
    // chip 0.
    auto aborted = chipCpus[0]->upperOfKind(ABORT_LUNIO);
    ASSERT_EQ(aborted.size(), 1u);
    EXPECT_EQ(aborted[0]->msg->par("ioId").longValue(), 1000);
    EXPECT_EQ(aborted[0]->msg->par("lun").longValue(), 1);
    EXPECT_EQ(aborted[0]->msg->par("fc4Index").longValue(), 0);
    EXPECT_EQ(aborted[0]->msg->par("fcpIndex").longValue(), 0);
    EXPECT_EQ(aborted[0]->msg->par("chipId").longValue(), 0);

    // The host side frees the SIO of initiator 0 and target 0 once the ACC is back.
    auto frees = hostCpu->upperOfKind(FREE_LUNPT_SIO);
    ASSERT_EQ(frees.size(), 1u);
    EXPECT_EQ(frees[0]->msg->par("initiator").longValue(), 0);
    EXPECT_EQ(frees[0]->msg->par("target").longValue(), 0);
    // A zero count shows the aborted IU no longer counts as in flight on the host.
    EXPECT_EQ(layer(host)->submodule("FcEls")->par("currConCurrIu").longValue(), 0);
    EXPECT_TRUE(hostCpu->grantsBalanced());
    EXPECT_TRUE(chipCpus[0]->grantsBalanced());
}

TEST_F(Abort, LateWorkOfAnAbortedIoIsDroppedWithAWarning)
{
    build();
    hostReadsAndAborts(0.01, true);
    // This installs the normal answering handler, which is saved below and wrapped.
    targetsAnswer();
    // The board answers the first read only after it was aborted: its data
    // was already queued for the FCP engine.
    auto answer = chipCpus[0]->onUpper;
    chipCpus[0]->onUpper = [answer](TestProcessor& cpu, cMessage* msg, int fc4) {
        // The board swallows read 1000 so that it is still open when the abort arrives.
        if (msg->kind() == SCSI_CMD_RECVD && static_cast<ScsiCmdRecvd*>(msg)->getIoId() == 1000)
            return;
        // Data for the aborted I/O is sent only once ABORT_LUNIO arrives, so it reaches the FCP
        // layer after the abort has ended the I/O.
        if (msg->kind() == ABORT_LUNIO) {
            auto* data = new SendDataIn("SEND_DATA_IN", SEND_DATA_IN);
            data->setLength(4096);
            data->setReqSize(4096);
            data->setFcpIndex(0);
            data->setIoId(1000);
            cpu.sendDown(data, fc4);
            return;
        }
        // Everything else, read 1001 included, gets the normal answer.
        answer(cpu, msg, fc4);
    };
    ASSERT_EQ(run(), "");
    EXPECT_NE(
        warningsLog().find("WARNING: Late SEND_DATA_IN of I/O ID 1000, LUN 1, initiator 0 dropped: made for its I/O, "
                           "which an abort ended at "),
        std::string::npos);
    // Only read 1001 completes. The aborted read 1000 gets no completion, even though data was
    // sent for it.
    auto comps = hostCpu->upperOfKind(CMD_COMP_RECVD);
    ASSERT_EQ(comps.size(), 1u);
    EXPECT_EQ(static_cast<CmdCompRecvd*>(comps[0]->msg)->getIoId(), 1001u);
}

TEST_F(Abort, AnAbortForAnUnknownIoOnlyWarns)
{
    build();
    // The abort names I/O 4242, which was never issued, and is sent with no delay.
    hostCpu->onUpper = [](TestProcessor& cpu, cMessage* msg, int fc4) {
        if (msg->kind() != CREATE_IT_PATH)
            return;
        auto* abort = new cMessage("REQ_ABT_SIO", REQ_ABT_SIO, 0);
        abort->addPar("ioId").setLongValue(4242);
        abort->addPar("initiator").setLongValue(0);
        abort->addPar("target").setLongValue(msg->par("fcpIndex").longValue());
        cpu.sendDown(abort, fc4);
    };
    ASSERT_EQ(run(), "");
    EXPECT_NE(warningsLog().find("WARNING: REQ_ABT_SIO found no requested FCP IO Table!"), std::string::npos);
    // Without an event-side argument the query covers all sides, so no ESB was requested anywhere.
    EXPECT_TRUE(fabric->eventsOfKind(ABT_SIO_REQ_ESB).empty());
}

} // namespace
