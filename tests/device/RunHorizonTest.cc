#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/env/CmdenvRun.h"
#include "tests/shared/ScratchDirectory.h"
#include "tests/shared/TestHelpers.h"

// Settings that keep a run going past its work, as a user may write them:
// each is tried in a copy of the shipped test bed, which the whole program
// sets up and starts, and the warnings it gives at set-up are compared with
// what it must say. The copy runs without the shipped link events (unless a
// case gives its own), so that a short sim-time-limit leaves every shipped
// time within it, and each run is cut right after its set-up by a
// cpu-time-limit: what is said of the streams at that cut is left out.
namespace {

struct Edit {
    const char* file;
    const char* from; // the first occurrence is replaced
    const char* to;
};

struct Case {
    std::vector<Edit> edits;
    // The line that takes the place of omnetpp.ini's sim-time-limit.
    const char* general;
    // The warnings the run adds to the shipped bed's, each whole; "%LINE%"
    // stands for the line of the first edit.
    std::vector<std::string> said;
    const char* linkEvents = "";
    bool noStreams = false; // no host has a row in section [3]
};

std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

int line_of(const std::string& text, const std::string& what)
{
    const size_t at = text.find(what);
    return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// `text`, a host's file, without the data rows of its section "[3]".
std::string without_streams(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    enum { BEFORE, HEADER, ROWS, AFTER } at = BEFORE;
    for (std::string line; std::getline(in, line);) {
        if (at == BEFORE && line.rfind("[3]", 0) == 0)
            at = HEADER;
        else if (at == HEADER && !line.empty() && line[0] != ';')
            at = ROWS;
        else if (at == ROWS && line.rfind("[3.1]", 0) == 0)
            at = AFTER;
        else if (at == ROWS)
            continue;
        out += line + "\n";
    }
    return out;
}

// The warnings on stderr, each without its "<!> Warning in module PATH: ".
std::vector<std::string> warnings_of(const std::string& err)
{
    std::vector<std::string> found;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("<!> Warning in module ", 0) == 0)
            found.push_back(line);
    return found;
}

class RunHorizon : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("/tmp/velmora_horizon_XXXXXX", VELMORA_EXAMPLE_DATA));
        for (const char* name : {"omnetpp.ini", "Host1.conf", "Dev1.conf"})
            shipped_.push_back({name, readFile(name)});
        for (int h = 1; h <= 10; ++h)
            hosts_.push_back(readFile("Host" + std::to_string(h) + ".conf"));
        limitLine_ = line_of(shipped_.front().second, "\nsim-time-limit") + 1;
        baseline_ = run({{}, "sim-time-limit = 1s", {}});
    }

    // Runs the case and returns the warnings of its set-up.
    std::vector<std::string> run(const Case& c)
    {
        for (const auto& [name, text] : shipped_)
            writeFile(name, text);
        for (size_t h = 0; h < hosts_.size(); ++h)
            writeFile("Host" + std::to_string(h + 1) + ".conf", c.noStreams ? without_streams(hosts_[h]) : hosts_[h]);
        writeFile("LinkEvents.txt", std::string("; the case's link events\n") + c.linkEvents);
        writeFile("omnetpp.ini", with_general(readFile("omnetpp.ini"), c.general));
        for (const Edit& e : c.edits) {
            const std::string text = replaced(readFile(e.file), e.from, e.to);
            if (&e == &c.edits.front())
                line_ = line_of(text, e.to);
            writeFile(e.file, text);
        }
        const CmdenvOutcome o = runCmdenvWith({"-f", "omnetpp.ini", "--quiet"});
        EXPECT_EQ(o.rc, 0) << o.err;
        std::vector<std::string> added;
        for (const std::string& w : warnings_of(o.err))
            if (w.find("were never generated") == std::string::npos)
                added.push_back(w);
        return added;
    }

    // Runs each case: it says exactly its warnings, each once.
    void expect(const std::vector<Case>& cases)
    {
        EXPECT_EQ(baseline_, std::vector<std::string>{});
        for (const Case& c : cases) {
            const std::vector<std::string> got = run(c);
            std::vector<std::string> want;
            for (std::string s : c.said) {
                for (size_t at; (at = s.find("%LINE%")) != std::string::npos;)
                    s.replace(at, 6, std::to_string(line_));
                want.push_back(s);
            }
            EXPECT_EQ(got, want) << (c.edits.empty() ? c.linkEvents : c.edits.front().to);
        }
    }

    static std::string with_general(const std::string& ini, const std::string& general)
    {
        std::istringstream in(ini);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("sim-time-limit", 0) == 0)
                out += general + "\ncpu-time-limit = 1us\n";
            else if (line.rfind("cpu-time-limit", 0) != 0)
                out += line + "\n";
        }
        return out;
    }

    ScratchDirectory scratch_;
    std::vector<std::pair<std::string, std::string>> shipped_;
    std::vector<std::string> hosts_;
    std::vector<std::string> baseline_;
    int line_ = 0;
    int limitLine_ = 0; // of sim-time-limit in omnetpp.ini

    // " lies beyond sim-time-limit = 1s (omnetpp.ini line 4): ".
    std::string beyond(const char* limit) const
    {
        return std::string(" lies beyond sim-time-limit = ") + limit + " (omnetpp.ini line " +
               std::to_string(limitLine_) + "): ";
    }
};

