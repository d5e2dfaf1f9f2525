// The link services' time-outs, and the answers that come after their
// request was given up at one, or forgotten when the link went down.

#include "device/StateEpoch.h"
#include "fc4/FcCodes.h"
#include "fc4/FcExtendedLinkService.h"
#include "fc4/LoginTimingCause.h"
#include "messages/MsgKinds.h"

using namespace fc4;

namespace {
// Requests given up whose answers are still awaited, at most: the oldest
// goes first (keys rise through the run).
constexpr size_t GIVEN_UP_KEPT = 4096;

const char* request_name(std::uint32_t cmdCode)
{
    switch (cmdCode) {
    case ELS_FLOGI: return "FLOGI";
    case ELS_PLOGI: return "PLOGI";
    case ELS_ABTX: return "ABTX";
    default: return "request";
    }
}

} // namespace

// ---- Time-outs --------------------------------------------------------------------

// The request a time-out gives up: none when it is done already, or when
// its accept came in time and only waits for this node's processor.
FcElsSb* FcExtendedLinkService::timed_out_request(cMessage* msg, const char* doneText)
{
    FcElsSb* sb = find_an_sb(static_cast<unsigned long>(msg->par("fc4MemAddr").longValue()));
    if (!sb) {
        EV << doneText << "\n";
        return nullptr;
    }
    if (sb->answerArrived) {
        EV << msg->name() << ": its accept came in time and waits for this node's processor\n";
        return nullptr;
    }
    return sb;
}

void FcExtendedLinkService::proc_plogi_timeout(cMessage* msg)
{
    FcElsSb* sb = timed_out_request(
        msg, "WARNING: PLOGI_TIME_OUT couldn't find an ELS StateBlock ... PLOGI already done or cancelled!");
    if (!sb)
        return;
    warnings(LogKind::NOTICE, "PLOGI_TIME_OUT find an existing ELS StateBlock, about to re-schedule PLOGI!");
    const long totalTry = msg->par("totalTry").longValue();
    const auto target = static_cast<unsigned long>(msg->par("tarAddrId").longValue());
    give_up(*sb, target);
    cMessage* remove = plain("PLOGI_TO_RM_OESB", PLOGI_TO_RM_OESB);
    remove->addPar("fc4MemAddr").setLongValue(sb->fc4MemAddr);
    if (totalTry > 2) {
        remove->addPar("loginGivenUp"); // the controller counts the login as over
        remove->addPar("tarAddrId").setLongValue(static_cast<long>(target));
    }
    to_controller(remove);
    sb->initialise();
    free_a_cciu();
    if (totalTry > 2) {
        warnings(LogKind::ALERT, "PLOGI Exceeds the maximum retry attempts!");
        tell_login_timing(this, site_->port(), target,
                          opp_format("PLOGI to N_Port 0x%06lx had no answer within E_D_TOV on %ld tries, given up",
                                     target, totalTry));
        return;
    }
    cMessage* retry = plain("REQ_PLOGI", REQ_PLOGI);
    retry->addPar("tarAddrId").setLongValue(msg->par("tarAddrId").longValue());
    retry->addPar("totalTry").setLongValue(totalTry);
    to_controller(retry);
}

void FcExtendedLinkService::proc_abtx_timeout(cMessage* msg)
{
    FcElsSb* sb = timed_out_request(
        msg, "WARNING: ABTX_TIME_OUT couldn't find a ELS StateBlock ... ABTX already done or cancelled!");
    if (!sb)
        return;
    warnings(LogKind::NOTICE, "ABTX_TIME_OUT find an existing ELS StateBlock, about to re-schedule ABTX!");
    give_up(*sb, static_cast<unsigned long>(msg->par("peerAddrId").longValue()));
    cMessage* remove = plain("ABTX_TO_RM_OESB", ABTX_TO_RM_OESB);
    remove->addPar("fc4MemAddr").setLongValue(sb->fc4MemAddr);
    to_controller(remove);
    sb->initialise();
    sb->initiator = -1;
    sb->target = -1;
    free_a_cciu();
    const long totalTry = msg->par("totalTry").longValue();
    if (totalTry > 2) {
        warnings(LogKind::ALERT, "ABTX Exceeds the maximum retry attempts!");
        // The exchange is gone at this end, answered or not: the initiator
        // gets its path slot back as after an accepted abort, or the
        // commands queued behind the slot would wait for it to the end of
        // the run.
        free_lunpt_sio(msg->par("initiator").longValue(), msg->par("target").longValue(), msg->par("ioId").longValue());
        return;
    }
    cMessage* retry = plain("ABT_SIO_ACK_ESB", ABT_SIO_ACK_ESB);
    for (const char* name : {"sId", "oxId", "rxId", "peerAddrId", "totalTry", "initiator", "target", "ioId"})
        retry->addPar(name).setLongValue(msg->par(name).longValue());
    to_controller(retry);
}

void FcExtendedLinkService::note_arrival(const FcSeqPayload& seq)
{
    if (!seq.getHasCtxPtr() || object_at<FcElsPacket>(seq.getCtxPtr())->getCmdCode() != ELS_LS_ACC)
        return;
    if (FcElsSb* sb = find_an_sb(seq.getFc4MemAddr()))
        sb->answerArrived = true;
}

// ---- Answers that come after their request was given up -------------------------------

void FcExtendedLinkService::give_up(const FcElsSb& sb, unsigned long peer)
{
    GivenUpRequest& request = givenUp_[sb.fc4MemAddr];
    request.cmdCode = sb.cmdCode;
    request.sentAt = sb.sentAt;
    request.peer = peer;
    request.timedOut = true;
    request.givenUpAt = simTime();
    if (givenUp_.size() > GIVEN_UP_KEPT)
        givenUp_.erase(givenUp_.begin());
}

void FcExtendedLinkService::forget_open_requests()
{
    for (const FcElsSb& sb : pools_.osbs())
        if (!sb.sbFree && !sb.sbDone) {
            give_up(sb, sb.peer);
            givenUp_[sb.fc4MemAddr].timedOut = false;
        }
}

// The answer to a request given up at its time-out, or forgotten when the
// link went down: its block is gone, and the request's retry, or the next
// login round, carries the work on.
void FcExtendedLinkService::drop_late_accept(const GivenUpRequest& request)
{
    const char* name = request_name(request.cmdCode);
    const double delayMs = (simTime() - request.sentAt) * 1000;
    const StaleWork accept{opp_format("FC_ELS_ACC from N_Port 0x%06lx", request.peer)};
    if (!request.timedOut) {
        addressFromForgottenFlogi_ = addressFromForgottenFlogi_ || request.cmdCode == ELS_FLOGI;
        warn_stale(this, accept, ended_text(std::string("its ") + name, "link down", link_.endedAt()),
                   OpenFailText::ERROR_BANG);
        return;
    }
    warn_stale(this, accept, ended_text(std::string("its ") + name, "E_D_TOV's time-out", request.givenUpAt),
               OpenFailText::ERROR_BANG);
    tell_login_timing(this, site_->port(), request.peer,
                      opp_format("%s_ACC from N_Port 0x%06lx came %.3f ms after its %s, past E_D_TOV, and was dropped",
                                 name, request.peer, delayMs, name));
}
