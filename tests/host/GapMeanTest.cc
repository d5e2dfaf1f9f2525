#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/DistFunc.h"
#include "host/GapMean.h"
#include "host/Generator.h"
#include "sim/Distributions.h"
#include "sim/cRNG.h"

// The mean gap that the run's expected length goes by, held against the
// gaps the generator draws: the mean of many absolute draws lies within a
// few per cent of it, and where the mean is infinite the median of the
// draws is at least the low bound the run goes by.
namespace {

struct Shape {
    const char* dist;
    double p1, p2, p3;
    double tolerance; // of the sample mean, relative
};

PatternRecord gap_of(const char* dist, double p1, double p2, double p3)
{
    PatternRecord p;
    p.dist = dist;
    p.Par1 = p1;
    p.Par2 = p2;
    p.Par3 = p3;
    return p;
}

std::vector<double> drawn_gaps_ms(const Shape& s, int n)
{
    const int index = dist_func_index(s.dist);
    std::vector<double> gaps(n);
    for (double& g : gaps)
        g = std::fabs(draw_dist_func(index, 7, s.p1, s.p2, s.p3));
    return gaps;
}

double mean_of(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}

TEST(GapMean, TheMeanOfEachDistributionIsThatOfItsAbsoluteDraws)
{
    setRandomSeed(7, 11);
    const std::vector<Shape> shapes = {
        {"uniform", 2, 8, -1, 0.01},       {"exponential", 4, -1, -1, 0.02}, {"normal", 1, 3, -1, 0.02},
        {"truncnormal", 1, 3, -1, 0.02},   {"gamma_d", 1, 6, -1, 0.02},      {"beta", 2, 5, -1, 0.01},
        {"erlang_k", 3, 5, -1, 0.02},      {"chi_square", 4, -1, -1, 0.02},  {"student_t", 3, -1, -1, 0.03},
        {"triang", 1, 2, 6, 0.01},         {"lognormal", 1, 0.5, -1, 0.02},  {"weibull", 3, 2, -1, 0.02},
        {"pareto_shifted", 3, 2, 1, 0.03}, {"intuniform", 2, 9, -1, 0.01},   {"bernoulli", 0.3, -1, -1, 0.03},
        {"binomial", 10, 0.4, -1, 0.02},   {"geometric", 0.2, -1, -1, 0.03}, {"negbinomial", 4, 0.3, -1, 0.03},
        {"poisson", 7, -1, -1, 0.02},      {"const_gap", 5, -1, -1, 0},
    };
    for (const Shape& s : shapes) {
        const GapBounds mean = gap_mean(gap_of(s.dist, s.p1, s.p2, s.p3));
        EXPECT_EQ(mean.low, mean.high) << s.dist;
        const double drawn = mean_of(drawn_gaps_ms(s, 200000)) / 1000;
        EXPECT_NEAR(mean.low, drawn, s.tolerance * drawn + 1e-12) << s.dist;
    }
}

TEST(GapMean, WhereTheMeanIsInfiniteTheLowBoundIsAtMostTheMedian)
{
    setRandomSeed(7, 13);
    for (const Shape& s : std::vector<Shape>{{"pareto_shifted", 0.8, 2, 0, 0},
                                             {"pareto_shifted", 1, 5, 1, 0},
                                             {"cauchy", 3, 2, -1, 0},
                                             {"student_t", 1, -1, -1, 0}}) {
        const GapBounds one = gap_sum(gap_of(s.dist, s.p1, s.p2, s.p3), 1);
        EXPECT_TRUE(std::isinf(gap_mean(gap_of(s.dist, s.p1, s.p2, s.p3)).high)) << s.dist;
        EXPECT_TRUE(std::isinf(one.high)) << s.dist;
        std::vector<double> gaps = drawn_gaps_ms(s, 100001);
        std::nth_element(gaps.begin(), gaps.begin() + 50000, gaps.end());
        EXPECT_GT(one.low, 0) << s.dist;
        EXPECT_LE(one.low, gaps[50000] / 1000 * 1.01) << s.dist;
    }
}

// The typical length of a stream's whole count of gaps, held against the
// median of many drawn sums: never above it, and at most a factor of two
// below it, where count x the mean would be ten times too long (Pareto
// shape 1.01) or far too short (shape 0.1, count x one gap's median). The
// high bound is passed by few sums; it is infinite where the variance is.
TEST(GapMean, TheTypicalSumOfACountOfGapsIsTheMedianOfItsSums)
{
    struct Sum {
        Shape shape;
        long count;
        bool heavy; // of infinite variance
    };
    const std::vector<Sum> sums = {
        {{"pareto_shifted", 0.1, 0.001, 0, 0}, 150, true}, {{"pareto_shifted", 0.5, 10, 0, 0}, 150, true},
        {{"pareto_shifted", 1.0, 10, 0, 0}, 150, true},    {{"pareto_shifted", 1.01, 10, 0, 0}, 150, true},
        {{"pareto_shifted", 1.5, 10, 0, 0}, 500, true},    {{"pareto_shifted", 3, 10, 0, 0}, 500, false},
        {{"pareto_shifted", 1.5, 2, 3, 0}, 100, true},     {{"cauchy", 3, 2, -1, 0}, 100, true},
        {{"student_t", 2, -1, -1, 0}, 100, true},          {{"exponential", 4, -1, -1, 0}, 500, false},
        {{"exponential", 15, -1, -1, 0}, 150, false},      {{"const_gap", 10, -1, -1, 0}, 200, false},
        {{"uniform", 8, 32, -1, 0}, 400, false},
    };
    setRandomSeed(7, 17);
    for (const Sum& c : sums) {
        const Shape& s = c.shape;
        const GapBounds sum = gap_sum(gap_of(s.dist, s.p1, s.p2, s.p3), c.count);
        const int runs = 401;
        std::vector<double> drawn(runs);
        for (double& d : drawn)
            d = mean_of(drawn_gaps_ms(s, static_cast<int>(c.count))) * static_cast<double>(c.count) / 1000;
        std::sort(drawn.begin(), drawn.end());
        const double median = drawn[runs / 2];
        EXPECT_LE(sum.low, median * 1.02) << s.dist << " " << s.p1;
        EXPECT_GE(sum.low, median / 2) << s.dist << " " << s.p1;
        EXPECT_EQ(std::isinf(sum.high), c.heavy) << s.dist << " " << s.p1;
        if (!c.heavy) {
            EXPECT_GE(sum.high, drawn[runs - runs / 100]) << s.dist << " " << s.p1;
        }
    }
}

// A self-similar gap: the mean time between the packets of its sources,
// from the load its sources are given, or from MinGap when that is longer;
// the low bound, the closest its packets can come on average, is never
// above it, and no two packets come closer than one packet's line time.
TEST(GapMean, ASelfSimilarGapTakesItsRateFromMinGapLoadAndSources)
{
    struct SelfSim {
        double minGapUs, load;
        long srcs;
    };
    for (const SelfSim& s : std::vector<SelfSim>{{10, 200, 4}, {10, 2000, 1}, {5000, 1000, 2}}) {
        setRandomSeed(31, 5);
        PatternRecord p = gap_of("self_sim", -1, -1, -1);
        p.selfSim = true;
        p.MinGap = s.minGapUs;
        p.OnShape = 1.9;
        p.OffShape = 1.9;
        p.Load = s.load;
        p.Srcs = s.srcs;
        Generator g;
        g.build(s.minGapUs, 1.9, 1.9, static_cast<double>(s.load), s.srcs);
        const int steps = 400000;
        const double start = g.currentTime();
        double shortest = INFINITY;
        for (int i = 0; i < steps; ++i) {
            const double before = g.currentTime();
            g.step();
            shortest = std::min(shortest, (g.currentTime() - before) / 12500000);
        }
        const double drawn = (g.currentTime() - start) / 12500000 / steps;
        EXPECT_NEAR(gap_mean(p).high, drawn, 0.25 * drawn) << s.minGapUs << " us, " << s.load << " IOPS";
        EXPECT_LE(gap_mean(p).low, drawn) << s.minGapUs << " us, " << s.load << " IOPS";
        EXPECT_GE(shortest, 520 / 12500000.0 * 0.999) << s.minGapUs << " us, " << s.load << " IOPS";
    }
}

} // namespace
