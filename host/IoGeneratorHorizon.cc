// How long the generator's streams hold the run: noted at set-up for the
// run's checks against its time limit, and, when the run ends before its I/O
// is done, the streams that never started.
#include <algorithm>

#include "device/RunHorizon.h"
#include "device/WarningsLog.h"
#include "host/IoGenerator.h"
#include "sim/Sim.h"

namespace {

// The mean of a gap pattern's draws in seconds, for the distributions whose
// mean is a plain function of their parameters; 0 for the others.
double mean_gap_seconds(const PatternRecord& p)
{
    const std::string& d = p.dist;
    double ms = 0;
    if (d == "const_gap" || d == "exponential" || d == "normal" || d == "truncnormal" || d == "poisson")
        ms = p.Par1;
    else if (d == "uniform" || d == "intuniform")
        ms = (p.Par1 + p.Par2) / 2;
    else if (d == "triang")
        ms = (p.Par1 + p.Par2 + p.Par3) / 3;
    return std::max(ms, 0.0) / 1000;
}

} // namespace

void IoGenerator::note_streams()
{
    RunHorizon& horizon = RunHorizon::of_run();
    horizon.join(this);
    const std::string check = " Please check section [3] of the file \"" + confFile_ + "\"";
    for (const IoGenTable& t : tables_)
        horizon.note_stream(this, t.StartTime / 1000, static_cast<double>(t.IoNum) * mean_gap_seconds(t.gap), t.IoNum,
                            opp_format("---> Line %ld, field 3 \"%s\" (StartTime in ms of IO Generation Table Gen[%d], "
                                       "LUN \"%s\")",
                                       t.line, t.StartTimeText.c_str(), t.index, t.LUN_WWN.c_str()),
                            check);
}

void IoGenerator::warn_unstarted_tables()
{
    for (const IoGenTable& t : tables_) {
        const std::string table = "IO Generation Table Gen[" + std::to_string(t.index) + "] of host " +
                                  parentModule()->fullPath() + " names LUN \"" + t.LUN_WWN + "\"";
        if (!t.triggered)
            user_warning(this, table + ", which no path announced: its " + std::to_string(t.IoNum) +
                                   " IOs were never generated");
        else if (!t.started)
            user_warning(this, table + ", whose stream, with StartTime " + t.StartTimeText +
                                   " ms, had not started when the run ended at " + opp_format("%g", simTime()) +
                                   " s: its " + std::to_string(t.IoNum) + " IOs were never generated");
    }
}
