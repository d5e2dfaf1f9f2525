/*
 * Holds the frame parts passed on by the receiver in one queue and lets them out one frame at a
 * time. request_head_out() asks the controller about the oldest head; the payload and tail follow
 * only after an answer, either as they arrive or from the queue. A completion frees one frame's
 * space and sends an R_RDY, unless PORT_READY already restored that credit. PORT_FAIL empties the
 * queue and marks the frame coming in. Its later parts, and answers for frames emptied out, are
 * then dropped, each with a row naming the failure. bufOut_, awaitingAnswer_ and the three out
 * flags track the frame out and are checked at each step.
 */
#include "fcport/RecvBuffer.h"

#include <string>

#include "device/StateEpoch.h"
#include "device/WarningsLog.h"
#include "fcport/FrameParts.h"
#include "fcport/LatePortDown.h"
#include "fcport/PortCodes.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"

void RecvBuffer::activity()
{
    start();
    for (;;) {
        cMessage* msg = receive();
        EV << fullPath() << " --> " << msg->name() << "\n";
        handle(msg);
    }
}

void RecvBuffer::start()
{
    root_ = find_root(this);
    port_ = parentModule()->parentModule();
    toPsm_ = findGate("to_psm");
    toFc1ctrl_ = findGate("to_fc1ctrl");
    buf_.setName("RECV_BUF");
    // Space is counted in frames: each head takes one unit and each completion gives it back. With
    // rxBufSize 8, eight frames can be held or out at once.
    recvBufSize_ = port_->par("rxBufSize").longValue();
    freeBufSize_ = recvBufSize_;
    WATCH(recvBufSize_);
    WATCH(freeBufSize_);
    bufOut_ = false;
    // The link counts as down until the first frame part arrives; PORT_READY alone does not clear
    // it.
    linkDown_ = true;
}

void RecvBuffer::handle(cMessage* msg)
{
    switch (msg->kind()) {
    case FC_FRAME_HEAD:
        // Any frame part means the link carries frames again, so answers are handled rather than
        // only warned about.
        linkDown_ = false;
        proc_head_recv(msg);
        break;
    case FC_FRAME_PAYLOAD:
        linkDown_ = false;
        proc_pay_recv(msg);
        break;
    case FC_FRAME_TAIL:
        linkDown_ = false;
        proc_tail_recv(msg);
        break;
    case ACK_FRM_FWD:
    case RJT_FRM_FWD:
    case ACK_FRM_RX: take_answer(msg); break;
    case COM_FRM_FWD:
    case COM_FRM_RX: take_completion(msg); break;
    case PORT_READY: take_port_ready(msg); break;
    case PORT_FAIL:
        // failAt_ is set before emptying so the rows carry it. PORT_FAIL then continues to the
        // controller.
        linkDown_ = true;
        failAt_ = simTime();
        empty_recv_buf();
        send(msg, toFc1ctrl_);
        break;
    default: {
        // The name is copied first because the message is freed before error() uses it.
        const std::string name = msg->name();
        delete msg;
        error("ERROR: No idea know how to handle message: %s !", name.c_str());
    }
    }
}

void RecvBuffer::fail(cMessage* msg, const char* text)
{
    discard_message(msg);
    error("%s", text);
}

long RecvBuffer::port_mode() const
{
    if (!portMode_)
        portMode_ = &port_->par("portMode");
    return portMode_->longValue();
}

void RecvBuffer::take_answer(cMessage* msg)
{
    const bool rejected = msg->kind() == RJT_FRM_FWD;
    // While the link is up, an answer is dropped with its row when no frame has been let out since
    // the last emptying, or when its gid differs from the frame last let out. While the link is
    // down, the general warning below applies instead.
    if (!linkDown_ && for_emptied_out_frame(answered_gid(this, msg))) {
        drop_answer_of_emptied_frame(msg);
        return;
    }
    delete msg;
    if (linkDown_) {
        ::warnings_as_written(this, LogKind::WARNING, "RJT/ACK_FRM_FWD or ACK_FRM_RX came but link is down!",
                              OpenFailText::ERROR_BANG);
        return;
    }
    if (!bufOut_)
        error("---> ACK_FRM_FWD/RX expecting BufOut active");
    // After an accept or a reject the head counts as out. A reject switches the flag to DISCARD,
    // so hand_out deletes the payload and tail. If the payload is already queued it goes out now;
    // otherwise proc_pay_recv sends it on arrival.
    awaitingAnswer_ = false;
    headOut_ = true;
    if (rejected)
        frameFlag_ = DISCARD;
    if (!buf_.empty())
        request_pay_out();
}

