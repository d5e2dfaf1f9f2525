// Scripted link events: the link-event file, its echo into the link-event
// configuration file, link-down and link-up on both ends of the cable, and
// the end-of-events mark with the run's evDone and simDone flags.

#include "device/SettingCatalogue.h"
#include "fcport/PortCodes.h"
#include "messages/MsgKinds.h"
#include "tests/fcport/Fc1Fixture.h"

namespace {

// The states() list of one port whose link comes up. The tests join it with failure states to
// spell out a whole run's history.
const std::vector<std::string> bringUp = {"OL1", "OL2", "LR2", "LR3", "AC"};

// Concatenates the given state lists, in order, into one list.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class Fc1LinkEventTest : public Fc1Test {
  protected:
    // The event-file name is set before build(), then DevA and DevB are cabled with the fixture's
    // delay.
    void twoPorts(const char* eventFile)
    {
        root->par("linkEventFile").setStringValue(eventFile);
        addCable("DevA", "TestHost", "DevB", "TestHost", delay);
        build();
    }
    // The echo file's first lines: its title and a rule of 60 '='.
    std::string confHeader() const
    {
        return "Velmora Link Events Configuration ...... \n" + std::string(60, '=') + "\n";
    }
    // One port's block in the echo file: its path, a rule of dashes, the column titles, then one
    // row per event with the type in 15 columns and the time in 20, closed by a rule of '='.
    std::string confPort(const std::string& path, const std::vector<std::pair<const char*, const char*>>& rows) const
    {
        std::string s = "WWPN : " + path + "\n" + std::string(60, '-') + "\n" + col("EventType", 15) +
                        col("SimTime(ms)", 20) + "\n";
        for (const auto& r : rows)
            s += col(r.first, 15) + col(r.second, 20) + "\n";
        return s + std::string(60, '=') + "\n";
    }
    bool flag(const char* name) const { return root->par(name).boolValue(); }

    // A 20 us cable. The link-down times below are one or two of these delays after 1 s.
    const double delay = 2e-5;
};

TEST_F(Fc1LinkEventTest, AScheduledLinkDownAndUpTakesBothEndsDownAndBringsThemBack)
{
    twoPorts("TwoPortLinkEvents.txt");
    // Runs to 2 s, which falls between the down at 1000 ms and the up at 3000 ms, so the link is
    // inspected while it is down.
    run(2.0);
    // The accepted events are echoed with four decimals, left-aligned, and
    // the last one is put on record at the root.
    EXPECT_EQ(readFile("LinkEvConf.txt"),
              confHeader() +
                  confPort("Velmora.DevA.NxPort[0]", {{"PORT_DOWN", "1000.0000"}, {"PORT_UP", "3000.0000"}}));
    EXPECT_FALSE(flag("linkEvConfFileNew"));
    EXPECT_EQ(root->par("lastEvModId").longValue(), fc1("DevA", "TxEvGen")->id());
    EXPECT_DOUBLE_EQ(root->par("lastEvTime").doubleValue(), 3.0);
    // A's transmitter is off: B lost the signal and A, seeing B's NOS,
    // failed the link too; both FC-2s heard LINK_DOWN.
    EXPECT_EQ(states("DevA"), join({bringUp, {"LF1", "LF2"}}));
    EXPECT_EQ(states("DevB"), join({bringUp, {"LF2"}}));
    EXPECT_NEAR(stub("DevB")->times(LINK_DOWN).at(0), 1.0 + delay, 1e-12);
    // A's transmitter goes off at 1 s. B notices one delay later, at 1.00002 s. A fails only when
    // B's answer crosses back, two delays in, at 1.00004 s.
    EXPECT_NEAR(stub("DevA")->times(LINK_DOWN).at(0), 1.0 + 2 * delay, 1e-12);
    EXPECT_EQ(fc1("DevA", "Tx")->par("txStat").longValue(), 10);
    // The failed ends show their link paths off.
    EXPECT_STREQ(fc1("DevB", "Tx")->gate("link_out")->displayString(), "o=#c0c0c0");
    EXPECT_EQ(fc1("DevB", "Tx")->par("actvLinkNum").longValue(), 0);

    // Runs on to the end: the up at 3 s takes both ends through the bring-up states again, with no
    // second LINK_DOWN.
    run();
    EXPECT_EQ(states("DevA"), join({bringUp, {"LF1", "LF2"}, bringUp}));
    EXPECT_EQ(states("DevB"), join({bringUp, {"LF2"}, bringUp}));
    for (const char* dev : {"DevA", "DevB"}) {
        const std::vector<double> ups = stub(dev)->times(LINK_UP);
        ASSERT_EQ(ups.size(), 2u) << dev;
        EXPECT_GT(ups[1], 3.0) << dev;
        EXPECT_EQ(stub(dev)->times(LINK_DOWN).size(), 1u) << dev;
        EXPECT_EQ(port(dev)->par("portStat").longValue(), PS_AC) << dev;
    }
    // Back up, B's outgoing link is drawn in black again and counts one active link.
    EXPECT_STREQ(fc1("DevB", "Tx")->gate("link_out")->displayString(), "o=#000000");
    EXPECT_EQ(fc1("DevB", "Tx")->par("actvLinkNum").longValue(), 1);
    const std::string warn = readFile("Warnings.log");
    EXPECT_NE(warn.find("Velmora.DevA.NxPort[0].Fc1.Tx"), std::string::npos);
    EXPECT_NE(warn.find("ALERT: Transmitter is off!"), std::string::npos);
    EXPECT_NE(warn.find("NOTICE: Transmitter is powered on."), std::string::npos);
}

