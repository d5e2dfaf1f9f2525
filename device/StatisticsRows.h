#pragma once

// The bytes of a row of each periodic statistics file, line end included,
// as its writer lays it out: what the statistics volume counts a row at. A
// test holds them to the rows a run writes.
namespace statistics_rows {

inline constexpr double TIME_COLUMN = 15 + 1;
inline constexpr double CPU_GROUP = 25;         // a processor's share and time
inline constexpr double IO_OPEN_ROW = 214;      // three groups of six counters
inline constexpr double BUS_UTIL_ROW = 31;      // a peripheral bus's share and time
inline constexpr double CSW_COLUMN = 15;        // a cache switch's bus throughput
inline constexpr double EE_STAT_ROW = 135;      // a pair's frame counts and delays
inline constexpr double DSK_STAT_ROW = 146;     // a disk's counters and times
inline constexpr double IO_GEN_COLUMN = 22;     // a stream's I/Os and data
inline constexpr double SW_PORT_THRU = 27;      // per port: Tx and Rx
inline constexpr double SW_TRAFFIC_CENTRE = 37; // the time and the centre's latency and frames
inline constexpr double SW_TRAFFIC_PORT = 37;   // per port: payload and frames each way
inline constexpr double ASIC_CENTRE = 40 + 1;   // the time and the centre
inline constexpr double ASIC_PORT = 47;
inline constexpr double RT_COLUMN = 7;      // one routing entry
inline constexpr double NS_COLUMN = 12;     // one name-server identifier
inline constexpr double NS_LABEL = 25 + 1;  // a group's label, or a rule's margin
inline constexpr double SNAPSHOT_HEAD = 50; // "SimTime ---> ... entries found ..."

} // namespace statistics_rows
