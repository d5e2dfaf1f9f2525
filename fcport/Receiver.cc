/*
 * Processes each arrival from the cable in turn. handle() first filters by the loss-of-signal
 * flag. _10b8b_decoding_n_forward() then turns line bits into bytes, updates the three counters
 * and routes each message by kind. Frame parts pass the cut-frame and port-state checks before
 * proc_fc_frame() hands them to the head, payload and tail handlers. Those handlers share
 * frameIn_, frmGid_ and the head/pay/tail flags, so only one frame is taken in at a time, in the
 * order head, payload, tail. cut_off_frame() uses the same state to finish a frame early, and
 * remembers its gid so that later parts of it are dropped.
 */
#include "fcport/Receiver.h"

#include <cstring>
#include <string>

#include "device/StateEpoch.h"
#include "device/WarningsLog.h"
#include "fcport/FrameParts.h"
#include "fcport/PortCodes.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "network/RootModule.h"

void Receiver::activity()
{
    // Runs once before the first receive, so gates, counters and the port pointer are set for
    // every message.
    start();
    for (;;) {
        cMessage* msg = receive();
        EV << fullPath() << " --> " << msg->name() << "\n";
        handle(msg);
    }
}

void Receiver::start()
{
    root_ = find_root(this);
    // The port is the grandparent module: its name decides isNxPort_, and its portStat parameter
    // is read later.
    port_ = parentModule()->parentModule();
    toPsm_ = findGate("to_psm");
    toRxbuf_ = findGate("to_rxbuf");
    isNxPort_ = std::strcmp(port_->name(), "NxPort") == 0;
    rxFrmDelta_ = &par("rxFrmDelta");
    rxPayDelta_ = &par("rxPayDelta");
    rxByteCompDelta_ = &par("rxByteCompDelta");
    lossOfSignal_ = false;
    frameIn_ = false;
}

void Receiver::handle(cMessage* msg)
{
    // With the signal present, a repeated gain of signal means nothing. A loss first completes any
    // frame coming in, then is passed to the state machine.
    if (!lossOfSignal_) {
        switch (msg->kind()) {
        case EV_RX_LOS:
            lossOfSignal_ = true;
            cut_off_frame("loss of signal");
            send(msg, toPsm_);
            return;
        case EV_RX_GOS: delete msg; return;
        // An IDLE ends any frame still coming in, so that frame's later parts count as cut off.
        // The IDLE itself is still decoded and passed on.
        case IDLE:
            cut_off_frame("an IDLE");
            _10b8b_decoding_n_forward(msg);
            return;
        default: _10b8b_decoding_n_forward(msg); return;
        }
    }
    // While the signal is lost, only a gain of signal matters: it clears the flag and frameIn_ and
    // is passed on. Repeated losses are dropped.
    switch (msg->kind()) {
    case EV_RX_LOS: delete msg; return;
    case EV_RX_GOS:
        lossOfSignal_ = false;
        frameIn_ = false;
        send(msg, toPsm_);
        return;
    default:
        // The lost signal is the link's end in another form: what still comes
        // crossed a link that has ended, and no frame of it is taken in.
        EV << "Rx is in Loss-of-Singal state, ignore all incoming messages!\n";
        delete_message(msg);
        return;
    }
}

long Receiver::port_stat() const
{
    // Looked up on the first call and kept in the mutable pointer, so this const query never
    // searches again.
    if (!portStat_)
        portStat_ = &port_->par("portStat");
    return portStat_->longValue();
}

void Receiver::add_to(cPar& par, long delta)
{
    par.setLongValue(par.longValue() + delta);
}

