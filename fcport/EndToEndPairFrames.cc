// How the pair cuts an outgoing sequence into frames, and how each frame
// it sent or received moves its exchange and sequence status blocks on, up
// to the rebuilt sequence handed back to FC-4.

#include <memory>

#include "fcport/EndToEndPair.h"
#include "fcport/FcPortTiming.h"
#include "fcport/FrameRecords.h"
#include "fcport/SequenceFrames.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "sim/ExactCast.h"

namespace {

// A bare message of the given kind with no parameters; here it carries the KEEP_IU_INIT notice to
// the controller.
cMessage* plain(const char* name, int kind)
{
    return new cMessage(name, kind, 0);
}

// A received frame goes with what is left of its record's context object and
// route, also when the network is deleted while the pair waits.
struct ReceivedFrameRelease {
    // Used as the deleter of a unique_ptr, so the frame is disposed through discard_message rather
    // than a plain delete, however the scope is left.
    void operator()(LocFrmOk* frame) const { discard_message(frame); }
};

} // namespace

// ---- Sending a sequence ------------------------------------------------------

void EndToEndPair::proc_fc_seq(FcSeqPayload* env)
{
    EV << "Processing a Sequence from FC-4 layer ... \n";
    ESB* esb;
    // Only an exchange's first sequence opens a new originator block; every later sequence finds
    // its open block by the FC-4 memory key it carries.
    if (env->getFirstSeq()) {
        EV << "First Sequence to issue. \n";
        esb = open_an_oesb(env);
    } else {
        esb = find_an_esb_by_fc4Addr(env->getFc4MemAddr());
    }
    // No block means no frames and no SEQ_SEG_COST timer, so the work item ends here with
    // NEXT_MSG, and the failure is counted for the inspector.
    if (!esb) {
        ++esbByAddrFF_;
        delete_message(env);
        send_next_msg();
        return;
    }
    // The envelope is needed only while frames are built; the unique_ptr frees it after
    // fragmentation, also when fragmentation stops the run with an error.
    std::unique_ptr<FcSeqPayload> owned(env);
    fc_seq_frag(esb, env);
    // The context object now travels with the sequence's first frame.
    owned.reset();
    // When SEQ_SEG_COST fires, proc_seq_seg_cost starts handing the queued frames to the
    // controller one at a time.
    scheduleAt(simTime() + load_timing(timing_->fcSeqSeg), seqSegCost_.next());
}

void EndToEndPair::fc_seq_frag(ESB* esb, FcSeqPayload* env)
{
    const bool originated = is_oesb(esb);
    const unsigned long dId = env->getDId();
    // A block learns the far side's address from the first valid N_Port D_ID it sends to: the
    // originator fills in `resp`, the responder `orig`, and only while that field is still 0.
    if (is_nport_id(dId)) {
        if (originated && esb->resp == 0)
            esb->resp = static_cast<std::uint32_t>(dId);
        if (!originated && esb->orig == 0)
            esb->orig = static_cast<std::uint32_t>(dId);
    }
    // A set xferSeqInit means the initiative went to the other side, and sending a sequence
    // without it is fatal.
    if (esb->xferSeqInit)
        error("ERROR: fc_seq_frag ESB indicates we do not hold Sequence Initiative!");
    const long length = env->length();
    if (length < 1)
        error("ERROR: fc_seq_frag Sequence Payload Length must > 0 ! ");
    // The length is at least 1 here, so the cast keeps its value.
    const auto seqLen = static_cast<std::uint32_t>(length);
    EV << "Fragmentation Sequence ... Total Sequence Payload length is " << seqLen << " bytes.\n";

    SSB* ssb = open_an_initssb(esb);
    ssb->fc4Iu = env->getFc4IuIndex();
    ssb->seqLen = seqLen;
    ssb->lenComp = 0;
    // Every frame of the sequence carries the same trunk ID; the counter moves on once per
    // sequence, after the loop.
    const auto trunkId = static_cast<unsigned long>(trunkId_->longValue());

    // Each frame's relative offset is the sum of the payload sizes before it: if the sizes were
    // 2048, 2048 and 904, the offsets would be 0, 2048 and 4096.
    const unsigned count = sequence_frame_count(seqLen);
    unsigned long offset = 0;
    for (unsigned n = 0; n < count; ++n) {
        EV << "Frame #" << n << " Payload length is " << frame_payload_size(seqLen, n) << " bytes.\n";
        queue_frame(esb, ssb, env, n, count, offset, trunkId);
        offset += frame_payload_size(seqLen, n);
    }
    EV << "Done. \n";
    // The trunk counter wraps from 0xFFFFFFFF back to 0.
    trunkId_->setLongValue(trunkId == 0xFFFFFFFFul ? 0 : static_cast<long>(trunkId + 1));
}

