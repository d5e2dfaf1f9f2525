/*
 * Maps each distribution name a workload pattern may use to a draw on a numbered random generator
 * and to the gap law of its draws, and checks parameters before any draw. The row order of the
 * table fixes the indices that dist_func_index returns, that draw_dist_func dispatches on and that
 * the numeric cases of dist_param_fault name, so moving or inserting a row shifts all three. Draw
 * lambdas convert whole-number parameters with as_int or as_unsigned, and gap lambdas floor them
 * with whole, so for non-negative inputs a mean comes from the count the draw uses.
 */
#include "host/DistFunc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "sim/Distributions.h"
#include "sim/cRNG.h"

namespace {

int as_int(double value)
{
    // NaN is caught first because std::clamp passes NaN through unchanged to the cast.
    if (std::isnan(value))
        return 0;
    // Clamps before the cast because converting a double outside int's range is undefined;
    // fractions truncate toward zero, so 3.9 gives 3, -2.7 gives -2 and -1e20 gives INT_MIN.
    return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

unsigned as_unsigned(double value)
{
    if (std::isnan(value))
        return 0;
    // Negative values become 0, so -3 gives 0, 7.8 gives 7 and 5e9 gives UINT_MAX.
    return static_cast<unsigned>(std::clamp(value, 0.0, double(UINT_MAX)));
}

double whole(double value, double most)
{
    // Floors after clamping to [0, most], so 4.7 gives 4 and -1 gives 0.
    return std::floor(std::clamp(value, 0.0, most));
}

GapLaw mean_of(double ms)
{
    // Builds a law from its mean alone, with none of the tail data that gap_laws adds for
    // heavy-tailed draws.
    return {ms};
}

} // namespace

// A shape or scale of 0 leaves a distribution at one point, which the
// kernel's draws refuse: exponential of mean 0, gamma_d of shape or scale 0
// and weibull of scale 0 give 0, beta gives 0 for alpha1 0 and 1 for alpha2
// 0, and pareto_shifted of scale 0 gives minus its shift. Integer draws
// have the means of their clamped parameters.
const DistFuncEntry distFunc[DIST_FUNC_NUM] = {
    {"uniform", 2, [](int rng, double p1, double p2, double) { return uniform(p1, p2, rng); },
     [](double p1, double p2, double) { return gap_laws::uniform(p1, p2); }},
    {"exponential", 1, [](int rng, double p1, double, double) { return p1 > 0 ? exponential(p1, rng) : 0; },
     [](double p1, double, double) { return mean_of(p1); }},
    {"normal", 2, [](int rng, double p1, double p2, double) { return normal(p1, p2, rng); },
     [](double p1, double p2, double) { return gap_laws::normal(p1, p2); }},
    {"truncnormal", 2, [](int rng, double p1, double p2, double) { return truncnormal(p1, p2, rng); },
     [](double p1, double p2, double) { return gap_laws::truncnormal(p1, p2); }},
    {"gamma_d", 2, [](int rng, double p1, double p2, double) { return p1 > 0 && p2 > 0 ? gamma_d(p1, p2, rng) : 0; },
     [](double p1, double p2, double) { return mean_of(p1 > 0 && p2 > 0 ? p1 * p2 : 0); }},
    {"beta", 2,
     [](int rng, double p1, double p2, double) { return p1 > 0 && p2 > 0 ? beta(p1, p2, rng) : (p1 > 0 ? 1 : 0); },
     [](double p1, double p2, double) { return mean_of(p1 > 0 && p2 > 0 ? p1 / (p1 + p2) : (p1 > 0 ? 1 : 0)); }},
    {"erlang_k", 2, [](int rng, double p1, double p2, double) { return erlang_k(as_unsigned(p1), p2, rng); },
     [](double, double p2, double) { return mean_of(p2); }},
    {"chi_square", 1, [](int rng, double p1, double, double) { return chi_square(as_unsigned(p1), rng); },
     [](double p1, double, double) { return mean_of(whole(p1, UINT_MAX)); }},
    {"student_t", 1, [](int rng, double p1, double, double) { return student_t(as_unsigned(p1), rng); },
     [](double p1, double, double) { return gap_laws::student_t(whole(p1, UINT_MAX)); }},
    {"cauchy", 2, [](int rng, double p1, double p2, double) { return cauchy(p1, p2, rng); },
     [](double p1, double p2, double) { return gap_laws::cauchy(p1, p2); }},
    {"triang", 3, [](int rng, double p1, double p2, double p3) { return triang(p1, p2, p3, rng); },
     [](double p1, double p2, double p3) { return mean_of((p1 + p2 + p3) / 3); }},
    {"lognormal", 2, [](int rng, double p1, double p2, double) { return std::exp(normal(p1, p2, rng)); },
     [](double p1, double p2, double) { return mean_of(std::exp(p1 + p2 * p2 / 2)); }},
    {"weibull", 2, [](int rng, double p1, double p2, double) { return p1 > 0 ? weibull(p1, p2, rng) : 0; },
     [](double p1, double p2, double) { return gap_laws::weibull(p1, p2); }},
    {"pareto_shifted", 3,
     [](int rng, double p1, double p2, double p3) { return p2 > 0 ? pareto_shifted(p1, p2, p3, rng) : -p3; },
     [](double p1, double p2, double p3) { return gap_laws::pareto_shifted(p1, p2, p3); }},
    {"intuniform", 2,
     [](int rng, double p1, double p2, double) { return double(intuniform(as_int(p1), as_int(p2), rng)); },
     [](double p1, double p2, double) { return mean_of((whole(p1, INT_MAX) + whole(p2, INT_MAX)) / 2); }},
    {"bernoulli", 1,
     [](int rng, double p1, double, double) {
         // The draw is 1.0 when p1 exceeds the generator's integer draw divided by 2147483647,
         // else 0.0, so a larger p1 makes 1 more likely; the gap law caps the mean at 1 to match.
         return p1 > static_cast<double>(genk_intrand(rng)) / 2147483647 ? 1.0 : 0.0;
     },
     [](double p1, double, double) { return mean_of(std::min(p1, 1.0)); }},
    {"binomial", 2, [](int rng, double p1, double p2, double) { return double(binomial(as_int(p1), p2, rng)); },
     [](double p1, double p2, double) { return mean_of(whole(p1, INT_MAX) * std::min(p2, 1.0)); }},
    {"geometric", 1, [](int rng, double p1, double, double) { return double(geometric(p1, rng)); },
     [](double p1, double, double) { return mean_of(p1 > 0 ? std::min((1 - p1) / p1, double(INT_MAX)) : 0); }},
    {"negbinomial", 2, [](int rng, double p1, double p2, double) { return double(negbinomial(as_int(p1), p2, rng)); },
     [](double p1, double p2, double) {
         // The mean is n(1-p)/p with n floored, capped at INT_MAX, and 0 when p is not above 0: n
         // 3 and p 0.25 give 3 * 0.75 / 0.25 = 9.
         return mean_of(p2 > 0 ? std::min(whole(p1, INT_MAX) * (1 - p2) / p2, double(INT_MAX)) : 0);
     }},
    {"poisson", 1, [](int rng, double p1, double, double) { return double(poisson(p1, rng)); },
     [](double p1, double, double) { return mean_of(std::min(p1, double(INT_MAX))); }},
    {"const_size", 1, [](int, double p1, double, double) { return p1; },
     [](double p1, double, double) { return mean_of(p1); }},
    {"seq_block", 1, [](int, double p1, double, double) { return p1; },
     [](double p1, double, double) { return mean_of(p1); }},
    {"const_gap", 1, [](int, double p1, double, double) { return p1; },
     [](double p1, double, double) { return mean_of(p1); }},
    {"self_sim", 5, [](int, double, double, double) { return double(NAN); },
     [](double, double, double) { return mean_of(0); }},
};

double draw_dist_func(int index, int rng, double p1, double p2, double p3)
{
    // An index outside the table yields NaN, the same no-draw value self_sim returns, instead of
    // reading past the array.
    return index >= 0 && index < DIST_FUNC_NUM ? distFunc[index].draw(rng, p1, p2, p3) : NAN;
}

int dist_func_index(const char* name)
{
    // Linear scan with an exact, case-sensitive comparison; the first matching row wins.
    for (int i = 0; i < DIST_FUNC_NUM; ++i)
        if (std::strcmp(distFunc[i].name, name) == 0)
            return i;
    return -1;
}

const char* dist_param_fault(int index, double p1, double p2, double p3)
{
    // Written as two comparisons so that NaN, which fails both, is refused.
    const auto probability = [](double p) { return p >= 0 && p <= 1; };
    // Case labels are row indices of distFunc (0 uniform, 3 truncnormal, 13 pareto_shifted, and so
    // on); rows with no case, such as exponential, gamma_d and 20 upward, accept any parameters,
    // as does an index outside the table.
    switch (index) {
    case 0: return p1 > p2 ? "min above max" : nullptr;
    case 3:
        // With zero deviation a negative truncnormal mean has no non-negative part to cut to; any
        // other case falls through to the deviation check shared with normal and lognormal.
        if (p2 == 0 && p1 < 0)
            return "a negative mean needs a standard deviation above 0";
        [[fallthrough]];
    case 2:
    case 11: return p2 >= 0 ? nullptr : "standard deviation must be >= 0";
    case 5: return p1 > 0 || p2 > 0 ? nullptr : "alpha1 and alpha2 must not both be 0: each draw would be 0 / 0";
    case 12: return p2 > 0 ? nullptr : "shape (Par2) must be > 0: each draw divides by it";
    case 13: return p1 > 0 ? nullptr : "shape (Par1) must be > 0: each draw divides by it";
    case 6:
        // The converted value is tested, not p1 itself, so 0.5 or NaN become 0 and fail; !(p2 > 0)
        // also refuses NaN.
        if (as_unsigned(p1) < 1 || !(p2 > 0))
            return "k must be >= 1 and the mean > 0";
        // Because as_unsigned clamps, a k of 5e9 passes the first test as UINT_MAX and is refused
        // here rather than drawn with a smaller k.
        return p1 <= UINT_MAX ? nullptr : "k must be at most 4294967295";
    case 7:
    case 8:
        if (as_unsigned(p1) < 1)
            return "degrees of freedom must be >= 1";
        return p1 <= UINT_MAX ? nullptr : "degrees of freedom must be at most 4294967295";
    case 9: return p2 > 0 ? nullptr : "scale must be > 0";
    case 10: return p1 <= p2 && p2 <= p3 ? nullptr : "needs min <= mode <= max";
    case 14:
        // Compares the truncated bounds the draw will use, so min 2.9 and max 2.1 both become 2
        // and pass.
        if (as_int(p1) > as_int(p2))
            return "min above max";
        return p2 <= INT_MAX ? nullptr : "max must be at most 2147483647";
    case 15: return probability(p1) ? nullptr : "probability must be within [0,1]";
    case 16:
        // n is converted with as_int just as the draw converts it, so a fractional or NaN n is
        // judged by the count actually drawn.
        if (as_int(p1) < 0 || !probability(p2))
            return "needs n >= 0 and a probability within [0,1]";
        return p1 <= INT_MAX ? nullptr : "n must be at most 2147483647";
    case 17: return p1 > 0 && p1 <= 1 ? nullptr : "probability must be within (0,1]";
    case 18:
        if (as_int(p1) < 0 || !(p2 > 0 && p2 <= 1))
            return "needs n >= 0 and a probability within (0,1]";
        return p1 <= INT_MAX ? nullptr : "n must be at most 2147483647";
    case 19: return p1 >= 0 && p1 <= 1073741824.0 ? nullptr : "mean must be within [0,1073741824]";
    default: return nullptr;
    }
}