void Receiver::_10b8b_decoding_n_forward(cMessage* msg)
{
    EV << "Performing 10B8B decoding ... \n";
    // The length must be a whole number of line bytes. For example, a 360-bit head becomes 36
    // bytes, while any remainder stops the run.
    if (msg->length() % BITS_PER_BYTE_ON_LINE != 0) {
        const long bits = msg->length();
        delete_message(msg);
        error("---> 10B8B decoding : received message raw bit size [%d] is not a multiple of 10",
              static_cast<int>(bits));
    }
    msg->setLength(msg->length() / BITS_PER_BYTE_ON_LINE);
    // bytes starts as the decoded length; payload and tail replace it with payLen and tailLen, so
    // the byte counter adds those instead.
    long bytes = msg->length();
    switch (msg->kind()) {
    case FC_FRAME_HEAD:
        // One per head, so rxFrmDelta counts frames begun, not frames completed.
        add_to(*rxFrmDelta_, 1);
        as_head(this, msg)->setFrmFwdStime(simTime());
        break;
    case FC_FRAME_PAYLOAD: {
        FcFramePayload* pay = as_payload(this, msg);
        add_to(*rxPayDelta_, pay->getPayLen());
        bytes = pay->getPayLen();
        break;
    }
    case FC_FRAME_TAIL: {
        FcFrameTail* tail = as_tail(this, msg);
        if (isNxPort_)
            tail->setNetEtime(simTime());
        bytes = tail->getTailLen();
        break;
    }
    default: break;
    }

    switch (msg->kind()) {
    case FC_FRAME_HEAD:
    case FC_FRAME_PAYLOAD:
    case FC_FRAME_TAIL: {
        // Order matters here. Late parts of a cut frame are dropped first. A part of any other
        // frame is refused while the port is not active, but a part of the frame already coming in
        // is taken in any state. A head is never part of the frame in, so every head is refused
        // when not active, and the refusal also completes any frame still open.
        if (part_of_cut_frame(msg)) {
            drop_part_of_cut_frame(msg);
        } else if (port_stat() != PS_AC && !part_of_frame_in(msg)) {
            EV << "Port State is not AC, reject message " << msg->name() << ".\n";
            delete_message(msg);
            cut_off_frame("a refused part");
        } else {
            proc_fc_frame(msg);
        }
        break;
    }
    // Credits are relayed only while the port is active.
    case R_RDY:
        if (port_stat() == PS_AC)
            send(msg, toPsm_);
        else
            delete msg;
        break;
    default:
        EV << "Message " << msg->name() << " is forwarded to PSM.\n";
        send(msg, toPsm_);
        break;
    }
    // Added after routing even when the message was dropped; bytes was read beforehand, so the
    // freed message is not touched.
    add_to(*rxByteCompDelta_, bytes);
}

bool Receiver::part_of_cut_frame(cMessage* msg)
{
    // A head never counts as late. hasCutFrame_ stays set once set, and cutGid_ holds only the
    // most recently cut frame.
    return hasCutFrame_ && msg->kind() != FC_FRAME_HEAD && frame_gid_of(this, msg) == cutGid_;
}

bool Receiver::part_of_frame_in(cMessage* msg)
{
    return frameIn_ && msg->kind() != FC_FRAME_HEAD && frame_gid_of(this, msg) == frmGid_;
}

void Receiver::proc_fc_frame(cMessage* msg)
{
    switch (msg->kind()) {
    case FC_FRAME_HEAD: proc_head_buf_in(as_head(this, msg)); break;
    case FC_FRAME_PAYLOAD: proc_pay_buf_in(as_payload(this, msg)); break;
    case FC_FRAME_TAIL: proc_tail_buf_in(as_tail(this, msg)); break;
    default: break;
    }
}

void Receiver::proc_head_buf_in(FcFrameHead* head)
{
    EV << "Received a FC_FRAME_HEAD, prepare for buffering it ... \n";
    // Only one frame may be coming in; a head while frameIn_ is set stops the simulation.
    if (frameIn_) {
        delete_message(head);
        error("---> proc_head_buf_in : FC_FRAME_HEAD conflicts with a frame that is still coming in, about to "
              "invalidate that frame");
    }
    frameIn_ = true;
    // The gid and qualifier are kept to check the later parts and to build any replacement parts.
    frmGid_ = head->getFrmGid();
    ffq_ = head->getFfq();
    send(head, toRxbuf_);
    headIn_ = true;
    payIn_ = tailIn_ = false;
}

void Receiver::proc_pay_buf_in(FcFramePayload* pay)
{
    EV << "Received a FC_FRAME_PAYLOAD, prepare for buffering it ... \n";
    const char* fault = nullptr;
    // Checked in order: a head must have come, the gid must match it, and only one payload per
    // frame is allowed.
    if (!frameIn_)
        fault = "---> proc_pay_buf_in : FC_FRAME_PAYLOAD found no valid FC_FRAME_HEAD";
    else if (pay->getFrmGid() != frmGid_)
        fault = "---> proc_pay_buf_in : FC_FRAME_PAYLOAD conflicts with a frame that is still coming in";
    else if (payIn_)
        fault = "---> proc_pay_buf_in : Fatal Programming ERROR! Found duplicate FC_FRAME_PAYLOAD";
    if (fault) {
        delete_message(pay);
        error("%s", fault);
    }
    send(pay, toRxbuf_);
    payIn_ = true;
}

