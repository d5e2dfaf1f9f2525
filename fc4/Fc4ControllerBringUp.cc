// The port's bring-up: fabric login, link reset and name-server
// registration, what a link drop forgets, and the count of the login round's
// steps that tells the SCSI initiator when the round is over.

#include <vector>

#include "device/WarningsLog.h"
#include "fc4/Fc4Controller.h"
#include "messages/MsgKinds.h"

void Fc4Controller::proc_port_up(cMessage* msg)
{
    cPar& flogiDone = *flogiDone_;
    cPar& flogiLrDone = *flogiLrDone_;
    const StateEpoch::Number upFor = port_up_link(msg);
    if (flogiDone.boolValue() && flogiLrDone.boolValue())
        error("ERROR: Received PORT_READY but both FLOGI and FLOGI_LR already finished !");
    delete msg;
    if (!flogiDone.boolValue()) {
        clear_fc4_resource();
        loginLink_ = upFor;
        schedule_self(plain("REQ_FLOGI", REQ_FLOGI), simTime() + (fcpIni() ? 0.1 : 0.05));
        release_resource();
        return;
    }
    loginLink_ = upFor;
    flogiLrDone.setBoolValue(true);
    deviceDown_ = false;
    port_->par("currBbCnt").setLongValue(0);
    port_->par("currEdTov").setLongValue(edTov_);
    port_->par("currRaTov").setLongValue(raTov_);
    port_->par("currBbCredit").setLongValue(bbCredit_);
    // FcGs ends this grant when the registration request has gone out.
    cMessage* registration = plain("REQ_RFF_ID", REQ_RFF_ID);
    stamp_address(registration);
    send(registration, toFcgs_);
    release_held_sequences();
}

// Work queued for the login that a link drop ended goes with its row; on the
// link that holds, a bring-up that starts afresh drops what it finds.
void Fc4Controller::drop_for_restart(cMessage* msg)
{
    const StateEpoch::Number madeFor = msg->kind() == PORT_UP ? port_up_link(msg) : loginLink_;
    drop_if_stale(this, link_, madeFor, OpenFailText::ERROR_BANG, [msg] { return StaleWork{msg->name()}; });
    drop(msg);
}

StateEpoch::Number Fc4Controller::port_up_link(cMessage* up)
{
    return static_cast<StateEpoch::Number>(up->par("linkNumber").longValue());
}

void Fc4Controller::release_held_sequences()
{
    while (!heldQue_.empty())
        req_cpu_proc(static_cast<cMessage*>(heldQue_.pop()), false);
}

void Fc4Controller::proc_port_down_while_down(cMessage* msg)
{
    warnings(LogKind::ALERT, "Already in DEVICE_DOWN mode!");
    // A drop during bring-up forgets the login under way, a REQ_FLOGI still
    // pending included, so that the next PORT_UP starts afresh.
    clear_fc4_resource();
    delete msg;
}

void Fc4Controller::proc_flogi_done(cMessage* msg)
{
    flogiDone_->setBoolValue(true);
    sendDelayed(plain("REQ_LINK_RESET", REQ_LINK_RESET), 0.005, toFc2_);
    edTov_ = static_cast<std::uint32_t>(msg->par("newEdTov").longValue());
    raTov_ = static_cast<std::uint32_t>(msg->par("newRaTov").longValue());
    bbCredit_ = static_cast<std::int32_t>(msg->par("newBbCredit").longValue());
    delete msg;
}

void Fc4Controller::clear_fc4_resource()
{
    deviceDown_ = true;
    // A PORT_UP of the link as it is now came after the drop being cleared
    // and stays queued for its grant.
    std::vector<cMessage*> ups;
    for (cQueue* q : {&normalQue_, &annexQue_, &heldQue_})
        while (!q->empty()) {
            auto* msg = static_cast<cMessage*>(q->pop());
            if (msg->kind() == PORT_UP && !link_.stale(port_up_link(msg)))
                ups.push_back(msg);
            else
                drop_for_restart(msg);
        }
    for (cMessage* up : ups)
        normalQue_.insert(up);
    for (cMessage* m : pendingSelf_)
        delete cancelEvent(m);
    pendingSelf_.clear();
    flogiDone_->setBoolValue(false);
    flogiLrDone_->setBoolValue(false);
    layer_->par("nsRegDone").setBoolValue(false);
    // A SCSI initiator waiting for this port keeps waiting for its next round.
    layer_->par("loginsUnderway").setLongValue(0);
    peers_.clear();
    newLogins_.clear();
    forget_login_rounds();
    initFcpPairTbl();
    for (int i = 0; i < maxFcpPair_; ++i)
        toFcp_.send(plain("INIT_FCPPAIR", INIT_FCPPAIR), i);
    send(plain("INIT_FCELS", INIT_FCELS), toFcels_);
    send(plain("INIT_FCGS", INIT_FCGS), toFcgs_);
}

// The SCSI initiator hears of the round's end only when it asked to: most
// rounds end before its discovery does.
void Fc4Controller::count_login_steps(long delta)
{
    if (site_->count_login_steps(delta) > 0 || delta >= 0 || !layer_->par("nsRegDone").boolValue())
        return;
    cPar& notice = layer_->par("noticeLoginsOver");
    if (!notice.boolValue())
        return;
    notice.setBoolValue(false);
    cMessage* over = plain("LOGINS_OVER", LOGINS_OVER);
    over->addPar("fc4Index").setLongValue(site_->fc4Index());
    send(over, toUlp_);
}
