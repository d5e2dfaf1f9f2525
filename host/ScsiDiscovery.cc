// LUN discovery over the initiator-target paths: a path opens when the FC-4
// layer reports it, REPORT LUNS to LUN 0 lists the target's LUNs, MODE SENSE
// and INQUIRY give each its size and name, and every LUN name gets the one
// path its I/O takes. A path that goes away takes its LUNs with it and the
// reads and writes on it are issued again.

#include <fstream>

#include "device/InputFile.h"
#include "device/StateEpoch.h"
#include "device/WarningsLog.h"
#include "host/ScsiLayer.h"
#include "messages/MsgKinds.h"
#include "network/TempFileRecycling.h"
#include "sim/ObjectAddress.h"

namespace {

// INQUIRY answers are cut to this many characters before they serve as LUN names.
constexpr size_t MAX_LUN_WWN = 16;

long long_par(cMessage* msg, const char* name)
{
    return msg->par(name).longValue();
}

// The answer-file name a completion carries, its own copy: it goes with the
// completion once the file is read and removed.
std::string answer_file(long namePtr)
{
    // A zero address gives an empty name.
    return namePtr ? std::string(object_at<char>(namePtr)) : std::string();
}

// A control I/O for `pt`, which runs only while this opening of the path
// lasts.
cMessage* ctrl_io(const LunPathTable& pt, unsigned long lun, int cmdCode)
{
    auto* ctrl = new cMessage("SCSI_CTRL_IO", SCSI_CTRL_IO, 0);
    ctrl->addPar("initiator").setLongValue(pt.initiator);
    ctrl->addPar("target").setLongValue(pt.target);
    ctrl->addPar("lun").setLongValue(static_cast<long>(lun));
    ctrl->addPar("cmdCode").setLongValue(cmdCode);
    ctrl->addPar("sTime").setDoubleValue(simulation.simTime());
    // The opening number lets abort_queued_ctrl_ios tell this opening's control I/Os from those of
    // a later opening of the same pair.
    ctrl->addPar("pathOpening").setLongValue(pt.opening);
    ctrl->addPar("iniAddrId").setLongValue(static_cast<long>(pt.iniAddrId));
    ctrl->addPar("tarAddrId").setLongValue(static_cast<long>(pt.tarAddrId));
    return ctrl;
}

const char* ctrl_command_name(long cmdCode)
{
    switch (cmdCode) {
    case SCSI_RPTLUNS: return "REPORT LUNS";
    case SCSI_MODSNS: return "MODE SENSE";
    case SCSI_INQUIRY: return "INQUIRY";
    // Other codes are named only as "command" in abort warnings.
    default: return "command";
    }
}

} // namespace

// ---- Path table look-ups ----------------------------------------------------------------

void ScsiLayer::reset_lun_pt(LunPathTable* pt)
{
    // The path keeps its own cQueue object across reuse; every other field goes back to its
    // default.
    cQueue* queue = pt->queue;
    *pt = LunPathTable();
    pt->queue = queue;
}

LunPathTable* ScsiLayer::new_lun_pt()
{
    EV << "Looking up a free LUN Path Table ... ";
    // The first closed table is reused, and reset so nothing from its last opening remains.
    for (LunPathTable& pt : lunPaths_)
        if (!pt.open) {
            reset_lun_pt(&pt);
            EV << "Done.\n";
            return &pt;
        }
    EV << "None.\n";
    return nullptr;
}

LunPathTable* ScsiLayer::get_lun_pt(int initiator, int target)
{
    EV << "Looking up LUN Path Table ... ";
    // Only open tables match, so a removed pair is not found until it is opened again.
    for (LunPathTable& pt : lunPaths_)
        if (pt.open && pt.initiator == initiator && pt.target == target) {
            EV << "Done.\n";
            return &pt;
        }
    EV << "None.\n";
    return nullptr;
}

TarLunTable* ScsiLayer::get_tar_lun(LunPathTable* pt, unsigned long lun)
{
    // A closed path, or one whose REPORT LUNS has not yet completed, gives null rather than an
    // error.
    if (!pt || !pt->open || !pt->active)
        return nullptr;
    if (!pt->tarLunsAlloc)
        error("---> get_tar_lun : expecting an allocated TarLunTable");
    for (TarLunTable& entry : pt->tarLuns)
        if (entry.lunId == lun)
            return &entry;
    return nullptr;
}

