/*
 * Runs one exchange-engine pair of an FC-2 layer as a coroutine: it waits for messages from the
 * FC-2 controller and hands each one, by kind, to a handler. The pair keeps two tables of exchange
 * status blocks, originated (oesb_) and answered (resb_), and each block holds lists of initiator
 * and recipient sequence status blocks. init_eepair, proc_alloc_eepair and proc_remove_eepair size
 * and empty the tables, while the open, find and delete helpers move single blocks in and out of
 * use. Frame sends and receives are delayed by cost messages timed from the port's task timings.
 * Most request handlers end by sending NEXT_MSG to the controller.
 */
#include "fcport/EndToEndPair.h"

#include <cstring>
#include <string>

#include "device/TaskTiming.h"
#include "device/WarningsLog.h"
#include "fcport/EeStatTable.h"
#include "fcport/Fc2EeStat.h"
#include "fcport/FcPortTiming.h"
#include "fcport/PortCodes.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "network/RootModule.h"
#include "sim/ExactCast.h"

namespace {

// Builds the bare control messages that handlers fill with parameters before send_to_ctrl.
cMessage* plain(const char* name, int kind)
{
    return new cMessage(name, kind, 0);
}

} // namespace

EndToEndPair::EndToEndPair(const char* name, cModule* parent, unsigned stackSize)
    : cSimpleModule(name, parent, stackSize), frmTxQue_("FRM_TX_QUE")
{
}

EndToEndPair::~EndToEndPair()
{
    // Whatever the pair still holds goes with it, contexts included, without
    // the warnings of a running pair.
    for (EsbTable* table : {&oesb_, &resb_})
        for (ESB& esb : table->blocks())
            for (std::vector<SSB>* ssbs : {&esb.initSsb, &esb.recpSsb})
                for (SSB& ssb : *ssbs)
                    delete_context(ssb.hasCtx, ssb.ctxPtr);
    // Frames still waiting in the transmit queue are popped and discarded one by one.
    while (!frmTxQue_.empty())
        discard_message(static_cast<cMessage*>(frmTxQue_.pop()));
}

// start runs once inside the coroutine before any message is taken. The loop never ends, and each
// message passes on to dispatch.
void EndToEndPair::activity()
{
    start();
    for (;;) {
        cMessage* msg = receive();
        EV << fullPath() << " --> " << msg->name() << "\n";
        dispatch(msg);
    }
}

void EndToEndPair::start()
{
    // root_ is found first because def_con_curr_seq and the two root parameters need it, and port_
    // must be set before init_eepair reads its name and maxEePair.
    root_ = find_root(this);
    defConCurrSeq_ = static_cast<int>(def_con_curr_seq(this, root_));
    frmTxInterval_ = 1.5e-7;
    fc2Layer_ = parentModule();
    port_ = fc2Layer_->parentModule();
    swPort_ = std::strcmp(port_->name(), "SwPort") == 0;
    timing_ = fc_port_timing(this, port_);
    // The OX_ID and RX_ID counters are parameters of the FC-2 layer, so every pair under that
    // layer draws its IDs from the same two counters.
    currOxId_ = &fc2Layer_->par("currOxId");
    currRxId_ = &fc2Layer_->par("currRxId");
    trunkId_ = &root_->par("trunkId");
    frmGid_ = &root_->par("frmGid");
    toCtrl_ = gate("to_fc2ctrl")->id();

    frmTxQue_.setName("FRM_TX_QUE");
    set_watch();
    init_eepair();
    oesb_.reset_used();
    resb_.reset_used();
    esbByFfqFF_ = esbByAddrFF_ = 0;

    // Pair 0 and switch ports record no statistics. A device without an
    // EeStat module records none either.
    if (!swPort_ && index() >= 1 && port_->parentModule())
        eeStatQue_ = eestat_queue_of(port_->parentModule()->submodule("EeStat"));
}

void EndToEndPair::set_watch()
{
    WATCH(oesb_);
    WATCH(resb_);
    WATCH(esbByFfqFF_);
    WATCH(esbByAddrFF_);
}

