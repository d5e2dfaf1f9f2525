/*
 * Derives the array data buses' rate in KB/s from a width in bits and a clock in MHz, read from
 * the storage device two levels above the caller, and refuses any rate not above 0.
 */
#include "array/CswBusRate.h"

#include <cmath>

#include "sim/cModule.h"
#include "sim/cPar.h"

double csw_bus_rate_of(double widthBits, double clockMhz)
{
    // Bytes per cycle times cycles per second, in KB: 64 bits at 100 MHz gives 64 / 8 * 1e8 / 1024
    // = 781250 KB/s.
    return widthBits / 8 * clockMhz * 1e6 / 1024;
}

bool csw_bus_transfers_end(double widthBits, double clockMhz)
{
    const double rate = csw_bus_rate_of(widthBits, clockMhz);
    // A positive but tiny rate can still overflow the division to infinity, so both tests are
    // needed.
    return rate > 0 && std::isfinite(MAX_CSW_BUS_PENDING_BYTES / 1024 / rate);
}

double csw_bus_rate(const cModule* module)
{
    cModule* device = module->parentModule()->parentModule();
    if (!device)
        module->error("---> %s is not inside a storage device", module->fullPath().c_str());
    const double width = device->par("cswBusWidth").doubleValue();
    const double clock = device->par("cswBusClock").doubleValue();
    const double rate = csw_bus_rate_of(width, clock);
    // A zero rate would make every transfer last for ever.
    if (!(rate > 0))
        module->error("---> Invalid cache-switch bus rate: cswBusWidth %g bits at cswBusClock %g MHz of %s", width,
                      clock, device->fullPath().c_str());
    return rate;
}