void EndToEndPair::queue_frame(ESB* esb, SSB* ssb, FcSeqPayload* env, unsigned n, unsigned count, unsigned long offset,
                               unsigned long trunkId)
{
    const bool originated = is_oesb(esb);
    const bool first = n == 0;
    // Only the last frame ends the sequence, so only it can carry the transfer of sequence
    // initiative.
    const bool last = n + 1 == count;
    const unsigned size = frame_payload_size(ssb->seqLen, n);

    // The parts are made here of exactly their classes: their setters are
    // called as such, not through the virtual table.
    auto head = std::make_unique<FcFrameHead>("FC_FRAME_HEAD", 0);
    FcFrameHead& h = *head;
    h.setKind(FC_FRAME_HEAD);
    h.setLength(FRAME_HEAD_LEN);
    h.FcFrameHead::setRCtl(env->getRCtl());
    h.FcFrameHead::setType(env->getType());
    // An originator sends from `orig` to `resp`; a responder sends the other way round.
    h.FcFrameHead::setSId(originated ? esb->orig : esb->resp);
    h.FcFrameHead::setDId(originated ? esb->resp : esb->orig);
    h.FcFrameHead::setSeqId(ssb->seqId);
    // SEQ_CNT restarts at 0 in each sequence and equals the frame's index, which assign_sof and
    // the receiver both read.
    h.FcFrameHead::setSeqCnt(static_cast<std::uint16_t>(n));
    h.FcFrameHead::setOxId(esb->oxId);
    h.FcFrameHead::setRxId(esb->rxId);
    h.FcFrameHead::setExchOrig(esb->ownByOrig);
    h.FcFrameHead::setSeqInit(ssb->seqInit);
    h.FcFrameHead::setFirstSeq(env->getFirstSeq());
    h.FcFrameHead::setLastSeq(env->getLastSeq());
    h.FcFrameHead::setEndSeq(last);
    h.FcFrameHead::setXferSeqInit(last && env->getXferSeqInit());
    h.FcFrameHead::setRoPresent(env->getRoPresent());
    // With relative offset present, each frame's parameter is the sequence's base offset plus the
    // bytes before it, e.g. base 0 gives 2048 for the second 2048-byte frame.
    h.FcFrameHead::setParams(env->getRoPresent() ? static_cast<std::uint32_t>(env->getParams() + offset) : 0);
    FrameQualifier ffq;
    // The qualifier is built from the header fields just set, so it must follow them; payload and
    // tail get the same qualifier, which ties the three parts to one frame.
    create_frame_qualifier(ffq, head.get());
    h.FcFrameHead::setFfq(ffq);
    h.FcFrameHead::setSof(assign_sof(head.get(), esb->classOfSrv));
    h.FcFrameHead::setHeadLen(FRAME_HEAD_LEN);
    // Sizes of the status blocks and the FC-4 memory key travel only in the first frame of the
    // first sequence; the responder needs that key to open its RESB.
    const bool exchangeStart = first && env->getFirstSeq();
    h.FcFrameHead::setOrigInitSsbSize(exchangeStart ? env->getOrigInitSsbSize() : 0);
    h.FcFrameHead::setOrigRecpSsbSize(exchangeStart ? env->getOrigRecpSsbSize() : 0);
    h.FcFrameHead::setRespInitSsbSize(exchangeStart ? env->getRespInitSsbSize() : 0);
    h.FcFrameHead::setRespRecpSsbSize(exchangeStart ? env->getRespRecpSsbSize() : 0);
    h.FcFrameHead::setFc4MemAddr(exchangeStart ? env->getFc4MemAddr() : NO_FC4_KEY);
    // Sequence length, context object and IU index go only on a sequence's first frame, from which
    // the receiver opens its recipient SSB.
    h.FcFrameHead::setSeqPayLen(first ? ssb->seqLen : 0);
    h.FcFrameHead::setHasCtxPtr(first && env->getHasCtxPtr());
    h.FcFrameHead::setCtxPtr(first ? env->getCtxPtr() : 0);
    h.FcFrameHead::setFc4IuIndex(first ? env->getFc4IuIndex() : NO_FC4_KEY);
    // The frame group ID is shared by head, payload and tail, and the counter moves on once per
    // frame.
    const auto frmGid = static_cast<std::uint32_t>(frmGid_->longValue());
    h.FcFrameHead::setFrmGid(frmGid);
    h.FcFrameHead::setFrameFlag(LOCAL_FRAME);
    h.FcFrameHead::setTrunkId(static_cast<std::uint32_t>(trunkId));
    h.FcFrameHead::setHopId(0);
    h.FcFrameHead::setEeStime(simTime());

    auto* payload = new FcFramePayload("FC_FRAME_PAYLOAD", 0);
    payload->setKind(FC_FRAME_PAYLOAD);
    payload->setLength(0);
    payload->FcFramePayload::setFfq(ffq);
    // The payload part's own length stays 0; the frame's payload size travels in PayLen.
    payload->FcFramePayload::setPayLen(static_cast<std::uint16_t>(size));
    payload->FcFramePayload::setFrmGid(frmGid);
    payload->FcFramePayload::setFrameFlag(LOCAL_FRAME);
    payload->FcFramePayload::setFakePay(false);

    auto* tail = new FcFrameTail("FC_FRAME_TAIL", 0);
    tail->setKind(FC_FRAME_TAIL);
    tail->setLength(0);
    tail->FcFrameTail::setFfq(ffq);
    tail->FcFrameTail::setTailLen(FRAME_TAIL_LEN);
    tail->FcFrameTail::setFrmGid(frmGid);
    tail->FcFrameTail::setFrameFlag(LOCAL_FRAME);
    // The EOF depends on EndSeq, which is already set in the header.
    tail->FcFrameTail::setEof(assign_eof(head.get(), esb->classOfSrv));
    // The parts are queued as head, payload, tail, the order frame_out pops and checks, so the
    // queue length stays a multiple of 3.
    frmTxQue_.insert(head.release());
    frmTxQue_.insert(payload);
    frmTxQue_.insert(tail);
    frmGid_->setLongValue(frmGid_->longValue() + 1);
}

