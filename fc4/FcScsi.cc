/*
 * Implements the FCP engine as a coroutine that charges work to the device processor in two steps.
 * Each arriving primitive or received sequence is first wrapped in a cost message, and it is
 * dispatched only when that cost message comes back, after which the processor is released.
 * Allocating, removing or losing a pair rebuilds the state-block pools and tells the FC-4
 * controller about the I-T path. I/Os ended early by an abort or by the pair's end are kept in
 * `endedIos_` so their late work can be warned about and dropped. `pairFirstKey_` separates late
 * units of an earlier login from units that should have had a block.
 */
#include "fc4/FcScsi.h"

#include <string>

#include "device/WarningsLog.h"
#include "fc4/ExchangeKeys.h"
#include "fcport/PortCodes.h"
#include "fcport/SequenceFrames.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"

namespace {

// The parameters listed here are the ones `init_params` resets; the two gates link the engine with
// the FC-4 controller.
const sDescrItem fcScsiItems[] = {{'M', "default", nullptr, 0},      {'P', "maxConCurrIu", "LDXFT", 0},
                                  {'P', "currRecTov", "LDXFT", 0},   {'P', "eeIndex", "LDXFT", 0},
                                  {'P', "portIndex", "LDXFT", 0},    {'P', "plogiDone", "B", 0},
                                  {'P', "plgiDone", "B", 0},         {'G', "from_fc4ctrl", nullptr, 'I'},
                                  {'G', "to_fc4ctrl", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

// The engine keeps no count of open exchanges, so only the pool texts apply.
const PoolTexts fcScsiTexts = {
    "ERROR: Couldn't get a free FCP OSB!",
    "ERROR: Couldn't get a free FCP RSB!",
    "",
    "",
};

// KEEP_IU_INIT is looked up at a fixed cost, not as a processor task.
constexpr double LOOKUP_IOSB_TIME = 5e-7;

} // namespace

FcScsi::FcScsi(const char* name, cModule* parent, unsigned stackSize)
    : Fc4Service(name, parent, stackSize, fcScsiTexts), rspWaitQue_("RSP_WAIT_QUE")
{
}

// `retire_cdbs` clears each slot's pointer as it moves or deletes the block, so every command
// block is deleted exactly once: either there or in the loop over `retiredCdbs_`.
FcScsi::~FcScsi()
{
    retire_cdbs(pools_.rsbs());
    retire_cdbs(pools_.osbs());
    for (ScsiCdb* cdb : retiredCdbs_)
        delete cdb;
}

// The cached parameter pointers and the pair's name must be set before any message is handled. The
// pools start with `defConCurrSeq_` blocks each until a pair sets its own size. The loop never
// returns.
void FcScsi::activity()
{
    portIndex_ = &par("portIndex");
    eeIndex_ = &par("eeIndex");
    pairWhat_ = "the I-T pair " + fullPath();
    pair_.set_what(pairWhat_.c_str());
    init_params();
    locate();
    take_timing("FCP_IU_SEND", "FCP_IU_RECV");
    defConCurrSeq_ = site_->defConCurrSeq();
    sbNum_ = static_cast<int>(defConCurrSeq_);
    init_osb();
    init_rsb();
    rspWaitQue_.setName("RSP_WAIT_QUE");
    for (;;)
        handle(receive());
}

// Completions still held for their data are discarded here, so the queue is empty when the module
// goes.
void FcScsi::finish()
{
    while (!rspWaitQue_.empty())
        discard_message(static_cast<cMessage*>(rspWaitQue_.pop()));
}

// An index of -1 means no pair is set. `handle`, `alloc_fcppair` and `get_nport_addr` test
// `portIndex` against it.
void FcScsi::init_params()
{
    login_ = 0;
    par("maxConCurrIu").setLongValue(0);
    par("currRecTov").setLongValue(0);
    par("eeIndex").setLongValue(-1);
    par("portIndex").setLongValue(-1);
    par("plogiDone").setBoolValue(false);
    par("plgiDone").setBoolValue(false);
}

void FcScsi::handle(cMessage* msg)
{
    EV << fullPath() << " --> " << msg->name() << "\n";
    switch (msg->kind()) {
    // A received sequence is charged at the receive timing. When its cost returns with kind
    // SCSI_FCP_RECV_COST, it goes to `proc_recv_cost`.
    case FC_SEQ_PAYLOAD: wrap_in_cost(msg, "SCSI_FCP_RECV_COST", SCSI_FCP_RECV_COST, load_timing(timing_.recv)); break;
    case KEEP_IU_INIT: wrap_in_cost(msg, "LOOKUP_IOSB_COST", LOOKUP_IOSB_COST, LOOKUP_IOSB_TIME); break;
    case SEND_SCSI_CMD:
    case SEND_DATA_IN:
    case RECV_DATA_OUT:
    case SEND_CMD_COMP:
    case CMD_COMP_CONF:
    case FCP_REQ_DATA_OUT:
        wrap_in_cost(msg, "SCSI_FCP_SEND_COST", SCSI_FCP_SEND_COST, load_timing(timing_.send));
        break;
    case SCSI_FCP_SEND_COST: proc_msg_send(msg); break;
    case SCSI_FCP_RECV_COST: proc_recv_cost(msg); break;
    case LOOKUP_IOSB_COST: req_cmd_comp(msg); break;
    // Link down ends the pair only if one is set, but the change is always noted. `pair_` must end
    // before `rebuild_pools`, which records the open I/Os under `pair_.cause()`.
    case INIT_FCPPAIR:
        if (portIndex_->longValue() != -1)
            pair_.end("link down");
        note_pair_change("link down");
        sbNum_ = static_cast<int>(defConCurrSeq_);
        init_params();
        rebuild_pools();
        delete msg;
        break;
    case ALLOC_FCPPAIR: alloc_fcppair(msg); break;
    case REMOVE_FCPPAIR: remove_fcppair(msg); break;
    case REQ_ABT_SIO: abort_sio(msg); break;
    case ABORT_FCPIO: abort_fcpio(msg); break;
    default: error("ERROR: No idea know how to handle message: %s !", msg->name());
    }
}

// Runs when a send cost returns. The wrapped primitive is sent as its FCP unit, and only then is
// the cost deleted and the processor released.
void FcScsi::proc_msg_send(cMessage* cost)
{
    cMessage* prim = cost->decapsulate();
    if (!prim)
        error("ERROR: %s expected encapsulated message!", cost->name());
    switch (prim->kind()) {
    case SEND_SCSI_CMD: send_fcp_cmnd(static_cast<SendScsiCmd*>(prim)); break;
    case SEND_DATA_IN: send_fcp_data(prim, 1); break;
    case RECV_DATA_OUT: send_fcp_xfer_rdy(static_cast<RecvDataOut*>(prim)); break;
    case SEND_CMD_COMP: send_fcp_rsp(static_cast<SendCmdComp*>(prim)); break;
    case CMD_COMP_CONF: send_fcp_conf(static_cast<CmdCompConf*>(prim)); break;
    case FCP_REQ_DATA_OUT: send_fcp_data(prim, 2); break;
    default: error("FcScsi proc_msg_send not know how to handle message: %s", prim->name());
    }
    delete cost;
    release_resource();
}

// The unit is reached through the envelope's context pointer. It is replaced by a copy, and the
// original is deleted before the copy and the envelope go on to `proc_recv_fcpiu`.
void FcScsi::proc_recv_cost(cMessage* cost)
{
    cMessage* inner = cost->decapsulate();
    if (!inner || inner->kind() != FC_SEQ_PAYLOAD)
        error("ERROR: SCSI_FCP_RECV_COST expected FC_SEQ_PAYLOAD!");
    auto* seq = static_cast<FcSeqPayload*>(inner);
    if (!seq->getHasCtxPtr())
        error("ERROR: FcSeqPayload expecting context ptr to FcpIu!");
    auto* original = object_at<FcpIu>(seq->getCtxPtr());
    FcpIu* copy = original->dup();
    delete original;
    proc_recv_fcpiu(copy, seq);
    delete cost;
    release_resource();
}

// ---- The I-T path ------------------------------------------------------------------

cModule* FcScsi::nx_port(int portIndex) const
{
    // The port is looked up again only when the index differs from the cached one. Clearing the
    // cached address makes `port_address` re-read `addressId` from the new port.
    if (!knownPort_ || portIndex != knownPortIndex_) {
        cModule* port = site_->device()->submodule("NxPort", portIndex);
        if (!port)
            error("---> Found no NxPort[%d] in %s", portIndex, site_->device()->fullPath().c_str());
        knownPortIndex_ = portIndex;
        knownPort_ = port;
        knownPortAddress_ = nullptr;
    }
    return knownPort_;
}

const cPar& FcScsi::port_address(int portIndex) const
{
    cModule* port = nx_port(portIndex);
    if (!knownPortAddress_)
        knownPortAddress_ = &port->par("addressId");
    return *knownPortAddress_;
}

// The peer address comes from the end-to-end pair `eeIndex` of the node port. A missing pair stops
// the run.
unsigned long FcScsi::peer_address(int portIndex, int eeIndex) const
{
    const cPar* peer = eePeers_.find(nx_port(portIndex), eeIndex);
    if (!peer)
        error("---> Found no Fc2.EePair[%d] in NxPort[%d]", eeIndex, portIndex);
    return static_cast<unsigned long>(peer->longValue());
}

// A device in a module vector uses its index as the chip id; a single device uses 0.
int FcScsi::chip_id() const
{
    cModule* device = site_->device();
    return device->isVector() ? device->index() : 0;
}

// The parameters are copied from the login before any of them is read back. The pools are resized
// to `maxConCurrIu`, so a login allowing 4 concurrent IUs gives 4 OSBs and 4 RSBs. Open I/Os of
// the previous pair are ended inside `rebuild_pools`.
void FcScsi::alloc_fcppair(cMessage* msg)
{
    if (portIndex_->longValue() != -1)
        pair_.end("new login");
    note_pair_change("new login");
    par("maxConCurrIu").setLongValue(msg->par("maxConCurrIu").longValue());
    par("currRecTov").setLongValue(msg->par("recTov").longValue());
    par("eeIndex").setLongValue(msg->par("eeIndex").longValue());
    par("portIndex").setLongValue(msg->par("portIndex").longValue());
    login_ = static_cast<unsigned long>(msg->par("login").longValue());
    par("plogiDone").setBoolValue(true);
    par("plgiDone").setBoolValue(true);
    sbNum_ = static_cast<int>(par("maxConCurrIu").longValue());
    rebuild_pools();
    release_resource();

    const int portIndex = static_cast<int>(par("portIndex").longValue());
    const int eeIndex = static_cast<int>(par("eeIndex").longValue());
    auto* path = new cMessage("CREATE_IT_PATH", CREATE_IT_PATH, 0);
    path->addPar("fcpIndex").setLongValue(index());
    path->addPar("iniAddrId").setLongValue(port_address(portIndex).longValue());
    path->addPar("tarAddrId").setLongValue(static_cast<long>(peer_address(portIndex, eeIndex)));
    path->addPar("recTov").setLongValue(par("currRecTov").longValue());
    path->addPar("maxSioTry").setLongValue(site_->layer()->par("maxSioTry").longValue());
    // The path carries the pair's current epoch, which commands made for this path carry back.
    path->addPar("pairEpoch").setLongValue(static_cast<long>(pair_.current()));
    to_controller(path);
    delete msg;
}

// Unlike link down, a logout ends the pair without first checking that one is set.
void FcScsi::remove_fcppair(cMessage* msg)
{
    // Open I/Os go with the pools; nothing is freed in FC-2.
    pair_.end("logout");
    note_pair_change("logout");
    sbNum_ = static_cast<int>(defConCurrSeq_);
    init_params();
    rebuild_pools();
    release_resource();
    auto* path = new cMessage("REMOVE_IT_PATH", REMOVE_IT_PATH, 0);
    path->addPar("fcpIndex").setLongValue(index());
    to_controller(path);
    delete msg;
}

// ---- Aborts --------------------------------------------------------------------------

void FcScsi::abort_sio(cMessage* msg)
{
    if (FcpIoSb* sb = find_sb_by_ioid(static_cast<unsigned long>(msg->par("ioId").longValue()))) {
        auto* req = new cMessage("ABT_SIO_REQ_ESB", ABT_SIO_REQ_ESB, 0);
        req->addPar("fc4MemAddr").setLongValue(sb->fc4MemAddr);
        req->addPar("portIdx").setLongValue(msg->par("portIdx").longValue());
        req->addPar("eeIdx").setLongValue(msg->par("eeIdx").longValue());
        req->addPar("initiator").setLongValue(fc4_index());
        req->addPar("target").setLongValue(index());
        req->addPar("ioId").setLongValue(static_cast<long>(sb->ioId));
        req->addPar("login").setLongValue(static_cast<long>(login_));
        to_controller(req);
        // `end_io` copies the block before `free_block` deletes its command block and marks the
        // slot free.
        end_io(*sb, "an abort", sb->WRDATA);
        // A completion held for the data goes with the I/O.
        for (cObject* obj : rspWaitQue_) {
            auto* held = static_cast<CmdCompRecvd*>(obj);
            if (held->getIoId() == sb->ioId) {
                // Only the first held completion with this id is removed.
                discard_message(static_cast<cMessage*>(rspWaitQue_.remove(held)));
                break;
            }
        }
        free_block(sb);
    } else {
        warnings(LogKind::WARNING, "REQ_ABT_SIO found no requested FCP IO Table!");
    }
    delete msg;
    release_resource();
}

// Finds the I/O by its exchange key and tells the LUN controller to abort it. No response is
// expected afterwards.
void FcScsi::abort_fcpio(cMessage* msg)
{
    if (FcpIoSb* sb = find_an_sb(static_cast<unsigned long>(msg->par("fc4MemAddr").longValue()))) {
        auto* abort = new cMessage("ABORT_LUNIO", ABORT_LUNIO, 0);
        abort->addPar("ioId").setLongValue(sb->ioId);
        abort->addPar("lun").setLongValue(sb->lun);
        abort->addPar("fc4Index").setLongValue(fc4_index());
        abort->addPar("fcpIndex").setLongValue(index());
        abort->addPar("chipId").setLongValue(chip_id());
        to_controller(abort);
        end_io(*sb, "an abort", false);
        // The LUN controller may still hold the command block until the
        // abort reaches it.
        if (sb->ownCdb) {
            retiredCdbs_.push_back(sb->ownCdb);
            sb->ownCdb = nullptr;
        }
        free_block(sb);
    } else {
        warnings(LogKind::WARNING, "ABORT_FCPIO found no requested FCP IO Table!");
    }
    delete msg;
    release_resource();
}

void FcScsi::note_pair_change(const char* cause)
{
    // Exchange keys are drawn in order, so the next key marks where units of this pair begin.
    pairFirstKey_ = site_->next_exchange_key();
    pairChange_ = cause;
    pairChangedAt_ = simTime();
}

// A row already stored under the same exchange key is overwritten. The copy's command block is
// cleared so that a row never owns one.
void FcScsi::end_io(const FcpIoSb& sb, const char* cause, bool owesWriteRsp)
{
    EndedIo& io = endedIos_[sb.fc4MemAddr];
    io.block = sb;
    io.block.ownCdb = nullptr;
    io.cause = cause;
    io.endedAt = simTime();
    io.owesWriteRsp = owesWriteRsp;
    io.exchangeOpen = false;
}

// Searches the rows linearly in key order and returns the first I/O with this id, or `end()` when
// there is none.
std::map<std::uint32_t, FcScsi::EndedIo>::iterator FcScsi::ended_io_of(unsigned long ioId)
{
    for (auto it = endedIos_.begin(); it != endedIos_.end(); ++it)
        if (it->second.block.ioId == ioId)
            return it;
    return endedIos_.end();
}

// Only warns and erases the row; the caller still disposes of `msg`.
void FcScsi::drop_late(cMessage* msg, std::map<std::uint32_t, EndedIo>::iterator io, bool last)
{
    const FcpIoSb& sb = io->second.block;
    warn_stale(this, StaleWork{msg->name(), static_cast<long>(sb.ioId), -1, -1, static_cast<long>(sb.lun), fc4_index()},
               ended_text("its I/O", io->second.cause, io->second.endedAt), OpenFailText::ERROR_BANG);
    if (last)
        endedIos_.erase(io);
}

// A live block is preferred. A miss that is not an ended I/O stops the run. SEND_CMD_COMP is the
// last work a target I/O brings, so its row is erased.
FcpIoSb* FcScsi::block_of_primitive(cMessage* prim, unsigned long ioId)
{
    if (FcpIoSb* sb = find_sb_by_ioid(ioId))
        return sb;
    const auto io = ended_io_of(ioId);
    if (io == endedIos_.end())
        error("ERROR: %s couldn't find an FcpIoSb for IO_ID: %d!", prim->name(), static_cast<int>(ioId));
    drop_late(prim, io, prim->kind() == SEND_CMD_COMP);
    discard_message(prim);
    return nullptr;
}

// For a unit of an ended I/O, the exchange is closed only once. This happens when it is still
// open, the sequence is not the last, and the unit came on the login the pair serves now. An
// FCP_RSP is the last unit, so it erases the row.
FcpIoSb* FcScsi::block_of_unit(FcpIu* iu, FcSeqPayload* seq, const char* missingText)
{
    if (FcpIoSb* sb = find_an_sb(seq->getFc4MemAddr()))
        return sb;
    const auto io = endedIos_.find(seq->getFc4MemAddr());
    if (io != endedIos_.end()) {
        if (io->second.exchangeOpen && !seq->getLastSeq() && login_ != 0 && seq->getLoginFor() == login_) {
            close_exchange_of(io->second.block, seq);
            io->second.exchangeOpen = false;
        }
        drop_late(iu, io, seq->getRCtl() == RCTL_FCP_RSP);
    } else {
        // With `pairFirstKey_` 120, a unit keyed 130 belongs to this pair yet has no block and
        // stops the run. A unit keyed 97 is only warned about as late.
        if (seq->getFc4MemAddr() >= pairFirstKey_)
            error("%s", missingText);
        warn_stale(this, StaleWork{iu->name(), -1, -1, -1, -1, fc4_index()},
                   ended_text("an exchange older than " + pairWhat_, pairChange_, pairChangedAt_),
                   OpenFailText::ERROR_BANG);
    }
    discard_message(iu);
    delete seq;
    return nullptr;
}

void FcScsi::close_exchange_of(const FcpIoSb& sb, const FcSeqPayload* seq)
{
    // Non-data units and the data of a read are closed with an exchange abort; data of other I/Os
    // frees the responder's block instead.
    const bool originated = seq->getRCtl() != RCTL_FCP_DATA || sb.RDDATA;
    auto* close =
        new cMessage(originated ? "ABT_SIO_REQ_ESB" : "RESB_FREE", originated ? ABT_SIO_REQ_ESB : RESB_FREE, 0);
    close->addPar("fc4MemAddr").setLongValue(sb.fc4MemAddr);
    close->addPar("login").setLongValue(static_cast<long>(login_));
    if (originated) {
        // No path slot waits for this abort: the I/O is gone from the path.
        close->addPar("portIdx").setLongValue(portIndex_->longValue());
        close->addPar("eeIdx").setLongValue(eeIndex_->longValue());
        for (const char* none : {"initiator", "target", "ioId"})
            close->addPar(none).setLongValue(-1);
    } else {
        close->addPar("fcpIdx").setLongValue(index());
    }
    to_controller(close);
}

// ---- State blocks ------------------------------------------------------------------

void FcScsi::retire_cdbs(std::vector<FcpIoSb>& pool)
{
    // The pointer of each slot is cleared whether its block is kept in `retiredCdbs_` (busy slot)
    // or deleted (free slot).
    for (FcpIoSb& sb : pool)
        if (sb.ownCdb) {
            if (!sb.sbFree)
                retiredCdbs_.push_back(sb.ownCdb);
            else
                delete sb.ownCdb;
            sb.ownCdb = nullptr;
        }
}

// Blocks are retired first, because `assign` replaces every slot and would lose their pointers.
void FcScsi::init_osb()
{
    retire_cdbs(pools_.osbs());
    pools_.osbs().assign(static_cast<size_t>(sbNum_), FcpIoSb{});
}

void FcScsi::init_rsb()
{
    retire_cdbs(pools_.rsbs());
    pools_.rsbs().assign(static_cast<size_t>(sbNum_), FcpIoSb{});
}

// Clearing `owesWriteRsp` first means a response of a write aborted earlier is no longer owed once
// the pair ends. The busy blocks must be recorded before `init_osb` and `init_rsb` wipe them.
void FcScsi::rebuild_pools()
{
    // The path and its slots go with the pair. Its open I/Os end here like
    // aborted ones: what of them is still on the way (a primitive of the
    // SCSI side, a unit, a request of FC-2) is dropped when it comes, also
    // once the pair serves a new login.
    for (auto& [key, io] : endedIos_)
        io.owesWriteRsp = false;
    for (auto* pool : {&pools_.osbs(), &pools_.rsbs()})
        for (const FcpIoSb& sb : *pool)
            if (!sb.sbFree) {
                end_io(sb, pair_.cause(), false);
                // These I/Os ended here only, so a unit that still comes on the current login may
                // still close their exchange.
                endedIos_[sb.fc4MemAddr].exchangeOpen = true;
            }
    init_osb();
    init_rsb();
}

void FcScsi::reset_a_sb(FcpIoSb* sb)
{
    sb->reset();
}

// The pool picks the slot; it is reset and marked busy before being handed out.
FcpIoSb* FcScsi::obtain_an_osb()
{
    FcpIoSb* sb = pools_.obtain_an_osb();
    reset_a_sb(sb);
    sb->sbFree = false;
    return sb;
}

FcpIoSb* FcScsi::obtain_an_rsb()
{
    FcpIoSb* sb = pools_.obtain_an_rsb();
    reset_a_sb(sb);
    sb->sbFree = false;
    return sb;
}

// Only the command block is released. The slot's other fields stay until the next `obtain` resets
// them.
void FcScsi::free_block(FcpIoSb* sb)
{
    delete sb->ownCdb; // the target's copy: the I/O has ended here
    sb->ownCdb = nullptr;
    sb->sbFree = true;
}

FcpIoSb* FcScsi::find_sb_by_ioid(unsigned long ioId)
{
    return pools_.find_if([ioId](const FcpIoSb& sb) { return sb.ioId == ioId; });
}

// ---- Addresses, envelopes, costs, logs --------------------------------------------

void FcScsi::get_nport_addr(unsigned long& own, unsigned long& peer, const char* iuName)
{
    const int portIndex = static_cast<int>(portIndex_->longValue());
    const int eeIndex = static_cast<int>(eeIndex_->longValue());
    if (portIndex == -1 || eeIndex == -1)
        error("ERROR: Can not issue %s w/o valid I-T configuration!", iuName);
    own = static_cast<unsigned long>(port_address(portIndex).longValue());
    peer = peer_address(portIndex, eeIndex);
    if (!is_nport_id(own))
        warnings(LogKind::ALERT, ("Invalid Initiator AddressID for " + std::string(iuName)).c_str());
    if (!is_nport_id(peer))
        warnings(LogKind::ALERT, ("Invalid Target AddressID for " + std::string(iuName)).c_str());
}

void FcScsi::send_iu(FcpIu* iu, unsigned long key, unsigned rCtl, bool lastSeq, bool xferSeqInit)
{
    EnvelopeRoute route;
    get_nport_addr(route.sId, route.dId, iu->name());
    route.rCtl = rCtl;
    route.type = TYPE_SCSI_FCP;
    // Only FCP_CMND opens the exchange, and only it sets the sequence status block sizes.
    route.firstSeq = rCtl == RCTL_FCP_CMND;
    route.lastSeq = lastSeq;
    route.xferSeqInit = xferSeqInit;
    if (rCtl == RCTL_FCP_CMND)
        route.ssbSizes(2, 2, 2, 2);
    EV << "Encapsulate " << iu->name() << " into a FcSeqPayload and send out.\n";
    FcSeqPayload* env = new_envelope(iu, key, *site_, route);
    // The login number lets the receiving engine match late units against the login it serves, as
    // `block_of_unit` does.
    env->setLoginFor(login_);
    to_controller(env);
}

Define_Module_Interface(FcScsi, fcScsiItems);
Define_Module(FcScsi, 8192);
