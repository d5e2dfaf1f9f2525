#include "host/GapMean.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "host/DistFunc.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = 3.14159265358979323846;
constexpr double LINE_BYTES_PER_SECOND = 12500000;
constexpr double PACKET_SIZE = 512;
constexpr double INTER_PACKET_GAP = 8;
constexpr double BYTE_TIME_US = 0.08;
constexpr double LONGEST_MIN_GAP = 1e15;
constexpr double TWO_32 = 4294967296.0;

GapBounds exactly(double ms)
{
    return {ms / 1000, ms / 1000};
}

GapBounds at_least(double ms)
{
    return {std::max(ms, 0.0) / 1000, INF};
}

double whole(double value, double most)
{
    return std::floor(std::clamp(value, 0.0, most));
}

double normal_cdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double normal_density(double x)
{
    return std::exp(-x * x / 2) / std::sqrt(2 * PI);
}

// The mean of |N(m, s)|.
double folded_normal_mean(double m, double s)
{
    if (!(s > 0))
        return std::fabs(m);
    return s * std::sqrt(2 / PI) * std::exp(-m * m / (2 * s * s)) + m * (1 - 2 * normal_cdf(-m / s));
}

// The mean of N(m, s) cut to its non-negative part.
double truncated_normal_mean(double m, double s)
{
    if (!(s > 0))
        return std::max(m, 0.0);
    return m + s * normal_density(m / s) / normal_cdf(m / s);
}

// The mean of |T| for Student's t with `n` degrees of freedom, n >= 2.
double student_abs_mean(double n)
{
    return 2 * std::sqrt(n) * std::exp(std::lgamma((n + 1) / 2) - std::lgamma(n / 2)) / (std::sqrt(PI) * (n - 1));
}

GapBounds weibull_mean(double scale, double shape)
{
    const double mean = scale * std::tgamma(1 + 1 / shape);
    if (std::isfinite(mean))
        return exactly(mean);
    return at_least(scale * std::pow(std::log(2.0), 1 / shape));
}

// b / U^(1/a) - c, made absolute.
GapBounds pareto_mean(double a, double b, double c)
{
    if (!(b > 0))
        return exactly(c);
    if (a > 1) {
        const double mean = a * b / (a - 1) - c;
        // Draws below 0 only add to the mean of the absolute values.
        return b >= c ? exactly(mean) : GapBounds{std::fabs(mean) / 1000, (mean + 2 * c) / 1000};
    }
    return at_least(b * std::pow(2.0, 1 / a) - c);
}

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
// its inter-packet gap, nor than a slot of each source. Their OFF times are
// heavy-tailed, so that most streams run short of their mean: the low bound
// leaves them out.
GapBounds self_similar_mean(const PatternRecord& p)
{
    if (p.Srcs < 1)
        return {0, 0};
    const double srcs = static_cast<double>(p.Srcs);
    const double slot = PACKET_SIZE + std::floor(std::min(p.MinGap / BYTE_TIME_US, LONGEST_MIN_GAP));
    const double closest = std::max(PACKET_SIZE + INTER_PACKET_GAP, slot / srcs);
    const double mean = std::max(closest, 1 / (source_rate(p) * srcs));
    return {closest / LINE_BYTES_PER_SECOND, mean / LINE_BYTES_PER_SECOND};
}

GapBounds drawn_mean(int index, double p1, double p2, double p3)
{
    switch (index) {
    case 0: return exactly((p1 + p2) / 2);
    case 1: return exactly(p1);
    case 2: return exactly(folded_normal_mean(p1, p2));
    case 3: return exactly(truncated_normal_mean(p1, p2));
    case 4: return exactly(p1 > 0 && p2 > 0 ? p1 * p2 : 0);
    case 5: return exactly(p1 > 0 && p2 > 0 ? p1 / (p1 + p2) : (p1 > 0 ? 1 : 0));
    case 6: return exactly(p2);
    case 7: return exactly(whole(p1, UINT_MAX));
    case 8: {
        const double n = whole(p1, UINT_MAX);
        return n >= 2 ? exactly(student_abs_mean(n)) : at_least(1);
    }
    case 9: return at_least(std::max(std::fabs(p1), p2));
    case 10: return exactly((p1 + p2 + p3) / 3);
    case 11: return exactly(std::exp(p1 + p2 * p2 / 2));
    case 12: return p1 > 0 ? weibull_mean(p1, p2) : exactly(0);
    case 13: return pareto_mean(p1, p2, p3);
    case 14: return exactly((whole(p1, INT_MAX) + whole(p2, INT_MAX)) / 2);
    case 15: return exactly(std::min(p1, 1.0));
    case 16: return exactly(whole(p1, INT_MAX) * std::min(p2, 1.0));
    case 17: return exactly(p1 > 0 ? std::min((1 - p1) / p1, double(INT_MAX)) : 0);
    case 18: return exactly(p2 > 0 ? std::min(whole(p1, INT_MAX) * (1 - p2) / p2, double(INT_MAX)) : 0);
    case 19: return exactly(std::min(p1, double(INT_MAX)));
    default: return exactly(p1);
    }
}

} // namespace

GapBounds gap_mean(const PatternRecord& gap)
{
    if (gap.selfSim)
        return self_similar_mean(gap);
    const int index = dist_func_index(gap.dist.c_str());
    return index < 0 ? GapBounds{} : drawn_mean(index, gap.Par1, gap.Par2, gap.Par3);
}