void EndToEndPair::create_frame_qualifier(FrameQualifier& ffq, FcFrameHead* head)
{
    ffq.sId = head->getSId();
    ffq.dId = head->getDId();
    ffq.oxId = head->getOxId();
    ffq.rxId = head->getRxId();
    ffq.seqId = head->getSeqId();
    ffq.seqCnt = head->getSeqCnt();
    ffq.exchOrig = head->getExchOrig();
    ffq.srcPort = 0;
    ffq.destPort = 0;
}

unsigned long EndToEndPair::assign_sof(FcFrameHead* head, int classOfSrv)
{
    // Only Class 3 and Class F are served; a sequence's first frame gets SOFi3 or SOFf, and every
    // later frame SOFn3, because a Class F sequence must be a single frame.
    if (classOfSrv != CLASS_3 && classOfSrv != CLASS_F)
        error("ERROR: assign_sof Currently we do not support Class other than Class-3 and Class-F! ");
    if (head->getSeqCnt() == 0)
        return classOfSrv == CLASS_3 ? SOFi3 : SOFf;
    if (classOfSrv == CLASS_F)
        error("ERROR: Class-F can not have a frame SEQ_CNT > 0 !");
    return SOFn3;
}

unsigned long EndToEndPair::assign_eof(FcFrameHead* head, int classOfSrv)
{
    if (classOfSrv != CLASS_3 && classOfSrv != CLASS_F)
        error("ERROR: assign_eof Currently we do not support Class other than Class-3 and Class-F! ");
    // EOFt marks a sequence's last frame, which update_sent_frame and update_received_frame take
    // as the end of the sequence.
    return head->getEndSeq() ? EOFt : EOFn;
}

