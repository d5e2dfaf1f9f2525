#pragma once

// A run that a signal ends, or that stops part-way: the graphical program's
// window closed mid-run, or a signal before the run's first event. The
// signal only marks the run; the kernel ends it once the events of the
// current simulated time are done, so that no module is left in the middle
// of its work, and the environment then ends it here.

// Every signal that would end the process, and that it can catch, ends the
// run at the end of the current simulated instant: SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM (not the run's own timer), SIGXCPU,
// SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, the real-time signals, and
// SIGPIPE sent by another process. A SIGPIPE of the program's own write to
// a closed pipe (its output read by `head -1`) is passed over, and the
// write's lines are dropped. A signal found ignored at the start (`nohup`,
// a shell's background job) stays ignored. A call a signal finds waiting
// during the set-up is not taken up again: it fails, and the set-up ends
// as interrupted. A repeat, or another signal, is the same request however
// late it comes: the run's end, once begun, writes its files whole (only
// SIGKILL ends the program without its end). The signals a fault of the
// program raises (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP,
// SIGSYS) are left to their handlers.
void catch_interrupt_signals();
// Once the set-up is over: a call the signal cuts short is taken up again.
void let_signals_restart_calls();

// Writes the finish files of a run that ended; an error in them ends the
// program with its message, the run's temporary files removed.
void finish_run();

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
