// The I/O engine of the SCSI initiator: admission, I/O tables, sub-I/Os of
// at most 64 KiB handed out within each path's concurrency, time-outs with
// abort and retry, abort of a whole I/O after too many tries, and completion.

#include <algorithm>
#include <memory>

#include "device/StateEpoch.h"
#include "host/ScsiLayer.h"
#include "messages/MsgKinds.h"
#include "network/RootModule.h"
#include "sim/ObjectAddress.h"

namespace {

// Turns admitted SCSI requests into open I/O table rows, splits reads and writes into sub-I/Os of
// at most SUB_IO_BYTES each, and tracks each sub-I/O from its path queue to its completion or
// time-out. gen_scsi_io opens or reuses a row and schedules one GEN_SIO_COST message;
// gen_scsi_subio builds one sub-I/O per delivery of that message, re-arming it until the last, and
// then releases the processor. req_sio_out hands queued commands to the FC-4 layer only while the
// path's currSio is below maxSio, and each hand-out arms an SIO_TIME_OUT. subIoPlaces_ maps each
// outstanding sub-I/O id to its row and index, and completions and time-outs find their sub-I/O
// through it. A time-out aborts the sub-I/O and resends it until maxTry sends are used up, then
// the whole I/O closes as aborted.
constexpr unsigned long SUB_IO_BYTES = 65536;

// Only these two commands carry data and are split into sub-I/Os; every other code is handled as a
// control command.
bool is_read_or_write(unsigned char cmdCode)
{
    return cmdCode == SCSI_READ || cmdCode == SCSI_WRITE;
}

// CDB size in bytes for each supported command; an unknown code stops the run through the module's
// error().
long cdb_length(const cModule* mod, unsigned char cmdCode)
{
    switch (cmdCode) {
    case SCSI_INQUIRY:
    case SCSI_MODSNS: return 6;
    case SCSI_WRITE:
    case SCSI_READ: return 16;
    case SCSI_RPTLUNS: return 12;
    default: mod->error("---> gen_scsi_subio : UNKNOWN SCSI Command");
    }
}

} // namespace

// ---- I/O tables ---------------------------------------------------------------------------

// Empties the row and frees it for the next I/O.
void ScsiLayer::reset_io_table(IoTable* io)
{
    // Active sub-I/Os leave subIoPlaces_ first, so a late completion or time-out for their ids
    // finds no row.
    for (const SioTable& sio : io->sioTable)
        if (sio.active)
            unplace_subio(sio);
    // The row index survives the reset, because it is the row's position in ioTables_ and the key
    // kept in freeRows_; a negative row is never put in freeRows_.
    const long row = io->row;
    *io = IoTable();
    io->row = row;
    if (row >= 0)
        freeRows_.insert(row);
}

// The first free row, or a new one while the rows are fewer than
// maxCtrlIo + maxRdWrIo; null when every row is open.
IoTable* ScsiLayer::new_io_table()
{
    // Starts as the index a newly appended row would get. Example: with maxCtrlIo 2, maxRdWrIo 6,
    // eight rows already made and none free, row 8 is refused and null is returned.
    long row = static_cast<long>(ioTables_.size());
    if (!freeRows_.empty()) {
        // A freed row is reused before the table grows.
        row = *freeRows_.begin();
        freeRows_.erase(freeRows_.begin());
    } else if (row < static_cast<long>(maxCtrlIo_) + maxRdWrIo_) {
        ioTables_.emplace_back();
    } else {
        return nullptr;
    }
    IoTable& io = ioTables_[static_cast<size_t>(row)];
    // A reused row is cleared again here, so no field of the previous I/O carries over into the
    // new one.
    io = IoTable();
    io.row = row;
    return &io;
}

// Linear search over every row; only open rows match, so a closed row that still holds an old
// gbIoId is skipped.
IoTable* ScsiLayer::get_io_table(long gbIoId)
{
    for (IoTable& io : ioTables_)
        if (io.open && io.gbIoId == gbIoId)
            return &io;
    return nullptr;
}

