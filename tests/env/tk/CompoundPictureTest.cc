/*
 * Checks how draw_compound turns a compound module into a picture: module boxes placed from
 * display strings or on a default grid, connections with computed end points, bends and colours,
 * gates on the border, and a legend of cable colours. The first two tests draw the PingPong
 * network of the PingPongRun fixture after editing its display strings. CablingPicture builds its
 * own site of three modules in a row, with border gates cabled to a module outside. Connections
 * are looked up by a key made from the ids of the gate they start at and of its module, the same
 * key that message_path gives for each picture a message crosses.
 */
#include <cmath>
#include <set>
#include <stdexcept>

#include "env/tk/CompoundPicture.h"
#include "tests/env/tk/PingPongRun.h"
#include "tests/shared/TestModules.h"

namespace {

using CompoundPictureTest = PingPongRun;

// Ping's box spans x 80 to 120 and y 65 to 95 around its centre (100, 80). Pong has no size of its
// own and is drawn 40 by 40. As index 2 of a row with spacing 60, its centre moves from x 100 to
// 100 + 2 × 60 = 220.
TEST_F(CompoundPictureTest, BoxesLinesAndBackgroundFollowTheDisplayStrings)
{
    module("PingPong")->setBackgroundDisplayString("o=#ffffff;p=10,10;b=600,400");
    module("PingPong.Ping")->setDisplayString("i=ping;p=100,80;b=40,30");
    cModule* pong = module("PingPong.Pong");
    pong->setDisplayString("p=100,200,row,60");
    pong->setIndex(2, 3); // placed as the third of a row
    module("PingPong.Ping")->gate("out")->setDisplayString("o=#008080");

    CompoundPicture pic = draw_compound(*module("PingPong"));
    EXPECT_EQ(pic.background, "#ffffff");
    EXPECT_DOUBLE_EQ(pic.width, 600);
    EXPECT_DOUBLE_EQ(pic.height, 400);
    ASSERT_EQ(pic.modules.size(), 2u);
    const DrawnModule& ping = pic.modules[0];
    EXPECT_EQ(ping.name, "Ping");
    EXPECT_EQ(ping.type, "Ping");
    EXPECT_EQ(ping.icon, "ping");
    EXPECT_DOUBLE_EQ(ping.x, 100);
    EXPECT_DOUBLE_EQ(ping.y, 80);
    EXPECT_DOUBLE_EQ(ping.w, 40);
    EXPECT_DOUBLE_EQ(ping.h, 30);
    const DrawnModule& p = pic.modules[1];
    EXPECT_EQ(p.name, "Pong[2]");
    EXPECT_EQ(p.icon, ""); // drawn as a labelled box
    EXPECT_DOUBLE_EQ(p.x, 220);
    EXPECT_DOUBLE_EQ(p.y, 200);
    EXPECT_DOUBLE_EQ(p.w, 40);

    ASSERT_EQ(pic.connections.size(), 2u);
    // The centre line runs from (100, 80) to (220, 200) at 45°. Shifted 4 px to one side by
    // (2.828, −2.828), it leaves Ping's right edge x 120 at y 94.343 and meets Pong's top y 180 at
    // x 205.657. The way back, shifted the other way, leaves Pong's left edge x 200 at y 185.657
    // and enters Ping's bottom y 95 at x 109.343.
    const DrawnConnection& out = pic.connections[0];
    EXPECT_EQ(out.fromId, ping.id);
    EXPECT_EQ(out.toId, p.id);
    EXPECT_EQ(out.colour, "#008080");
    // The way there and the way back run 4 px either side of the line
    // between the centres, each end where its line leaves the box.
    EXPECT_DOUBLE_EQ(out.x1, 120);
    EXPECT_NEAR(out.y1, 94.343, 1e-3);
    EXPECT_NEAR(out.x2, 205.657, 1e-3);
    EXPECT_DOUBLE_EQ(out.y2, 180);
    // Only Ping's out gate was given a colour, yet the way back, from Pong's out gate, is teal
    // too.
    const DrawnConnection& back = pic.connections[1];
    EXPECT_DOUBLE_EQ(back.x1, 200);
    EXPECT_NEAR(back.y1, 185.657, 1e-3);
    EXPECT_NEAR(back.x2, 109.343, 1e-3);
    EXPECT_DOUBLE_EQ(back.y2, 95);
    EXPECT_EQ(back.colour, "#008080") << "the way back joins the same kinds of module";
    EXPECT_EQ(back.gateName, "out");
}

// Without display strings, the two modules sit 100 px apart in a row at y 60, starting at x 60.
// The picture reaches 60 px beyond the last centre each way (160 + 60 = 220, 60 + 60 = 120), and
// with no o= the background is #e0e0e0.
TEST_F(CompoundPictureTest, ModulesWithoutPositionsGoOnAGridAndTheSizeFitsThem)
{
    CompoundPicture pic = draw_compound(*module("PingPong"));
    ASSERT_EQ(pic.modules.size(), 2u);
    EXPECT_DOUBLE_EQ(pic.modules[0].x, 60);
    EXPECT_DOUBLE_EQ(pic.modules[1].x, 160);
    EXPECT_DOUBLE_EQ(pic.modules[1].y, 60);
    EXPECT_DOUBLE_EQ(pic.width, 220);
    EXPECT_DOUBLE_EQ(pic.height, 120);
    EXPECT_EQ(pic.background, "#e0e0e0");
}

} // namespace