LunPathTable* ScsiLayer::find_active_tarlun(const std::string& lunWwn, int& index)
{
    // The first active entry with the name, over open, active paths, is returned; index is written
    // only on a match.
    for (LunPathTable& pt : lunPaths_) {
        if (!pt.open || !pt.active || !pt.tarLunsAlloc)
            continue;
        for (size_t k = 0; k < pt.tarLuns.size(); ++k)
            if (pt.tarLuns[k].active && pt.tarLuns[k].lunWwn == lunWwn) {
                index = static_cast<int>(k);
                return &pt;
            }
    }
    return nullptr;
}

void ScsiLayer::show_active_lunpt()
{
    for (const LunPathTable& pt : lunPaths_)
        for (const TarLunTable& entry : pt.tarLuns) {
            if (entry.active) {
                EV << "Active Path for " << entry.lunWwn << " [LUN_ID - " << entry.lunId << "]: Initiator - "
                   << pt.initiator << ", Target - " << pt.target << "\n";
            }
        }
}

void ScsiLayer::show_lun_pt(const LunPathTable* pt)
{
    EV << "INI\tTAR\tLunNum\tMAX_SIO\tCURR_SIO\tOPEN\tACTIVE\n";
    EV << pt->initiator << "\t" << pt->target << "\t" << pt->lunNum() << "\t" << pt->maxSio << "\t" << pt->currSio
       << "\t" << pt->open << "\t" << pt->active << "\n";
    EV << "LUN_WWN\tLUN_ID\t\tCOST(ms)\tACTIVE\tBlkNUM\tBlkSiz\n";
    for (const TarLunTable& entry : pt->tarLuns)
        EV << entry.lunWwn << "\t" << entry.lunId << "\t\t" << entry.cost * 1000 << "\t" << entry.active << "\t"
           << entry.blkNum << "\t" << entry.blkSize << "\n";
}

void ScsiLayer::list_lun_path()
{
    for (const LunPathTable& pt : lunPaths_)
        if (pt.open)
            show_lun_pt(&pt);
}

// ---- Opening a path and discovering its LUNs ------------------------------------------------

void ScsiLayer::create_it_path(cMessage* cost)
{
    const int initiator = static_cast<int>(long_par(cost, "initiator"));
    const int target = static_cast<int>(long_par(cost, "target"));
    // The same pair reported while its path is still open is fatal.
    if (get_lun_pt(initiator, target))
        error("---> create_it_path : Found existing same IT Path before building a new path table");
    LunPathTable* pt = new_lun_pt();
    if (!pt)
        error("---> create_it_path : Cannot open a new LUN Path Table. MAX_LUN_PATH [%d] is reached", itPathNum_);
    pt->initiator = initiator;
    pt->target = target;
    pt->iniAddrId = static_cast<unsigned long>(long_par(cost, "iniAddrId"));
    pt->tarAddrId = static_cast<unsigned long>(long_par(cost, "tarAddrId"));
    pt->maxSioTry = static_cast<int>(long_par(cost, "maxSioTry"));
    // recTov arrives in ms and is kept in seconds: 2000 gives 2.0.
    pt->recTov = static_cast<double>(long_par(cost, "recTov")) / 1000.0;
    pt->open = true;
    pt->active = false;
    // pathOpenings_ grows with every opening of any path, so a reopened pair gets a number no
    // earlier opening had.
    pt->opening = ++pathOpenings_;
    pt->pairEpoch = static_cast<unsigned long>(long_par(cost, "pairEpoch"));
    ++openPathNum_;
    warnings(LogKind::NOTICE,
             "IT_PATH [" + std::to_string(pt->iniAddrId) + "," + std::to_string(pt->tarAddrId) + "] has been created.");
    pt->currSio = 0;
    // The pair's concurrency limit comes from the Fcp module indexed by target inside the Fc4
    // module indexed by initiator.
    pt->maxSio = device_->submodule("Fc4", initiator)->submodule("Fcp", target)->par("maxConCurrIu").longValue();
    pt->queue->setName(("FC4[" + std::to_string(initiator) + "][" + std::to_string(pt->iniAddrId) + "]__FCP[" +
                        std::to_string(target) + "][" + std::to_string(pt->tarAddrId) + "]__QUE")
                           .c_str());
    // Discovery starts with REPORT LUNS to LUN 0, run now; its completion brings open_lun_path.
    scheduleAt(simTime(), ctrl_io(*pt, 0, SCSI_RPTLUNS));
    comp_cpu_proc();
}