// The open I/O whose sub-I/O `ioId` is outstanding, and that sub-I/O's
// index; null when no sub-I/O of that id is.
IoTable* ScsiLayer::get_iotbl_by_subio(std::uint32_t ioId, int& sioIndex)
{
    const auto at = subIoPlaces_.find(ioId);
    if (at == subIoPlaces_.end())
        return nullptr;
    IoTable* io = at->second.io;
    const int k = at->second.sioIndex;
    // The mapping can outlive its sub-I/O: the row may have closed or been reused, or the slot
    // resent under another id. Any mismatch erases the entry and reports nothing found, so later
    // lookups of that id miss at once.
    if (!io->open || !io->sioAlloc || k >= io->sioNum() || !io->sioTable[k].active || io->sioTable[k].ioId != ioId) {
        subIoPlaces_.erase(at);
        return nullptr;
    }
    sioIndex = k;
    return io;
}

void ScsiLayer::place_subio(IoTable* io, int sioIndex)
{
    // One entry per outstanding id; a resend takes a new id from take_io_id, so the old id's entry
    // is removed first by unplace_subio.
    subIoPlaces_[io->sioTable[sioIndex].ioId] = {io, sioIndex};
}

void ScsiLayer::unplace_subio(const SioTable& sio)
{
    subIoPlaces_.erase(sio.ioId);
}

void ScsiLayer::init_sio_table(IoTable* io, double recTov, int maxTry, long sioNum)
{
    // Every sub-I/O of the I/O starts with the path's retry limit and time-out; totalTry keeps its
    // default-constructed value, and gen_scsi_subio treats zero as a first send.
    SioTable fresh;
    fresh.maxTry = maxTry;
    fresh.recTov = recTov;
    io->sioTable.assign(sioNum, fresh);
    io->sioAlloc = true;
}

void ScsiLayer::print_an_iotbl(const IoTable* io)
{
    // Debug dump of one row and each of its sub-I/O rows, tab-separated under a header line.
    EV << "CMD\tGioId\tIoIdx\tLUN\tsTime\teTime\tSioN\tSioD\tOPEN\tIni\tTar\tLUN_WWN\tIoGenID\n";
    EV << static_cast<int>(io->cmdCode) << "\t" << io->gbIoId << "\t" << io->ioIdx << "\t" << io->lun << "\t"
       << io->sTime << "\t" << io->eTime << "\t" << io->sioNum() << "\t" << io->sioDone << "\t" << io->open << "\t"
       << io->initiator << "\t" << io->target << "\t" << io->lunWwn << "\t" << io->ioGenId << "\n";
    EV << "IOID\tACTIVE\tsTime\tfcpStime\teTime\ttotalTry\tmaxTry\n";
    for (const SioTable& sio : io->sioTable)
        EV << sio.ioId << "\t" << sio.active << "\t" << sio.sTime << "\t" << sio.fcpStime << "\t" << sio.eTime << "\t"
           << sio.totalTry << "\t" << sio.maxTry << "\n";
}

LunPathTable* ScsiLayer::path_of(const IoTable* io)
{
    // The path is looked up again by the pair stored in the row instead of being kept as a
    // pointer, so null means the pair has no path now.
    return get_lun_pt(io->initiator, io->target);
}

std::uint32_t ScsiLayer::take_io_id()
{
    // Sub-I/O ids come from the ioId counter parameter on the root module, not from a counter of
    // this layer.
    return static_cast<std::uint32_t>(take_a_number(*ioIdCounter_));
}

IoStatCounters& ScsiLayer::stats_of(unsigned char cmdCode)
{
    // Every code other than SCSI_READ maps to the write counters, so callers pass only read or
    // write codes.
    return cmdCode == SCSI_READ ? rdStat_ : wrStat_;
}

void ScsiLayer::count_arrival(unsigned char ioType, unsigned long ioSize)
{
    IoStatCounters& stat = stats_of(ioType);
    // wait counts arrivals not yet opened; gen_scsi_io moves each one from wait to open.
    ++stat.req;
    ++stat.reqInt;
    stat.sizeInt += static_cast<std::int64_t>(ioSize);
    ++stat.wait;
}

// ---- Starting an I/O ----------------------------------------------------------------------

