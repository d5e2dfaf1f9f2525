#pragma once

class cModule;

// The most bytes a data bus of an array counts pending at once.
inline constexpr double MAX_CSW_BUS_PENDING_BYTES = 4294967295.0;

// The transfer rate in KB/s of a bus `widthBits` wide at `clockMhz`.
double csw_bus_rate_of(double widthBits, double clockMhz);

// Whether such a bus moves the most it counts pending in a finite time: a
// rate near 0 gives transfers that never end, which the clock cannot hold.
bool csw_bus_transfers_end(double widthBits, double clockMhz);

// The transfer rate in KB/s of the array's data buses, from the storage
// device's `cswBusWidth` (bits) and `cswBusClock` (MHz). `module` sits two
// levels below the device (a bus or bus selector inside a board or the
// cache-switch fabric). A rate that is not above 0 stops the run.
double csw_bus_rate(const cModule* module);