namespace {

// A site with three modules in a row and two gates of its own, joined to a
// module outside it.
class CablingPicture : public KernelTest {
  protected:
    // A, Blocker and B sit on y 100 at x 50, 150 and 250, so a straight A to B cable would cross
    // Blocker. B gets two in gates and one out gate: in[1] takes the cable from port_in and out[0]
    // feeds port_out. Other, outside the site, closes both loops, with its out[0] going to port_in
    // and port_out going to its in[0].
    void SetUp() override
    {
        KernelTest::SetUp();
        site = new cCompoundModule("Site", root);
        site->addGate("port_in", 'I');
        site->addGate("port_out", 'O');
        site->setBackgroundDisplayString("b=300,200");
        auto nothing = [](LambdaModule&) {};
        a = addModule("A", nothing, site);
        blocker = addModule("Blocker", nothing, site);
        b = addModule("B", nothing, site);
        other = addModule("Other", nothing);
        a->setDisplayString("p=50,100");
        blocker->setDisplayString("p=150,100");
        b->setDisplayString("p=250,100");
        connect(a, 0, b, 0);
        a->gate("out", 0)->setDisplayString("o=#008080");
        b->setGateSize("in", 2);
        b->setGateSize("out", 1);
        site->gate("port_in")->connectTo(b->gate("in", 1));
        b->gate("out", 0)->connectTo(site->gate("port_out"));
        other->setGateSize("out", 1);
        other->setGateSize("in", 1);
        other->gate("out", 0)->connectTo(site->gate("port_in"));
        site->gate("port_out")->connectTo(other->gate("in", 0));
    }
    // Throwing rather than returning lets EXPECT_NO_THROW test whether a key was drawn, and makes
    // a missing cable fail the test instead of yielding a bad reference.
    const DrawnConnection& from(const CompoundPicture& pic, const std::string& key)
    {
        for (const DrawnConnection& c : pic.connections)
            if (c.key == key)
                return c;
        throw std::runtime_error("no connection " + key);
    }
    // The key is "k", the id of the gate's module, "_" and the gate's id; a module of id 5 and a
    // gate of id 2 give "k5_2".
    static std::string key(const cGate* g)
    {
        return "k" + std::to_string(g->ownerModule()->id()) + "_" + std::to_string(g->id());
    }
    cModule* site = nullptr;
    cModule *a = nullptr, *blocker = nullptr, *b = nullptr, *other = nullptr;
};

TEST_F(CablingPicture, GatesSitOnTheBorderAndLinesGoRoundIconsInTheirWay)
{
    CompoundPicture pic = draw_compound(*site);
    // Both gates sit on the right border at x 300, the picture's width, 8 px apart about B's y
    // 100: port_in at 92 and port_out at 108.
    ASSERT_EQ(pic.gates.size(), 2u);
    // Both gates serve B, nearest the right-hand border: side by side there.
    for (const DrawnGate& g : pic.gates) {
        EXPECT_EQ(g.side, 'r') << g.name;
        EXPECT_DOUBLE_EQ(g.x, 300);
    }
    EXPECT_EQ(pic.gates[0].name, "port_in");
    EXPECT_DOUBLE_EQ(pic.gates[0].y, 92);
    EXPECT_DOUBLE_EQ(pic.gates[1].y, 108);

    // A cable from a border gate has fromId -1, and one to a border gate has toId -1. The inward
    // cable ends at 270, B's right edge: the centre 250 plus half of 40.
    const DrawnConnection& inward = from(pic, key(site->gate("port_in")));
    EXPECT_EQ(inward.fromId, -1);
    EXPECT_EQ(inward.toId, b->id());
    EXPECT_DOUBLE_EQ(inward.x1, 300);
    EXPECT_DOUBLE_EQ(inward.y1, 92);
    EXPECT_DOUBLE_EQ(inward.x2, 270) << "ends at B's box";
    const DrawnConnection& outward = from(pic, key(b->gate("out", 0)));
    EXPECT_EQ(outward.toId, -1);
    EXPECT_DOUBLE_EQ(outward.y2, 108);

    // A to B would cross the blocker: the line bends round it.
    const DrawnConnection& across = from(pic, key(a->gate("out", 0)));
    // The single bend sits at Blocker's x 150 and at least 30 px above or below the line y 100.
    ASSERT_EQ(across.bends.size(), 1u);
    EXPECT_DOUBLE_EQ(across.bends[0].first, 150);
    EXPECT_GE(std::fabs(across.bends[0].second - 100), 30);

    // Redrawn on a teal background, the teal A to B cable is drawn in #808080 instead.
    site->setBackgroundDisplayString("b=300,200;o=#008080");
    CompoundPicture onTeal = draw_compound(*site);
    EXPECT_EQ(from(onTeal, key(a->gate("out", 0))).colour, "#808080")
        << "a cable in the background's colour is drawn grey";

    // The legend has one entry per pair of module kinds, in this order: the border cables in black
    // first, then the cables between simple modules in their teal.
    ASSERT_EQ(pic.legend.size(), 2u);
    EXPECT_EQ(pic.legend[0].colour, "#000000");
    EXPECT_EQ(pic.legend[0].text, "cSimpleModule - border gate");
    EXPECT_EQ(pic.legend[1].colour, "#008080");
    EXPECT_EQ(pic.legend[1].text, "cSimpleModule - cSimpleModule");
}

TEST_F(CablingPicture, EachPairOfModuleKindsHasOneColourInTheCablesAndTheLegend)
{
    // Two more cables between simple modules, both red: three cables of
    // one pair, in two colours.
    connect(blocker, 0, a, 0);
    // Blocker's out 0 goes to A's in 0 and its out 1 to B's in 2. With A's teal cable, that makes
    // two red cables and one teal between simple modules, and the majority colour, red, is used
    // for all three.
    connect(blocker, 1, b, 2);
    blocker->gate("out", 0)->setDisplayString("o=#ff0000");
    blocker->gate("out", 1)->setDisplayString("o=#ff0000");
    CompoundPicture pic = draw_compound(*site);
    EXPECT_EQ(from(pic, key(a->gate("out", 0))).colour, "#ff0000") << "drawn as most cables of its pair are";
    EXPECT_EQ(from(pic, key(blocker->gate("out", 1))).colour, "#ff0000");
    EXPECT_EQ(from(pic, key(site->gate("port_in"))).colour, "#000000") << "a cable to the border keeps black";
    ASSERT_EQ(pic.legend.size(), 2u);
    EXPECT_EQ(pic.legend[0].colour, "#000000");
    EXPECT_EQ(pic.legend[0].text, "cSimpleModule - border gate");
    EXPECT_EQ(pic.legend[1].colour, "#ff0000");
    EXPECT_EQ(pic.legend[1].text, "cSimpleModule - cSimpleModule");

    // Among equals the first cable met gives the colour.
    blocker->gate("out", 1)->setDisplayString("o=#0000ff");
    CompoundPicture even = draw_compound(*site);
    for (const DrawnConnection& c : even.connections) {
        if (c.fromId != -1 && c.toId != -1) {
            EXPECT_EQ(c.colour, from(even, key(a->gate("out", 0))).colour) << c.key;
        }
    }
    std::set<std::string> texts;
    for (const LegendEntry& e : even.legend)
        EXPECT_TRUE(texts.insert(e.text).second) << e.text << " has two colours";
}

TEST_F(CablingPicture, CablesJoiningTwoModulesRunSideBySide)
{
    // Blocker is moved up to y 20, out of the way. A to B twice and B to A once give three cables,
    // drawn level at y 92, 100 and 108 in the order of the expected list, with no bends.
    blocker->setDisplayString("p=150,20");
    connect(a, 1, b, 2);
    connect(b, 1, a, 0);
    CompoundPicture pic = draw_compound(*site);
    // A to B twice and B to A once: 8 px apart, about the line between them.
    struct {
        const cGate* from;
        double y;
    } expected[] = {{a->gate("out", 0), 92}, {a->gate("out", 1), 100}, {b->gate("out", 1), 108}};
    for (const auto& e : expected) {
        const DrawnConnection& c = from(pic, key(e.from));
        EXPECT_TRUE(c.bends.empty()) << c.key;
        EXPECT_DOUBLE_EQ(c.y1, e.y) << c.key;
        EXPECT_DOUBLE_EQ(c.y2, e.y) << c.key;
    }
}

TEST_F(CablingPicture, CablesLeaveRoomForTheNamesBelowTheIcons)
{
    // With Blocker at (150, 60) and B below A at (50, 250), the A to B cable runs straight down
    // from A's bottom edge at 120, clear of Blocker.
    blocker->setDisplayString("p=150,60");
    b->setDisplayString("p=50,250");
    CompoundPicture unnamed = draw_compound(*site);
    EXPECT_TRUE(from(unnamed, key(a->gate("out", 0))).bends.empty()) << "the blocker's box is above the line";
    EXPECT_DOUBLE_EQ(from(unnamed, key(a->gate("out", 0))).y1, 120);

    // Names 10 px a letter, 15 px high, kept 7 px clear below the box.
    NameMetrics names{[](const std::string& name) { return 10.0 * name.size(); }, 15};
    // With B back at (250, 100), the line y 100 passes below Blocker's box, which ends at y 80.
    // But Blocker's name, 70 px wide and 15 px high and set 7 px below the box, covers y 87 to
    // 102, so the line must bend.
    b->setDisplayString("p=250,100");
    CompoundPicture named = draw_compound(*site, names);
    EXPECT_FALSE(from(named, key(a->gate("out", 0))).bends.empty()) << "the blocker's name is in the way";
    b->setDisplayString("p=50,250");
    // With B below A again, the cable now starts at 143 instead of 120, past A's name.
    const CompoundPicture below = draw_compound(*site, names);
    const DrawnConnection& down = from(below, key(a->gate("out", 0)));
    EXPECT_DOUBLE_EQ(down.y1, 143) << "starts below A's name";
}

TEST_F(CablingPicture, AMessagesPathNamesEveryPictureItCrosses)
{
    // message_path takes the sender's module and gate ids, then the receiver's. From Other to B,
    // the message crosses the root picture on Other's cable and then the site on the cable from
    // port_in; the way back lists the site first.
    std::vector<PathHop> path = message_path(other->id(), other->gate("out", 0)->id(), b->id(), b->gate("in", 1)->id());
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].compoundId, root->id());
    EXPECT_EQ(path[0].key, key(other->gate("out", 0)));
    EXPECT_EQ(path[1].compoundId, site->id());
    EXPECT_EQ(path[1].key, key(site->gate("port_in")));
    // The keys are those of the drawn cables.
    EXPECT_NO_THROW(from(draw_compound(*root), path[0].key));
    EXPECT_NO_THROW(from(draw_compound(*site), path[1].key));

    std::vector<PathHop> back = message_path(b->id(), b->gate("out", 0)->id(), other->id(), other->gate("in", 0)->id());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].compoundId, site->id());
    EXPECT_EQ(back[1].compoundId, root->id());
    // A gate id of -1 at both ends is a self-message, which crosses no cable. A to Other has no
    // route. Both give an empty path.
    EXPECT_TRUE(message_path(b->id(), -1, b->id(), -1).empty()) << "a self-message";
    EXPECT_TRUE(message_path(a->id(), a->gate("out", 0)->id(), other->id(), other->gate("in", 0)->id()).empty())
        << "no connection leads there";
}

} // namespace
