// The control memory's statistics: processor utilisation, cache statistics
// per LUN, the flush and clean rows and the two summary files of the run.
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "array/CtrlMemProcessor.h"
#include "device/OutputFile.h"
#include "messages/MsgKinds.h"
#include "network/FinishFiles.h"
#include "network/RootModule.h"
#include "sim/Sim.h"

namespace {

// The heads of each LUN's ".CchStat" rows in counter order. The entries must match the counters in
// order and number, since one head is written per entry and one value per interval counter.
const char* const cchStatLabels[CACHE_COUNTER_NUM] = {"Rd_Req",  "Rd_Hit",   "Rd_Miss",  "PhyRdReq", "PhyRdCom",
                                                      "Wr_Req",  "WrSmStat", "WrSmActv", "PhyWrReq", "PhyWrCom",
                                                      "SpbByRd", "SpbByWr",  "ApbByWr"};

// Null when no controller stands at that index; `lun_in_use` checks for this, `lun_wwn` does not.
cModule* lun_controller(const cModule* cmc, int i)
{
    return cmc->submodule("LunCtrl", i);
}

// A LUN counts as in use only when its controller exists and its "inUse" parameter is true.
bool lun_in_use(const cModule* cmc, int i)
{
    const cModule* ctrl = lun_controller(cmc, i);
    return ctrl && const_cast<cModule*>(ctrl)->par("inUse").boolValue();
}

// The width of a time column of the flush rows.
constexpr int MS_COLUMN = 15;

// A time in ms in its column, fixed-point at the stream's precision of 4;
// one whose digits would run past the column (an allowance of a TOL_fact near
// the largest number has 309) in scientific format of that precision.
void write_ms(std::ostream& out, double ms)
{
    // The buffer holds the longest fixed "%.4f" of a double. Below 1e9 the text test is skipped,
    // since at most 9 integer digits, the point and 4 decimals fit in 15. For example, 1e9 formats
    // to 15 characters and stays fixed-point, while 12345678901 gives 16 and is written as
    // "1.2346e+10".
    char fixed[400];
    if (std::fabs(ms) < 1e9 || std::snprintf(fixed, sizeof fixed, "%.4f", ms) <= MS_COLUMN)
        out << field(MS_COLUMN) << ms;
    else
        out << field(MS_COLUMN) << opp_format("%.4e", ms);
}

std::string lun_wwn(const cModule* cmc, int i)
{
    cModule* ctrl = lun_controller(cmc, i);
    return ctrl->par("lunWwn").stringValue();
}

} // namespace

// The label order is the column order of the rows: one column per LUN from 0 to arrLunNum−1, then
// "Caching" last.
void CtrlMemProcessor::create_cpu_util()
{
    std::vector<std::string> labels;
    for (int i = 0; i < settings_.arrLunNum; ++i)
        labels.push_back("LUN[" + std::to_string(i) + "]");
    labels.push_back("Caching");
    utilFile_.create(output_path(root_, "cpuUtilDir", cmc_->fullPath(), ".CpuUtil"), labels, {});
}

// A task still running at the sample has its elapsed part charged to its column now, and its start
// moved to now, so its remainder lands in the next row. For example, a task that began 3 ms before
// the sample adds 3 ms here. Every column is then zeroed for the next period.
void CtrlMemProcessor::write_cpu_util()
{
    if (requests_.busy() && busyIdx_ >= 0) {
        busyTime_[busyIdx_] += simTime() - taskStart_;
        taskStart_ = simTime();
    }
    utilFile_.write_row(cpuPeriod_, busyTime_, {});
    busyTime_.assign(busyTime_.size(), 0.0);
    if (!run_is_over())
        scheduleAt(simTime() + cpuPeriod_, new cMessage("NEXT_CPU_UTIL", NEXT_CPU_UTIL, 0));
}

// Starts at index 1, so LUN 0 gets no ".CchStat" file here; only in-use LUNs get one, named after
// the processor's path and the LUN's name.
void CtrlMemProcessor::init_cchstat_files()
{
    for (int i = 1; i < luns_.size(); ++i) {
        if (!lun_in_use(cmc_, i))
            continue;
        LunEntry& lun = luns_.at(i);
        lun.statFile = open_output_file(
            this, output_path(root_, "ctrlMemDir", cmc_->fullPath() + "." + lun_wwn(cmc_, i), ".CchStat"), true);
        lun.statOpen = true;
        lun.statFile << field(15) << "SimTime(ms)";
        for (const char* label : cchStatLabels)
            lun.statFile << field(11) << label;
        lun.statFile << '\n' << std::string(158, '-') << '\n';
        lun.statFile.end_row();
    }
}

