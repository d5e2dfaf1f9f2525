// The memory watch fed scripted readings: a memory group's files as the
// kernel writes them, and the room of a burst read at the run's checks,
// checked against what the end of the run keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "sim/MemoryHeadroom.h"
#include "sim/ResourceWatch.h"
#include "sim/RoomTrend.h"
#include "tests/shared/ScratchDirectory.h"

namespace {

constexpr size_t MB = size_t{1} << 20;
constexpr uint64_t CHECK = RoomTrend::kCheckEvents;

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// A group's use leaves out its file pages, dirty and under write-back too,
// which the kernel writes out and drops; pages in memory only stay the run's.
struct GroupCase {
    const char* name;
    int version;
    const char* limit;
    const char* stat;
    size_t used;
};
const GroupCase groupCases[] = {
    {"v2 anon only", 2, "memory.max", "anon 300000000\nfile 0\nshmem 0\n", 300000000},
    {"v2 a page cache of rows", 2, "memory.max",
     "anon 100000000\nfile 200000000\nfile_dirty 120000000\nfile_writeback 30000000\nshmem 0\ninactive_file "
     "10000000\n",
     100000000},
    {"v2 tmpfs pages stay", 2, "memory.max", "anon 100000000\nfile 200000000\nshmem 50000000\n", 150000000},
    {"v1 a page cache of rows", 1, "memory.limit_in_bytes",
     "cache 1\nrss 1\ntotal_cache 200000000\ntotal_rss 100000000\ntotal_dirty 150000000\ntotal_writeback "
     "20000000\ntotal_shmem 0\ntotal_inactive_file 5000000\n",
     100000000},
};

TEST(MemoryWatch, GroupUseLeavesOutFilePages)
{
    for (const GroupCase& c : groupCases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        ASSERT_NO_FATAL_FAILURE(dir.make("memory_group"));
        write_file(dir.file(c.limit), "536870912\n");
        write_file(dir.file(c.version == 2 ? "memory.current" : "memory.usage_in_bytes"), "300000000\n");
        write_file(dir.file("memory.stat"), c.stat);
        const MemoryHeadroom::Limit l = MemoryHeadroom::ofGroup(dir.path().string(), "/run", c.version);
        EXPECT_EQ(l.used, c.used);
        EXPECT_EQ(l.room, 536870912 - c.used);
        EXPECT_NE(l.name.find(c.limit), std::string::npos) << l.name;
    }
}

// The room of a run whose memory grows `growth` bytes an event from the
// start, in huge pages of 2 MB, read at every check the kernel makes (each
// kCheckEvents events at most, at wall times as irregular as a busy machine
// gives): the watch calls it short before the growth reaches the reserve
// kept for the end, and not long before.
struct BurstCase {
    const char* name;
    size_t limit;
    size_t start; // in use at the first check
    double growth;
};
const BurstCase burstCases[] = {
    {"48 MB, the fastest burst", 48 * MB, 31 * MB, 352},
    {"128 MB, a slow growth", 128 * MB, 40 * MB, 40},
    {"512 MB, the fastest burst", 512 * MB, 33 * MB, 352},
    {"512 MB, the fastest growth", 512 * MB, 33 * MB, ResourceWatch::kFastestMemoryGrowth},
    {"768 MB, the fastest burst", 768 * MB, 33 * MB, 352},
};

TEST(MemoryWatch, BurstStopsWithRoomForItsEndAtAnyLoad)
{
    const size_t reserve = 8 * MB;
    for (const BurstCase& c : burstCases)
        for (double wallStep : {0.001, 0.3}) {
            SCOPED_TRACE(std::string(c.name) + ", checks " + std::to_string(wallStep) + " s apart");
            RoomTrend trend(ResourceWatch::kFastestMemoryGrowth);
            const auto used_after = [&](uint64_t events) {
                const size_t grown = static_cast<size_t>(c.growth * static_cast<double>(events - CHECK));
                return c.start + (grown + 2 * MB - 1) / (2 * MB) * (2 * MB);
            };
            bool stopped = false;
            double now = 0;
            for (uint64_t events = CHECK; used_after(events) < c.limit; events += CHECK) {
                now += events % (3 * CHECK) ? wallStep : 10 * wallStep;
                if (!trend.readDue(events, now))
                    continue;
                const size_t room = c.limit - used_after(events);
                if (trend.shortAfter(events, now, room, reserve)) {
                    EXPECT_GE(room, reserve) << "the end's room was taken";
                    EXPECT_LT(room, reserve + 4 * c.growth * CHECK + 4 * MB) << "stopped long before the limit";
                    stopped = true;
                    break;
                }
            }
            EXPECT_TRUE(stopped) << "the group reached its limit";
        }
}

// The first reading has no rate: it assumes the fastest growth, so room
// that the next check's worth of events could take at that rate is short,
// and the next reading comes at the next check.
TEST(MemoryWatch, FirstReadingAssumesTheFastestGrowth)
{
    const size_t reserve = 8 * MB;
    const double fastest = ResourceWatch::kFastestMemoryGrowth;
    const size_t nextCheck = static_cast<size_t>(fastest * CHECK);
    struct Case {
        const char* name;
        size_t room;
        bool isShort;
        bool readAtNextCheck;
    } cases[] = {
        {"less than a check's worth at the fastest rate", reserve + nextCheck - 1, true, false},
        {"a little more than that", reserve + nextCheck + MB, false, true},
        {"ample", reserve + 100 * nextCheck, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomTrend trend(fastest);
        EXPECT_EQ(trend.shortAfter(CHECK, 0, c.room, reserve), c.isShort);
        if (!c.isShort) {
            EXPECT_EQ(trend.readDue(2 * CHECK, 0.01), c.readAtNextCheck);
        }
    }
}

// Memory still for long, then a burst: the still rate of 0 does not put
// the next reading off past what the fastest growth would take.
TEST(MemoryWatch, StillMemoryIsReadBeforeTheFastestGrowthCouldFillIt)
{
    const size_t reserve = 8 * MB;
    const double fastest = ResourceWatch::kFastestMemoryGrowth;
    RoomTrend trend(fastest);
    const size_t room = 200 * MB;
    ASSERT_FALSE(trend.shortAfter(CHECK, 0, room, reserve));
    ASSERT_FALSE(trend.shortAfter(3 * CHECK, 0.01, room, reserve));
    uint64_t events = 3 * CHECK;
    while (!trend.readDue(events, 0.02) && events < 1000 * CHECK)
        events += CHECK;
    const double taken = fastest * static_cast<double>(events - 3 * CHECK);
    EXPECT_LE(taken + fastest * CHECK, static_cast<double>(room - reserve));
    EXPECT_GT(events, 4 * CHECK) << "ample room is not read at every check";
}

} // namespace