// A 100 km cable is measured anew when its link comes back at 3 s: the
// delay, a difference of two instants, carries their rounding, and the cable
// keeps the factor it had at the start, trunc(100 / 10) + 1.
TEST_F(Fc1LinkEventTest, ACableKeepsItsSFactWhenItsLinkComesBackLater)
{
    root->par("light_speed").setLongValue(299792);
    root->par("linkEventFile").setStringValue("TwoPortLinkEvents.txt");
    // The one-way delay over 100 km at 299792 km/s, about 333.56 us.
    const double hundredKm = 100.0 / 299792;
    addCable("DevA", "TestHost", "DevB", "TestHost", hundredKm);
    build();
    run(2.0);
    // trunc(100 / 10) + 1 = 11 for both ends.
    for (const char* dev : {"DevA", "DevB"})
        EXPECT_EQ(port(dev)->par("sFact").longValue(), 11) << dev;
    run();
    for (const char* dev : {"DevA", "DevB"}) {
        ASSERT_EQ(stub(dev)->times(LINK_UP).size(), 2u) << dev;
        EXPECT_GT(stub(dev)->times(LINK_UP)[1], 3.0) << dev;
        EXPECT_EQ(port(dev)->par("sFact").longValue(), 11) << dev;
    }
}

TEST_F(Fc1LinkEventTest, AFrameCutOffByTheLinkGoingDownReachesFc2AsAborted)
{
    twoPorts("TwoPortLinkEvents.txt");
    FrameShape split;
    split.splitAfter = 2e-6; // payload and tail come after the transmitter is off
    // The frame starts 1 us before A's link goes down at 1 s. With the split at 2 us, its head is
    // sent before the transmitter turns off and its payload and tail after.
    stub("DevA")->sendFrames(1.0 - 1e-6, 1, split);
    // A second frame at 4 s, after the link came back at 3 s, shows that sending works again.
    stub("DevA")->sendFrames(4.0, 1);
    run();
    Fc2Stub* b = stub("DevB");
    ASSERT_EQ(b->of(FC_FRAME_PAYLOAD).size(), 2u);
    ASSERT_EQ(b->of(FC_FRAME_TAIL).size(), 2u);
    EXPECT_TRUE(b->of(FC_FRAME_PAYLOAD)[0].fakePay);
    EXPECT_EQ(b->of(FC_FRAME_TAIL)[0].eof, static_cast<unsigned long>(EOFa));
    // The aborted tail reaches B at 1 s plus one cable delay, the instant B loses the signal.
    EXPECT_NEAR(b->of(FC_FRAME_TAIL)[0].time, 1.0 + delay, 1e-12);
    // The aborted frame is handed up before the port failure empties the buffer.
    auto position = [b](int kind) {
        for (size_t i = 0; i < b->got.size(); ++i)
            if (b->got[i].kind == kind)
                return i;
        return b->got.size();
    };
    EXPECT_LT(position(FC_FRAME_TAIL), position(LINK_DOWN));
    // After the link is back the next frame arrives whole.
    EXPECT_FALSE(b->of(FC_FRAME_PAYLOAD)[1].fakePay);
    EXPECT_EQ(b->of(FC_FRAME_TAIL)[1].eof, static_cast<unsigned long>(EOFt));
    EXPECT_GT(b->of(FC_FRAME_TAIL)[1].time, 4.0);
}