void ScsiLayer::open_lun_path(CmdCompRecvd* comp)
{
    if (!comp->getHasLunListPtr())
        error("---> open_lun_path : Expected LunListPtr! before opening a LUN Path");
    const std::string file = answer_file(comp->getLunListPtr());
    std::ifstream in = open_input_file(this, file, "---> open_lun_path : Couldn't open file %s");
    LunPathTable* pt = get_lun_pt(comp->getFc4Index(), comp->getFcpIndex());
    if (!pt)
        error("---> open_lun_path : Found no requested LUN PT to open_lun_path!");

    std::vector<unsigned long> kept;
    long read = 0;
    for (;;) {
        in >> std::ws;
        if (in.eof())
            break;
        // The cap counts only kept, nonzero LUNs; once it is reached, no further entries are read
        // and lunsLeftOut is set.
        if (static_cast<int>(kept.size()) >= maxTarLun_) {
            ::warnings_as_written(
                this, LogKind::WARNING,
                "WARNING : Exceeding maximum LUNs allowable to setup for each target. Usually this happens when "
                "parameter MaxTarLun is smaller than the LUNs that a target found.",
                OpenFailText::QUOTED);
            pt->lunsLeftOut = true;
            break;
        }
        unsigned long lun = 0;
        // A token that is not a number ends the list.
        if (!(in >> lun))
            break;
        ++read;
        // LUN 0 counts as read but gets no TarLunTable. Example: "0 1 2" gives read 3 and kept {1,
        // 2}.
        if (lun != 0)
            kept.push_back(lun);
    }
    if (read == 0)
        error("---> open_lun_path : RPT_LUNS reports zero LUNs");
    // When every LUN read was kept, no 0 was seen. Example: "1 2" gives read 2 and kept 2.
    if (static_cast<long>(kept.size()) == read)
        error("---> open_lun_path : RPT_LUNS reports no LUN0");
    // A list holding only LUN 0 allocates no entries and issues no MODE SENSE, yet the path still
    // becomes active.
    if (!kept.empty()) {
        pt->tarLuns.assign(kept.size(), TarLunTable());
        pt->tarLunsAlloc = true;
    }
    // Only this completion makes a path active, so a second REPORT LUNS completion for the same
    // opening is fatal.
    if (pt->active)
        error("---> open_lun_path : LUN PT cannot be active before RPT_LUNS completes");
    pt->active = true;
    // One MODE SENSE per kept LUN; each completion leads to fillin_lunblk_info.
    for (size_t k = 0; k < kept.size(); ++k) {
        pt->tarLuns[k].lunId = kept[k];
        scheduleAt(simTime(), ctrl_io(*pt, kept[k], SCSI_MODSNS));
    }
    in.close();
    remove_temp_file(root_, file);
    warn_of_discovery_findings();
    comp_cpu_proc();
}

void ScsiLayer::fillin_lunblk_info(CmdCompRecvd* comp)
{
    LunPathTable* pt = get_lun_pt(comp->getFc4Index(), comp->getFcpIndex());
    if (!pt)
        error("---> fillin_lunblk_info : Found no requested LUN PT to fillin_lunblk_info");
    if (!pt->active)
        error("---> fillin_lunblk_info : LUN PT must be active before issuing SCSI_INQUIRY");
    TarLunTable* entry = get_tar_lun(pt, comp->getLun());
    if (!entry)
        error("---> fillin_lunblk_info : Found no requested TarLunTable");
    // MODE SENSE gives the block length and count; INQUIRY then asks for the name.
    entry->blkSize = comp->getLunBlkLen();
    entry->blkNum = comp->getLunBlkNum();
    scheduleAt(simTime(), ctrl_io(*pt, comp->getLun(), SCSI_INQUIRY));
    comp_cpu_proc();
}

