#pragma once

#include "device/RunHorizon.h"
#include "host/IoGenTable.h"

// The mean time between two I/Os of a stream, in seconds, as its gap pattern
// makes it: the mean of the absolute draws, or for a "self_sim" gap the mean
// time between two packets of its source set. The bounds are one where the
// mean is known; where it is infinite (a Pareto shape at or below 1, Cauchy,
// Student's t of one degree) the low bound is the median of the draws, and
// for a "self_sim" gap it is the closest its packets can come.
GapBounds gap_mean(const PatternRecord& gap);