TEST_F(Fc1LinkEventTest, TheEndOfEventsComesEvEndDelayAfterTheLastEventAndEndsTheRunOnlyWithTheIoDone)
{
    // The same schedule is run twice, with ioDone false and then true. TearDown and SetUp give
    // each round a fresh network.
    for (bool ioDone : {false, true}) {
        SCOPED_TRACE(ioDone ? "I/O done" : "I/O still running");
        TearDown();
        SetUp();
        twoPorts("TwoPortLinkEvents.txt");
        root->par("ioDone").setBoolValue(ioDone);
        // The last event, the up at 3000 ms, plus the 0.5 s evEndDelay puts the end mark at 3.5 s,
        // so at 3.4999 s it has not yet come.
        run(3.4999);
        EXPECT_FALSE(flag("evDone"));
        run();
        EXPECT_TRUE(flag("evDone"));
        // evDone and evEndMsgDone are set in both rounds, but simDone only when ioDone was already
        // set.
        EXPECT_EQ(flag("simDone"), ioDone);
        EXPECT_TRUE(flag("evEndMsgDone"));
    }
}

TEST_F(Fc1LinkEventTest, AFileOfCommentsOnlyEndsTheEventsEvEndDelayAfterTheStart)
{
    twoPorts("NoLinkEvents.txt");
    // With no events the end mark counts from 0, so it falls at 0.5 s: not yet at 0.4999 s, done
    // by 0.5001 s.
    run(0.4999);
    EXPECT_FALSE(flag("evDone"));
    // -1 means no generator has put an event on record.
    EXPECT_EQ(root->par("lastEvModId").longValue(), -1);
    run(0.5001);
    EXPECT_TRUE(flag("evDone"));
    // Nothing to echo, and the link was never touched.
    EXPECT_FALSE(std::filesystem::exists("LinkEvConf.txt"));
    EXPECT_EQ(states("DevA"), bringUp);
}

TEST_F(Fc1LinkEventTest, TheGeneratorWithTheLatestLastEventHoldsTheEndMark)
{
    // Two cables; the events of a port not cabled to this generator's port,
    // and the lines before the first section, are none of its business.
    writeFile("links.txt", "D 7000\n"
                           "@DevA.NxPort[0]\nD 1000\nU 3000\n"
                           "@DevD.NxPort[0]\nD 2000\nU 5000\n");
    root->par("linkEventFile").setStringValue("links.txt");
    addCable("DevA", "TestHost", "DevB", "TestHost", delay);
    addCable("DevC", "TestHost", "DevD", "TestHost", delay);
    build();
    // DevD's last event, at 5000 ms, is later than DevA's at 3000 ms, so DevD's generator holds
    // the mark, due at 5.5 s. The D 7000 above the first section is not counted.
    run(5.4999);
    EXPECT_EQ(root->par("lastEvModId").longValue(), fc1("DevD", "TxEvGen")->id());
    EXPECT_DOUBLE_EQ(root->par("lastEvTime").doubleValue(), 5.0);
    EXPECT_FALSE(flag("evDone"));
    run();
    EXPECT_TRUE(flag("evDone"));
    // Sections are echoed in file order, each with only its own events.
    EXPECT_EQ(readFile("LinkEvConf.txt"),
              confHeader() +
                  confPort("Velmora.DevA.NxPort[0]", {{"PORT_DOWN", "1000.0000"}, {"PORT_UP", "3000.0000"}}) +
                  confPort("Velmora.DevD.NxPort[0]", {{"PORT_DOWN", "2000.0000"}, {"PORT_UP", "5000.0000"}}));
    // Each link went down once and came back.
    for (const char* dev : {"DevA", "DevB", "DevC", "DevD"})
        EXPECT_EQ(stub(dev)->times(LINK_UP).size(), 2u) << dev;
}