void EndToEndPair::dispatch(cMessage* msg)
{
    // SEQ_SEG_COST and FRM_TXI_COST messages are first marked done on their own timers, and then
    // the matching step runs. The other kinds go to handlers that take the message over.
    switch (msg->kind()) {
    case SEQ_SEG_COST:
        seqSegCost_.done(msg);
        proc_seq_seg_cost();
        break;
    case FRM_TXI_COST:
        frmTxiCost_.done(msg);
        proc_frm_txi_cost();
        break;
    case FRM_TXU_COST: proc_frm_txu_cost(msg); break;
    case FRM_RXU_COST: proc_frm_rxu_cost(msg); break;
    // A frame to send is wrapped in the next transmit cost message. That message returns after the
    // fcFrmTxu task time and reaches proc_frm_txu_cost with the frame inside.
    case COM_FRM_TX: {
        cMessage* cost = frmTxuCost_.next();
        cost->encapsulate(msg);
        scheduleAt(simTime() + load_timing(timing_->fcFrmTxu), cost);
        break;
    }
    // Received frames wait the same way, for the fcFrmRxu task time, before proc_frm_rxu_cost.
    case REQ_RX_PROC: {
        cMessage* cost = frmRxuCost_.next();
        cost->encapsulate(msg);
        scheduleAt(simTime() + load_timing(timing_->fcFrmRxu), cost);
        break;
    }
    case FC_SEQ_PAYLOAD:
        // Only a message that exact_cast accepts as FcSeqPayload is processed; any other message
        // of this kind is deleted and stops the run.
        if (auto* env = exact_cast<FcSeqPayload>(msg)) {
            proc_fc_seq(env);
            break;
        }
        delete_message(msg);
        error("ERROR: No idea know how to handle message: %s !", "FC_SEQ_PAYLOAD");
    case RESB_FREE: proc_resb_free(msg); break;
    case INIT_EEPAIR:
        init_eepair();
        delete msg;
        break;
    case ALLOC_EEPAIR: proc_alloc_eepair(msg); break;
    // The remove request carries no parameters, so it is deleted before the pair is emptied.
    case REMOVE_EEPAIR:
        delete msg;
        proc_remove_eepair();
        break;
    case ABT_SIO_REQ_ESB: proc_abt_sio_req(msg); break;
    case ABORT_EXCHANGE: proc_abort_exchange(msg); break;
    case HOLD_INIT: proc_hold_init(msg); break;
    case PLOGI_TO_RM_OESB:
    case ABTX_TO_RM_OESB: proc_timed_out_oesb(msg); break;
    default: {
        // The name is copied before deletion because the error text still needs it.
        const std::string name = msg->name();
        delete_message(msg);
        error("ERROR: No idea know how to handle message: %s !", name.c_str());
    }
    }
}

void EndToEndPair::send_next_msg()
{
    send_to_ctrl(plain("NEXT_MSG", NEXT_MSG));
}

// ---- Pair life ---------------------------------------------------------------

void EndToEndPair::init_eepair()
{
    // Pair 0 serves link services for the whole port. On an NxPort it gets room for every pair's
    // sequences: maxEePair 3 and defConCurrSeq 2 give (3+1)*2 = 8 blocks in each table. On other
    // ports it gets just defConCurrSeq.
    if (index() == 0) {
        int n = defConCurrSeq_;
        if (std::strcmp(port_->name(), "NxPort") == 0)
            n = static_cast<int>(port_->par("maxEePair").longValue() + 1) * defConCurrSeq_;
        alloc_oesb(n);
        alloc_resb(n);
        par("maxConCurrSeq").setLongValue(n);
    } else {
        // Every other pair holds no blocks until ALLOC_EEPAIR sizes it.
        dealloc_oesb();
        dealloc_resb();
        par("maxConCurrSeq").setLongValue(0);
    }
    // Clearing login_ and peerAddrId marks the pair as serving no login.
    login_ = 0;
    par("peerAddrId").setLongValue(0);
}