void EndToEndPair::proc_seq_seg_cost()
{
    // After fragmentation the queue must hold at least one whole frame of three parts.
    if (frmTxQue_.empty())
        error("ERROR: txOutQue expecting contents!");
    if (frmTxQue_.length() % 3 != 0)
        error("ERROR: txOutQue length must be multiple of 3!");
    frame_out();
}

void EndToEndPair::frame_out()
{
    // Expected kinds of the three parts, in queue order.
    static const struct {
        int kind;
        const char* text;
    } parts[] = {{FC_FRAME_HEAD, "ERROR: frame_out expecting Frame Head!"},
                 {FC_FRAME_PAYLOAD, "ERROR: frame_out expecting Frame Payload!"},
                 {FC_FRAME_TAIL, "ERROR: frame_out expecting Frame Tail!"}};
    for (const auto& part : parts) {
        auto* msg = static_cast<cMessage*>(frmTxQue_.pop());
        // A missing or misplaced part stops the run; a wrong message is discarded first.
        if (!msg || msg->kind() != part.kind) {
            if (msg)
                delete_message(msg);
            error("%s", part.text);
        }
        send_to_ctrl(msg);
    }
    // Frames go out at least frmTxInterval_ apart (1.5e-7 s unless changed); FRM_TXI_COST then
    // sends the next frame or ends the work item.
    scheduleAt(simTime() + frmTxInterval_, frmTxiCost_.next());
}

void EndToEndPair::proc_frm_txi_cost()
{
    if (frmTxQue_.length() % 3 != 0)
        error("ERROR: txOutQue length must be multiple of 3 [including zero]!");
    // NEXT_MSG follows only once the last frame is handed over, so a whole sequence goes out
    // within one work item.
    if (!frmTxQue_.empty())
        frame_out();
    else
        send_next_msg(); // the whole sequence is with the controller
}

// ---- Transmitted and received frames -----------------------------------------

void EndToEndPair::proc_frm_txu_cost(cMessage* msg)
{
    // The completed frame is taken out of the cost message before done() takes that message back;
    // the unique_ptr frees it once the update is applied.
    std::unique_ptr<cMessage> inner(msg->encapsulatedMsg() ? msg->decapsulate() : nullptr);
    frmTxuCost_.done(msg);
    auto* done = exact_cast<LocFrmOk>(inner.get());
    if (!done || done->kind() != COM_FRM_TX)
        error("ERROR: FRM_TXU_COST expecting an encapsulated message of COM_FRM_TX.");
    // lastTx_ points into the frame's record, so it is cleared before the frame is freed.
    lastTx_ = &done->getLocFrmActive();
    update_an_esb(FRAME_TX_ACTIVE);
    lastTx_ = nullptr;
    // A sent frame ends the work item whether or not it was applied.
    send_next_msg();
}

void EndToEndPair::proc_frm_rxu_cost(cMessage* msg)
{
    cMessage* inner = msg->encapsulatedMsg() ? msg->decapsulate() : nullptr;
    frmRxuCost_.done(msg);
    auto* frame = exact_cast<LocFrmOk>(inner);
    if (!frame || frame->kind() != REQ_RX_PROC) {
        if (inner)
            delete_message(inner);
        error("ERROR: FRM_RXU_COST expecting an encapsulated message of REQ_RX_PROC !");
    }
    // The pair works on the frame's own record, which holds the frame's
    // context object and route.
    std::unique_ptr<LocFrmOk, ReceivedFrameRelease> held(frame);
    lastRx_ = &frame->getLocFrmActive();
    // update_received_frame sends NEXT_MSG itself when it applies the frame, so only a frame not
    // applied ends the work item here.
    const bool applied = update_an_esb(FRAME_RX_ACTIVE);
    lastRx_ = nullptr;
    // A frame that was not applied is dropped with its context object.
    held.reset();
    if (!applied)
        send_next_msg();
}

bool EndToEndPair::update_an_esb(int direction)
{
    return direction == FRAME_TX_ACTIVE ? update_sent_frame() : update_received_frame();
}

