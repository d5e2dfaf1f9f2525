#pragma once

// The limit that cut the run short, named as its setting in omnetpp.ini:
// "sim-time-limit" or "cpu-time-limit", or as the machine's limit that the
// run was about to reach: "memory limit", "disk space limit" or "CPU time
// limit" (ulimit -t), or "signal"
// for a signal that asked it to end; null for a
// run that ended by itself (its events ran out or the model ended it). What
// a run stopped by a limit left undone is reported at its end by that name.
const char* stopping_limit();

// Whether the run was cut short by something other than its
// sim-time-limit: a stop that can come at any time, time 0 included, where
// its cut is as much to tell as at any other time.
bool stopped_short_of_sim_time_limit();