void EndToEndPair::proc_alloc_eepair(cMessage* msg)
{
    // Every field is read from the request before it is deleted. The PLOGI_SUCC reply echoes the
    // request's login number, together with the pair and port indexes.
    const long n = msg->par("newC3ConCurrSeq").longValue();
    par("maxConCurrSeq").setLongValue(n);
    par("peerAddrId").setLongValue(msg->par("peerAddrId").longValue());
    // Both tables get newC3ConCurrSeq blocks each, replacing whatever they held before.
    alloc_oesb(static_cast<int>(n));
    alloc_resb(static_cast<int>(n));
    cMessage* ok = plain("PLOGI_SUCC", PLOGI_SUCC);
    ok->addPar("maxConCurrIu").setLongValue(n);
    ok->addPar("eeIndex").setLongValue(index());
    ok->addPar("portIndex").setLongValue(port_->index());
    ok->addPar("newRecTov").setLongValue(msg->par("newRecTov").longValue());
    login_ = static_cast<unsigned long>(msg->par("login").longValue());
    ok->addPar("login").setLongValue(static_cast<long>(login_));
    delete msg;
    send_to_ctrl(ok);
    send_next_msg();
}

void EndToEndPair::proc_remove_eepair()
{
    // Emptying goes through init_eepair, so pair 0 is re-sized rather than emptied before
    // PLOUT_SUCC is sent.
    init_eepair();
    cMessage* ok = plain("PLOUT_SUCC", PLOUT_SUCC);
    ok->addPar("eeIndex").setLongValue(index());
    ok->addPar("portIndex").setLongValue(port_->index());
    send_to_ctrl(ok);
    send_next_msg();
}

void EndToEndPair::free_ssbs(std::vector<SSB>& ssbs, const char* contextWarning)
{
    for (SSB& ssb : ssbs) {
        // A context is deleted, with the given warning, only while its SSB is still open; a closed
        // SSB just loses the pointer.
        if (ssb.open && ssb.hasCtx && ssb.ctxPtr) {
            warnings(LogKind::WARNING, contextWarning);
            delete_context(true, ssb.ctxPtr);
        }
        ssb.hasCtx = false;
        ssb.ctxPtr = 0;
    }
    ssbs.clear();
}

void EndToEndPair::alloc_table(EsbTable& table, int n, const char* blocks, const char* longName)
{
    EV << "Allocating maximum size of " << longName << " ... \n";
    table.assign(n);
    EV << table.size() << " " << blocks << " were allocated. \n";
}

void EndToEndPair::reset_table(EsbTable& table, const char* blocks)
{
    EV << "Reset allocated " << blocks << ". \n";
    for (ESB& esb : table.blocks())
        reset_an_esb(&esb);
    table.reset_in_use();
}

void EndToEndPair::free_table(EsbTable& table, const char* longName)
{
    EV << "De-allocate all " << longName << " ... \n";
    // Each block's SSB lists are freed before the table is cleared, so their open contexts are
    // deleted and not merely dropped.
    for (ESB& esb : table.blocks()) {
        dealloc_init_ssb(&esb);
        dealloc_recp_ssb(&esb);
    }
    table.clear();
}

void EndToEndPair::alloc_oesb(int n)
{
    // Deallocating first releases the previous blocks' SSBs before the table is re-sized.
    dealloc_oesb();
    alloc_table(oesb_, n, "OESBs", "OriginatorESBs");
    reset_oesb();
}

void EndToEndPair::alloc_resb(int n)
{
    dealloc_resb();
    alloc_table(resb_, n, "RESBs", "ResponderESBs");
    reset_resb();
}

void EndToEndPair::reset_oesb()
{
    reset_table(oesb_, "OESBs");
}

void EndToEndPair::reset_resb()
{
    reset_table(resb_, "RESBs");
}

void EndToEndPair::dealloc_oesb()
{
    free_table(oesb_, "OriginatorESBs");
}

void EndToEndPair::dealloc_resb()
{
    free_table(resb_, "ResponderESBs");
}

// ---- Exchange and sequence status blocks -------------------------------------