void RecvBuffer::take_completion(cMessage* msg)
{
    if (!linkDown_ && for_emptied_out_frame(answered_gid(this, msg))) {
        drop_answer_of_emptied_frame(msg);
        return;
    }
    delete msg;
    if (linkDown_) {
        ::warnings_as_written(this, LogKind::WARNING, "COM_FRM_FWD/RX came but link is down!",
                              OpenFailText::ERROR_BANG);
        return;
    }
    if (!bufOut_)
        error("---> COM_FRM_FWD/RX expecting BufOut active");
    // All three parts must be out before a completion is accepted.
    if (!headOut_ || !payOut_ || !tailOut_)
        error("---> Top One Fatal Programming ERROR!!! ");
    bufOut_ = false;
    // Returns the frame's unit of space; with size 8 and free already 8, this stops the run.
    if (++freeBufSize_ > recvBufSize_)
        error("---> freeBufSize exceeds available recvBufSize");
    // Frames counted by PORT_READY were credited by the reset. For example, with uncredited_ at 2,
    // the next two completions send nothing and the third sends an R_RDY.
    if (uncredited_ > 0) {
        --uncredited_;
        EV << "Finished receiving a frame held over a link reset, its credit was restored with the reset.\n";
    } else {
        schedule_rrdy();
    }
    if (!buf_.empty())
        request_head_out();
}

void RecvBuffer::take_port_ready(cMessage* msg)
{
    delete msg;
    readyAt_ = simTime();
    // Counts the frames that still need a completion when the port becomes active: one for the
    // frame out and one per queued head. A frame out plus two waiting heads gives 3.
    uncredited_ = bufOut_ ? 1 : 0;
    for (cObject* part : buf_)
        if (static_cast<cMessage*>(part)->kind() == FC_FRAME_HEAD)
            ++uncredited_;
}

void RecvBuffer::proc_head_recv(cMessage* head)
{
    // Records the frame coming in, so that PORT_FAIL can mark it as emptied.
    frameIn_ = true;
    inGid_ = frame_gid_of(this, head);
    hasEmptiedFrame_ = false; // a new frame: nothing of the old one follows
    buf_.insert(head);
    // Space is taken at the head; holding more frames than rxBufSize stops the run.
    if (--freeBufSize_ < 0)
        error("ERROR: Receiver Buffer overrun!!!");
    // With nothing out, this head goes out at once; otherwise it waits for the completion of the
    // frame that is out.
    if (!bufOut_)
        request_head_out();
}

void RecvBuffer::proc_pay_recv(cMessage* pay)
{
    const unsigned long gid = frame_gid_of(this, pay);
    if (rest_of_emptied_frame(pay, gid))
        return;
    buf_.insert(pay);
    // The payload goes straight out only if it belongs to the frame out, that frame's answer has
    // come and its head is out. Otherwise take_answer pops it later.
    if (bufOut_ && gid == outGid_ && !awaitingAnswer_ && headOut_)
        request_pay_out();
}

void RecvBuffer::proc_tail_recv(cMessage* tail)
{
    const unsigned long gid = frame_gid_of(this, tail);
    if (rest_of_emptied_frame(tail, gid))
        return;
    // The tail ends the frame coming in, so a later PORT_FAIL marks nothing.
    frameIn_ = false;
    buf_.insert(tail);
    // The tail also needs the payload to be out, so the parts leave in order.
    if (bufOut_ && gid == outGid_ && !awaitingAnswer_ && headOut_ && payOut_)
        request_tail_out();
}

bool RecvBuffer::for_emptied_out_frame(unsigned long gid) const
{
    // outGid_ stays set after a completion, so only an emptying (hasOut_ false) or a different gid
    // makes this true.
    return !hasOut_ || gid != outGid_;
}