void ScsiLayer::pre_proc_scsi_io(cMessage* msg)
{
    switch (msg->kind()) {
    case SCSI_RDWR_IO:
    case SCSI_RDWR_RE_IO: {
        // A read/write I/O is routed by LUN WWN to whichever active target LUN find_active_tarlun
        // picks; index selects the LUN inside that path.
        const std::string lunWwn = msg->par("lunWwn").stringValue();
        int index = 0;
        LunPathTable* path = find_active_tarlun(lunWwn, index);
        // With no active path the I/O still goes to gen_scsi_io, with pair -1/-1 and LUN 0, where
        // it is failed and closed as aborted.
        const int initiator = path ? path->initiator : -1;
        const int target = path ? path->target : -1;
        const unsigned long lun = path ? path->tarLuns[index].lunId : 0;
        // A re-issued I/O carries the address of its still-open row, so it keeps its gbIoId and
        // ioIdx; a fresh one opens a new row.
        IoTable* io = msg->hasPar("thisIoTbl") ? object_at<IoTable>(msg->par("thisIoTbl").longValue()) : nullptr;
        gen_scsi_io(initiator, target, lun, static_cast<unsigned char>(msg->par("ioType").longValue()), path,
                    msg->par("sTime").doubleValue(), msg->par("ioGenId").longValue(), lunWwn,
                    static_cast<unsigned long>(msg->par("blkAddr").longValue()),
                    static_cast<unsigned long>(msg->par("ioSize").longValue()), io);
        break;
    }
    case SCSI_CTRL_IO: {
        int initiator = static_cast<int>(msg->par("initiator").longValue());
        int target = static_cast<int>(msg->par("target").longValue());
        unsigned long lun = static_cast<unsigned long>(msg->par("lun").longValue());
        LunPathTable* path = get_lun_pt(initiator, target);
        // A path opened anew for the pair is not the one the I/O was made for.
        if (path && path->opening != msg->par("pathOpening").longValue())
            path = nullptr;
        if (!path) {
            // A control I/O for a removed or reopened path is also passed on with no path, so its
            // row is opened and at once aborted.
            warn_of_removed_path(msg);
            initiator = target = -1;
            lun = 0;
        }
        // Control I/Os carry no generator id, LUN WWN, block address or length.
        gen_scsi_io(initiator, target, lun, static_cast<unsigned char>(msg->par("cmdCode").longValue()), path,
                    msg->par("sTime").doubleValue(), -1, "NULL", 0, 0, nullptr);
        break;
    }
    default: error("---> pre_proc_scsi_io : No idea know how to handle %s", msg->name());
    }
}

