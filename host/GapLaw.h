#pragma once

// What a distribution's draws are when a stream takes their absolute values
// as gaps, in ms. Most draws have a finite variance, so that the sum of many
// lies close to their count times `mean`. Where the variance is infinite (a
// Pareto shape at or below 2, Cauchy, Student's t of one or two degrees) the
// sum of many is ruled by its largest few and lies far below count x mean,
// or the mean is infinite: such a law gives `below`, the share of absolute
// draws at or below a gap, from which the typical sum is reckoned.
struct GapLaw {
    double mean = 0; // of the absolute draws; infinite where it is
    double (*below)(double ms, double p1, double p2, double p3) = nullptr;
    double p1 = 0, p2 = 0, p3 = 0;

    // The absolute draw at or below which a share `u` of them lie.
    double quantile(double u) const;
};

// The laws of the distributions whose parameters the plain formulas do not
// cover: each returns the law of its absolute draws.
namespace gap_laws {
GapLaw uniform(double min, double max);
GapLaw normal(double mean, double deviation);
GapLaw truncnormal(double mean, double deviation);
GapLaw student_t(double degrees);
GapLaw cauchy(double location, double scale);
GapLaw weibull(double scale, double shape);
GapLaw pareto_shifted(double shape, double scale, double shift);
} // namespace gap_laws
