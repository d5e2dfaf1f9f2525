/*
 * Tests the end-to-end statistics in two ways. Alone, it checks how a row is averaged and
 * formatted, and how tables are found by their pair of port addresses and named. Through whole
 * two-host runs built on the FC-2 fixture, it checks which files appear and what row each period
 * writes. It also checks that link-service traffic is left out, that a period not above zero stops
 * the run, and that rows stop once simDone is set. The helpers pad, header and row rebuild the
 * fixed-width text column by column, so each expectation reads as its values.
 */
#include <filesystem>
#include <set>

#include "device/OutputFile.h"
#include "device/SettingCatalogue.h"
#include "fcport/EeStatTable.h"
#include "messages/MsgKinds.h"
#include "tests/fcport/Fc2Fixture.h"

namespace {

// Left-justifies text in a column of width characters. Text as long as the column or longer comes
// back unchanged, so it is never cut.
std::string pad(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The column titles at the widths the rows use, then a rule as wide as all the columns together:
// 18+12+12+12+15+15+18+15+27 = 144.
std::string header()
{
    return pad("SimTime(ms)", 18) + pad("ExchNew", 12) + pad("ExchCom", 12) + pad("FrmRcvd", 12) +
           pad("EeLat(us)", 15) + pad("FrmLen(KB)", 15) + pad("ThruPut(MBps)", 18) + pad("NetDly(us)", 15) +
           pad("NetPath(Domain_IDs)", 27) + "\n" + std::string(144, '-') + "\n";
}

// A stream formatted as every statistics file is.
std::ostringstream formatted()
{
    std::ostringstream out;
    set_output_format(out);
    return out;
}

// A row as the statistics print it: time, three counts, the averages, path.
std::string row(const char* ms, const char* exchNew, const char* exchCom, const char* frmRcvd, const char* eeLat,
                const char* frmLen, const char* thruPut, const char* netDly, const std::string& path = "")
{
    return pad(ms, 18) + pad(exchNew, 12) + pad(exchCom, 12) + pad(frmRcvd, 12) + pad(eeLat, 15) + pad(frmLen, 15) +
           pad(thruPut, 18) + pad(netDly, 15) + path + "\n";
}

TEST(EeStatTableTest, RowsAverageOverTheReceivedFramesAndJoinTheRoute)
{
    EeStatTable t;
    t.exchNew = 2;
    t.exchCom = 1;
    t.frmRcvd = 4;
    t.frmLen = 4 * 2048;
    t.eeLatSum = 4 * 25e-6;
    t.netDlySum = 4 * 20e-6;
    t.route = {3, 7, 12};
    std::ostringstream out = formatted();
    // The time is 0.5 s and the period 0.25 s. Four frames give 4*25e-6/4 = 25 us latency and 20
    // us network delay. 8192/4 = 2048 bytes = 2 KB per frame. 8192 bytes over 0.25 s are 32768
    // B/s, that is 0.03125 MBps with 1 MB as 1048576 bytes. The last argument says whether the
    // route is known.
    write_eestat_row(out, t, 0.5, 0.25, true);
    EXPECT_EQ(out.str(), row("500.0000", "2", "1", "4", "25.000", "2.000", "0.031250", "20.000", "3-->7-->12"));

    std::ostringstream unknown = formatted();
    write_eestat_row(unknown, t, 0.5, 0.25, false);
    EXPECT_EQ(unknown.str(),
              row("500.0000", "2", "1", "4", "25.000", "2.000", "0.031250", "20.000", "path unavailable"));

    // A period without frames shows integer zeros for the averages.
    t.clear_sums();
    // Clearing the sums leaves the route, so an idle period still prints the path.
    EXPECT_EQ(t.route.size(), 3u);
    std::ostringstream idle = formatted();
    write_eestat_row(idle, t, 1.0, 1.0, true);
    EXPECT_EQ(idle.str(), row("1000.0000", "0", "0", "0", "0", "0", "0.000000", "0", "3-->7-->12"));
}

TEST(EeStatTableTest, TablesAreFoundByTheirPairOfPortsAndNamedInDecimal)
{
    cLinkedList queue("EE_STAT_QUE");
    own_eestat_tables(queue);
    // A pair's table is made on its first lookup and found again on the next. The reversed pair is
    // a table of its own, which is why the queue ends up holding two.
    EeStatTable* t = eestat_table(queue, 0x010200, 0x020100);
    EXPECT_EQ(eestat_table(queue, 0x010200, 0x020100), t);
    EXPECT_NE(eestat_table(queue, 0x020100, 0x010200), t);
    EXPECT_EQ(queue.length(), 2);
    // The file is named by both addresses in decimal: 0x010200 is 66048 and 0x020100 is 131328.
    EXPECT_EQ(eestat_file_name(*t), "From_66048_To_131328.EeStat");
    std::ostringstream out = formatted();
    write_eestat_header(out);
    EXPECT_EQ(out.str(), header());
}

// twoHosts gives host A two ports and cables only the first of them to host B's single port, with
// a 1 us cable. A's first port takes address 65792 and B's port takes 66048.
class EeStatTest : public Fc2Test {
  protected:
    // A with two ports, its first one cabled to B's.
    void twoHosts()
    {
        setIni("**.HostA.NxPort[0].addressId = 65792\n**.HostB.NxPort[0].addressId = 66048");
        a = host("HostA", 2);
        b = host("HostB");
        cable(a, 0, b, 0, 1e-6);
    }
    static std::set<std::string> files()
    {
        std::set<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator("out/ee"))
            names.insert(f.path().filename().string());
        return names;
    }
};

TEST_F(EeStatTest, EachPairOfPortsWithTrafficGetsAFileWithARowEveryPeriod)
{
    // A scale of 1000 makes the period 1000 ms, so the 2.5 s run writes rows at 1 s and 2 s and
    // none at 3 s.
    root->par("eeStatTimeScale").setLongValue(1000);
    simulation.setSimTimeLimit(2.5);
    twoHosts();
    scripts[fc4(a)] = loggedIn(ADDR_B, [](Scripted& s) {
        Envelope e;
        e.length = 2048;
        s.out(e.make());
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    run();

    // One frame of 2048 bytes built at 0 and sent after 1 us of
    // segmentation: it takes 19.614 us on the line of 1.0625 Gbaud and 1 us
    // on the cable, and its reception costs 1 us more.
    EXPECT_EQ(readFile("out/ee/From_65792_To_66048.EeStat"),
              header() + row("1000.0000", "1", "1", "1", "22.614", "2.000", "0.001953", "20.614") +
                  row("2000.0000", "0", "0", "0", "0", "0", "0.000000", "0"));
    // The originating side saw its exchange open and end, and no frame.
    EXPECT_EQ(readFile("out/ee/From_66048_To_65792.EeStat"),
              header() + row("1000.0000", "1", "1", "0", "0", "0", "0.000000", "0") +
                  row("2000.0000", "0", "0", "0", "0", "0", "0.000000", "0"));
    // The idle second port of A has no file.
    EXPECT_EQ(files(), (std::set<std::string>{"From_65792_To_66048.EeStat", "From_66048_To_65792.EeStat"}));
}

TEST_F(EeStatTest, LinkServiceTrafficIsNotRecorded)
{
    twoHosts();
    // The script sends as soon as the port is up, with no login. B still receives the one
    // sequence, yet no statistics folder is ever made.
    scripts[fc4(a)] = [](Scripted& s) {
        s.await(PORT_UP);
        Envelope e;
        e.type = 1; // pair 0
        s.out(e.make());
    };
    run();
    EXPECT_EQ(ofKind(got(b), FC_SEQ_PAYLOAD).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("out/ee"));
}

TEST_F(EeStatTest, APeriodThatIsNotAboveZeroEndsTheRunAtStart)
{
    root->par("eeStatTimeScale").setLongValue(0);
    host("HostA");
    // A zero period fails at the start with two messages, the model's own and the range check's,
    // followed by the listed ranges.
    EXPECT_EQ(runError(), "---> Invalid \"eeStatTimeScale\". Must > 0ms. Please check the file \"omnetpp.ini\"\n"
                          "eeStatTimeScale = 0 in the file \"omnetpp.ini\": eeStatTimeScale must be within "
                          "[0.00012,1e+12] ms" +
                              std::string(RANGES_LISTED));
}

TEST_F(EeStatTest, RowsStopWithTheRun)
{
    twoHosts();
    scripts[fc4(a)] = loggedIn(ADDR_B, [this](Scripted& s) {
        s.out(Envelope().make());
        // simDone is set 1.5 ms after the send. The row at 2 ms is still written, but no further
        // tick is armed after it, so the clock stops at 2 ms and no 3 ms row appears.
        s.wait(1.5e-3);
        root->par("simDone").setBoolValue(true);
    });
    scripts[fc4(b)] = loggedIn(ADDR_A);
    simulation.setSimTimeLimit(MAXTIME);
    // With simDone set the writers stop re-arming and the run runs dry.
    EXPECT_EQ(run(), RunOutcome::EVENTS_EXHAUSTED);
    EXPECT_DOUBLE_EQ(simulation.simTime(), 2e-3);
    const std::string text = readFile("out/ee/From_65792_To_66048.EeStat");
    // The leading newline makes the search match the start of a row, not a digit run inside
    // another column.
    EXPECT_NE(text.find("\n2.0000 "), std::string::npos);
    EXPECT_EQ(text.find("\n3.0000 "), std::string::npos);
}

} // namespace