void ScsiLayer::gen_scsi_io(int initiator, int target, unsigned long lun, unsigned char cmdCode, LunPathTable* path,
                            double sTime, long ioGenId, const std::string& lunWwn, unsigned long blkAddr,
                            unsigned long dataLen, IoTable* io)
{
    EV << "Initiating a SCSI IO ... \n";
    // The re-issue checks compare the row with the message that names it; any mismatch stops the
    // run.
    if (io) {
        if (!io->open)
            error("---> gen_scsi_io : Re-issued IO found no open IO Table");
        if (io->cmdCode != cmdCode)
            error("---> gen_scsi_io: Re-issued IO found cmdCode mismatch");
        if (io->ioGenId != ioGenId)
            error("---> gen_scsi_io : Re-issued IO found ioGenId mismatch");
        if (io->lunWwn != lunWwn)
            error("---> gen_scsi_io : Re-issued IO found LUN_WWN mismatch");
        if (!is_read_or_write(cmdCode))
            error("---> gen_scsi_io : Re-issued IO expected SCSI_READ or SCSI_WRITE");
        if (nextIoIdx_ == 0)
            error("---> gen_scsi_io : Re-issued IO found ioIndex = zero");
    } else {
        // admit() keeps each class within its own limit, and the rows number at most the sum of
        // both limits.
        io = new_io_table();
        if (!io)
            error("---> gen_scsi_io : unable to allocate a new IO Table ... already got %d IOs opened", openIoNum_);
        io->open = true;
        ++openIoNum_;
        if (is_read_or_write(cmdCode)) {
            ++openRdWrIo_;
            // The I/O moves from admitted to open; admit() counts both against the class limit, so
            // their sum does not change here.
            --admRdWrIo_;
            ++stats_of(cmdCode).open;
            --stats_of(cmdCode).wait;
        } else {
            ++openCtrlIo_;
            --admCtrlIo_;
        }
        io->cmdCode = cmdCode;
        // gbIoId comes from the root module's counter; ioIdx numbers only read/write I/Os, in the
        // order they open here.
        io->gbIoId = take_a_number(*gbIoIdCounter_);
        io->sTime = sTime;
        io->ioGenId = ioGenId;
        io->lunWwn = lunWwn;
        io->blkAddr = blkAddr;
        io->dataLen = dataLen;
        if (is_read_or_write(cmdCode))
            io->ioIdx = nextIoIdx_++;
    }
    // Routing fields are rewritten on every call, so a re-issued I/O takes the new path's pair,
    // LUN and address ids.
    io->initiator = initiator;
    io->target = target;
    io->lun = lun;
    io->iniAddrId = path ? path->iniAddrId : 0;
    io->tarAddrId = path ? path->tarAddrId : 0;

    // No path: the I/O fails at once. close_aborted_io leaves the processor held, so it is
    // released here.
    if (!path) {
        if (is_read_or_write(cmdCode))
            warn_if_unmasked(io->lunWwn);
        iofail("SCSI_IO", io->ioIdx, -1, -1, "SCSI_IO_ABORT  [IT path(s) unavailable]");
        close_aborted_io(io);
        comp_cpu_proc();
        return;
    }
    // Example: dataLen 150000 gives 150000 >> 16 = 2, plus 1 for the 18928 bytes left over, so 3
    // sub-I/Os; dataLen 0 gives 0, and gen_scsi_subio then stops on its integrity check. Control
    // commands use one sub-I/O.
    long sioNum = 1;
    if (is_read_or_write(cmdCode))
        sioNum = static_cast<long>((dataLen >> 16) + (dataLen % SUB_IO_BYTES != 0 ? 1 : 0));
    else if (cmdCode != SCSI_INQUIRY && cmdCode != SCSI_MODSNS && cmdCode != SCSI_RPTLUNS)
        error("---> gen_scsi_io : UNKNOWN SCSI Command");
    io->sioDone = 0;
    // A re-issue replaces the sub-I/O table with fresh rows, each with its retry count back at
    // zero.
    init_sio_table(io, path->recTov, path->maxSioTry, sioNum);

    // One cost message drives every sub-I/O of this I/O in turn: thisSioCnt is the next index and
    // leftLen the bytes not yet given to a sub-I/O. The processor stays held until gen_scsi_subio
    // builds the last one.
    auto* cost = new cMessage("GEN_SIO_COST", GEN_SIO_COST, 0);
    cost->addPar("initiator").setLongValue(initiator);
    cost->addPar("target").setLongValue(target);
    cost->addPar("lun").setLongValue(static_cast<long>(lun));
    cost->addPar("cmdCode").setLongValue(cmdCode);
    cost->addPar("lunPtPtr").setLongValue(object_address(path));
    cost->addPar("ioTblPtr").setLongValue(object_address(io));
    cost->addPar("thisSioCnt").setLongValue(0);
    cost->addPar("blkAddr").setLongValue(static_cast<long>(blkAddr));
    cost->addPar("dataLen").setLongValue(static_cast<long>(dataLen));
    cost->addPar("leftLen").setLongValue(static_cast<long>(dataLen));
    schedule_cost(cost, load_timing(iniScsiSio_));
}

// ---- Sub-I/Os -----------------------------------------------------------------------------