// A sent frame finds its block by qualifier and its initiator SSB (recipient 0) by SEQ_ID, and
// adds its payload to the sequence's completed length.
bool EndToEndPair::update_sent_frame()
{
    const LocalFrameActive& f = *lastTx_;
    ESB* esb = find_an_esb_by_ffq(qualifier_of(f), FRAME_TX_ACTIVE);
    if (!esb) {
        ++esbByFfqFF_;
        return false;
    }
    SSB* ssb = find_an_ssb(esb, 0, f.seqId);
    if (!ssb) {
        warnings(LogKind::WARNING, "update_an_esb FRAME_TX Found NUL INIT_SSB!");
        return false;
    }
    // The flag follows the sent frame, and only a sequence's last frame can set it.
    esb->xferSeqInit = f.xferSeqInit;
    ssb->lenComp += f.payLen;
    if (f.eof != EOFt)
        return true;
    // At EOFt the sent bytes must equal the sequence length: e.g. 2048 + 2048 + 904 matches a
    // 5000-byte sequence.
    if (ssb->lenComp != ssb->seqLen) {
        warnings(LogKind::WARNING,
                 "FRAME_TX Unexpected sequence ending for current transmitted frame, ABORT this sequence!");
        return false;
    }
    EV << opp_format("Finish transmitting Sequence [%d].[%d].[0x%x].[0x%x].[0x%x].\n", static_cast<int>(f.sId),
                     static_cast<int>(f.dId), f.oxId, f.rxId, f.seqId);
    ssb->actv = false;
    ssb->endn = true;
    if (f.lastSeq)
        end_exchange(esb, f, "TX", f.dId, f.sId, true);
    else
        keep_initiative(esb, f);
    return true;
}

void EndToEndPair::keep_initiative(ESB* esb, const LocalFrameActive& f)
{
    EV << "Exchange indicates more sequences to be transmitted or received, check Seq Initiative ... \n";
    // With the initiative handed over, the pair waits for the peer; otherwise the controller
    // passes KEEP_IU_INIT up to FC-4, with this pair's index.
    if (esb->xferSeqInit) {
        EV << "Sequence Initiative transferred, waiting for the other side's action.\n";
        return;
    }
    EV << "Still holding Sequence Initiative, notify FC-4 to initiate new sequence.\n";
    cMessage* keep = plain("KEEP_IU_INIT", KEEP_IU_INIT);
    keep->addPar("rCtl").setLongValue(f.rCtl);
    keep->addPar("type").setLongValue(f.type);
    keep->addPar("fc4MemAddr").setLongValue(esb->fc4MemAddr);
    keep->addPar("eeIndex").setLongValue(index());
    send_to_ctrl(keep);
}

void EndToEndPair::end_exchange(ESB* esb, const LocalFrameActive& f, const char* way, unsigned long remote,
                                unsigned long local, bool notify)
{
    // An exchange that fails validation stops the run; otherwise the statistics count one
    // completed exchange, with remote and local addresses chosen by the caller's direction.
    if (!validate_exch_comp(esb))
        error("ERROR: (%s) Exchange [%d].[%d].[0x%x].[0x%x] abnormally ended!!", way, static_cast<int>(f.sId),
              static_cast<int>(f.dId), f.oxId, f.rxId);
    write_eestat_data(remote, local, 0, 1, 0, 0, 0, 0, 0, nullptr);
    // A set `completion` marks the block free in its table.
    esb->endNormal = true;
    esb->completion = true;
    delete_an_esb(esb, notify);
}

