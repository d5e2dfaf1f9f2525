// How long the generator's streams hold the run: noted at set-up for the
// run's checks against its time limit.
#include <algorithm>

#include "device/RunHorizon.h"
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
