// The control memory's background policies: the periodic flush of dirty
// blocks and the periodic clean of the least recently used ones.
#include <vector>

#include "array/CtrlMemProcessor.h"
#include "device/TaskTiming.h"
#include "messages/MsgKinds.h"
#include "sim/SaturatedCast.h"
#include "sim/Sim.h"

// Run once from activity before the first CCH_UPD is scheduled, so the first period's counters and
// quotas start at zero.
void CtrlMemProcessor::init_flush_param()
{
    zero_interval_counters();
    F_MaxBlk = F_RealBlk = 0;
}

// Clears the per-period counters that flush_size_adapt reads: the response-time sum, the total and
// surplus times, and the physical read, write, flush, non-flush and return counts.
void CtrlMemProcessor::zero_interval_counters()
{
    L_RspSum = T_Total = T_Surp = 0;
    L_PhyRd = L_RdRtn = L_PhyWr = L_PhyF = L_PhyNF = L_WrRtn = 0;
}

// The flush file's row for the period just ended is written before the counters are cleared, so
// each row covers exactly one interval.
void CtrlMemProcessor::write_update_row_and_reset()
{
    ctrl_mem_stat();
    zero_interval_counters();
}

bool CtrlMemProcessor::run_is_over() const
{
    // The control memory counts as done only when the run's simDone and its own allDone are both
    // set; allDone is set only in sche_next_cchupd.
    return simDone_->boolValue() && allDone_->boolValue();
}

void CtrlMemProcessor::sche_next_cchupd()
{
    // After the simulation is done, updates stop and the memory is marked done if flushing is off
    // or no flush is active; an active flush keeps its periods running until the dirty ratio falls
    // far enough.
    if (simDone_->boolValue() && (flush_.mode == CchUpdMode::None || !flushActive_)) {
        allDone_->setBoolValue(true);
        return;
    }
    scheduleAt(simTime() + flush_.INT_flush, new cMessage("CCH_UPD", CCH_UPD, 0));
}

void CtrlMemProcessor::proc_cchupd()
{
    // Hysteresis: a flush starts when the dirty ratio rises above FTH_actv and stays on until it
    // falls to FTH_dactv or below; with 0.6 and 0.3, a ratio of 0.45 keeps whichever state holds.
    // While flushing, cache_flush's CCH_UPD_COST does the rescheduling and release instead of the
    // code below.
    if (flush_.mode != CchUpdMode::None) {
        const double ratio = cache_.dirtyRatio();
        if (flushActive_) {
            if (ratio <= flush_.FTH_dactv)
                flushActive_ = false;
            else {
                cache_flush();
                return;
            }
        } else if (ratio > flush_.FTH_actv) {
            flushActive_ = true;
            cache_flush();
            return;
        }
    }
    // With no flush this period, the row is written, the next update scheduled and the processor
    // released here directly.
    F_MaxBlk = F_RealBlk = 0;
    write_update_row_and_reset();
    sche_next_cchupd();
    release_resource();
}

void CtrlMemProcessor::flush_size_adapt()
{
    // Every physical write of the interval must have been counted as either flush or non-flush.
    if (L_PhyF + L_PhyNF != L_PhyWr)
        error("---> cache_flush : inconsistency found for PHY_WRITE_REQ for the last interval");
    const long returned = L_WrRtn + L_RdRtn;
    // Average response of the interval's returned reads and writes, 0 when nothing returned; the
    // write share is likewise 0 when nothing was issued.
    const double aveRsp = returned < 1 ? 0 : L_RspSum / static_cast<double>(returned);
    const long issued = L_PhyWr + L_PhyRd;
    const double wrShare = issued < 1 ? 0 : static_cast<double>(L_PhyWr) / static_cast<double>(issued);
    // Worked case: INT_flush 1000, TOL_fact 0.5, aveRsp 10 and 20 write-back copies give T_Total
    // 500 and T_Surp 300; k = 30, a write share of 0.5 gives j = 15, and AGG_fact 2 gives F_MaxBlk
    // 32, raised to FBR_min times dirtyCopies if that is larger.
    T_Total = flush_.INT_flush * flush_.TOL_fact;
    T_Surp = T_Total - aveRsp * static_cast<double>(cache_.wrBakCopies);
    // A surplus no larger than one response leaves no room; -1 tells cache_flush to skip this
    // period's flush.
    if (aveRsp >= T_Surp) {
        EV << "WARNING: No enough surplus time, will not flush!\n";
        F_MaxBlk = -1; // no flush this period
        return;
    }
    // With no response measured yet, k falls back to FBR_ini times the dirty copies.
    const long k = aveRsp > 0 ? saturated_long(T_Surp / aveRsp)
                              : saturated_long(flush_.FBR_ini * static_cast<double>(cache_.dirtyCopies));
    const long j = wrShare > 0 ? saturated_long(wrShare * static_cast<double>(k)) : k;
    F_MaxBlk = saturated_long(flush_.AGG_fact * (static_cast<double>(j) + 1));
    const long minBlk = saturated_long(flush_.FBR_min * static_cast<double>(cache_.dirtyCopies));
    if (F_MaxBlk < minBlk)
        F_MaxBlk = minBlk;
}