bool EndToEndPair::update_received_frame()
{
    LocalFrameActive& f = *lastRx_;
    // Every received frame enters the statistics before its exchange is looked up, even one
    // dropped later; its route is freed at once and zeroed so the frame's release does not free it
    // again.
    write_eestat_data(f.sId, f.dId, 0, 0, 1, simTime() - f.eeStime, f.payLen, f.netEtime - f.netStime, f.hopNum,
                      route_at(f.rtPathPtr));
    free_route(f.rtPathPtr);
    f.rtPathPtr = 0;

    ESB* esb = find_an_esb_by_ffq(received_qualifier(), FRAME_RX_ACTIVE);
    if (!esb) {
        ++esbByFfqFF_;
        return false;
    }
    // Frames that still arrive for an aborted exchange are dropped.
    if (esb->aborted) {
        warnings(LogKind::WARNING, "update_an_esb ESB was aborted!");
        return false;
    }
    // Only an originator's block can still lack an RX_ID; it takes the one in the responder's
    // first frame.
    if (esb->rxId == UNASSIGNED_XID) {
        if (!esb->ownByOrig)
            error("ERROR: Fatal ERROR on RESB's RX_ID!");
        esb->rxId = f.rxId; // the originator learns the responder's RX_ID
    }
    SSB* ssb = received_ssb(esb);
    if (!ssb)
        return false;
    // A received frame that transfers the initiative gives it to us, so the block's flag, which
    // means we do not hold it, is the inverse.
    esb->xferSeqInit = !f.xferSeqInit;
    ssb->lenComp += f.payLen;
    // A frame that is not the last but already completes the length means frames came out of
    // order; a last frame with the wrong total aborts the whole exchange, so its later frames are
    // dropped.
    if (f.eof != EOFt) {
        if (ssb->lenComp == ssb->seqLen)
            error("ERROR: update_an_esb FRAME_RX detected Out-of-Order delvery!");
    } else if (ssb->lenComp != ssb->seqLen) {
        warnings(LogKind::WARNING,
                 "FRAME_RX Unexpected sequence ending for current received frame, ABORT this EXCHANGE!");
        esb->endNormal = false;
        esb->aborted = true;
        return false;
    } else {
        EV << opp_format("Finish receiving Sequence [%d].[%d].[0x%x].[0x%x].[0x%x].\n", static_cast<int>(f.sId),
                         static_cast<int>(f.dId), f.oxId, f.rxId, f.seqId);
        // fc_seq_assem waits out the assembly cost, so NEXT_MSG below follows that delay.
        fc_seq_assem(ssb, esb);
        ssb->actv = false;
        ssb->endn = true;
        if (f.lastSeq) {
            end_exchange(esb, f, "RX", f.sId, f.dId, false);
        } else {
            EV << "Exchange indicates more sequences to be transmitted or received, check Seq Initiative ... \n";
            EV << (esb->xferSeqInit ? "Do not hold Sequence Initiative, waiting for the other side's action.\n"
                                    : "Holding Sequence Initiative, FC-4 will initiate new sequence.\n");
        }
    }
    send_next_msg();
    return true;
}

FrameQualifier EndToEndPair::received_qualifier()
{
    const LocalFrameActive& f = *lastRx_;
    FrameQualifier ffq = qualifier_of(f);
    // Only first-sequence frames lack an RX_ID; every other frame is found by its own qualifier.
    if (!f.firstSeq)
        return ffq;
    if (f.rxId != UNASSIGNED_XID)
        error("ERROR: All frames within the 1st sequence must has RX_ID of 0xFFFF!");
    if (!f.exchOrig)
        error("ERROR: First Sequence can not be initiated by Exchange Responder!");
    // The first frame opens the RESB and puts its new RX_ID into the qualifier, so the lookup
    // below finds that block.
    if (f.seqCnt == 0) {
        if (f.fc4MemAddr == NO_FC4_KEY)
            error("ERROR: 1st frame of 1st sequence must have a valid fc4MemAddr!");
        EV << "Received First Frame of the First Sequence.\n";
        if (const ESB* resb = open_an_resb())
            ffq.rxId = resb->rxId; // otherwise no exchange takes the frame
    } else if (ESB* resb = find_first_seq_resb(f.sId, f.oxId)) {
        // Later frames of a first sequence still carry no RX_ID: their
        // exchange is the responder block opened by the sequence's first
        // frame, known by its originator and OX_ID.
        ffq.rxId = resb->rxId;
    }
    return ffq;
}