// Builds sub-I/O thisSioCnt of the I/O from the cost message, which it
// re-arms for the next sub-I/O or deletes.
void ScsiLayer::gen_scsi_subio(cMessage* cost)
{
    // Re-armed below, or freed however the work ends, a stop of the run
    // included.
    std::unique_ptr<cMessage> owned(cost);
    // The path and row are recovered from addresses stored in the message, so both must still be
    // live when the message arrives.
    auto* path = object_at<LunPathTable>(cost->par("lunPtPtr").longValue());
    auto* io = object_at<IoTable>(cost->par("ioTblPtr").longValue());
    const int k = static_cast<int>(cost->par("thisSioCnt").longValue());
    const unsigned char cmdCode = static_cast<unsigned char>(cost->par("cmdCode").longValue());
    const unsigned long lun = static_cast<unsigned long>(cost->par("lun").longValue());
    const unsigned long blkAddr = static_cast<unsigned long>(cost->par("blkAddr").longValue());
    const unsigned long dataLen = static_cast<unsigned long>(cost->par("dataLen").longValue());
    unsigned long leftLen = static_cast<unsigned long>(cost->par("leftLen").longValue());
    if (k >= io->sioNum())
        error("---> gen_scsi_subio : SubIo data integrity problem");
    const long cdbLength = cdb_length(this, cmdCode);

    unsigned long cdbBlkAddr = 0, cdbDataLen = 0;
    if (is_read_or_write(cmdCode)) {
        if (leftLen == 0)
            error("---> gen_scsi_subio : SCSI IO data integrity problem");
        TarLunTable* entry = get_tar_lun(path, lun);
        if (!entry)
            error("---> gen_scsi_subio : SCSI_READ or SCSI_WRITE cannot get a valid TarLunTbl");
        if (entry->blkSize == 0)
            error("---> gen_scsi_subio : SCSI_READ or SCSI_WRITE lun blkSize <= zero");
        // The block address advances by the bytes already covered. Example: blkAddr 1000, blkSize
        // 512, dataLen 150000 gives sub-I/Os at 1000 (65536 bytes), 1128 (65536) and 1256 (18928),
        // while leftLen goes 150000, 84464, 18928, 0.
        cdbBlkAddr = blkAddr + (dataLen - leftLen) / entry->blkSize;
        cdbDataLen = std::min(leftLen, SUB_IO_BYTES);
        leftLen -= cdbDataLen;
    } else {
        // Control commands carry no data range, so their block address and length stay 0.
        leftLen = 0;
    }

    auto* cmd = new SendScsiCmd("SEND_SCSI_CMD", SEND_SCSI_CMD);
    cmd->setLength(0);
    cmd->setFc4Index(path->initiator);
    cmd->setFcpIndex(path->target);
    cmd->setLun(static_cast<std::uint32_t>(lun));
    // Each send, a resend included, gets a new id; that id is the key for subIoPlaces_, the
    // time-out, the abort and the completion.
    cmd->setIoId(take_io_id());
    const long cdbPtr = new_cdb(cmdCode, cdbBlkAddr, cdbDataLen);
    object_at<ScsiCdb>(cdbPtr)->setLength(cdbLength);
    cmd->setCdbPtr(cdbPtr);
    cmd->setTaskAttr(0);
    cmd->setCrn(0);
    cmd->setPairEpoch(path->pairEpoch);
    mark_command(cmd);

    // The slot is filled, marked active and placed in subIoPlaces_ before its command is queued,
    // so a completion can always find it.
    SioTable& sio = io->sioTable[k];
    sio.blkAddr = cdbBlkAddr;
    sio.dataLen = cdbDataLen;
    sio.sTime = simTime();
    sio.cdbPtr = cdbPtr;
    sio.ioId = cmd->getIoId();
    sio.active = true;
    ++openSioNum_;
    place_subio(io, k);
    // req_sio_out reads this address to stamp the hand-out time and arm the time-out.
    cmd->addPar("thisSioTbl").setLongValue(object_address(&sio));

    // A totalTry of zero marks the slot's first send; a retry from proc_sio_timeout arrives with
    // it above zero and goes to the branch below.
    if (sio.totalTry == 0) {
        path->queue->insert(cmd);
        req_sio_out(path);
        ++sio.totalTry;
        // More sub-I/Os remain: the same message is rescheduled after another sub-I/O cost, and
        // ownership passes back to the simulation.
        if (k + 1 < io->sioNum()) {
            cost->par("thisSioCnt").setLongValue(k + 1);
            cost->par("leftLen").setLongValue(static_cast<long>(leftLen));
            schedule_cost(owned.release(), load_timing(iniScsiSio_));
            return;
        }
        // After the last first send the cost message is freed and the processor released.
        owned.reset();
        comp_cpu_proc();
        return;
    }
    // On a retry the cost message is not needed again.
    owned.reset();
    // Example: with maxTry 3 the slot is sent three times; the third time-out finds totalTry 3 and
    // aborts the whole I/O instead of a fourth send. The new command and block are freed unsent,
    // and the slot leaves the outstanding set before timeout_close_wholeio, which skips index k.
    if (sio.totalTry >= sio.maxTry) {
        iofail("SCSI_IO", io->ioIdx, -1, -1, "SCSI_IO_ABORT  [SubIo exceeds maximum retry attempts]");
        delete_cdb(sio.cdbPtr);
        sio.cdbPtr = 0;
        delete cmd;
        unplace_subio(sio);
        sio.active = false;
        --openSioNum_;
        timeout_close_wholeio(io, k);
        return;
    }
    // A resend joins the back of the path queue and, like a first send, waits for a free slot.
    path->queue->insert(cmd);
    req_sio_out(path);
    ++sio.totalTry;
    comp_cpu_proc();
}