void EndToEndPair::reset_an_esb(ESB* esb)
{
    // Returns the block to its empty values. The SSB vectors are cleared without deleting any
    // contexts; only dealloc_init_ssb and dealloc_recp_ssb delete them.
    esb->aborted = false;
    esb->classOfSrv = CLASS_NONE;
    esb->completion = true;
    esb->currSeqId = 0;
    esb->fc4MemAddr = NO_FC4_KEY;
    esb->oxId = UNASSIGNED_XID;
    esb->rxId = UNASSIGNED_XID;
    esb->orig = 0;
    esb->resp = 0;
    esb->xferSeqInit = false;
    esb->endNormal = false;
    esb->initSsb.clear();
    esb->recpSsb.clear();
    esb->initSsbFlag = esb->recpSsbFlag = false;
    esb->initSsbSize = esb->recpSsbSize = 0;
}

ESB* EndToEndPair::take_free_esb(EsbTable& table, const char* noneFree)
{
    // If no block is free, the run stops with the given text; otherwise the block is reset before
    // use.
    ESB* esb = table.first_free();
    if (!esb)
        error("%s", noneFree);
    reset_an_esb(esb);
    return esb;
}

ESB* EndToEndPair::open_an_oesb(FcSeqPayload* env)
{
    EV << "Opening an OESB ... \n";
    ESB* esb = take_free_esb(oesb_, "ERROR: No free OESB to allocate !!!");
    esb->fc4MemAddr = env->getFc4MemAddr();
    // The OX_ID comes from the shared counter; the RX_ID stays unassigned here.
    esb->oxId = alloc_oxid();
    esb->rxId = UNASSIGNED_XID;
    esb->orig = env->getSId();
    esb->resp = env->getDId();
    // Statistics are kept per (remote, local) pair, here the responder and the originator,
    // counting one new exchange.
    write_eestat_data(esb->resp, esb->orig, 1, 0, 0, 0, 0, 0, 0, nullptr);
    esb->ownByOrig = true;
    esb->xferSeqInit = false;
    esb->completion = false;
    esb->currSeqId = 0;
    alloc_init_ssb(esb, env->getOrigInitSsbSize());
    alloc_recp_ssb(esb, env->getOrigRecpSsbSize());
    esb->classOfSrv = env->getClassOfSrv();
    oesb_.count_opened();
    return esb;
}

// Null when every block still answers an exchange: the originator counts
// an exchange as ended once its abort is given up, which the responder may
// not have taken up yet, so its next first frame can find them all taken.
// That frame is discarded, as a Class 3 frame that finds no exchange
// resources is; the originator's time-out and abort see to its exchange.
// A block that has answered its exchange for R_A_TOV is free again: by then
// its originator has either ended the exchange or given up its abort, and
// no frame of it is still in the fabric.
ESB* EndToEndPair::open_an_resb()
{
    EV << "Opening an RESB ... \n";
    // Every field of the new block comes from the frame last received, held in lastRx_.
    const LocalFrameActive& f = *lastRx_;
    ESB* esb = resb_.first_free();
    if (!esb)
        esb = recover_resb();
    if (!esb) {
        warnings(LogKind::WARNING,
                 opp_format("No free RESB to allocate !!! The first frame of exchange 0x%x from 0x%06lx is discarded, "
                            "all %d RESBs answer exchanges still open.",
                            static_cast<unsigned>(f.oxId), static_cast<unsigned long>(f.sId), resb_.size())
                     .c_str());
        return nullptr;
    }
    reset_an_esb(esb);
    esb->fc4MemAddr = f.fc4MemAddr;
    esb->oxId = f.oxId;
    // This side picks the RX_ID, while the OX_ID is the one the frame carried.
    esb->rxId = alloc_rxid();
    esb->orig = f.sId;
    esb->resp = f.dId;
    write_eestat_data(esb->orig, esb->resp, 1, 0, 0, 0, 0, 0, 0, nullptr);
    esb->ownByOrig = false;
    esb->completion = false;
    esb->openedAt = simTime();
    alloc_init_ssb(esb, f.respInitSsbSize);
    alloc_recp_ssb(esb, f.respRecpSsbSize);
    esb->currSeqId = 0;
    // The class follows the frame's start-of-frame delimiter: SOFi3 and SOFn3 give Class 3 and
    // SOFf gives Class F; any other delimiter stops the run.
    switch (f.sof) {
    case SOFi3:
    case SOFn3: esb->classOfSrv = CLASS_3; break;
    case SOFf: esb->classOfSrv = CLASS_F; break;
    default: error("ERROR: Class not supported!");
    }
    resb_.count_opened();
    return esb;
}