const std::string MEANWHILE = ", writing its periodic statistics all the while.";

// Each time that lies beyond sim-time-limit is named at set-up with its
// setting, its value and where it stands.
TEST_F(RunHorizon, EachTimeBeyondTheLimitIsNamedWithItsSetting)
{
    const std::string beyond1s = beyond("1s");
    const std::string beyond2s = beyond("2s");
    const std::string toTheLimit = "the run ends only at a period after its work is done, so it can go on to the limit";
    const char* const ioGen = "<!> Warning in module Velmora.DataCtr1.Host1.IoGen: ";
    const char* const cmc = "<!> Warning in module Velmora.DataCtr1.Dev1.CtrlMemCch.CtrlMemCpu: ";
    expect({
        {{{"Host1.conf", "DC1_ORA_DATA    500     0 ", "DC1_ORA_DATA    500     2000 "}},
         "sim-time-limit = 1s",
         {ioGen +
          std::string("---> Line %LINE%, field 3 \"2000\" (StartTime in ms of IO Generation Table Gen[0], LUN "
                      "\"DC1_ORA_DATA\")") +
          beyond1s +
          "the stream would start after the run is cut off there, so none of its 500 IOs is generated, and the "
          "run, waiting for them, goes on to the limit" +
          MEANWHILE + " Please check section [3] of the file \"Host1.conf\""}},
        {{},
         "sim-time-limit = 2s",
         {"<!> Warning in module Velmora.DataCtr1.Host1.NxPort[0].Fc1.TxEvGen: Link Events : "
          "\"DataCtr1.Host1.NxPort[0]\" line 4 \"U 900000000000\", an event at 900000000000 ms," +
          beyond2s + "the run waits for it and goes on to the limit" + MEANWHILE +
          " Please check the file \"LinkEvents.txt\""},
         "@DataCtr1.Host1.NxPort[0]\nD 1200\nU 900000000000\n"},
        {{{"Dev1.conf", "Adapt    0.002     0.001      50 ", "Adapt    0.002     0.001      5000 "}},
         "sim-time-limit = 1s",
         {cmc + std::string("---> Line %LINE%, field 4 \"5000\" (INT_flush in ms)") + beyond1s + toTheLimit +
          MEANWHILE + " Please check section [3.1] of the file \"Dev1.conf\""}},
        {{{"Dev1.conf", "Y       200 ", "Y       3000 "}},
         "sim-time-limit = 1s",
         {cmc + std::string("---> Line %LINE%, field 2 \"3000\" (INT_clean in ms)") + beyond1s + toTheLimit +
          MEANWHILE + " Please check section [3.2] of the file \"Dev1.conf\""}},
        {{{"omnetpp.ini", "Velmora.evEndDelay = 500", "Velmora.evEndDelay = 5000"}},
         "sim-time-limit = 1s",
         {"<!> Warning in module Velmora.DataCtr1.Host1.NxPort[0].Fc1.TxEvGen: evEndDelay = 5000 ms, which ends the "
          "link events at 5 s (there are none)," +
          beyond1s + "the run waits for it and goes on to the limit" + MEANWHILE +
          " Please check the file \"omnetpp.ini\" line %LINE%"}},
        {{{"omnetpp.ini", "Velmora.swStatTimeScale = 250", "Velmora.swStatTimeScale = 1500"}},
         "sim-time-limit = 1s",
         {"<!> Warning in module Velmora.DataCtr1.Sw1.SwCtrlCtr: swStatTimeScale = 1500 ms" + beyond1s +
          "the run ends only at a period after its work is done, so it can go on to the limit" + MEANWHILE +
          " Please check the file \"omnetpp.ini\" line %LINE%"}},
    });
}