void Receiver::proc_tail_buf_in(FcFrameTail* tail)
{
    EV << "Received a FC_FRAME_TAIL, prepare for buffering it ... \n";
    const char* fault = nullptr;
    if (!frameIn_)
        fault = "---> proc_tail_buf_in : FC_FRAME_TAIL found no valid FC_FRAME_HEAD";
    else if (tail->getFrmGid() != frmGid_)
        fault = "---> proc_tail_buf_in : FC_FRAME_TAIL conflicts with a frame that is still coming in";
    else if (tailIn_)
        fault = "---> proc_tail_buf_in : Fatal Programming ERROR! An active Buf_In Frame couldn't have tail done";
    if (fault) {
        delete_message(tail);
        error("%s", fault);
    }
    // A tail with no payload before it gets a zero-length replacement payload sent ahead of it,
    // and its EOF becomes EOFa. The buffer therefore still sees head, payload, tail.
    if (!payIn_) {
        ::warnings_as_written(this, LogKind::WARNING,
                              "FC_FRAME_TAIL found FC_FRAME_PAYLOAD haven't been received, so make a fake payload.",
                              OpenFailText::QUOTED);
        make_fake_pay();
        tail->setEof(EOFa);
    }
    send(tail, toRxbuf_);
    tailIn_ = true;
    if (!headIn_ || !payIn_)
        error("---> proc_tail_buf_in : Top One Fatal Programming ERROR!!! ");
    // Clearing frameIn_ ends the frame, so the next head is accepted.
    frameIn_ = false;
}

void Receiver::make_fake_pay()
{
    ::warnings_as_written(this, LogKind::WARNING, "Missing FC_FRAME_PAYLOAD, make a fake one. ", OpenFailText::QUOTED);
    // Zero length and payLen 0, with fakePay set. The qualifier and gid are copied from the head
    // so the buffer matches it to the frame.
    auto* pay = new FcFramePayload("FC_FRAME_PAYLOAD", FC_FRAME_PAYLOAD);
    pay->setLength(0);
    pay->setFfq(ffq_);
    pay->setFrmGid(frmGid_);
    pay->setFakePay(true);
    pay->setPayLen(0);
    send(pay, toRxbuf_);
    payIn_ = true;
}

void Receiver::make_fake_tail()
{
    ::warnings_as_written(this, LogKind::WARNING,
                          "FC_FRAME_TAIL missing, the frame was cut off, make a fake one with EOFa.",
                          OpenFailText::QUOTED);
    // Sent after any replacement payload, so the parts reach the buffer in order.
    auto* tail = new FcFrameTail("FC_FRAME_TAIL", FC_FRAME_TAIL);
    tail->setLength(0);
    tail->setEof(EOFa);
    tail->setFfq(ffq_);
    tail->setTailLen(16);
    tail->setFrmGid(frmGid_);
    if (isNxPort_)
        tail->setNetEtime(simTime());
    send(tail, toRxbuf_);
    tailIn_ = true;
}

void Receiver::drop_part_of_cut_frame(cMessage* part)
{
    // The row names the cut frame's gid, the recorded cause and the time of the cut.
    warn_stale(this, StaleWork{part->name()}, ended_text("frame " + std::to_string(cutGid_), cutCause_, cutAt_),
               OpenFailText::QUOTED);
    delete_message(part);
}

void Receiver::cut_off_frame(const char* cause)
{
    // Acts only on a frame whose head came but whose tail did not, and only then records the cut.
    // After a complete frame, frameIn_ is already false.
    if (frameIn_ && !tailIn_) {
        if (!payIn_)
            make_fake_pay();
        make_fake_tail();
        hasCutFrame_ = true;
        cutGid_ = frmGid_;
        cutCause_ = cause;
        cutAt_ = simTime();
    }
    frameIn_ = false;
}

void Receiver::delete_message(cMessage* msg)
{
    if (discard_message(msg))
        warnings(LogKind::WARNING, "FC_FRAME_HEAD Context Pointer was deleted!");
}

void Receiver::warnings(LogKind kind, const char* text)
{
    ::warnings(this, kind, text, OpenFailText::QUOTED);
}

// Declares the parameters and the gates, with direction 'I' or 'O'. The names must match the par
// and findGate calls in start().
static const sDescrItem receiverItems[] = {{'M', "default", nullptr, 0},    {'P', "rxFrmDelta", "LDXFT", 0},
                                           {'P', "rxPayDelta", "LDXFT", 0}, {'P', "rxByteCompDelta", "LDXFT", 0},
                                           {'G', "link_in", nullptr, 'I'},  {'G', "to_rxbuf", nullptr, 'O'},
                                           {'G', "to_psm", nullptr, 'O'},   {'E', nullptr, nullptr, 0}};

Define_Module_Interface(Receiver, receiverItems);
Define_Module(Receiver, 8192);