ESB* EndToEndPair::recover_resb()
{
    // currRaTov is in milliseconds: 10000 gives 10 s.
    const double raTov = port_->par("currRaTov").longValue() / 1000.0;
    ESB* oldest = resb_.find_oldest_open();
    // E.g. with R_A_TOV 10 s, a block opened at 3 s is not freed at 12 s, only from 13 s on.
    if (!oldest || simTime() - oldest->openedAt < raTov)
        return nullptr;
    warnings(LogKind::WARNING,
             opp_format("RESB of exchange 0x%x from 0x%06lx freed: open for R_A_TOV (%.0f ms) since %.4f ms, its "
                        "originator no longer holds it",
                        static_cast<unsigned>(oldest->oxId), static_cast<unsigned long>(oldest->orig), raTov * 1000,
                        oldest->openedAt * 1000)
                 .c_str());
    // FC-4 ends the I/O as an accepted abort would have had it end.
    if (index() >= 1)
        abort_at_fc4(oldest);
    oldest->completion = true;
    oldest->endNormal = false;
    // The block is already free again when it is returned.
    delete_an_esb(oldest, false);
    return oldest;
}

SSB* EndToEndPair::received_ssb(ESB* esb)
{
    LocalFrameActive& f = *lastRx_;
    // A later frame continues an open recipient SSB (recipient 1) found by SEQ_ID; only a first
    // frame may carry a context object.
    if (f.seqCnt != 0) {
        if (f.hasCtxPtr)
            error("ERROR: Non-First frame can not has a context pointer.");
        SSB* ssb = find_an_ssb(esb, 1, f.seqId);
        if (!ssb)
            warnings(LogKind::WARNING, "update_an_esb FRAME_RX Found NULL RECP_SSB!");
        return ssb;
    }
    // The sequence length comes from the first frame's SeqPayLen, which only that frame carries.
    if (f.fc4IuIndex == NO_FC4_KEY)
        error("ERROR: 1st frame of a sequence must have a valid fc4IuIndex!");
    SSB* ssb = open_an_recpssb(esb);
    ssb->fc4Iu = f.fc4IuIndex;
    ssb->seqLen = f.seqPayLen;
    ssb->lenComp = 0;
    ssb->hasCtx = f.hasCtxPtr;
    ssb->ctxPtr = f.ctxPtr;
    f.hasCtxPtr = false; // the SSB holds the object now
    f.ctxPtr = 0;
    return ssb;
}

void EndToEndPair::fc_seq_assem(SSB* ssb, ESB* esb)
{
    // The sequence came from the far side: for our OESB that is the responder, for a RESB the
    // originator.
    const bool originated = is_oesb(esb);
    const LocalFrameActive& f = *lastRx_;
    HeldMessage<FcSeqPayload> env(new FcSeqPayload("FC_SEQ_PAYLOAD", 0));
    env->setKind(FC_SEQ_PAYLOAD);
    env->setHasCtxPtr(ssb->hasCtx);
    env->setCtxPtr(ssb->ctxPtr);
    ssb->hasCtx = false; // the envelope carries the object to FC-4 now
    ssb->ctxPtr = 0;
    env->setLength(ssb->seqLen);
    env->setFc4MemAddr(esb->fc4MemAddr);
    env->setFc4IuIndex(ssb->fc4Iu);
    env->setSId(originated ? esb->resp : esb->orig);
    env->setDId(originated ? esb->orig : esb->resp);
    env->setRCtl(f.rCtl);
    env->setType(f.type);
    env->setFirstSeq(f.firstSeq);
    env->setLastSeq(f.lastSeq);
    env->setXferSeqInit(esb->xferSeqInit);
    env->setClassOfSrv(esb->classOfSrv);
    // The controller checks a sequence's LoginFor against its pair's current login and drops it on
    // a mismatch.
    env->setLoginFor(login_);
    env->setRespInitSsbSize(static_cast<std::uint16_t>(esb->initSsbSize));
    env->setRespRecpSsbSize(static_cast<std::uint16_t>(esb->recpSsbSize));
    // Relative offset is rebuilt only for FCP data, from the final frame's parameter and size and
    // the sequence length.
    if (f.rCtl == RCTL_FCP_DATA) {
        env->setRoPresent(f.roPresent);
        if (f.roPresent)
            env->setParams(sequence_start_offset(f.payLen, f.params, ssb->seqLen));
    }
    // wait() holds this module for the assembly cost before the sequence goes up.
    wait(load_timing(timing_->fcSeqAsm));
    send_to_ctrl(env.release());
}