// Without a limit, a period of more than a day can hold the run that long
// past its work; one that starts a stream that long after the rest of the
// workload holds it idle.
TEST_F(RunHorizon, WithoutALimitATimeMoreThanADayPastTheWorkloadIsNamed)
{
    expect({
        {{{"omnetpp.ini", "Velmora.dskStatTimeScale = 250", "Velmora.dskStatTimeScale = 1e11"}},
         "",
         {"<!> Warning in module Velmora.DataCtr1.Dev1.Acp[0].ArrGrp[0].Disk[0]: dskStatTimeScale = 1e+11 ms is more "
          "than a day of simulated time, and no sim-time-limit is set: the run ends only at a period after its work is "
          "done, so it can go on that long past its workload" +
          MEANWHILE + " Please check the file \"omnetpp.ini\" line %LINE%"}},
        {{{"Host1.conf", "DC1_ORA_DATA    500     0 ", "DC1_ORA_DATA    500     1e11 "}},
         "",
         {"<!> Warning in module Velmora.DataCtr1.Host1.IoGen: ---> Line %LINE%, field 3 \"1e11\" (StartTime in ms of "
          "IO Generation Table Gen[0], LUN \"DC1_ORA_DATA\") starts the stream more than a day of simulated time "
          "after the rest of the workload, and no sim-time-limit is set: the run waits for it" +
          MEANWHILE + " Please check section [3] of the file \"Host1.conf\""}},
    });
}

// The estimate: the rows one period writes (one per switch centre, of about
// 1600 bytes) times the periods in the limit.
TEST_F(RunHorizon, AStatisticsPeriodThatWouldWriteGigabytesIsNamedWithTheEstimate)
{
    expect({{{{"omnetpp.ini", "Velmora.swCtrUpdTimeScale = 250", "Velmora.swCtrUpdTimeScale = 5"}},
             "sim-time-limit = 1h",
             {"<!> Warning in module Velmora.DataCtr1.Sw1.SwCtrlCtr: swCtrUpdTimeScale = 5 ms writes about 13.8 GB "
              "over the run: 12 rows each period, of about 1600 bytes, times 7.2e+05 periods in the 3600 s of "
              "sim-time-limit. Please check the file \"omnetpp.ini\" line %LINE%"}}});
}

TEST_F(RunHorizon, ARunWhoseHostsHaveNoWorkloadIsNamed)
{
    Case noWorkload{{},
                    "sim-time-limit = 1s",
                    {"<!> Warning in module Velmora.DataCtr1.Host1.IoGen: No host has a workload (a row in section "
                     "[3] of its configuration file), so nothing ends the run's I/O: it goes on to sim-time-limit" +
                     MEANWHILE.substr(0, MEANWHILE.size() - 1) +
                     ". Please check section [3] of the hosts' files, or set skipScsiIo"}};
    noWorkload.noStreams = true;
    expect({noWorkload});
}

} // namespace
