#pragma once

#include <array>

// The periods of omnetpp.ini, in ms, by which modules write their statistics
// rows: the catalogue bounds them, the run's horizon and its statistics
// volume read them.
inline constexpr std::array<const char*, 9> ROOT_PERIODS = {
    "ioGenTimeScale",  "cpuUtilTimeScale", "busUtilTimeScale", "cchUtilTimeScale",  "ioOpenTimeScale",
    "eeStatTimeScale", "dskStatTimeScale", "swStatTimeScale",  "swCtrUpdTimeScale",
};