void EndToEndPair::alloc_init_ssb(ESB* esb, int n)
{
    dealloc_init_ssb(esb);
    EV << opp_format("Allocate InitiatorSSB for Exchange [0x%x,0x%x]\n", esb->oxId, esb->rxId);
    // An n of 0 or less leaves the list empty and its flag false, so the matching dealloc later
    // does nothing.
    if (n > 0) {
        esb->initSsb.assign(n, SSB{});
        esb->initSsbSize = n;
        esb->initSsbFlag = true;
        EV << n << " InitiatorSSBs were allocated.\n";
    }
}

void EndToEndPair::alloc_recp_ssb(ESB* esb, int n)
{
    dealloc_recp_ssb(esb);
    EV << opp_format("Allocate RecipientSSB for Exchange [0x%x,0x%x]\n", esb->oxId, esb->rxId);
    if (n > 0) {
        esb->recpSsb.assign(n, SSB{});
        esb->recpSsbSize = n;
        esb->recpSsbFlag = true;
        EV << n << " RecipientSSBs were allocated.\n";
    }
}

void EndToEndPair::dealloc_init_ssb(ESB* esb)
{
    if (!esb->initSsbFlag)
        return;
    EV << opp_format("De-allocate InitiatorSSB for Exchange [0x%x,0x%x]\n", esb->oxId, esb->rxId);
    free_ssbs(esb->initSsb, "Deleting INIT_SSB also will delete context pointer!");
    esb->initSsbFlag = false;
    esb->initSsbSize = 0;
}

void EndToEndPair::dealloc_recp_ssb(ESB* esb)
{
    if (!esb->recpSsbFlag)
        return;
    EV << opp_format("De-allocate RecipientSSB for Exchange [0x%x,0x%x]\n", esb->oxId, esb->rxId);
    free_ssbs(esb->recpSsb, "Deleting RECP_SSB also will delete context pointer!");
    esb->recpSsbFlag = false;
    esb->recpSsbSize = 0;
}

SSB* EndToEndPair::open_an_initssb(ESB* esb)
{
    EV << "Opening an Initiator SSB ... \n";
    SSB* ssb = nullptr;
    for (SSB& s : esb->initSsb)
        if (!s.open) {
            ssb = &s;
            break;
        }
    if (!ssb)
        error("ERROR: Found no free InitSSB !");
    // SEQ_IDs are handed out in turn per exchange and wrap around: a block whose counter is at 255
    // gives 255, and the next one gives 0.
    ssb->seqId = esb->currSeqId;
    esb->currSeqId = static_cast<std::uint8_t>(esb->currSeqId == 255 ? 0 : esb->currSeqId + 1);
    EV << opp_format("Obtained a SEQ_ID: 0x%x\n", ssb->seqId);
    ssb->oxId = esb->oxId;
    ssb->rxId = esb->rxId;
    ssb->seqInit = ssb->open = ssb->actv = true;
    return ssb;
}

SSB* EndToEndPair::open_an_recpssb(ESB* esb)
{
    EV << "Opening an Recipient SSB ... \n";
    SSB* ssb = nullptr;
    for (SSB& s : esb->recpSsb)
        if (!s.open) {
            ssb = &s;
            break;
        }
    if (!ssb)
        error("ERROR: Found no free RecpSSB !");
    // A recipient SSB takes the SEQ_ID carried by the frame last received.
    ssb->seqId = lastRx_->seqId;
    ssb->oxId = esb->oxId;
    ssb->rxId = esb->rxId;
    ssb->seqInit = ssb->open = ssb->actv = true;
    return ssb;
}