void RecvBuffer::drop_answer_of_emptied_frame(cMessage* msg)
{
    warn_emptied(msg->name(), answered_gid(this, msg));
    delete msg;
}

// The row of a piece of work made for frame `gid`, which the link's last
// failure emptied out of the buffer.
void RecvBuffer::warn_emptied(const char* work, unsigned long gid)
{
    warn_stale(this, StaleWork{work}, ended_text("frame " + std::to_string(gid), "link down", failAt_),
               OpenFailText::ERROR_BANG);
}

bool RecvBuffer::rest_of_emptied_frame(cMessage* part, unsigned long gid)
{
    // Only the frame that was coming in at the emptying matches. Its tail clears the mark, as does
    // any new head.
    if (!hasEmptiedFrame_ || gid != emptiedGid_)
        return false;
    warn_emptied(part->name(), gid);
    if (part->kind() == FC_FRAME_TAIL)
        hasEmptiedFrame_ = false;
    delete_message(part);
    return true;
}

void RecvBuffer::empty_recv_buf()
{
    EV << "Empty Receiver Buffer.\n";
    // The partly received frame is marked, because the receiver still completes it and its
    // remaining parts must be dropped.
    hasEmptiedFrame_ = frameIn_;
    hasOut_ = false;
    emptiedGid_ = inGid_;
    frameIn_ = false;
    // The frame out gets one row and each queued head gets one; queued payloads and tails are
    // deleted without a row.
    if (bufOut_)
        warn_emptied("frame", outGid_);
    while (!buf_.empty()) {
        auto* part = static_cast<cMessage*>(buf_.pop());
        if (part->kind() == FC_FRAME_HEAD)
            warn_emptied("frame", frame_gid_of(this, part));
        delete_message(part);
    }
    // Space, credits and all out flags start over, so the next head goes straight out.
    freeBufSize_ = recvBufSize_;
    uncredited_ = 0;
    bufOut_ = false;
    awaitingAnswer_ = false;
    headOut_ = payOut_ = tailOut_ = false;
}

void RecvBuffer::request_head_out()
{
    if (bufOut_)
        error("ERROR: There shouldn't has a frame being out of RecvBuf.");
    bufOut_ = true;
    // tail() is the oldest queued part, the one pop() removes next. It must be a head, since
    // frames arrive whole and do not interleave.
    auto* first = static_cast<cMessage*>(buf_.tail());
    if (!first || first->kind() != FC_FRAME_HEAD)
        error("ERROR: FC_FRAME_HEAD expected!");
    buf_.pop();
    FcFrameHead* head = as_head(this, first);
    outGid_ = head->getFrmGid();
    hasOut_ = true;
    headOut_ = payOut_ = tailOut_ = false;
    awaitingAnswer_ = true;
    frameFlag_ = admit(head);
    switch (frameFlag_) {
    case RECEIVE: {
        head->setFrameFlag(RECEIVE);
        auto* req = new cMessage("REQ_FRM_RX", REQ_FRM_RX, 0);
        req->encapsulate(head);
        send(req, toFc1ctrl_);
        break;
    }
    case FORWARD: {
        head->setFrameFlag(FORWARD);
        auto* req = new cMessage("REQ_FRM_FWD", REQ_FRM_FWD, 0);
        // The forward request carries the source port index, flag, gid, destination, trunk id and
        // end-of-sequence flag as parameters.
        req->addPar("srcPort").setLongValue(port_->index());
        req->addPar("frmFlag").setLongValue(FORWARD);
        req->addPar("frmGid").setLongValue(static_cast<long>(head->getFrmGid()));
        req->addPar("destId").setLongValue(static_cast<long>(head->getDId()));
        req->addPar("trunkId").setLongValue(static_cast<long>(head->getTrunkId()));
        req->addPar("trunkEnd").setBoolValue(head->getEndSeq());
        req->encapsulate(head);
        send(req, toFc1ctrl_);
        break;
    }
    // A discarded frame needs no answer: its head is deleted and marked out, and its payload
    // follows at once.
    default:
        delete_message(head);
        headOut_ = true;
        awaitingAnswer_ = false;
        if (!buf_.empty())
            request_pay_out();
        break;
    }
}

