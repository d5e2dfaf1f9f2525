#include "host/GapLaw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = 3.14159265358979323846;

double normal_cdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double normal_density(double x)
{
    return std::exp(-x * x / 2) / std::sqrt(2 * PI);
}

// The share of Cauchy(p1, p2) draws within [-x, x].
double cauchy_below(double x, double p1, double p2, double)
{
    return (std::atan((x - p1) / p2) - std::atan((-x - p1) / p2)) / PI;
}

// Student's t of two degrees: within [-x, x].
double student2_below(double x, double, double, double)
{
    return x / std::sqrt(2 + x * x);
}

double weibull_below(double x, double scale, double shape, double)
{
    return -std::expm1(-std::pow(x / scale, shape));
}

// b / U^(1/a) lies at or below y with 1 - (b/y)^a, from b on.
double pareto_cdf(double y, double a, double b)
{
    return y < b ? 0 : 1 - std::pow(b / y, a);
}

// |b / U^(1/a) - c| at or below x: the Pareto draw within [c - x, c + x].
double pareto_below(double x, double a, double b, double c)
{
    return pareto_cdf(c + x, a, b) - (c - x > b ? pareto_cdf(c - x, a, b) : 0);
}

GapLaw heavy(double mean, double (*below)(double, double, double, double), double p1, double p2, double p3 = 0)
{
    return {mean, below, p1, p2, p3};
}

} // namespace

// Bisection: upward by doubling, then between the bounds, geometrically
// where they span orders of magnitude.
double GapLaw::quantile(double u) const
{
    double low = 0, high = 1;
    while (below(high, p1, p2, p3) < u && high < DBL_MAX / 2)
        high *= 2;
    if (below(high, p1, p2, p3) < u)
        return DBL_MAX;
    for (int step = 0; step < 200 && high > low * (1 + 1e-12); ++step) {
        const double mid = low > 0 && high / low > 4 ? std::sqrt(low * high) : (low + high) / 2;
        (below(mid, p1, p2, p3) < u ? low : high) = mid;
    }
    return high;
}

namespace gap_laws {

GapLaw uniform(double min, double max)
{
    return {(min + max) / 2};
}

// The mean of |N(m, s)|.
GapLaw normal(double m, double s)
{
    if (!(s > 0))
        return {std::fabs(m)};
    return {s * std::sqrt(2 / PI) * std::exp(-m * m / (2 * s * s)) + m * (1 - 2 * normal_cdf(-m / s))};
}

// The mean of N(m, s) cut to its non-negative part.
GapLaw truncnormal(double m, double s)
{
    if (!(s > 0))
        return {std::max(m, 0.0)};
    return {m + s * normal_density(m / s) / normal_cdf(m / s)};
}

// The mean of |T| for n >= 2 degrees; one degree is Cauchy's.
GapLaw student_t(double n)
{
    if (n < 2)
        return heavy(INF, cauchy_below, 0, 1);
    const double mean =
        2 * std::sqrt(n) * std::exp(std::lgamma((n + 1) / 2) - std::lgamma(n / 2)) / (std::sqrt(PI) * (n - 1));
    if (n < 3)
        return heavy(mean, student2_below, 0, 0);
    return {mean};
}

GapLaw cauchy(double location, double scale)
{
    return heavy(INF, cauchy_below, location, scale);
}

// A shape so small that the second moment overflows is taken as heavy.
GapLaw weibull(double scale, double shape)
{
    if (!(scale > 0))
        return {0};
    const double mean = scale * std::tgamma(1 + 1 / shape);
    if (std::isfinite(mean) && std::isfinite(std::tgamma(1 + 2 / shape)))
        return {mean};
    return heavy(std::isfinite(mean) ? mean : INF, weibull_below, scale, shape);
}

// b / U^(1/a) - c, made absolute: its mean is 2F(u0) - F(1), where F is
// the integral of the draw over U and u0 the U at which the draw is 0.
GapLaw pareto_shifted(double a, double b, double c)
{
    if (!(b > 0))
        return {std::fabs(c)};
    double mean = INF;
    if (a > 1) {
        const auto F = [&](double u) { return b * std::pow(u, 1 - 1 / a) / (1 - 1 / a) - c * u; };
        const double u0 = c > b ? std::pow(b / c, a) : 1;
        mean = 2 * F(u0) - F(1);
    }
    if (a > 2)
        return {mean};
    return heavy(mean, pareto_below, a, b, c);
}

} // namespace gap_laws
