// How long the generator's streams hold the run: noted at set-up for the
// run's checks against its time limit.
#include <algorithm>

#include "device/RunHorizon.h"
#include "host/GapMean.h"
#include "host/IoGenerator.h"
#include "sim/Sim.h"

namespace {

// " at a mean gap of 1000 ms (Gap Pattern \"Exp1s\", line 62)".
std::string mean_gap_text(const PatternRecord& gap, GapBounds mean)
{
    const std::string bound = mean.high > mean.low ? "of at least " : "of ";
    return " at a mean gap " + bound +
           opp_format("%.6g ms (Gap Pattern \"%s\", line %ld)", mean.low * 1000, gap.name.c_str(), gap.line);
}

} // namespace

void IoGenerator::note_streams()
{
    RunHorizon& horizon = RunHorizon::of_run();
    horizon.join(this);
    const std::string check = " Please check section [3] of the file \"" + confFile_ + "\"";
    for (const IoGenTable& t : tables_) {
        const GapBounds mean = gap_mean(t.gap);
        horizon.note_stream(this, t.StartTime / 1000, mean, t.IoNum,
                            opp_format("---> Line %ld, field 3 \"%s\" (StartTime in ms of IO Generation Table Gen[%d], "
                                       "LUN \"%s\")",
                                       t.line, t.StartTimeText.c_str(), t.index, t.LUN_WWN.c_str()),
                            opp_format("---> Line %ld: IO Generation Table Gen[%d], LUN \"%s\", of %ld IOs from %s ms",
                                       t.line, t.index, t.LUN_WWN.c_str(), static_cast<long>(t.IoNum),
                                       t.StartTimeText.c_str()) +
                                mean_gap_text(t.gap, mean) + ",",
                            check);
    }
}