// Each row holds the counts since the previous row, because the counters are zeroed once written.
// An in-use LUN whose file never opened stops the run.
void CtrlMemProcessor::write_cchstat_files()
{
    for (int i = 1; i < luns_.size(); ++i) {
        if (!lun_in_use(cmc_, i))
            continue;
        LunEntry& lun = luns_.at(i);
        if (!lun.statOpen)
            error("---> write_cchstat_files : file cannot open for LUN_ID: %d", i);
        lun.statFile << std::setprecision(4) << field(15) << sim_time_ms();
        for (long value : lun.interval)
            lun.statFile << field(11) << value;
        lun.statFile << '\n';
        lun.statFile.end_row();
        lun.interval.fill(0);
    }
    if (!run_is_over())
        scheduleAt(simTime() + statPeriod_, new cMessage("NEXT_STAT", NEXT_STAT, 0));
}

// Five heads of width 15 and thirteen of width 11 give 75 + 143 = 218, the width of the dashed
// rule.
void CtrlMemProcessor::create_cchupd_file()
{
    updFile_ = open_output_file(this, output_path(root_, "ctrlMemDir", cmc_->fullPath(), ".CchUpd"), true);
    for (const char* label : {"SimTime(ms)", "L_Total(ms)", "T_Total(ms)", "T_Surp(ms)", "L_AveRsp(ms)"})
        updFile_ << field(15) << label;
    for (const char* label : {"L_PhyRd", "L_RdRtn", "L_PhyWr", "L_PhyF", "L_PhyNF", "L_WrRtn", "C_DtyCch", "C_DtyBlk",
                              "C_DtyAtvB", "C_DtySizR", "C_FreSizR", "F_MaxBlk", "F_RealBlk"})
        updFile_ << field(11) << label;
    updFile_ << '\n' << std::string(218, '-') << '\n';
    updFile_.end_row();
}

// The mean response spreads the summed physical response time over the reads and writes returned,
// and is 0 when none returned, to avoid dividing by zero. For example, 0.03 s over 6 returns gives
// 5 ms. The column headed L_Total prints that sum in ms.
void CtrlMemProcessor::ctrl_mem_stat()
{
    const long returned = L_WrRtn + L_RdRtn;
    const double aveRsp = returned < 1 ? 0 : L_RspSum / static_cast<double>(returned);
    updFile_ << std::setprecision(4) << field(15) << sim_time_ms();
    for (double ms : {L_RspSum * 1000, T_Total * 1000, T_Surp * 1000, aveRsp * 1000})
        write_ms(updFile_, ms);
    for (long v : {L_PhyRd, L_RdRtn, L_PhyWr, L_PhyF, L_PhyNF, L_WrRtn, cache_.dirtyBlocks, cache_.dirtyCopies,
                   cache_.wrBakCopies})
        updFile_ << field(11) << v;
    updFile_ << std::setprecision(3) << field(11) << cache_.dirtyRatio() << field(11) << cache_.freeRatio() << field(11)
             << F_MaxBlk << field(11) << F_RealBlk << '\n';
    updFile_.end_row();
}

// Five heads of width 15 give the 75 dashes of the rule.
void CtrlMemProcessor::create_cchcln_file()
{
    clnFile_ = open_output_file(this, output_path(root_, "ctrlMemDir", cmc_->fullPath(), ".CchCln"), true);
    for (const char* label : {"SimTime(ms)", "CchHitR", "CchOpyR", "Cln_total", "Cln_wrbak"})
        clnFile_ << field(15) << label;
    clnFile_ << '\n' << std::string(75, '-') << '\n';
    clnFile_.end_row();
}

// The clean counts are written as they stand and are not zeroed here.
void CtrlMemProcessor::write_cchcln_file(double hitRatio, double occupancy)
{
    clnFile_ << std::setprecision(4) << field(15) << sim_time_ms() << std::setprecision(3) << field(15) << hitRatio
             << field(15) << occupancy << field(15) << Cln_total << field(15) << Cln_wrbak << '\n';
    clnFile_.end_row();
}

// In index order, the LUNs whose ".CchStat" file is open; both finish files list these same LUNs.
std::vector<int> CtrlMemProcessor::listed_luns() const
{
    std::vector<int> listed;
    for (int i = 0; i < luns_.size(); ++i)
        if (const_cast<LunTable&>(luns_).at(i).statFile.is_open())
            listed.push_back(i);
    return listed;
}