SSB* EndToEndPair::find_an_ssb(ESB* esb, int recipient, unsigned char seqId)
{
    // A non-zero recipient searches the recipient list. The SSB must be both open and active;
    // otherwise a warning is logged and null is returned.
    for (SSB& s : recipient ? esb->recpSsb : esb->initSsb)
        if (s.seqId == seqId && s.open && s.actv)
            return &s;
    warnings(LogKind::WARNING, "find_an_ssb didn't find a requested SSB !!!");
    return nullptr;
}

ESB* EndToEndPair::find_an_esb_by_fc4Addr(unsigned long key)
{
    EV << "Looking up ESB (both OESB and RESB) ... \n";
    // The originated table is searched first, so when both tables hold the key the OESB is
    // returned.
    const auto holdsKey = [key](const ESB& esb) { return esb.fc4MemAddr == key; };
    if (ESB* esb = oesb_.find_open(holdsKey))
        return esb;
    return resb_.find_open(holdsKey);
}

ESB* EndToEndPair::find_an_esb_by_ffq(const FrameQualifier& ffq, int direction)
{
    if (direction != FRAME_TX_ACTIVE && direction != FRAME_RX_ACTIVE)
        error("ERROR: Expected FRAME_TX_ACTIVE or FRAME_RX_ACTIVE!");
    // A frame from the originator belongs to our OESB when we sent it and to
    // our RESB when we received it; a frame from the responder the other way.
    if ((direction == FRAME_TX_ACTIVE) == ffq.exchOrig)
        return oesb_.find_open([&ffq](const ESB& esb) { return esb.oxId == ffq.oxId; });
    return resb_.find_open([&ffq](const ESB& esb) { return esb.rxId == ffq.rxId; });
}

ESB* EndToEndPair::find_first_seq_resb(unsigned long origId, unsigned short oxId)
{
    // Matches on both the originator address and the OX_ID, since two originators can use the same
    // OX_ID.
    return resb_.find_open([origId, oxId](const ESB& esb) { return esb.oxId == oxId && esb.orig == origId; });
}

void EndToEndPair::delete_an_esb(ESB* esb, bool notify)
{
    // The SSB lists are freed first. Only an OESB leads to OESB_FREE, and only when notify is set;
    // a failing count_closed stops the run.
    dealloc_init_ssb(esb);
    dealloc_recp_ssb(esb);
    const bool originated = is_oesb(esb);
    if (originated) {
        EV << "An OESB was freed, notify FC-4.\n";
        if (notify) {
            cMessage* freed = plain("OESB_FREE", OESB_FREE);
            freed->addPar("portIndex").setLongValue(port_->index());
            freed->addPar("eeIndex").setLongValue(index());
            freed->addPar("fc4MemAddr").setLongValue(esb->fc4MemAddr);
            send_to_ctrl(freed);
        }
        if (!oesb_.count_closed())
            error("ERROR: delete_an_esb oesbInUse < 0 fault!");
    } else {
        EV << "An RESB was freed.\n";
        if (!resb_.count_closed())
            error("ERROR: delete_an_esb resbInUse < 0 fault!");
    }
}

bool EndToEndPair::validate_exch_comp(ESB* esb)
{
    // True only when every SSB in both lists is open, no longer active and has endn set; with both
    // lists empty it is true.
    for (std::vector<SSB>* table : {&esb->initSsb, &esb->recpSsb})
        for (const SSB& s : *table)
            if (!s.open || s.actv || !s.endn)
                return false;
    return true;
}

