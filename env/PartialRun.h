#pragma once

// A run that a signal ends, or that stops part-way: the graphical program's
// window closed mid-run, or a signal before the run's first event. The
// signal only marks the run; the kernel ends it once the events of the
// current simulated time are done, so that no module is left in the middle
// of its work, and the environment then ends it here.

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, and SIGPIPE sent by another
// process, end the run at the end of the current simulated instant; a
// SIGPIPE of the program's own write to a closed pipe (its output read by
// `head -1`) is passed over, and the write's lines are dropped. A call a
// signal finds waiting is not taken up again: during the set-up it fails,
// and the set-up ends as interrupted. A repeat within a second of the first
// is the same request (timeout(1) signals the program and then its process
// group); one that comes later ends the program at once, as it would
// without this.
void catch_interrupt_signals();

// Ends a run that a signal ended after its first event: prints
// "Interrupted at t=... s after N events" on stderr, writes the run's
// finish files as at a limit and prints its closing line on stderr.
// Returns the exit code, 128 + the signal (130 for SIGINT, 143 for SIGTERM).
int finish_signalled_run();

// Ends a run that stopped part-way: prints "Interrupted at t=... s after N
// events" on stderr, lets every module tidy what the end of a run tidies
// (the run's temporary files) and writes no finish files. Returns the exit
// code: 128 + the signal that stopped the run, or `exitCodeWithoutSignal`
// when no signal did (a closed window).
int end_partial_run(int exitCodeWithoutSignal = 1);

// The same for a run whose modules are abandoned already (a set-up that
// failed): prints the line and returns the exit code.
int report_partial_run(int exitCodeWithoutSignal = 1);