TEST_F(Fc1LinkEventTest, LowerCaseCodesAndBlanksAnywhereReadTheSame)
{
    // Blanks inside the path and between letter and time are dropped, and d and u read as D and U.
    // An indented ';' line is a comment, and a ';' note after the time is ignored. The section may
    // name either end of the cable; here it is DevB.
    writeFile("links.txt", "@ DevB . NxPort[0]\nd1000\n  ; indented comment\nu 2500.25 ; a note\n");
    twoPorts("links.txt");
    run(0.1);
    EXPECT_EQ(readFile("LinkEvConf.txt"),
              confHeader() +
                  confPort("Velmora.DevB.NxPort[0]", {{"PORT_DOWN", "1000.0000"}, {"PORT_UP", "2500.2500"}}));
}

TEST_F(Fc1LinkEventTest, AnEventFileWithoutLineEndsStopsTheRunAtItsFirstLine)
{
    // 1 << 20 = 1048576 characters with no line end must still be refused by the 255-character
    // limit.
    writeFile("endless.txt", std::string(1 << 20, 'x'));
    twoPorts("endless.txt");
    EXPECT_EQ(errorOf([&] { run(); }),
              "---> Link Events : found a line longer than 255 characters. Please check the file \"endless.txt\"");
}

// Counts the occurrences of part in text, overlapping ones included, since each search resumes one
// character past the previous hit.
size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Files as other editors save them or people write them: a byte-order mark
// before the first line is read past; an indented event and an event before
// the first port line stay ignored, each warned of once with its line; a
// folder and a file whose lines end in CR alone are refused, naming the file.
TEST_F(Fc1LinkEventTest, FilesSavedByOtherEditorsAreReadWarnedOfOrRefused)
{
    writeFile("links.txt", std::string("\xEF\xBB\xBF@DevA.NxPort[0]\nD 1000\n\tU 2000\nU 3000\n\0D 4000\n", 49));
    twoPorts("links.txt");
    run(0.1);
    EXPECT_EQ(readFile("LinkEvConf.txt"),
              confHeader() +
                  confPort("Velmora.DevA.NxPort[0]", {{"PORT_DOWN", "1000.0000"}, {"PORT_UP", "3000.0000"}}));
    std::string warn = readFile("Warnings.log");
    EXPECT_EQ(count(warn, "Link Events : line 3 \"\tU 2000\" is indented, and an indented line is ignored. Please "
                          "check the file \"links.txt\""),
              1u)
        << warn;
    EXPECT_EQ(count(warn, "Link Events : line 5 \"D 4000\" begins with a NUL byte, so it is ignored. Please check the "
                          "file \"links.txt\""),
              1u)
        << warn;

    TearDown();
    SetUp();
    // D 7000 comes before any port line. Next come a comment, an indented comment and a blank
    // line, then the port line, an indented D 1000 and a plain D 2000.
    writeFile("links.txt", "D 7000\n; a note\n  ; an indented note\n\n@DevA.NxPort[0]\n D 1000\nD 2000\n");
    twoPorts("links.txt");
    run(0.1);
    // Only D 2000 remains, and it becomes the port's first event.
    EXPECT_EQ(readFile("LinkEvConf.txt"),
              confHeader() + confPort("Velmora.DevA.NxPort[0]", {{"PORT_DOWN", "2000.0000"}}));
    warn = readFile("Warnings.log");
    EXPECT_EQ(count(warn, "Link Events : line 1 \"D 7000\" comes before the first port line (\"@...\") and is "
                          "ignored. Please check the file \"links.txt\""),
              1u)
        << warn;
    EXPECT_EQ(count(warn, "Link Events : line 6 \" D 1000\" is indented"), 1u) << warn;
    // Exactly two warnings. The comment lines, indented or not, and the blank line raise none.
    EXPECT_EQ(count(warn, "Link Events"), 2u) << warn;

    TearDown();
    SetUp();
    // A folder given as the event file is refused when it is opened.
    std::filesystem::create_directory("events");
    twoPorts("events");
    EXPECT_EQ(errorOf([&] { run(); }), "---> Couldn't open file \"events\": it is a folder, not a file");

    TearDown();
    SetUp();
    // With CR alone as the line end, the whole file would read as a single port line, so it is
    // refused instead.
    writeFile("links.txt", "@DevA.NxPort[0]\rD 1000\rU 3000\r");
    twoPorts("links.txt");
    EXPECT_EQ(errorOf([&] { run(); }),
              "---> The file \"links.txt\" ends its lines with CR alone, as old Mac editors save them, so that they "
              "read as one line. Please save it with LF line ends");
}