unsigned short EndToEndPair::take_xid(cPar* counter, EsbTable& table, std::uint16_t ESB::*field, const char* obtained,
                                      const char* overlap)
{
    // Takes the counter's value as the new ID and advances it, going from 0xFFFE back to 0, so
    // 0xFFFF is never issued. A counter at 0xFFFE yields 0xFFFE and is left at 0.
    const long value = counter->longValue();
    const auto id = static_cast<unsigned short>(value & 0xFFFF);
    counter->setLongValue(value == 0xFFFE ? 0 : value + 1);
    EV << opp_format(obtained, id);
    // An open block that already bears the ID is ended abnormally and freed without notifying
    // FC-4, so no two open blocks in a table share the ID.
    if (ESB* esb = table.find_open([field, id](const ESB& b) { return b.*field == id; })) {
        warnings(LogKind::ALERT, overlap);
        esb->completion = true;
        esb->endNormal = false;
        delete_an_esb(esb, false);
    }
    return id;
}

unsigned short EndToEndPair::alloc_oxid()
{
    return take_xid(currOxId_, oesb_, &ESB::oxId, "Obtained an OX_ID: 0x%x\n",
                    "encountered OX_ID overlap. Abort the old Exchange bearing that OX_ID");
}

unsigned short EndToEndPair::alloc_rxid()
{
    return take_xid(currRxId_, resb_, &ESB::rxId, "Obtained an RX_ID: 0x%x\n",
                    "encountered RX_ID overlap. Abort the old Exchange bearing that RX_ID");
}

// ---- Requests of the FC-4 layer ----------------------------------------------

void EndToEndPair::proc_resb_free(cMessage* msg)
{
    // Both tables are searched by FC-4 key, so an OESB holding the key is freed as well. The
    // exchange counts as completed and ends normally.
    const auto key = static_cast<unsigned long>(msg->par("fc4MemAddr").longValue());
    delete msg;
    if (ESB* esb = find_an_esb_by_fc4Addr(key)) {
        write_eestat_data(esb->orig, esb->resp, 0, 1, 0, 0, 0, 0, 0, nullptr);
        esb->completion = true;
        esb->endNormal = true;
        delete_an_esb(esb, false);
    } else {
        warnings(LogKind::WARNING, "RESB_FREE found no requested ESB Table!");
    }
    send_next_msg();
}

void EndToEndPair::proc_abt_sio_req(cMessage* msg)
{
    // The reply fields are taken from the block before it is deleted. The addressId check comes
    // first and stops the run when the port has none.
    if (ESB* esb = find_an_esb_by_fc4Addr(static_cast<unsigned long>(msg->par("fc4MemAddr").longValue()))) {
        if (!port_->hasPar("addressId")) {
            delete msg;
            error("ERROR: ABT_SIO_REQ_ESB found no valid addressId for this Port!");
        }
        cMessage* ack = plain("ABT_SIO_ACK_ESB", ABT_SIO_ACK_ESB);
        ack->addPar("sId").setLongValue(port_->par("addressId").longValue());
        ack->addPar("oxId").setLongValue(esb->oxId);
        ack->addPar("rxId").setLongValue(esb->rxId);
        ack->addPar("peerAddrId").setLongValue(par("peerAddrId").longValue());
        ack->addPar("totalTry").setLongValue(0);
        // initiator, target and ioId are copied from the request unchanged.
        ack->addPar("initiator") = msg->par("initiator");
        ack->addPar("target") = msg->par("target");
        ack->addPar("ioId") = msg->par("ioId");
        send_to_ctrl(ack);
        esb->completion = true;
        esb->endNormal = false;
        delete_an_esb(esb, false);
    } else {
        warnings(LogKind::WARNING, "ABT_SIO_REQ_ESB found no requested ESB Table!");
    }
    delete msg;
    send_next_msg();
}

void EndToEndPair::proc_abort_exchange(cMessage* msg)
{
    const auto oxId = static_cast<unsigned short>(msg->par("oxId").longValue());
    delete msg;
    // Only the RESB table is searched, by OX_ID alone. FC-4 is told to abort through ABORT_FCPIO
    // before the block is freed.
    if (ESB* esb = resb_.find_open([oxId](const ESB& b) { return b.oxId == oxId; })) {
        abort_at_fc4(esb);
        esb->completion = true;
        esb->endNormal = false;
        delete_an_esb(esb, false);
    } else {
        warnings(LogKind::WARNING, "ABORT_EXCHANGE found no requested RESB Table!");
    }
    send_next_msg();
}