void ScsiLayer::fillin_lunwwn_info(CmdCompRecvd* comp, double thisSioCost)
{
    if (!comp->getHasLunWwnPtr())
        error("---> fillin_lunwwn_info : Expected LunWwnPtr! before looking up a LUN Path");
    const std::string file = answer_file(comp->getLunWwnPtr());
    std::ifstream in = open_input_file(this, file, "---> fillin_lunwwn_info : Couldn't open file %s");
    LunPathTable* pt = get_lun_pt(comp->getFc4Index(), comp->getFcpIndex());
    if (!pt)
        error("---> fillin_lunwwn_info : Found no requested LUN PT to fillin_lunwwn_info");
    if (!pt->active)
        error("---> fillin_lunwwn_info : LUN PT must be active before issuing LUN_IO_GEN_RDY");
    TarLunTable* entry = get_tar_lun(pt, comp->getLun());
    if (!entry)
        error("---> fillin_lunwwn_info : Found no requested TarLunTable");
    entry->cost = thisSioCost;
    std::string wwn;
    std::getline(in, wwn);
    // Only the first line counts: a 20-character line keeps its first 16.
    entry->lunWwn = wwn.substr(0, MAX_LUN_WWN);

    int index = 0;
    // If another entry already holds this name as active, it is deactivated, and active_tar_lun
    // then chooses afresh among every path that has the name, with that path as the one to compare
    // against.
    if (LunPathTable* previous = find_active_tarlun(entry->lunWwn, index)) {
        previous->tarLuns[index].active = false;
        // The generator is told of the LUN whichever path wins; announce_lun ignores the second
        // argument.
        announce_lun(*entry, active_tar_lun(entry->lunWwn, previous));
    } else {
        announce_lun(*entry, active_tar_lun(entry->lunWwn, nullptr));
    }
    in.close();
    remove_temp_file(root_, file);
    warn_of_discovery_findings();
    comp_cpu_proc();
}

void ScsiLayer::announce_lun(const TarLunTable& lun, int)
{
    // Kept LUNs are nonzero, so this stops only entries still at their default id.
    if (lun.lunId == 0)
        return;
    // LUN_IO_GEN_RDY gives the I/O generator the LUN's name, block size and block count.
    auto* ready = new cMessage("LUN_IO_GEN_RDY", LUN_IO_GEN_RDY, 0);
    ready->addPar("lunWwn").setStringValue(lun.lunWwn.c_str());
    ready->addPar("lunBlkSize").setLongValue(static_cast<long>(lun.blkSize));
    ready->addPar("lunBlkNum").setLongValue(static_cast<long>(lun.blkNum));
    send(ready, toIogen_);
}

// ---- Choosing the active path ------------------------------------------------------------------

unsigned long ScsiLayer::primary_address(const std::string& path, cModule* base)
{
    // An empty or "-" primary, like one whose module is not found, gives 0, which acts as a
    // wildcard in the match below.
    if (path.empty() || path == "-")
        return 0;
    cModule* port = base->moduleByRelativePath(path.c_str());
    return port ? static_cast<unsigned long>(port->par("addressId").longValue()) : 0;
}