void ScsiLayer::req_sio_out(LunPathTable* pt)
{
    // Hands out at most one command per call, the oldest in the queue; take_free_lunpt_sio calls
    // it again when a slot frees.
    if (pt->queue->empty()) {
        warnings(LogKind::WARNING, "req_sio_out() Found Queue Empty, IT Path must have been removed!");
        return;
    }
    // At the path's limit the command stays queued.
    if (pt->currSio >= pt->maxSio)
        return;
    auto* cmd = static_cast<SendScsiCmd*>(pt->queue->pop());
    auto* sio = object_at<SioTable>(cmd->par("thisSioTbl").longValue());
    send(cmd, toLlp_);
    // The slot is taken when the command leaves, not when it is queued, so currSio counts commands
    // handed to the FC-4 layer.
    occupy_lunpt_sio(pt);
    sio->fcpStime = simTime();
    // The time-out names the sub-I/O by id only, so once the sub-I/O completes or is resent, its
    // old time-out misses in get_iotbl_by_subio.
    auto* timeout = new cMessage("SIO_TIME_OUT", SIO_TIME_OUT, 0);
    timeout->addPar("ioId").setLongValue(sio->ioId);
    scheduleAt(simTime() + sio->recTov, timeout);
}

void ScsiLayer::free_lunpt_sio(LunPathTable* pt)
{
    // Every free must match an earlier occupy; going below zero stops the run.
    if (--pt->currSio < 0)
        error("---> free_lunpt_sio : LUN Path Table cannot have minus value of currSio");
}

void ScsiLayer::occupy_lunpt_sio(LunPathTable* pt)
{
    if (++pt->currSio > pt->maxSio)
        error("---> occupy_lunpt_sio : LUN Path Table cannot have currSio larger than %ld", pt->maxSio);
}

void ScsiLayer::take_free_lunpt_sio(cMessage* msg)
{
    // A free without an ioId skips this check and always frees a slot.
    if (msg->hasPar("ioId")) {
        // An abort's free: the slot is still taken unless the path was
        // removed, with its login, since the abort began.
        auto owing = slotOwingAborts_.find(static_cast<std::uint32_t>(msg->par("ioId").longValue()));
        if (owing == slotOwingAborts_.end()) {
            warn_stale(
                this,
                StaleWork{msg->name(), msg->par("ioId").longValue(), -1, -1, -1, msg->par("initiator").longValue()},
                "made for an abort begun before its IT path was removed");
            delete msg;
            return;
        }
        // Each abort frees its slot once: the entry goes with the first free.
        slotOwingAborts_.erase(owing);
    }
    LunPathTable* pt = get_lun_pt(static_cast<int>(msg->par("initiator").longValue()),
                                  static_cast<int>(msg->par("target").longValue()));
    delete msg;
    if (!pt)
        error("---> Found no requested LUN PT for free_lunpt_sio");
    free_lunpt_sio(pt);
    // A freed slot goes at once to the next queued command.
    if (!pt->queue->empty())
        req_sio_out(pt);
}

// ---- Time-outs and aborts -----------------------------------------------------------------

void ScsiLayer::send_subio_abort(const IoTable* io, const SioTable& sio)
{
    auto* abort = new cMessage("REQ_ABT_SIO", REQ_ABT_SIO, 0);
    abort->addPar("ioId").setLongValue(sio.ioId);
    abort->addPar("initiator").setLongValue(io->initiator);
    abort->addPar("target").setLongValue(io->target);
    send(abort, toLlp_);
    // abortedSios_ lets a completion arriving after the abort free a write's slot;
    // slotOwingAborts_ records that the abort's own free, when it comes, still owns a slot.
    abortedSios_[sio.ioId] = {io->initiator, io->target, io->cmdCode};
    slotOwingAborts_[sio.ioId] = {io->initiator, io->target};
}

// Gives up an outstanding sub-I/O of `io`. One still waiting in its path's
// queue never reached the FC-4 layer: its command and block go at once. One
// handed out is aborted at the target, and its block kept until its time-out
// has passed once more.
void ScsiLayer::abandon_subio(IoTable* io, SioTable& sio, bool abortAtTarget)
{
    if (sio.fcpStime < 0) {
        if (LunPathTable* pt = path_of(io))
            for (cObject* obj : *pt->queue) {
                auto* cmd = static_cast<cMessage*>(obj);
                if (cmd->par("thisSioTbl").longValue() == object_address(&sio)) {
                    delete pt->queue->remove(cmd);
                    break;
                }
            }
        delete_cdb(sio.cdbPtr);
        sio.cdbPtr = 0;
    } else {
        if (abortAtTarget)
            send_subio_abort(io, sio);
        // The block stays alive for one more recTov, after which RM_CDB frees it.
        retire_cdb(sio, simTime() + sio.recTov);
    }
    unplace_subio(sio);
    // NO_IO_ID keeps the slot from matching its old id; the abort and any late completion are
    // tracked through the maps filled by send_subio_abort.
    sio.ioId = NO_IO_ID;
    sio.active = false;
    --openSioNum_;
}