// One bad event file or setting, the three run parameters set with it, and the whole error text
// expected at initialisation.
struct BadEventsCase {
    const char* label;
    const char* file; // null: no file at all
    long maxLinkEv;
    double minEvInt;
    double evEndDelay;
    std::string error;
};

void PrintTo(const BadEventsCase& c, std::ostream* os)
{
    *os << c.label;
}

class Fc1BadLinkEventsTest : public Fc1LinkEventTest, public ::testing::WithParamInterface<BadEventsCase> {};

TEST_P(Fc1BadLinkEventsTest, StopsTheRunAtInitialisation)
{
    const BadEventsCase& c = GetParam();
    if (c.file)
        writeFile("links.txt", c.file);
    root->par("maxLinkEv").setLongValue(c.maxLinkEv);
    root->par("minEvInt").setDoubleValue(c.minEvInt);
    root->par("evEndDelay").setDoubleValue(c.evEndDelay);
    twoPorts("links.txt");
    EXPECT_EQ(errorOf([&] { run(); }), c.error);
    // Every case fails at initialisation, so the clock never leaves 0.
    EXPECT_EQ(simulation.simTime(), 0.0);
}

// A comment line of 2 + 300 = 302 characters, over the limit although it is only a comment.
const std::string longLine = "; " + std::string(300, 'x') + "\n";
// A D event whose time is a 1 followed by 1048576 zeros, with no line end. It must be refused as
// too long, not as a time out of range.
const std::string endlessLine = "@DevA.NxPort[0]\nD 1" + std::string(1 << 20, '0');

