#pragma once

// A run that stops part-way: Ctrl-C or SIGTERM in either program, or the
// graphical program's window closed mid-run. The signal only marks the run;
// the kernel stops it at the next event boundary, so no module is left in
// the middle of an event, and the environment then ends it here.

// SIGINT and SIGTERM stop the run at the next event boundary. A call they
// find waiting is not taken up again: during the set-up it fails, and the
// set-up ends as interrupted. A repeat within a second of the first is the
// same request (timeout(1) signals the program and then its process group);
// one that comes later ends the program at once, as it would without this.
void catch_interrupt_signals();

// Ends a run that stopped part-way: prints "Interrupted at t=... s after N
// events" on stderr, lets every module tidy what the end of a run tidies
// (the run's temporary files) and writes no finish files. Returns the exit
// code: 128 + the signal that stopped the run (130 for SIGINT, 143 for
// SIGTERM), or `exitCodeWithoutSignal` when no signal did (a closed window).
int end_partial_run(int exitCodeWithoutSignal = 1);

// The same for a run whose modules are abandoned already (a set-up that
// failed): prints the line and returns the exit code.
int report_partial_run(int exitCodeWithoutSignal = 1);
