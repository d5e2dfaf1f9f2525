#pragma once

#include "device/RunHorizon.h"
#include "host/GapLaw.h"
#include "host/IoGenTable.h"

// The law of a gap pattern's draws, from the distribution's own entry
// beside its draw (DistFunc); a "self_sim" gap has none of its own.
GapLaw gap_law(const PatternRecord& gap);

// The mean time between two I/Os of a stream, in seconds, as its gap pattern
// makes it: the mean of the absolute draws, or for a "self_sim" gap the mean
// time between two packets of its source set (its low bound the closest its
// packets can come). Infinite where the mean is.
GapBounds gap_mean(const PatternRecord& gap);

// How long `count` gaps of the pattern take together, in seconds. The low
// bound is their typical sum: count x mean where the draws' variance is
// finite; where it is not, the larger of count x the mean of the draws cut
// at the gap that one in `count` passes and the median of the largest of
// `count` draws, each at most the median of the sum, which the largest few
// draws rule. The high bound is twice count x mean, which a sum of finite
// variance rarely passes, and infinite where the variance is; `likely` is
// count x mean where the variance is finite, else the typical sum. For a "self_sim" gap the low bound is
// `count` times the closest its packets come: its OFF times are heavy-tailed,
// so that most streams run short of their mean.
GapBounds gap_sum(const PatternRecord& gap, long count);