// A rule's width is 17 label characters, " : " and a 15-wide total, which makes 35, plus 15 per
// listed LUN; three LUNs give 80.
void CtrlMemProcessor::write_finish_frame(std::ostream& out, char c, const std::vector<int>& luns) const
{
    out << std::string(35 + 15 * luns.size(), c) << '\n';
}

// The owner's path, then the column heads: "Total" and each listed LUN's name.
void CtrlMemProcessor::write_finish_header(std::ostream& out, const std::string& owner,
                                           const std::vector<int>& luns) const
{
    // The 17 spaces line " | Total" up with the 17-wide row labels.
    out << owner << '\n';
    write_finish_frame(out, '=', luns);
    out << std::string(17, ' ') << " | Total";
    for (int i : luns)
        out << field(15) << lun_wwn(cmc_, i);
    out << '\n';
    write_finish_frame(out, '-', luns);
}

// Writes three groups of counter rows, split by dashed rules, to the shared finish file. The Total
// column comes from the table's own totals, not from the sum of the listed LUN columns.
void CtrlMemProcessor::write_ctrlmem_finish()
{
    const std::vector<int> listed = listed_luns();
    OutputStream out = open_shared_output(this, finish_file_writing_path(root_, FinishFile::CTRL_MEM_CCH),
                                          root_->par("ctrlMemFinishFileNew"), [](std::ostream&) {});
    write_finish_header(out, cmc_->fullPath(), listed);
    struct Row {
        const char* label;
        CacheCounter counter;
    };
    const std::vector<std::vector<Row>> groups = {
        {{"Read_Req", RD_REQ},
         {"Read_Hit", RD_HIT},
         {"Read_Miss", RD_MISS},
         {"Phy_Read_Req", PHY_RD_REQ},
         {"Phy_Read_Comp", PHY_RD_COM}},
        {{"Write_Req", WR_REQ},
         {"Write_Same_Static", WR_SM_STAT},
         {"Write_Same_Active", WR_SM_ACTV},
         {"Phy_Write_Back", PHY_WR_REQ},
         {"Phy_Write_Comp", PHY_WR_COM}},
        {{"Static_PbRd_by_Rd", SPB_BY_RD}, {"Static_PbRd_by_Wr", SPB_BY_WR}, {"Active_PbRd_by_Wr", APB_BY_WR}}};
    LunTable& luns = const_cast<LunTable&>(luns_);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g > 0)
            write_finish_frame(out, '-', listed);
        for (const Row& row : groups[g]) {
            out << std::setw(17) << row.label << " : " << field(15) << luns.total()[row.counter];
            for (int i : listed)
                out << field(15) << luns.at(i).run[row.counter];
            out << '\n';
        }
    }
    write_finish_frame(out, '=', listed);
    out << '\n';
    out.finish();
}

// Here, unlike the cache file, Total is the sum of the listed LUNs' controller parameters, so it
// covers only those LUNs.
void CtrlMemProcessor::write_lunio_finish()
{
    const std::vector<int> listed = listed_luns();
    OutputStream out = open_shared_output(this, finish_file_writing_path(root_, FinishFile::DEVICE_LUNS),
                                          root_->par("lunIoFinishFileNew"), [](std::ostream&) {});
    write_finish_header(out, device_->fullPath(), listed);
    const std::vector<std::vector<std::pair<const char*, const char*>>> groups = {{{"LunIo_Read_Req", "rdIoReq"},
                                                                                   {"LunIo_Read_Succ", "rdIoSucc"},
                                                                                   {"LunIo_Read_Abrt", "rdIoAbrt"},
                                                                                   {"LunIo_Read_Open", "rdIoOpen"},
                                                                                   {"LunIo_Read_Wait", "rdIoWait"}},
                                                                                  {{"LunIo_Write_Req", "wrIoReq"},
                                                                                   {"LunIo_Write_Succ", "wrIoSucc"},
                                                                                   {"LunIo_Write_Abrt", "wrIoAbrt"},
                                                                                   {"LunIo_Write_Open", "wrIoOpen"},
                                                                                   {"LunIo_Write_Wait", "wrIoWait"}}};
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g > 0)
            write_finish_frame(out, '-', listed);
        for (const auto& [label, parName] : groups[g]) {
            // The values are gathered first so that the total can be written before them.
            std::vector<long> values;
            long total = 0;
            for (int i : listed) {
                values.push_back(lun_controller(cmc_, i)->par(parName).longValue());
                total += values.back();
            }
            out << std::setw(17) << label << " : " << field(15) << total;
            for (long v : values)
                out << field(15) << v;
            out << '\n';
        }
    }
    write_finish_frame(out, '=', listed);
    out << '\n';
    out.finish();
}