// Most cases use maxLinkEv 10, minEvInt 1000 ms and evEndDelay 500 ms. With minEvInt at 1000, U
// 5500 after D 5000 is 500 ms too soon, and so is D 500 measured from 0. DevA and DevB are the two
// ends of one cable, so sections for both clash. Three events exceed a maxLinkEv of 2. The cases
// with an empty file leave only the bad setting to report.
const BadEventsCase badCases[] = {
    {"SectionsForBothEndsOfACable", "@DevB.NxPort[0]\nD 5000\n@DevA.NxPort[0]\nD 5000\n", 10, 1000, 500,
     "---> Link Events : \"Velmora.DevA.NxPort[0]\" and \"Velmora.DevB.NxPort[0]\" cannot coexist. Please check the "
     "file \"links.txt\" and choose only one of them"},
    {"UpTooSoonAfterDown", "@DevA.NxPort[0]\nD 5000\nU 5500\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found wrong timer value for the event \"U 5500\". Inter-events time "
     "should >= 1000.000 ms. Please check the file \"links.txt\"\nLine 3, field 2 \"5500\": an event comes at least "
     "minEvInt, 1000 ms, after the event before it, the first at least that after 0 ms" +
         std::string(RANGES_LISTED)},
    {"FirstDownTooSoonAfterTheStart", "@DevA.NxPort[0]\nD 500\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found wrong timer value for the event \"D 500\". Inter-events time "
     "should >= 1000.000 ms. Please check the file \"links.txt\"\nLine 2, field 2 \"500\": an event comes at least "
     "minEvInt, 1000 ms, after the event before it, the first at least that after 0 ms" +
         std::string(RANGES_LISTED)},
    {"FirstEventUp", "@DevA.NxPort[0]\nU 2000\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" - first event should always be Link Down. Please check the file "
     "\"links.txt\""},
    {"TwoDowns", "@DevA.NxPort[0]\nD 1000\nD 3000\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found consecutive Link Down events. Check the event prior to \"D 3000\". "
     "Please look into the file \"links.txt\" to make a correction"},
    {"TwoUps", "@DevA.NxPort[0]\nD 1000\nU 3000\nU 5000\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found consecutive Link Up events. Check the event prior to \"U 5000\". "
     "Please look into the file \"links.txt\" to make a correction"},
    {"UnknownEvent", "@DevA.NxPort[0]\nX 1000\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found unknown event \"X 1000\". Please check the file \"links.txt\""},
    {"NoSuchPort", "@DevC.NxPort[0]\n", 10, 1000, 500,
     "---> Link Event : found invalid port name \"DevC.NxPort[0]\". Please check the file \"links.txt\"\nLine 1: "
     "Velmora has no module DevC"},
    {"NoSuchPortOnADevice", "; ports\n@DevA.NxPort[0]\nD 5000\n@DevB.NxPort[7]\n", 10, 1000, 500,
     "---> Link Event : found invalid port name \"DevB.NxPort[7]\". Please check the file \"links.txt\"\nLine 4: "
     "Velmora.DevB has no module NxPort[7]"},
    {"AnIndexWithLeadingZeros", "@DevA.NxPort[00]\n", 10, 1000, 500,
     "---> Link Event : found invalid port name \"DevA.NxPort[00]\". Please check the file \"links.txt\"\nLine 1: "
     "\"DevA.NxPort[00]\" names a module only as \"DevA.NxPort[0]\": a module path is written as the module's "
     "own, without leading zeros"},
    {"ACommentOnTheSectionLineIsPartOfThePath", "@DevA.NxPort[0] ; host port\n", 10, 1000, 500,
     "---> Link Event : found invalid port name \"DevA.NxPort[0];hostport\". Please check the file \"links.txt\"\n"
     "Line 1: a port line reads all its printable characters as the path, a ';' comment too: a comment takes a line "
     "of its own"},
    {"TwoSectionsForOnePort", "@DevA.NxPort[0]\nD 1000\n@DevA.NxPort[0]\n", 10, 1000, 500,
     "---> Link Events : found duplicate port name: \"DevA.NxPort[0]\" in the file \"links.txt\""},
    {"MoreEventsThanMaxLinkEv", "@DevA.NxPort[0]\nD 1000\nU 3000\nD 5000\n", 2, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" can setup maximum 2 events. Please check the file \"links.txt\"\nLine 4 "
     "is the port's event 3; maxLinkEv is set as maxLinkEv = 2 in the file \"omnetpp.ini\"" +
         std::string(RANGES_LISTED)},
    {"ALineLongerThan255Characters", longLine.c_str(), 10, 1000, 500,
     "---> Link Events : found a line longer than 255 characters. Please check the file \"links.txt\""},
    {"AnEndlessLine", endlessLine.c_str(), 10, 1000, 500,
     "---> Link Events : found a line longer than 255 characters. Please check the file \"links.txt\""},
    {"TimeNotANumber", "@DevA.NxPort[0]\nD inf\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found wrong timer value for the event \"D inf\". Inter-events time "
     "should >= 1000.000 ms. Please check the file \"links.txt\"\nLine 2, field 2 \"inf\": an event comes at least "
     "minEvInt, 1000 ms, after the event before it, the first at least that after 0 ms" +
         std::string(RANGES_LISTED)},
    // A time is read in full: text after its number is no part of any time.
    {"TimeInHexadecimalIsRefusedForTheTextAfterItsLeadingZero", "@DevA.NxPort[0]\nD 0x1000\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found \"x1000\" after the timer value of the event \"D 0x1000\". Please "
     "check the file \"links.txt\"\nLine 2, field 2 \"0x1000\": an event line is its letter and its time in ms"},
    {"AValueAfterTheTime", "@DevA.NxPort[0]\nD 1200 x\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found \"x\" after the timer value of the event \"D 1200 x\". Please "
     "check the file \"links.txt\"\nLine 2 holds 2 values after the event's letter, where an event line is its "
     "letter and its time in ms"},
    {"TextAfterTheTime", "@DevA.NxPort[0]\nD 1200x\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found \"x\" after the timer value of the event \"D 1200x\". Please "
     "check the file \"links.txt\"\nLine 2, field 2 \"1200x\": an event line is its letter and its time in ms"},
    {"NoTime", "@DevA.NxPort[0]\nD 1200\nU\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found no timer value for the event \"U\". Please check the file "
     "\"links.txt\"\nLine 3 holds the event's letter alone, where an event line is its letter and its time in ms"},
    {"TimeBeyondTheClock", "@DevA.NxPort[0]\nD 2000\nU 1e300\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found timer value out of range for the event \"U 1e300\". Event times "
     "must be within [0,1e+12) ms. Please check the file \"links.txt\"\nLine 3, field 2 \"1e300\": time must be "
     "within [0,1e+12) ms" +
         std::string(RANGES_LISTED)},
    {"TimeTooBigToHold", "@DevA.NxPort[0]\nd1e400\n", 10, 1000, 500,
     "---> Link Events : \"DevA.NxPort[0]\" found timer value out of range for the event \"d1e400\". Event times "
     "must be within [0,1e+12) ms. Please check the file \"links.txt\"\nLine 2, field 2 \"1e400\": time must be "
     "within [0,1e+12) ms" +
         std::string(RANGES_LISTED)},
    {"NoFile", nullptr, 10, 1000, 500, "---> Couldn't open file \"links.txt\": No such file or directory"},
    {"MaxLinkEvBelowOne", "", 0, 1000, 500,
     "---> Invalid \"maxLinkEv\". Value must > 0. Please check the file \"omnetpp.ini\"\nmaxLinkEv = 0 in the file "
     "\"omnetpp.ini\": maxLinkEv must be within [1,2147483647]" +
         std::string(RANGES_LISTED)},
    {"MinEvIntBelowOneSecond", "", 10, 999, 500,
     "---> Invalid \"minEvInt\". Inter-events time must >= 1000ms. Please check the file \"omnetpp.ini\"\n"
     "minEvInt = 999 in the file \"omnetpp.ini\": minEvInt must be within [1000,1e+12] ms" +
         std::string(RANGES_LISTED)},
    {"NegativeEvEndDelay", "", 10, 1000, -1,
     "---> Invalid \"evEndDelay\". Value must >= 0. Please check the file \"omnetpp.ini\"\nevEndDelay = -1 in the "
     "file \"omnetpp.ini\": evEndDelay must be within [0,1e+12) ms" +
         std::string(RANGES_LISTED)},
    {"EvEndDelayBeyondTheClock", "", 10, 1000, 1e300,
     "---> Invalid \"evEndDelay\". Value must be within [0,1e+12) ms. Please check the file \"omnetpp.ini\"\n"
     "evEndDelay = 1e+300 in the file \"omnetpp.ini\": evEndDelay must be within [0,1e+12) ms" +
         std::string(RANGES_LISTED)},
};

// Each case is named by its label in the test output.
INSTANTIATE_TEST_SUITE_P(LinkEventFile, Fc1BadLinkEventsTest, ::testing::ValuesIn(badCases),
                         [](const ::testing::TestParamInfo<BadEventsCase>& info) { return info.param.label; });

} // namespace
