// The FC-2 controller as its link comes up and goes down: the port's mode
// and FC-4's PORT_UP, the LINK_UP held behind a queued LINK_DOWN, and the
// queues emptied for the link that ended.

#include <cstring>

#include "device/StateEpoch.h"
#include "device/WarningsLog.h"
#include "fcport/Fc2Controller.h"
#include "fcport/PortCodes.h"
#include "fcport/SequenceFrames.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"

// ---- Link up and down ------------------------------------------------------------

void Fc2Controller::proc_port_ready(cMessage* msg)
{
    if (std::strcmp(port_->name(), "NxPort") == 0) {
        cPar& mode = port_->par("portMode");
        if (mode.longValue() != PORT_MODE_NONE && mode.longValue() != N_PORT_MODE) {
            delete msg;
            error("ERROR: proc_port_ready N_Port expected !!!");
        }
        if (mode.longValue() == PORT_MODE_NONE)
            mode.setLongValue(N_PORT_MODE);
    }
    send(new cMessage("PORT_UP", PORT_UP, 0), toFc4Id_);
    delete msg;
}

void Fc2Controller::take_link_up(cMessage* msg)
{
    if (!downQueued_) {
        portDown_ = false;
        proc_port_ready(msg);
        return;
    }
    if (cMessage* earlier = release_held_up())
        delete earlier; // the link came up twice without going down: once is enough
    heldUp_ = msg;
    heldUpFor_ = link_.current();
}

// The held LINK_UP, unless the link went down again since it came.
cMessage* Fc2Controller::release_held_up()
{
    cMessage* up = heldUp_;
    heldUp_ = nullptr;
    if (up &&
        drop_if_stale(this, link_, heldUpFor_, OpenFailText::ERROR_BANG, [up] { return StaleWork{up->name()}; })) {
        delete up;
        return nullptr;
    }
    return up;
}

void Fc2Controller::take_link_down(cMessage* msg)
{
    if (portDown_ || (downQueued_ && !heldUp_))
        fail(msg, "ERROR: Already in LINK_DOWN mode!");
    link_.end("link down");
    if (downQueued_) {
        delete msg; // the one waiting takes the port down
        return;
    }
    downQueued_ = true;
    into_request_queue(msg);
}

void Fc2Controller::link_down(cMessage* msg)
{
    downQueued_ = false;
    if (cPar* address = port_address())
        address->setLongValue(0);
    addressEpoch_.end("link down");
    clear_resources();
    send(new cMessage("PORT_DOWN", PORT_DOWN, 0), toFc4Id_);
    delete msg;
    if (cMessage* up = release_held_up())
        take_link_up(up);
}

void Fc2Controller::take_frame_tx_ok(cMessage* msg)
{
    if (portDown_)
        warnings(LogKind::WARNING, "Fc2Ctrl receive FRAME_TX_OK in PORT_DOWN mode!");
    else if (!drop_if_stale(this, link_, txFor_, OpenFailText::ERROR_BANG, [msg] { return StaleWork{msg->name()}; }))
        end_frame_tx();
    delete msg;
}

void Fc2Controller::clear_resources()
{
    for (cQueue* q : {&localQue_, &remoteQue_, &rmtQueAnx_, &arbiQue_, &txQue_, &server_.queue()})
        while (!q->empty())
            drop_queued(static_cast<cMessage*>(q->pop()));
    update_tx_que_len();
    if (frmRxFlag_ == FRM_RX_LOC && locRxActive_.hasCtxPtr && locRxActive_.ctxPtr)
        warnings(LogKind::WARNING, "PORT_DOWN Clearing FC2 - The receiving frame ctxPtr also deleted!");
    release_record(locRxActive_);

    idle_without_link();

    port_->par("currRaTov").setLongValue(10000);
    port_->par("currEdTov").setLongValue(2000);
    currBbCredit_->setLongValue(1);
    currBbCnt_->setLongValue(0);
    const long speed = port_->par("maxPortSpeed").longValue();
    if (speed != 1 && speed != 2)
        error("EROOR: only support 1G or 2G port speed!");
    port_->par("currPortSpeed").setDoubleValue(port_speed_baud(speed));

    initEePairTbl();
    loggedOutPeers_.clear();
    for (int i = 0; i <= maxEePair_; ++i)
        send(new cMessage("INIT_EEPAIR", INIT_EEPAIR, 0), "to_eepair", i);
}

// No frame moves and no request is served until a link comes up.
void Fc2Controller::idle_without_link()
{
    frmOuFlag_ = FRM_OU_IDLE;
    frmTxFlag_ = FRM_TX_IDLE;
    frmRxFlag_ = FRM_RX_IDLE;
    server_.set_busy(false);
    portDown_ = true;
    queuedFor_ = link_.current();
}