int ScsiLayer::active_tar_lun(const std::string& lunWwn, const LunPathTable* previous)
{
    // The first used mask entry with the name is taken; with none, no entry is activated and
    // nothing is recorded.
    LunMaskTable* mask = nullptr;
    for (int k = 0; k < maskNum_ && !mask; ++k)
        if (lunMask_[k].used && lunMask_[k].lunWwn == lunWwn)
            mask = &lunMask_[k];
    if (!mask)
        return 0;

    const unsigned long priIni = primary_address(mask->priIniWwpn, device_);
    const unsigned long priTar = primary_address(mask->priTarWwpn, root_);
    // Candidates in priority order: both primaries, primary initiator with any target, any
    // initiator with primary target, then each NxPort's address if the mask allows it, or 0 if
    // not. With no primaries the first candidate is (0,0), which matches any path whose initiator
    // the mask allows.
    std::vector<std::pair<unsigned long, unsigned long>> candidates = {{priIni, priTar}, {priIni, 0}, {0, priTar}};
    for (int i = 0; i < nxPortNum_; ++i)
        candidates.emplace_back(
            mask->mask[i] ? static_cast<unsigned long>(device_->submodule("NxPort", i)->par("addressId").longValue())
                          : 0,
            0);

    LunPathTable* winner = nullptr;
    for (const auto& [ini, tar] : candidates) {
        for (LunPathTable& pt : lunPaths_) {
            if (!pt.open || !pt.active || !pt.tarLunsAlloc)
                continue;
            TarLunTable* entry = nullptr;
            for (TarLunTable& lun : pt.tarLuns)
                if (lun.lunWwn == lunWwn) {
                    entry = &lun;
                    break;
                }
            if (!entry)
                continue;
            // Zero on either side matches anything, and mask is indexed by the path's initiator
            // index; the first matching path in lunPaths_ order, for the earliest candidate, gets
            // its entry activated.
            if ((ini == 0 || ini == pt.iniAddrId) && mask->mask[pt.initiator] && (tar == 0 || tar == pt.tarAddrId)) {
                entry->active = true;
                winner = &pt;
                break;
            }
        }
        if (winner)
            break;
    }

    // Before the first record the name is written only if some path won; afterwards whenever the
    // winner differs from previous, including no winner. The return value says whether a row was
    // written.
    const bool record = mask->firstRecord ? winner != nullptr : winner != previous;
    if (!record)
        return 0;
    write_file_pt(lunWwn);
    mask->firstRecord = false;
    write_actv_path_row(lunWwn, winner);
    return 1;
}

// ---- Losing paths -------------------------------------------------------------------------------

void ScsiLayer::remove_it_path(int initiator, int target)
{
    LunPathTable* pt = get_lun_pt(initiator, target);
    if (!pt)
        error("---> REMOVE_IT_PATH found no LunPathTable!");
    warnings(LogKind::WARNING,
             "IT_PATH [" + std::to_string(pt->iniAddrId) + "," + std::to_string(pt->tarAddrId) + "] has been removed!");
    // The path is closed before its LUNs are reassigned below, so active_tar_lun cannot choose it
    // again.
    pt->currSio = pt->maxSio = 0;
    pt->active = pt->open = false;
    --openPathNum_;
    // Commands waiting for a slot go first, then control I/Os still waiting for admission.
    drop_path_queue(*pt);
    pt->queue->setName("not_in_use");
    abort_queued_ctrl_ios(*pt);
    // Aborted sub-I/Os and slot entries kept for this pair are forgotten, so a later opening of
    // the same pair starts without them.
    for (auto it = abortedSios_.begin(); it != abortedSios_.end();)
        it = it->second.initiator == initiator && it->second.target == target ? abortedSios_.erase(it) : ++it;
    for (auto it = slotOwingAborts_.begin(); it != slotOwingAborts_.end();)
        it = it->second == std::make_pair(initiator, target) ? slotOwingAborts_.erase(it) : ++it;
    // Each LUN this path served is chosen afresh; this closed path is passed as previous, so any
    // other winner, or none, is recorded.
    if (pt->tarLunsAlloc) {
        for (TarLunTable& entry : pt->tarLuns)
            if (entry.active) {
                entry.active = false;
                active_tar_lun(entry.lunWwn, pt);
            }
        // The emptied, closed table is free for new_lun_pt.
        pt->tarLuns.clear();
        pt->tarLunsAlloc = false;
    }
}

// The control I/Os of a removed path still waiting for admission end with
// it, aborted: run later, they would find the path opened next for the same
// pair and go ahead of its REPORT LUNS.
void ScsiLayer::abort_queued_ctrl_ios(const LunPathTable& pt)
{
    // Matches are gathered first and removed afterwards, so ctrlIoQue_ is not changed while it is
    // being walked.
    std::vector<cMessage*> stale;
    for (cObject* obj : ctrlIoQue_) {
        auto* ctrl = static_cast<cMessage*>(obj);
        if (ctrl->par("pathOpening").longValue() == pt.opening)
            stale.push_back(ctrl);
    }
    for (cMessage* ctrl : stale) {
        ctrlIoQue_.remove(ctrl);
        warn_of_removed_path(ctrl);
        // Each one is reported as a failed SCSI_IO and counted in ioAbrtNum_.
        iofail("SCSI_IO", -1, -1, -1, "SCSI_IO_ABORT  [IT path(s) unavailable]");
        ++ioAbrtNum_;
        delete ctrl;
    }
}

