// How long the generator's streams hold the run: noted at set-up for the
// run's checks against its time limit, and judged when the LUN is known for
// a stream that the LUN's end may stop.
#include <algorithm>
#include <cmath>

#include "device/RunHorizon.h"
#include "host/GapMean.h"
#include "host/IoGenerator.h"
#include "sim/Sim.h"

namespace {

// The gaps of a stream of `ios` I/Os: its first I/O comes at its StartTime,
// each later one a gap after the one before.
long gaps_of(long ios)
{
    return std::max(ios - 1, 0L);
}

// " at a mean gap of 1000 ms (Gap Pattern \"Exp1s\", line 62)", or for
// gaps of infinite variance " at gaps of a heavy tail, whose 499 take
// typically 35.1 s together (...)".
std::string gap_text(const PatternRecord& gap, long ios)
{
    const std::string pattern = opp_format(" (Gap Pattern \"%s\", line %ld)", gap.name.c_str(), gap.line);
    if (!gap.selfSim && gap_law(gap).below)
        return opp_format(" at gaps of a heavy tail, whose %ld take typically %.6g s together", gaps_of(ios),
                          gap_sum(gap, gaps_of(ios)).low) +
               pattern;
    const GapBounds mean = gap_mean(gap);
    const std::string bound = mean.high > mean.low ? "of at least " : "of ";
    return " at a mean gap " + bound + opp_format("%.6g ms", mean.low * 1000) + pattern;
}

// Whether the pattern draws its gaps at random: where it does, a stream's
// end is only likely.
bool drawn_gaps(const PatternRecord& gap)
{
    return gap.selfSim || gap.dist != "const_gap";
}

// The longest an I/O of the host can take and still complete: each try of
// a sub-I/O waits R_T_TOV at most on its port.
double longest_io(const cModule* host)
{
    double longest = 0;
    for (int i = 0; cModule* port = host->submodule("NxPort", i); ++i) {
        cModule* layer = host->submodule("Fc4", i);
        if (port->hasPar("rtTov") && layer && layer->hasPar("maxSioTry"))
            longest = std::max(longest, port->par("rtTov").doubleValue() / 1000 *
                                            static_cast<double>(std::max(1L, layer->par("maxSioTry").longValue())));
    }
    return longest;
}

} // namespace

std::string IoGenerator::stream_text(const IoGenTable& t, long ios) const
{
    return opp_format("---> Line %ld: IO Generation Table Gen[%d], LUN \"%s\", of %ld IOs from %s ms", t.line, t.index,
                      t.LUN_WWN.c_str(), static_cast<long>(t.IoNum), t.StartTimeText.c_str()) +
           gap_text(t.gap, ios) + ",";
}

void IoGenerator::note_streams()
{
    RunHorizon& horizon = RunHorizon::of_run();
    horizon.join(this);
    const std::string check = " Please check section [3] of the file \"" + confFile_ + "\"";
    const cModule* host = parentModule();
    for (const IoGenTable& t : tables_) {
        horizon.note_lun_stream(t.LUN_WWN, t.StartTime / 1000);
        horizon.note_stream(
            this, t.StartTime / 1000, gap_sum(t.gap, gaps_of(t.IoNum)), t.IoNum,
            opp_format("---> Line %ld, field 3 \"%s\" (StartTime in ms of IO Generation Table Gen[%d], LUN \"%s\")",
                       t.line, t.StartTimeText.c_str(), t.index, t.LUN_WWN.c_str()),
            stream_text(t, t.IoNum), check, [host] { return longest_io(host); }, t.block.dist == "seq_block",
            drawn_gaps(t.gap));
    }
}

// A sequential stream issues at least as many I/Os as the LUN's blocks from
// its first take at the largest I/O's blocks each, and IoNum at most.
void IoGenerator::judge_stream_of_lun(const IoGenTable& t)
{
    if (t.block.dist != "seq_block" || t.block.Par1 >= static_cast<double>(t.lunBlkNum))
        return;
    const double left = static_cast<double>(t.lunBlkNum) - std::trunc(t.block.Par1);
    const double perIo = std::ceil(static_cast<double>(LARGEST_IO) / static_cast<double>(t.lunBlkSize));
    const long ios = static_cast<long>(std::min(static_cast<double>(t.IoNum), std::ceil(left / perIo)));
    std::string stream = stream_text(t, ios);
    if (ios < t.IoNum)
        stream += opp_format(" of which the LUN's %lu blocks from block %.0f let at least %ld be issued,", t.lunBlkNum,
                             std::trunc(t.block.Par1), ios);
    RunHorizon::of_run().judge_stream(this, simTime() + t.StartTime / 1000 + gap_sum(t.gap, gaps_of(ios)).low, stream,
                                      " Please check section [3] of the file \"" + confFile_ + "\"", drawn_gaps(t.gap));
}
