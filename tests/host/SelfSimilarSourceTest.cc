/*
 * Checks a traffic generator whose Pareto ON/OFF sources sit in a linked list kept in order of
 * each source's next time, with step serving the head. Generator::build makes the sources from a
 * minimum gap, the ON and OFF shapes and a source count, and swaps out shapes and loads that fall
 * outside their range. InsertInOrder puts a source ahead of any already queued at the same time.
 * Each test reseeds random stream 31 before building, so the drawn times repeat from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/Generator.h"
#include "sim/Distributions.h"
#include "sim/cRNG.h"

namespace {

// Follows the links from first along next, so the vector is in serving order, head first.
std::vector<Source*> inOrder(const Generator& g)
{
    std::vector<Source*> out;
    for (DLinkable* e = g.sources().first; e; e = e->next)
        out.push_back(static_cast<Source*>(e));
    return out;
}

// Only id and time are set, so InsertInOrder can be checked without build drawing random times.
SourcePareto* sourceAt(short id, double time)
{
    auto* s = new SourcePareto;
    s->id = id;
    s->time = time;
    return s;
}

TEST(SelfSimilarSource, ShapesOutsideTheOpenIntervalAreTakenAsOneAndAHalf)
{
    setRandomSeed(31, 3);
    Generator wide, edge, inside;
    wide.build(10, 2.5, 2.5, 20000, 1);
    edge.build(10, 1, 2, 20000, 1);
    inside.build(10, 1.2, 1.7, 20000, 1);
    // The bounds 1 and 2 are replaced just like 2.5, so the interval is open; 1.2 and 1.7 lie
    // inside it and stay.
    EXPECT_EQ(inOrder(wide)[0]->onShape, 1.5);
    EXPECT_EQ(inOrder(wide)[0]->offShape, 1.5);
    EXPECT_EQ(inOrder(edge)[0]->onShape, 1.5);
    EXPECT_EQ(inOrder(edge)[0]->offShape, 1.5);
    EXPECT_EQ(inOrder(inside)[0]->onShape, 1.2);
    EXPECT_EQ(inOrder(inside)[0]->offShape, 1.7);
    // 10 us is 125 byte times.
    EXPECT_EQ(inOrder(inside)[0]->minGap, 125);
    // The slot is 512 plus the minimum gap: 512 + 125 = 637.
    EXPECT_EQ(inOrder(inside)[0]->slot, 637);
}

TEST(SelfSimilarSource, ALoadOutsideTheOpenUnitIntervalIsTakenAsAHalf)
{
    // Sets the slot to 512 + minGap, as build does, so SetLoad sees the same inputs it would after
    // a build.
    auto offScale = [](double load, long minGap = 0) {
        SourcePareto s;
        s.minGap = minGap;
        s.slot = 512 + minGap;
        s.SetLoad(load);
        return s.offScale;
    };
    const double half = offScale(0.5);
    EXPECT_GT(half, 0);
    EXPECT_EQ(offScale(0), half);
    EXPECT_EQ(offScale(1), half);
    EXPECT_EQ(offScale(3), half);
    // A lighter load has longer silences.
    EXPECT_GT(offScale(0.25), half);
    // Never below the minimum gap, even when the packets alone would pass
    // the load.
    EXPECT_EQ(offScale(0.9, 1000000), 1000000);
}

TEST(SelfSimilarSource, AMinimumGapAboveTwoAndAHalfMillisecondsNeitherWrapsNorOverflows)
{
    setRandomSeed(31, 5);
    Generator g;
    g.build(5000, 1.5, 1.5, 100, 1);
    // 5000 us at 12.5 bytes per us is 62500, and the slot is 62500 + 512 = 63012; both are above
    // 32767.
    EXPECT_EQ(inOrder(g)[0]->minGap, 62500);
    EXPECT_EQ(inOrder(g)[0]->slot, 63012);
}

TEST(SelfSimilarSource, EqualTimesAreServedLaterInsertedFirst)
{
    Generator g;
    g.InsertInOrder(sourceAt(0, 5000));
    g.InsertInOrder(sourceAt(1, 5000));
    g.InsertInOrder(sourceAt(2, 3000));
    g.InsertInOrder(sourceAt(3, 9000));
    std::vector<short> ids;
    for (Source* s : inOrder(g))
        ids.push_back(s->id);
    // 3000 comes first. Of the two sources at 5000, id 1 was inserted later and so comes before id
    // 0. currentTime is the head's time.
    EXPECT_EQ(ids, (std::vector<short>{2, 1, 0, 3}));
    EXPECT_EQ(g.sources().count, 4);
    EXPECT_EQ(g.currentTime(), 3000);
}

// Many sources, a good share of them starting inside their ON time at 0:
// each step serves the source of the smallest time and, among equal times,
// the one placed last, as a scan over all of them finds it; the list stays
// in that order; and the build tells how far it is every 4096 sources.
TEST(SelfSimilarSource, ManySourcesAreServedInTimeOrderTheLastPlacedFirstAmongEqualTimes)
{
    setRandomSeed(31, 7);
    Generator g;
    std::vector<long> reported;
    // The callback fires every 4096 built sources, so 9000 sources report 4096 and 8192.
    g.build(0, 1.9, 1.1, 2000000, 9000, [&](long built) { reported.push_back(built); });
    EXPECT_EQ(reported, (std::vector<long>{4096, 8192}));
    const std::vector<Source*> all = inOrder(g);
    ASSERT_EQ(all.size(), 9000u);
    // By id: the number of placements before the source's last one. The
    // build places the sources in the order of their ids.
    std::vector<long> lastPlaced(all.size());
    // At the start each id has been placed once, in id order, so its last placement number equals
    // its id.
    for (size_t id = 0; id < lastPlaced.size(); ++id)
        lastPlaced[id] = static_cast<long>(id);
    long placements = static_cast<long>(all.size());
    const auto servedFirst = [&](const Source* a, const Source* b) {
        return a->time < b->time || (a->time == b->time && lastPlaced[a->id] > lastPlaced[b->id]);
    };
    int stepsAmongEqualTimes = 0;
    for (int step = 0; step < 3000; ++step) {
        const Source* expected = all[0];
        for (const Source* s : all)
            if (servedFirst(s, expected))
                expected = s;
        const Source* head = static_cast<const Source*>(g.sources().first);
        ASSERT_EQ(head, expected) << step;
        const Source* next = static_cast<const Source*>(head->next);
        // Counts the steps where a tie was really decided, so the tie-breaking rule is shown to
        // matter more than 100 times.
        stepsAmongEqualTimes += next && next->time == head->time;
        // Serving a source places it again, so it takes the next placement number before step
        // moves it.
        lastPlaced[head->id] = placements++;
        g.step();
    }
    EXPECT_GT(stepsAmongEqualTimes, 100);
    const std::vector<Source*> after = inOrder(g);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end(), servedFirst));
    EXPECT_EQ(g.sources().count, 9000);
}

TEST(SelfSimilarSource, WithoutSourcesTheTimeStaysAtZero)
{
    Generator g;
    // With no sources, step has nothing to serve, so the time and the packet count stay at zero.
    g.build(10, 1.5, 1.5, 20000, 0);
    g.step();
    EXPECT_EQ(g.currentTime(), 0);
    EXPECT_EQ(g.packets(), 0);
}

TEST(SelfSimilarSource, AStartInsideTheOnTimeBeginsAtZeroWithPartOfABurstLeft)
{
    setRandomSeed(31, 11);
    int onStarts = 0, offStarts = 0;
    for (int i = 0; i < 200; ++i) {
        SourcePareto s;
        s.minGap = 0;
        s.slot = 512;
        s.onShape = 1.2;
        s.offShape = 1.9;
        s.SetLoad(0.5);
        s.Reset();
        // A source that starts inside its ON time begins at time 0; either way at least one packet
        // remains.
        EXPECT_GE(s.remaining, 1);
        if (s.time == 0)
            ++onStarts;
        else
            ++offStarts;
    }
    EXPECT_GT(onStarts, 0);
    EXPECT_GT(offStarts, 0);
}

TEST(SelfSimilarSource, EachUniformTakesExactlyOneDrawOfGeneratorThirtyOne)
{
    setRandomSeed(31, 99);
    cRNG expected = randomGenerator(31);
    const cRNG other = randomGenerator(30);
    for (int i = 0; i < 5; ++i) {
        const double u = unit_open();
        EXPECT_GE(u, 0);
        EXPECT_LT(u, 1);
    }
    setRandomSeed(31, 99);
    for (int i = 0; i < 5; ++i)
        intuniform(1, 0x0FFFFFFF, 31);
    // The state after five intuniform draws must equal the state after five unit_closed draws from
    // the same seed, so each takes the same single draw; stream 30 must not move.
    expected = randomGenerator(31);
    setRandomSeed(31, 99);
    for (int i = 0; i < 5; ++i)
        unit_closed();
    EXPECT_EQ(randomGenerator(31), expected);
    EXPECT_EQ(randomGenerator(30), other);
}

TEST(SelfSimilarSource, PacketsLeaveInTimeOrderAtLeastAPacketApart)
{
    setRandomSeed(31, 21);
    Generator g;
    g.build(0, 1.4, 1.3, 400000, 8);
    ASSERT_EQ(g.sources().count, 8);
    double previous = -1e300;
    for (int i = 0; i < 500; ++i) {
        const double t = g.currentTime();
        // Each step moves the time forward by at least 520, with 1e-6 allowed for floating-point
        // error.
        EXPECT_GE(t, previous + 520 - 1e-6) << i;
        previous = t;
        g.step();
    }
    EXPECT_EQ(g.packets(), 500);
    // Every packet counts as 512 bytes.
    EXPECT_EQ(g.bytes(), 500 * 512.0);
    EXPECT_EQ(g.sources().count, 8);
}

} // namespace