// The commands waiting for a slot of the path go with it, each with its row;
// their I/Os are retried or aborted as every I/O of the path is.
void ScsiLayer::drop_path_queue(LunPathTable& pt)
{
    const std::string ended =
        ended_text("IT_PATH [" + std::to_string(pt.iniAddrId) + "," + std::to_string(pt.tarAddrId) + "]", "its removal",
                   simTime());
    while (!pt.queue->empty()) {
        auto* cmd = static_cast<SendScsiCmd*>(pt.queue->pop());
        warn_stale(this,
                   StaleWork{cmd->name(), static_cast<long>(cmd->getIoId()), -1, -1, static_cast<long>(cmd->getLun()),
                             static_cast<long>(cmd->getFc4Index())},
                   ended, OpenFailText::QUOTED);
        cMessage::disposeObject(cmd);
    }
}

void ScsiLayer::warn_of_removed_path(cMessage* ctrl)
{
    warnings(LogKind::WARNING, std::string("SCSI_CTRL_IO ") + ctrl_command_name(ctrl->par("cmdCode").longValue()) +
                                   " of LUN " + std::to_string(ctrl->par("lun").longValue()) +
                                   " is aborted: IT_PATH [" + std::to_string(ctrl->par("iniAddrId").longValue()) + "," +
                                   std::to_string(ctrl->par("tarAddrId").longValue()) + "] was removed before it ran.");
}

void ScsiLayer::resche_pt_io(int initiator, int target)
{
    for (IoTable& io : ioTables_)
        if (io.open && io.initiator == initiator && io.target == target)
            resche_scsi_io(&io);
}

void ScsiLayer::proc_dev_down(int initiator)
{
    // Every open path of the initiator is removed, then every open I/O through that initiator is
    // rescheduled, whatever its target.
    for (LunPathTable& pt : lunPaths_)
        if (pt.open && pt.initiator == initiator)
            remove_it_path(initiator, pt.target);
    for (IoTable& io : ioTables_)
        if (io.open && io.initiator == initiator)
            resche_scsi_io(&io);
}

void ScsiLayer::resche_scsi_io(IoTable* io)
{
    // Active sub-I/Os have their CDBs retired at now plus recTov and are released; the table is
    // dropped so a reissue starts from nothing.
    if (io->sioAlloc) {
        for (SioTable& sio : io->sioTable)
            if (sio.active) {
                retire_cdb(sio, simTime() + sio.recTov);
                unplace_subio(sio);
                sio.active = false;
                --openSioNum_;
            }
        io->sioTable.clear();
        io->sioAlloc = false;
        io->sioDone = 0;
    }
    // Control I/Os are not reissued: the table is reset, the counters go down, and the next
    // waiting control I/O is admitted.
    if (io->cmdCode != SCSI_READ && io->cmdCode != SCSI_WRITE) {
        warnings(LogKind::WARNING, "SCSI_CTRL_IO has been removed due to IT path change!");
        reset_io_table(io);
        --openIoNum_;
        --openCtrlIo_;
        req_proc_ctrl_io();
        return;
    }
    // Reads and writes come back as SCSI_RDWR_RE_IO carrying their size, block, LUN name,
    // generator id and original start time.
    auto* reissue = new cMessage("SCSI_RDWR_RE_IO", SCSI_RDWR_RE_IO, 0);
    reissue->addPar("ioType").setLongValue(io->cmdCode);
    reissue->addPar("ioSize").setLongValue(static_cast<long>(io->dataLen));
    reissue->addPar("blkAddr").setLongValue(static_cast<long>(io->blkAddr));
    reissue->addPar("lunWwn").setStringValue(io->lunWwn.c_str());
    reissue->addPar("ioGenId").setLongValue(io->ioGenId);
    reissue->addPar("sTime").setDoubleValue(io->sTime);
    // The I/O table stays open and its address travels with the reissue; clearing the path fields
    // stops resche_pt_io and proc_dev_down from matching it again.
    reissue->addPar("thisIoTbl").setLongValue(object_address(io));
    io->initiator = io->target = -1;
    io->iniAddrId = io->tarAddrId = 0;
    rdwrIoReschQue_.insert(reissue);
}