int RecvBuffer::admit(FcFrameHead* head)
{
    const unsigned long dId = head->getDId();
    // The class is read from the SOF: SOFi3 or SOFn3 means class 3, and SOFf means class F.
    const bool class3 = head->getSof() == SOFi3 || head->getSof() == SOFn3;
    const bool classF = head->getSof() == SOFf;
    const int d = static_cast<int>(dId);
    switch (port_mode()) {
    case PORT_MODE_NONE: {
        // Without a mode, only class F to the fabric controller or class 3 to the login server is
        // received. Anything else stops the run, with text from late_port_down based on the
        // failure and ready times.
        if ((dId == FABRIC_CONTROLLER_ID && classF) || (dId == LOGIN_SERVER_ID && class3))
            return RECEIVE;
        const std::string cause = late_port_down(this, port_, failAt_, readyAt_);
        discard_message(head);
        error("ERROR: Port Mode is unknown, only ELP and FLOGI frames are handled!%s", cause.c_str());
    }
    case N_PORT_MODE: {
        if (!class3) {
            warnings(LogKind::WARNING, "N_Port ignores non Class-3 frame.");
            return DISCARD;
        }
        // addressId is looked up once if the port has it; if it is missing, the address counts as
        // 0.
        if (!addressId_ && port_->hasPar("addressId"))
            addressId_ = &port_->par("addressId");
        const long addressId = addressId_ ? addressId_->longValue() : 0;
        if (dId == static_cast<unsigned long>(addressId))
            return RECEIVE;
        // While the address is 0, any N_Port ID is accepted as the destination.
        if (addressId == 0 && is_nport_id(dId)) {
            EV << "N_Port Address_ID will be assigned ... \n";
            return RECEIVE;
        }
        delete_message(head);
        error("ERROR: Wrong N_PORT Destination - addrId[%d], dId[%d] !", static_cast<int>(addressId), d);
    }
    case F_PORT_MODE:
        // An F_Port receives class 3 within this server range and forwards class 3 to N_Port IDs;
        // any other destination stops the run.
        if (dId >= NAME_SERVER_ID && dId <= LOGIN_SERVER_ID) {
            if (class3)
                return RECEIVE;
            fail(head, "ERROR: Any frames to F_Port must be Class_3.");
        }
        if (is_nport_id(dId)) {
            if (class3)
                return FORWARD;
            fail(head, "ERROR: Any forwarded frames by F_Port must be Class_3.");
        }
        delete_message(head);
        error("ERROR: F_Port found invalid N_Port AddressID - addrId[%d] !", d);
    case E_PORT_MODE: {
        // In the domain controller range, only this switch's own controller with class F is
        // received. With domainId 5, only DOMAIN_CONTROLLER_BASE + 5 passes.
        if (dId >= DOMAIN_CONTROLLER_BASE + 0x01 && dId <= DOMAIN_CONTROLLER_BASE + 0xFE) {
            if (!domainId_)
                domainId_ = &port_->parentModule()->par("domainId");
            const long domCtrl = static_cast<long>(DOMAIN_CONTROLLER_BASE) + domainId_->longValue();
            if (static_cast<long>(dId) == domCtrl) {
                if (classF)
                    return RECEIVE;
                fail(head, "ERROR: Distributed Srv requires Class_F.");
            }
            delete_message(head);
            error("ERROR: Wrong Domain Controller destination - dId[%d], domCtrl[%d] !", d, static_cast<int>(domCtrl));
        }
        if (dId == FABRIC_CONTROLLER_ID) {
            if (classF)
                return RECEIVE;
            fail(head, "ERROR: E_Port Fabric Controller requires Class_F.");
        }
        if (dId == NAME_SERVER_ID)
            fail(head, "ERROR: E_Port DIR_SRV should use domCtrl as destId.");
        if (is_nport_id(dId)) {
            if (class3)
                return FORWARD;
            fail(head, "ERROR: E_Port can not forward frame other than Class_3.");
        }
        delete_message(head);
        error("ERROR: E_Port found invalid N_Port AddressID - addrId[%d] !", d);
    }
    default: fail(head, "ERROR: Invalid Frame_Flag for popping frame out of RecvBuf.");
    }
}

