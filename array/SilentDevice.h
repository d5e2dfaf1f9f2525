#pragma once

#include <string>

class cModule;

// Told at the end of a run: a storage device none of whose LUNs was ever
// announced to a host whose IO Generation Tables name them, so that none of
// their streams ran, when a step on the way takes a millisecond or more. The
// warning names the LUNs and the slowest step on the way between those hosts
// (through the ports they share a zone with) and the device: the longest
// task of a processor,
// port engine, switch port ASIC or control centre on the cables between
// them, of the device's control-memory processor, or the device's cache
// switch delay (CswDelay), with its figure and where it is set. `teller` is
// the device's control-memory processor, which raises the errors of reading
// the files; `confFile` is the device's configuration file.
void tell_if_silent(const cModule* teller, cModule* device, const std::string& confFile, const std::string& cpuModel,
                    cModule* ctrlMemProcessor);