void CtrlMemProcessor::cache_flush()
{
    EV << "Flusing dirty blocks ... ";
    F_MaxBlk = F_RealBlk = 0;
    // Fixed mode's quota is FBR_max of the dirty copies: 0.1 of 50 gives 5.
    if (flush_.mode == CchUpdMode::Fixed)
        F_MaxBlk = saturated_long(flush_.FBR_max * static_cast<double>(cache_.dirtyCopies));
    if (flush_.mode == CchUpdMode::Adapt) {
        flush_size_adapt();
        // A skipped flush still writes its row and posts CCH_UPD_COST now, at no cost, so that the
        // next update is scheduled and the processor released.
        if (F_MaxBlk < 0) {
            F_MaxBlk = 0;
            write_update_row_and_reset();
            scheduleAt(simTime(), new cMessage("CCH_UPD_COST", CCH_UPD_COST, 0));
            return;
        }
    }
    get_real_flush(F_MaxBlk, F_RealBlk);
    // get_real_flush can count past the quota, by a mirrored record's second copy or by its first
    // record when the quota is 0, so the quota is raised to match the row.
    if (F_MaxBlk < F_RealBlk)
        F_MaxBlk = F_RealBlk;
    write_update_row_and_reset();
    const long n = flush_operation();
    // The cost is half a PER_CCH_IDX for each record walked, clean ones included; the next update
    // is scheduled only when this cost ends.
    scheduleAt(simTime() + task_time(PER_CCH_IDX) * 0.5 * static_cast<double>(n),
               new cMessage("CCH_UPD_COST", CCH_UPD_COST, 0));
}

void CtrlMemProcessor::get_real_flush(long maxBlk, long& realBlk)
{
    EV << "Getting the real values of CCH_Flushed and BLK_Flushed ... ";
    // Copies already being written back are left out of the limit. Trace with limit 3 and quota
    // 10, over dirty records mirrored, plain, mirrored: the count goes 2, then 3, and stops.
    // realBlk adds to the caller's value; cache_flush passes 0.
    const long limit = cache_.dirtyCopies - cache_.wrBakCopies;
    // A record is counted before the limits are tested, so that a flush
    // that is on writes at least one record even when its quota is 0.
    for (const CacheTable* r : cache_.index()) {
        if (!r->reqWrBak)
            continue;
        if (r->wrBakOn)
            error("---> get_real_flush : reqWrBak and wrBakOn conflicts");
        realBlk += r->mirrored ? 2 : 1;
        if (realBlk >= limit || realBlk >= maxBlk)
            break;
    }
}

// Writes back dirty records from the least recently used end until the
// copies counted by get_real_flush are on their way; the target is tested
// before each record, so a sum that steps over it ends the flush.
long CtrlMemProcessor::flush_operation()
{
    EV << "Performing the flush operation ... ";
    long n = 0;
    long sum = 0;
    // n counts every record walked, dirty or not, because it sets the flush's time cost.
    for (CacheTable* r : cache_.index()) {
        if (sum >= F_RealBlk)
            break;
        ++n;
        if (!r->reqWrBak)
            continue;
        EV << "Flush operation - Issuing Physical Block WRITE request ... ";
        if (!r->open)
            error("---> flush_operation : before flusing, cache table must be active");
        issue_phy_write(r, true);
        sum += r->mirrored ? 2 : 1;
    }
    return n;
}

// Once the run is over, no clean is armed, so the clean timer stops re-arming.
void CtrlMemProcessor::sche_next_cchcln()
{
    if (run_is_over())
        return;
    scheduleAt(simTime() + clean_.INT_clean, new cMessage("CCH_CLN", CCH_CLN, 0));
}

void CtrlMemProcessor::clean_operation()
{
    // The hit ratio covers only the lookups since the last clean, because the counters are reset
    // here every period.
    const double hitRatio =
        cache_.lookups == 0 ? 0 : static_cast<double>(cache_.hits) / static_cast<double>(cache_.lookups);
    cache_.lookups = cache_.hits = cache_.misses = 0;
    const double occupancy = 1 - cache_.freeRatio();
    long n = 0;
    // A hit ratio below HRTH picks the H threshold and share, otherwise the N ones, and a clean
    // starts only when occupancy exceeds the chosen threshold. Example: HRTH 0.8, hit ratio 0.5
    // and occupancy 0.9 over CTH_H_actv 0.85 cleans CBR_H_max of the index.
    if (clean_.HRTH > hitRatio)
        n = occupancy > clean_.CTH_H_actv ? start_clean(clean_.CBR_H_max) : 0;
    else
        n = occupancy > clean_.CTH_N_actv ? start_clean(clean_.CBR_N_max) : 0;
    write_cchcln_file(hitRatio, occupancy);
    Cln_total = Cln_wrbak = 0;
    // One PER_CCH_IDX is charged per record walked; CCH_CLN_COST re-arms the clean and releases
    // the processor.
    scheduleAt(simTime() + task_time(PER_CCH_IDX) * static_cast<double>(n),
               new cMessage("CCH_CLN_COST", CCH_CLN_COST, 0));
}

long CtrlMemProcessor::start_clean(double share)
{
    // Truncates: a share of 0.05 over 30 records gives 1, over 10 gives 0 and no clean.
    const long count = static_cast<long>(static_cast<double>(cache_.index().size()) * share);
    if (count == 0)
        return 0;
    // Records are gathered before any is changed, because cch_tbl_rmv unlinks from the index being
    // walked and would invalidate the loop's iterator.
    std::vector<CacheTable*> chosen;
    long n = 0;
    for (CacheTable* r : cache_.index()) {
        if (n == count)
            break;
        ++n;
        // Records under write-back count toward n but are left alone.
        if (!r->wrBakOn)
            chosen.push_back(r);
    }
    for (CacheTable* r : chosen) {
        // Dirty records are written back rather than dropped; clean ones are unlinked and freed,
        // since cch_tbl_rmv hands ownership to the caller.
        if (r->reqWrBak) {
            issue_phy_write(r, false);
            ++Cln_wrbak;
        } else {
            cache_.cch_tbl_rmv(r);
            delete r;
        }
        ++Cln_total;
    }
    return n;
}