void ScsiLayer::proc_sio_timeout(cMessage* timeout)
{
    int k = 0;
    IoTable* io = get_iotbl_by_subio(static_cast<std::uint32_t>(timeout->par("ioId").longValue()), k);
    // The sub-I/O completed or was given up after handle() let the time-out through, so only the
    // processor is released.
    if (!io) {
        comp_cpu_proc();
        return;
    }
    SioTable& sio = io->sioTable[k];
    iofail("SUB_IO", io->ioIdx, k, sio.ioId, "SUB_IO_TIMEOUT [No." + std::to_string(sio.totalTry) + "]");
    LunPathTable* path = path_of(io);
    if (!path)
        error("---> proc_sio_timeout : Re-schedule SubIo should have a valid LUN PT ready");
    if (!sio.active)
        error("---> proc_sio_timeout : before re-scheduling a SubIo, the old one must be active");
    // The old id is aborted and dropped before the resend, so a late completion of the first send
    // is not taken for the second.
    abandon_subio(io, sio, true);

    // The slot goes back to the unsent state that abandon_subio and req_sio_out test, while its
    // range travels in the retry message.
    sio.sTime = sio.fcpStime = sio.eTime = -1;
    const unsigned long blkAddr = sio.blkAddr;
    const unsigned long dataLen = sio.dataLen;
    sio.blkAddr = sio.dataLen = 0;
    // The retry covers only this slot's range: with dataLen and leftLen equal, gen_scsi_subio
    // computes the same block address and length. It is called directly, so the processor held for
    // the time-out stays held until gen_scsi_subio releases it.
    auto* retry = new cMessage("GEN_SIO_COST", GEN_SIO_COST, 0);
    retry->addPar("initiator").setLongValue(io->initiator);
    retry->addPar("target").setLongValue(io->target);
    retry->addPar("lun").setLongValue(static_cast<long>(io->lun));
    retry->addPar("cmdCode").setLongValue(io->cmdCode);
    retry->addPar("lunPtPtr").setLongValue(object_address(path));
    retry->addPar("ioTblPtr").setLongValue(object_address(io));
    retry->addPar("thisSioCnt").setLongValue(k);
    retry->addPar("blkAddr").setLongValue(static_cast<long>(blkAddr));
    retry->addPar("dataLen").setLongValue(static_cast<long>(dataLen));
    retry->addPar("leftLen").setLongValue(static_cast<long>(dataLen));
    gen_scsi_subio(retry);
}

void ScsiLayer::timeout_close_wholeio(IoTable* io, int keep)
{
    // Every other outstanding sub-I/O is given up and, if already sent, aborted at the target;
    // `keep` names the slot the caller has already ended.
    for (size_t k = 0; k < io->sioTable.size(); ++k)
        if (static_cast<int>(k) != keep && io->sioTable[k].active)
            abandon_subio(io, io->sioTable[k], true);
    close_aborted_io(io);
    comp_cpu_proc();
}

// Closes an I/O that ends without success; the processor stays held.
void ScsiLayer::close_aborted_io(IoTable* io)
{
    // The sub-I/O rows go before reset_io_table, which therefore finds none to unplace; a leftover
    // subIoPlaces_ entry is erased later by get_iotbl_by_subio once it sees the closed row.
    io->sioTable.clear();
    io->sioAlloc = false;
    io->sioDone = 0;
    io->aborted = true;
    ++ioAbrtNum_;
    --openIoNum_;
    if (is_read_or_write(io->cmdCode)) {
        IoStatCounters& stat = stats_of(io->cmdCode);
        ++stat.abrt;
        ++stat.abrtInt;
        --stat.open;
        --openRdWrIo_;
        // Closing frees room under the class limit, so admission is tried again.
        req_proc_rdwr_io();
        write_file_ioresp(io);
    } else {
        --openCtrlIo_;
        req_proc_ctrl_io();
    }
    reset_io_table(io);
}

// ---- Completion ---------------------------------------------------------------------------