cMessage* RecvBuffer::pop_next_part(int kind)
{
    // Each check stops the run: a frame must be out, the oldest part must be of this kind and of
    // the frame out, not yet sent, and answered.
    const bool pay = kind == FC_FRAME_PAYLOAD;
    if (!bufOut_)
        error(pay ? "ERROR: BufOut should be active before retrieving payload out of RecvBuf."
                  : "ERROR: BufOut should be active before retrieving tail out of RecvBuf.");
    auto* first = static_cast<cMessage*>(buf_.tail());
    if (!first || first->kind() != kind)
        error(pay ? "ERROR: FC_FRAME_PAYLOAD expected!" : "ERROR: FC_FRAME_TAIL expected!");
    if (frame_gid_of(this, first) != outGid_)
        error(pay ? "ERROR: FC_FRAME_PAYLOAD out of RecvBuf inconsistent with Head."
                  : "ERROR: FC_FRAME_TAIL out of RecvBuf inconsistent with Head.");
    if (pay ? payOut_ : tailOut_)
        error(pay ? "ERROR: FC_FRAME_PAYLOAD already been received." : "ERROR: FC_FRAME_TAIL already been received.");
    if (awaitingAnswer_)
        error(pay ? "ERROR: Should be BUF_OUT_ENABLE before retrieving payload!"
                  : "ERROR: Should be BUF_OUT_ENABLE before retrieving tail!");
    buf_.pop();
    return first;
}

void RecvBuffer::hand_out(cMessage* part)
{
    // Discarded parts are deleted and never reach the controller; callers still mark them as out.
    if (frameFlag_ == DISCARD) {
        delete_message(part);
        return;
    }
    if (part->kind() == FC_FRAME_PAYLOAD)
        as_payload(this, part)->setFrameFlag(frameFlag_);
    else
        as_tail(this, part)->setFrameFlag(frameFlag_);
    send(part, toFc1ctrl_);
}

void RecvBuffer::request_pay_out()
{
    hand_out(pop_next_part(FC_FRAME_PAYLOAD));
    payOut_ = true;
    // After the payload, the next queued part can only be this frame's tail, because later frames
    // arrive only after it.
    if (!buf_.empty())
        request_tail_out();
}

void RecvBuffer::request_tail_out()
{
    hand_out(pop_next_part(FC_FRAME_TAIL));
    tailOut_ = true;
    // The controller never completes a discarded frame, so a COM_FRM_RX is posted to this module
    // at the current time. It comes back through handle(), and take_completion frees its space and
    // credit as for any other frame.
    if (frameFlag_ == DISCARD)
        scheduleAt(simTime(), new_frame_answer("COM_FRM_RX", COM_FRM_RX, outGid_));
}

void RecvBuffer::schedule_rrdy()
{
    EV << "Finished receiving a frame, send out R_RDY.\n";
    // Sent at once with length 4. The state machine drops credits made while the port is not
    // active.
    send(new cMessage("R_RDY", R_RDY, 4), toPsm_);
}

void RecvBuffer::delete_message(cMessage* msg)
{
    if (discard_message(msg))
        warnings(LogKind::WARNING, "FC_FRAME_HEAD Context Pointer was deleted!");
}

void RecvBuffer::warnings(LogKind kind, const char* text)
{
    ::warnings(this, kind, text, OpenFailText::ERROR_BANG);
}

// Declares the gates and their direction; the names must match the findGate calls in start().
static const sDescrItem recvBufferItems[] = {{'M', "default", nullptr, 0},        {'G', "from_rx", nullptr, 'I'},
                                             {'G', "from_fc1ctrl", nullptr, 'I'}, {'G', "to_fc1ctrl", nullptr, 'O'},
                                             {'G', "from_psm", nullptr, 'I'},     {'G', "to_psm", nullptr, 'O'},
                                             {'E', nullptr, nullptr, 0}};

Define_Module_Interface(RecvBuffer, recvBufferItems);
Define_Module(RecvBuffer, 8192);
