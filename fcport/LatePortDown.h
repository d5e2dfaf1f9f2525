#pragma once

#include <string>

class cModule;

// A second line for a frame that reaches a switch port before its N_Port has
// logged in again after the link went down and came back. The N_Port's FC-4
// layer learns of the link going down only when its device's processor comes
// to the PORT_DOWN, after the work queued before it; a processor slow enough
// (a low CPU_Clock) is still behind when the link is back, and the work
// queued before the link went down goes out ahead of the new fabric login.
// When that is why (the FC-4 layer at the far end of `port`'s cable still
// holds its fabric login), the line names the processor's CPU_Clock and
// where it is set, how long the processor has been behind and how long the
// link stayed down ("\nCPU_Clock is 0.1 MHz, field 1 of line 8 in section
// [1] of the file \"HostCpu.ini\": ..."); else it is empty. `downAt` and
// `upAt` are the simulated times of the link's last failure and return, in
// seconds; `reader` raises the errors of reading the timing file.
std::string late_port_down(const cModule* reader, cModule* port, double downAt, double upAt);
