#pragma once

// The limit that cut the run short, named as its setting in omnetpp.ini:
// "sim-time-limit" or "cpu-time-limit", or as the machine's limit that the
// run was about to reach: "memory limit" or "disk space limit", or "signal"
// for a signal that asked it to end; null for a
// run that ended by itself (its events ran out or the model ended it). What
// a run stopped by a limit left undone is reported at its end by that name.
const char* stopping_limit();
