#include "host/GapMean.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/DistFunc.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double LINE_BYTES_PER_SECOND = 12500000;
constexpr double PACKET_SIZE = 512;
constexpr double INTER_PACKET_GAP = 8;
constexpr double BYTE_TIME_US = 0.08;
constexpr double LONGEST_MIN_GAP = 1e15;
constexpr double TWO_32 = 4294967296.0;
// A sum of finite variance rarely passes this many times its mean.
constexpr double MARGIN = 2;
// Steps of the integral of a heavy law's draws cut at a gap.
constexpr int STEPS = 400;

// A source's packets per byte time: its bursts at one packet a slot,
// between OFF times of its scale.
double source_rate(const PatternRecord& p)
{
    double onShape = p.OnShape, offShape = p.OffShape;
    for (double* shape : {&onShape, &offShape})
        if (*shape <= 1 || *shape >= 2)
            *shape = 1.5;
    double load = static_cast<double>(p.Load) * PACKET_SIZE / LINE_BYTES_PER_SECOND / static_cast<double>(p.Srcs);
    if (!(load > 0 && load < 1))
        load = 0.5;
    const double minGap = std::floor(std::min(p.MinGap / BYTE_TIME_US, LONGEST_MIN_GAP));
    const double slot = PACKET_SIZE + minGap;
    const double r = 1 / (TWO_32 - 1);
    const double onMean = (1 - std::pow(r, 1 - 1 / onShape)) / (1 - 1 / onShape);
    const double offMean = (1 - std::pow(r, 1 - 1 / offShape)) / (1 - 1 / offShape);
    const double offScale = std::max(minGap, onMean / offMean * (PACKET_SIZE / load - slot));
    return onMean / (onMean * slot + offMean * offScale);
}

// The sources merged: one packet per I/O, never closer than a packet and
// its inter-packet gap, nor than a slot of each source.
GapBounds self_similar_mean(const PatternRecord& p)
{
    if (p.Srcs < 1)
        return {0, 0, 0};
    const double srcs = static_cast<double>(p.Srcs);
    const double slot = PACKET_SIZE + std::floor(std::min(p.MinGap / BYTE_TIME_US, LONGEST_MIN_GAP));
    const double closest = std::max(PACKET_SIZE + INTER_PACKET_GAP, slot / srcs);
    const double mean = std::max(closest, 1 / (source_rate(p) * srcs));
    return {closest / LINE_BYTES_PER_SECOND, mean / LINE_BYTES_PER_SECOND, mean / LINE_BYTES_PER_SECOND};
}

// The mean of the draws cut at the gap that one draw in `n` passes: the
// integral of the quantile over the shares below 1 - 1/n, taken over
// v = -ln(1 - u) by Simpson's rule, plus the cut gap for the rest.
double cut_mean(const GapLaw& law, double n)
{
    const double top = std::log(n);
    const double h = top / STEPS;
    double sum = 0;
    for (int i = 0; i <= STEPS; ++i) {
        const double v = i * h;
        const double weight = i == 0 || i == STEPS ? 1 : (i % 2 ? 4 : 2);
        sum += weight * law.quantile(-std::expm1(-v)) * std::exp(-v);
    }
    return sum * h / 3 + law.quantile(1 - 1 / n) / n;
}

// In ms: the typical sum of `n` draws of a heavy law.
double heavy_sum(const GapLaw& law, double n)
{
    const double largest = law.quantile(std::exp2(-1 / n));
    if (n < 2)
        return largest;
    return std::max(n * cut_mean(law, n), largest);
}

} // namespace

GapLaw gap_law(const PatternRecord& gap)
{
    const int index = gap.selfSim ? -1 : dist_func_index(gap.dist.c_str());
    return index < 0 ? GapLaw{} : distFunc[index].gaps(gap.Par1, gap.Par2, gap.Par3);
}

GapBounds gap_mean(const PatternRecord& gap)
{
    if (gap.selfSim)
        return self_similar_mean(gap);
    const double mean = gap_law(gap).mean / 1000;
    return {mean, mean, mean};
}

GapBounds gap_sum(const PatternRecord& gap, long count)
{
    const double n = static_cast<double>(std::max(count, 0L));
    if (n < 1)
        return {0, 0, 0};
    if (gap.selfSim) {
        const GapBounds mean = self_similar_mean(gap);
        return {n * mean.low, n * mean.high, MARGIN * n * mean.high};
    }
    const GapLaw law = gap_law(gap);
    if (!law.below)
        return {n * law.mean / 1000, n * law.mean / 1000, MARGIN * n * law.mean / 1000};
    const double typical = heavy_sum(law, n) / 1000;
    return {typical, typical, INF};
}