bool ScsiLayer::proc_cmd_comp(CmdCompRecvd* comp, cMessage*)
{
    EV << "Processing Command Complete Received ... \n";
    const std::uint32_t ioId = comp->getIoId();
    int k = 0;
    IoTable* io = get_iotbl_by_subio(ioId, k);
    // No current sub-I/O has this id, so the completion came after a time-out or abort. Only an
    // aborted write needs work; the caller releases the processor.
    if (!io) {
        auto late = abortedSios_.find(ioId);
        if (late != abortedSios_.end()) {
            // The exchange of a write ends with its response, so its abort
            // found nothing to free: the slot is freed here.
            if (late->second.cmdCode == SCSI_WRITE) {
                auto* free = new cMessage("FREE_LUNPT_SIO", FREE_LUNPT_SIO, 0);
                free->addPar("initiator").setLongValue(late->second.initiator);
                free->addPar("target").setLongValue(late->second.target);
                scheduleAt(simTime(), free);
            }
            // Each aborted id is handled for one late completion only.
            abortedSios_.erase(late);
        }
        return true;
    }
    SioTable& sio = io->sioTable[k];
    unplace_subio(sio);
    sio.eTime = simTime();
    sio.active = false;
    --openSioNum_;
    ++sioCompNum_;
    if (io->cmdCode == SCSI_READ)
        ++rdSioComp_;
    else if (io->cmdCode == SCSI_WRITE)
        ++wrSioComp_;
    // Time from hand-out to completion; only the INQUIRY follow-up receives it.
    const double sioCost = sio.eTime - sio.fcpStime;
    delete_cdb(sio.cdbPtr);
    sio.cdbPtr = 0;
    if (sio.maxTry < sio.totalTry)
        error("---> proc_cmd_comp : SubIo completion found totalTry exceeding maxTry");

    // Copied before reset_io_table clears the row, because the confirmation or free below still
    // needs them.
    const unsigned char cmdCode = io->cmdCode;
    const int fc4Index = comp->getFc4Index(), fcpIndex = comp->getFcpIndex();
    const std::uint32_t lun = comp->getLun();
    bool release = true;
    // The last sub-I/O to complete closes the whole I/O; they may complete in any order, since
    // only the count is compared.
    if (++io->sioDone == io->sioNum()) {
        io->eTime = simTime();
        io->open = false;
        --openIoNum_;
        ++ioCompNum_;
        if (!io->sioAlloc)
            error("--->proc_cmd_comp : Fatal Error for SioTable Allocation Flag");
        io->sioTable.clear();
        io->sioAlloc = false;
        // A follow-up takes the completion message with it, so the caller then neither discards it
        // nor releases the processor.
        auto follow_up = [&](const char* name, int kind) {
            auto* cost = new cMessage(name, kind, 0);
            if (kind == FILLIN_LUNWWN_COST)
                cost->addPar("thisSioCost").setDoubleValue(sioCost);
            cost->encapsulate(comp);
            schedule_cost(cost, 5e-7);
            release = false;
        };
        if (is_read_or_write(cmdCode)) {
            --openRdWrIo_;
            req_proc_rdwr_io();
            IoStatCounters& stat = stats_of(cmdCode);
            ++stat.succ;
            ++stat.succInt;
            --stat.open;
            write_file_ioresp(io);
        } else {
            --openCtrlIo_;
            req_proc_ctrl_io();
            switch (cmdCode) {
            case SCSI_INQUIRY: follow_up("FILLIN_LUNWWN_COST", FILLIN_LUNWWN_COST); break;
            case SCSI_MODSNS: follow_up("FILLIN_LUNBLK_COST", FILLIN_LUNBLK_COST); break;
            case SCSI_RPTLUNS: follow_up("OPEN_LUN_PATH_COST", OPEN_LUN_PATH_COST); break;
            default: error("---> proc_cmd_comp : UNKNOW SCSI Command [%xd] for proc_cmd_comp()", cmdCode);
            }
        }
        reset_io_table(io);
    }

    // A write ends by freeing its path slot now; reads and control commands are confirmed to the
    // FC-4 layer instead.
    if (cmdCode == SCSI_WRITE) {
        auto* free = new cMessage("FREE_LUNPT_SIO", FREE_LUNPT_SIO, 0);
        free->addPar("initiator").setLongValue(fc4Index);
        free->addPar("target").setLongValue(fcpIndex);
        scheduleAt(simTime(), free);
    } else {
        auto* conf = new CmdCompConf("CMD_COMP_CONF", CMD_COMP_CONF);
        conf->setLength(0);
        conf->setFc4Index(fc4Index);
        conf->setFcpIndex(fcpIndex);
        conf->setLun(lun);
        conf->setIoId(ioId);
        send(conf, toLlp_);
    }
    // True when the caller should release the processor and discard the completion.
    return release;
}