void EndToEndPair::abort_at_fc4(const ESB* esb)
{
    cMessage* abort = plain("ABORT_FCPIO", ABORT_FCPIO);
    abort->addPar("fc4MemAddr").setLongValue(esb->fc4MemAddr);
    abort->addPar("eeIdx").setLongValue(index());
    abort->addPar("portIdx").setLongValue(port_->index());
    send_to_ctrl(abort);
}

void EndToEndPair::proc_hold_init(cMessage* msg)
{
    const auto key = static_cast<unsigned long>(msg->par("fc4MemAddr").longValue());
    delete msg;
    // Only xferSeqInit is cleared; the block stays open.
    if (ESB* esb = find_an_esb_by_fc4Addr(key))
        esb->xferSeqInit = false;
    else
        warnings(LogKind::WARNING, "HOLD_INIT found no requested ESB Table!");
    send_next_msg();
}

void EndToEndPair::proc_timed_out_oesb(cMessage* msg)
{
    const auto key = static_cast<unsigned long>(msg->par("fc4MemAddr").longValue());
    delete msg;
    // PLOGI and ABTX time-outs both end the keyed block abnormally, without sending OESB_FREE.
    if (ESB* esb = find_an_esb_by_fc4Addr(key)) {
        warnings(LogKind::WARNING, "PLOGI/ABTX TIME_OUT removed its OESB table!");
        esb->completion = true;
        esb->endNormal = false;
        delete_an_esb(esb, false);
    } else {
        warnings(LogKind::WARNING, "PLOGI/ABTX_TO_RM_OESB found no requested ESB Table");
    }
    send_next_msg();
}

// ---- Statistics, costs, logs ---------------------------------------------------

void EndToEndPair::write_eestat_data(unsigned long remote, unsigned long local, long exchNew, long exchCom,
                                     long frmRcvd, double eeLat, long frmLen, double netDly, int hopNum,
                                     const long* rtPath)
{
    // Pair 0, switch ports and devices without EeStat record nothing; otherwise the counts are
    // added to the table for (remote, local).
    if (swPort_ || index() == 0 || !eeStatQue_)
        return;
    EeStatTable* t = eestat_table(*eeStatQue_, static_cast<std::uint32_t>(remote), static_cast<std::uint32_t>(local));
    t->exchNew += exchNew;
    t->exchCom += exchCom;
    t->frmRcvd += frmRcvd;
    t->frmLen += frmLen;
    t->eeLatSum += eeLat;
    t->netDlySum += netDly;
    // A route is stored only when hopNum is at least 1. rtPath must then hold hopNum entries, and
    // these replace the stored route.
    if (hopNum >= 1) {
        if (!rtPath)
            error("---> write_eestat_data : non-zero hopNum found NULL rtPath");
        t->route.assign(rtPath, rtPath + hopNum);
    }
}

double EndToEndPair::load_timing(const TaskTiming* task) const
{
    // The task's time depends on the port's CPU and memory clocks.
    return ::load_timing(task, timing_->cpuClock, timing_->memClock);
}

void EndToEndPair::warnings(LogKind kind, const char* text)
{
    ::warnings(this, kind, text, OpenFailText::ERROR_BANG);
}

void EndToEndPair::delete_message(cMessage* msg)
{
    discard_message(msg);
}

// Declares the module's two parameters, peerAddrId and maxConCurrSeq, and its gates from and to
// the FC-2 controller.
static const sDescrItem endToEndPairItems[] = {{'M', "default", nullptr, 0},       {'P', "peerAddrId", "LDXFT", 0},
                                               {'P', "maxConCurrSeq", "LDXFT", 0}, {'G', "from_fc2ctrl", nullptr, 'I'},
                                               {'G', "to_fc2ctrl", nullptr, 'O'},  {'E', nullptr, nullptr, 0}};

Define_Module_Interface(EndToEndPair, endToEndPairItems);
Define_Module(EndToEndPair, 8192);
