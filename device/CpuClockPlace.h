#pragma once

#include <string>

class cModule;

// The processor that gives the FC-4 layers of `device` their time: a host's
// "Cpu" or an array board's "ChipCpu"; null when the device has neither.
cModule* fc4_processor(cModule* device);

// "CPU_Clock is 0.1 MHz, field 1 of line 8 in section [1] of the file
// \"HostCpu.ini\"": the clock of `device`'s FC-4 processor and where its
// model sets it; empty when the device has no such processor or model.
// With `memClock` also the MEM_Clock: "CPU_Clock is 1000 MHz and MEM_Clock
// 0.1 MHz, fields 1 and 2 of line 8 ...". `reader` raises the errors of
// reading the timing file.
std::string cpu_clock_place(const cModule* reader, cModule* device, bool memClock = false);

// The same for any CPU model by name, with the clocks it was read with:
// "CPU_Clock is 0.01 MHz and MEM_Clock 100 MHz, fields 1 and 2 of line 5 in
// section [1] of the file \"FcHba2G.ini\"".
std::string model_clock_place(const cModule* reader, const std::string& cpuModel, double cpuClock, double memClock);

// The line of `cpuModel`'s timing file whose section [2] row is `task`; 0
// when there is none.
long model_task_line(const cModule* reader, const std::string& cpuModel, const std::string& task);
