#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/AddressSanitizer.h"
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
    std::string linkEvents = "";
    bool noStreams = false; // no host has a row in section [3]
    // Whether the warnings that a stream is expected to end past the limit
    // are compared too; else they are left out, as a short limit gives one
    // for nearly every stream.
    bool streamEnds = false;
    // Whether the run goes on to its end rather than being cut after its
    // set-up.
    bool whole = false;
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
        for (const char* name : {"omnetpp.ini", "Host1.conf", "Dev1.conf", "Dev2.conf", "Sw1.conf", "ZoneSet.txt"})
            shipped_.push_back({name, readFile(name)});
        for (int h = 1; h <= 10; ++h)
            hosts_.push_back(readFile("Host" + std::to_string(h) + ".conf"));
        limitLine_ = line_of(shipped_.front().second, "\nsim-time-limit") + 1;
        linkEvents_ = readFile("LinkEvents.txt");
        baseline_ = run({{}, "sim-time-limit = 100s", {}});
    }

    // Runs the case and returns the warnings of its set-up.
    std::vector<std::string> run(const Case& c)
    {
        const CmdenvOutcome o = outcome_of(c);
        EXPECT_EQ(o.rc, 0) << o.err;
        std::vector<std::string> added;
        for (const std::string& w : warnings_of(o.err))
            if (w.find("were never generated") == std::string::npos &&
                (c.streamEnds || w.find("is expected to end at") == std::string::npos))
                added.push_back(w);
        return added;
    }

    CmdenvOutcome outcome_of(const Case& c)
    {
        for (const auto& [name, text] : shipped_)
            writeFile(name, text);
        for (size_t h = 0; h < hosts_.size(); ++h)
            writeFile("Host" + std::to_string(h + 1) + ".conf", c.noStreams ? without_streams(hosts_[h]) : hosts_[h]);
        writeFile("LinkEvents.txt", std::string("; the case's link events\n") + c.linkEvents);
        writeFile("omnetpp.ini", with_general(readFile("omnetpp.ini"),
                                              std::string(c.general) + (c.whole ? "" : "\ncpu-time-limit = 1us")));
        for (const Edit& e : c.edits) {
            const std::string text = replaced(readFile(e.file), e.from, e.to);
            if (&e == &c.edits.front())
                line_ = line_of(text, e.to);
            writeFile(e.file, text);
        }
        return runCmdenvWith({"-f", "omnetpp.ini", "--quiet"});
    }

    static bool ends_with(const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    // Runs each case: it says exactly its warnings, each once; a warning
    // that ends with "..." is said by one that begins as it does.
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
            for (size_t i = 0; i < want.size() && i < got.size(); ++i)
                if (ends_with(want[i], "...") && got[i].rfind(want[i].substr(0, want[i].size() - 3), 0) == 0)
                    want[i] = got[i];
            EXPECT_EQ(got, want) << c.general << " " << (c.edits.empty() ? c.linkEvents : c.edits.front().to);
        }
    }

    static std::string with_general(const std::string& ini, const std::string& general)
    {
        std::istringstream in(ini);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("sim-time-limit", 0) == 0)
                out += general + "\n";
            else if (line.rfind("cpu-time-limit", 0) != 0)
                out += line + "\n";
        }
        return out;
    }

    ScratchDirectory scratch_;
    std::vector<std::pair<std::string, std::string>> shipped_;
    std::vector<std::string> hosts_;
    std::vector<std::string> baseline_;
    std::string linkEvents_; // the shipped ones
    int line_ = 0;
    int limitLine_ = 0; // of sim-time-limit in omnetpp.ini

    // " lies beyond sim-time-limit = 1s (omnetpp.ini line 4): ".
    std::string beyond(const char* limit) const
    {
        return std::string(" lies beyond sim-time-limit = ") + limit + " (omnetpp.ini line " +
               std::to_string(limitLine_) + "): ";
    }
};

// What the run does meanwhile: it writes its statistics while the time holds
// its work, and idles where it holds the run alone.
const std::string MEANWHILE = ", writing its periodic statistics all the while.";
const std::string IDLE = ", idle once its work is done.";
// What a run that goes on for long would write, from the writers of
// omnetpp.ini.
const std::string VOLUME = "<!> Warning in module Velmora.DataCtr1.Sw1.SwCtrlCtr: The statistics files are expected "
                           "to take about ...";

// Each time that lies beyond sim-time-limit, while the workload is expected
// to end before it, is named at set-up with its setting, its value and where
// it stands.
TEST_F(RunHorizon, EachTimeBeyondTheLimitIsNamedWithItsSetting)
{
    const std::string limit = this->beyond("100s");
    const std::string beyond =
        limit.substr(0, limit.size() - 2) + ", while the workload is expected to end by 20.36 s: ";
    const std::string toTheLimit = "the run ends only at a period after its work is done, so it can go on to the limit";
    const char* const ioGen = "<!> Warning in module Velmora.DataCtr1.Host1.IoGen: ";
    const char* const cmc = "<!> Warning in module Velmora.DataCtr1.Dev1.CtrlMemCch.CtrlMemCpu: ";
    expect({
        {{{"Host1.conf", "DC1_ORA_DATA    500     0 ", "DC1_ORA_DATA    500     200000 "}},
         "sim-time-limit = 100s",
         {ioGen +
          std::string("---> Line %LINE%, field 3 \"200000\" (StartTime in ms of IO Generation Table Gen[0], LUN "
                      "\"DC1_ORA_DATA\")") +
          this->beyond("100s") +
          "the stream would start after the run is cut off there, so none of its 500 IOs is generated, and the "
          "run, waiting for them, goes on to the limit" +
          MEANWHILE + " Please check section [3] of the file \"Host1.conf\""}},
        {{},
         "sim-time-limit = 100s",
         {"<!> Warning in module Velmora.DataCtr1.Host1.NxPort[0].Fc1.TxEvGen: Link Events : "
          "\"DataCtr1.Host1.NxPort[0]\" line 4 \"U 900000000000\", an event at 900000000000 ms," +
          beyond + "the run waits for it and goes on to the limit" + MEANWHILE +
          " Please check the file \"LinkEvents.txt\""},
         "@DataCtr1.Host1.NxPort[0]\nD 1200\nU 900000000000\n"},
        {{{"Dev1.conf", "Adapt    0.002     0.001      50 ", "Adapt    0.002     0.001      500000 "}},
         "sim-time-limit = 100s",
         {cmc + std::string("---> Line %LINE%, field 4 \"500000\" (INT_flush in ms)") + beyond + toTheLimit +
          MEANWHILE + " Please check section [3.1] of the file \"Dev1.conf\""}},
        {{{"Dev1.conf", "Y       200 ", "Y       300000 "}},
         "sim-time-limit = 100s",
         {cmc + std::string("---> Line %LINE%, field 2 \"300000\" (INT_clean in ms)") + beyond + toTheLimit + IDLE +
          " Please check section [3.2] of the file \"Dev1.conf\""}},
        {{{"omnetpp.ini", "Velmora.evEndDelay = 500", "Velmora.evEndDelay = 500000"}},
         "sim-time-limit = 100s",
         {"<!> Warning in module Velmora.DataCtr1.Host1.NxPort[0].Fc1.TxEvGen: evEndDelay = 500000 ms, which ends the "
          "link events at 500 s (there are none)," +
          beyond + "the run waits for it and goes on to the limit" + MEANWHILE +
          " Please check the file \"omnetpp.ini\" line %LINE%"}},
        {{{"omnetpp.ini", "Velmora.swStatTimeScale = 250", "Velmora.swStatTimeScale = 150000"}},
         "sim-time-limit = 100s",
         {"<!> Warning in module Velmora.DataCtr1.Sw1.SwCtrlCtr: swStatTimeScale = 150000 ms" + beyond +
          "the run ends only at a period after its work is done, so it can go on to the limit" + IDLE +
          " Please check the file \"omnetpp.ini\" line %LINE%"}},
        {{{"Sw1.conf", "11          10000     2000 ", "11          10000     3600000 "}},
         "sim-time-limit = 100s",
         {"<!> Warning in module Velmora.DataCtr1.Sw1.SwCtrlCtr: ---> Line %LINE%, field 3 \"3600000\" (E_D_TOV in ms, "
          "by which the N_Ports of the switch time out their logins)," +
          beyond + "the run waits for it and goes on to the limit" + IDLE +
          " Please check section [1] of the file \"Sw1.conf\""}},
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
          IDLE + " Please check the file \"omnetpp.ini\" line %LINE%"}},
        {{{"Host1.conf", "DC1_ORA_DATA    500     0 ", "DC1_ORA_DATA    500     1e11 "}},
         "",
         {"<!> Warning in module Velmora.DataCtr1.Host1.IoGen: ---> Line %LINE%, field 3 \"1e11\" (StartTime in ms of "
          "IO Generation Table Gen[0], LUN \"DC1_ORA_DATA\") starts the stream more than a day of simulated time "
          "after the rest of the workload, and no sim-time-limit is set: the run waits for it" +
              MEANWHILE + " Please check section [3] of the file \"Host1.conf\"",
          VOLUME}},
    });
}

// The estimate: the rows one period writes (two files per switch centre,
// of about 1030 bytes a snapshot) times the periods in the run's expected
// length, which ends with its workload and link events well before the
// limit. A long period holds the run to its end, but the other writers stop
// with the work.
TEST_F(RunHorizon, AStatisticsPeriodThatWouldWriteGigabytesIsNamedWithTheEstimate)
{
    const Edit snapshots{"omnetpp.ini", "Velmora.swCtrUpdTimeScale = 250", "Velmora.swCtrUpdTimeScale = 0.01"};
    const auto said = [](const char* length, const char* end) {
        return "<!> Warning in module Velmora.DataCtr1.Sw1.SwCtrlCtr: The statistics files are expected to take about "
               "24.7 GB over the run's first " +
               std::string(length) + " (" + end +
               "), most of it from swCtrUpdTimeScale = "
               "0.01 ms, about 24.7 GB in 24 files of rows of about 1030 bytes. Please check the file \"omnetpp.ini\" "
               "line %LINE%";
    };
    expect(
        {{{snapshots},
          "sim-time-limit = 1h",
          {said("9.98 s", "by when its workload, link events and flushes are expected to end; it may go on longer")}},
         {{snapshots, {"omnetpp.ini", "Velmora.swStatTimeScale = 250", "Velmora.swStatTimeScale = 40000"}},
          "sim-time-limit = 1h",
          {said("40 s", "the end of the longest statistics period, which holds it")}}});
}

// The shapes of a run that goes on for long, each named at set-up with what
// holds it; and valid runs, cut by a limit shorter than their workload or
// ended by themselves well before it, of which nothing is said.
TEST_F(RunHorizon, EachRunawayShapeIsNamedAndNoValidRunIsWarned)
{
    const char* const gap =
        "Oltp4ms      exponential   3      -        -         -          -      -      4      -      -";
    const auto withGap = [&](const char* to) { return std::vector<Edit>{{"Host1.conf", gap, to}}; };
    const std::string host1 = "<!> Warning in module Velmora.DataCtr1.Host1.IoGen: ---> Line 42: IO Generation Table "
                              "Gen[0], LUN \"DC1_ORA_DATA\", of 500 IOs from 0 ms at a mean gap ";
    const std::string heavy = "<!> Warning in module Velmora.DataCtr1.Host1.IoGen: ---> Line 42: IO Generation Table "
                              "Gen[0], LUN \"DC1_ORA_DATA\", of 500 IOs from 0 ms at gaps of a heavy tail, whose ";
    const std::string pastADay = ", more than a day of simulated time, and no sim-time-limit is set: the run waits for "
                                 "it" +
                                 MEANWHILE + " Please check section [3] of the file \"Host1.conf\"";
    const std::string cmc = "<!> Warning in module Velmora.DataCtr1.Dev1.CtrlMemCch.CtrlMemCpu: ";
    Case shipped{{}, "sim-time-limit = 0.5s", {}, linkEvents_};
    std::vector<Case> cases = {
        // Cut by the limit while its own I/O goes on: the link events, the
        // flushes and the periods beyond it do not hold it.
        shipped,
        {{}, "sim-time-limit = 0.05s", {}, linkEvents_},
        {{}, "sim-time-limit = 3600s", {}, linkEvents_},
        {{}, "sim-time-limit = 100000s", {}, linkEvents_},
        {{{"omnetpp.ini", "Velmora.swCtrUpdTimeScale = 250", "Velmora.swCtrUpdTimeScale = 50"}},
         "sim-time-limit = 3600s",
         {},
         linkEvents_},
        // A stream expected to end past the limit.
        {withGap("Oltp4ms      exponential   3      -        -         -          -      -      1000   -      -"),
         "sim-time-limit = 120s",
         {host1 + "of 1000 ms (Gap Pattern \"Oltp4ms\", line 62), is expected to end at 499.1 s, which" +
          beyond("120s").substr(0, beyond("120s").size() - 2) +
          ": the run is likely to be cut off there before the stream is done. Please check section [3] of the file "
          "\"Host1.conf\""},
         "",
         false,
         true},
        // Gaps whose means the run goes by, without a limit.
        {withGap("Oltp4ms      gamma_d       3      -        -         -          -      -      1      600000 -"),
         "",
         {host1 + "of 600000 ms (Gap Pattern \"Oltp4ms\", line 62), is expected to end at 299400 s" + pastADay, VOLUME},
         "",
         false,
         true},
        {withGap("Oltp4ms      weibull       3      -        -         -          -      -      1e12   1      -"),
         "",
         {host1 + "of 1e+12 ms (Gap Pattern \"Oltp4ms\", line 62), is expected to end at 4.99e+11 s" + pastADay,
          VOLUME},
         "",
         false,
         true},
        {withGap("Oltp4ms      lognormal     3      -        -         -          -      -      27.6   0      -"),
         "",
         {host1 + "of 9.69455e+11 ms (Gap Pattern \"Oltp4ms\", line 62), is expected to end at 4.83758e+11 s" +
              pastADay,
          VOLUME},
         "",
         false,
         true},
        {withGap("Oltp4ms      self_sim      3      8e13     1.5       1.5        100    1      -      -      -"),
         "",
         {host1 + "of at least 8e+10 ms (Gap Pattern \"Oltp4ms\", line 62), is expected to end at 3.992e+10 s" +
              pastADay,
          VOLUME},
         "",
         false,
         true},
        {withGap("Oltp4ms      pareto_shifted 3     -        -         -          -      -      0.5    1e9    0"),
         "",
         {heavy +
              "499 take typically 5.18983e+11 s together (Gap Pattern \"Oltp4ms\", line 62), is expected to end at "
              "5.18983e+11 s" +
              pastADay,
          VOLUME},
         "",
         false,
         true},
        // Each stream by the typical sum of its gaps: shape 1.01, whose 500
        // gaps take typically 35 s (not 505 s, count x mean), is not said to
        // pass the limit; shape 0.1, whose largest of 500 passes a day
        // (count x one gap's median would be 0.5 ms), is.
        {withGap("Oltp4ms      pareto_shifted 3     -        -         -          -      -      1.01   10     0"),
         "sim-time-limit = 120s",
         {},
         "",
         false,
         true},
        {withGap("Oltp4ms      pareto_shifted 3     -        -         -          -      -      0.1    0.001  0"),
         "",
         {heavy + "499 take typically ...", VOLUME},
         "",
         false,
         true},
        // StartTime counts from the LUN's readiness, 0.1 s at the earliest;
        // the first I/O comes at StartTime, so that 500 I/Os take 499 gaps.
        {withGap("Oltp4ms      exponential   3      -        -         -          -      -      1000   -      -"),
         "sim-time-limit = 499.05s",
         {host1 + "of 1000 ms (Gap Pattern \"Oltp4ms\", line 62), is expected to end at 499.1 s, which" +
          beyond("499.05s").substr(0, beyond("499.05s").size() - 2) +
          ": the run is likely to be cut off there before the stream is done. Please check section [3] of the file "
          "\"Host1.conf\""},
         "",
         false,
         true},
        // A sequential stream that its LUN's end stops is not judged before
        // the LUN is known.
        {{{"Host5.conf", "DC1_BACKUP      150     220 ", "DC1_BACKUP      10000   220 "},
          {"Host5.conf", "BackupSeq      seq_block   16     0 ", "BackupSeq      seq_block   16     900000000 "}},
         "sim-time-limit = 120s",
         {},
         "",
         false,
         true},
        // The self-similar streams end at their typical sums with a margin:
        // a period beyond a limit that they may well reach is not named.
        {{{"omnetpp.ini", "Velmora.cchUtilTimeScale = 100", "Velmora.cchUtilTimeScale = 20000"}},
         "sim-time-limit = 12s",
         {},
         linkEvents_},
        // Writers whose files pass a gigabyte.
        // Two devices' flushes read alike, each named with its file.
        {{{"Dev1.conf", "Adapt    0.002     0.001      50 ", "Adapt    0.002     0.001      0.00012 "},
          {"Dev2.conf", "Fixed    0.0006    0.0003     50 ", "Fixed    0.0006    0.0003     0.00012 "}},
         "sim-time-limit = 120s",
         {cmc + "The statistics files are expected to take about 36.4 GB over the run's first 9.98 s (by when "
                "its workload, link events and flushes are expected to end; it may go on longer), most of it from the "
                "file \"Dev1.conf\": ---> Line %LINE%, field "
                "4 \"0.00012\" (INT_flush in ms), about 18.2 GB in 1 file of rows of about 219 bytes; the file "
                "\"Dev2.conf\": ---> Line 60, field 4 \"0.00012\" (INT_flush in ms), about 18.2 GB in 1 file of rows "
                "of about 219 bytes. Please check section [3.1] of the file \"Dev1.conf\""}},
        {{{"omnetpp.ini", "Velmora.nsDbOutCol = 4", "Velmora.nsDbOutCol = 1000000"}},
         "sim-time-limit = 120s",
         {"<!> Warning in module Velmora.DataCtr1.Sw1.SwCtrlCtr: The statistics files are expected to take about 28.8 "
          "GB over the run's first 9.98 s (by when its workload, link events and flushes are expected to end; it may "
          "go on longer), most of it from "
          "swCtrUpdTimeScale = 250 ms with nsDbOutCol = 1000000, about 28.8 GB in 24 files of rows of about 30000806 "
          "bytes. Please check the "
          "file \"omnetpp.ini\" line %LINE%"}},
        // Rows that grow with the array's LUNs.
        {{{"omnetpp.ini", "Velmora.cpuUtilTimeScale = 100", "Velmora.cpuUtilTimeScale = 0.3"},
          {"Dev1.conf", "\n6          512 ", "\n4000       512 "}},
         "sim-time-limit = 120s",
         {"<!> Warning in module Velmora.DataCtr1.Host1.Cpu: The statistics files are expected to take about 3.51 GB "
          "over the run's first 9.98 s (by when its workload, link events and flushes are expected to end; it may go "
          "on longer), most of it from "
          "cpuUtilTimeScale = 0.3 ms, about 3.51 GB in 32 files of rows of about 3298 bytes, the longest of "
          "Velmora.DataCtr1.Dev1.CtrlMemCch.CtrlMemCpu, of 100041 bytes. Please check the file \"omnetpp.ini\" line "
          "%LINE%",
          "<!> Warning in module Velmora.DataCtr1.Dev1.CtrlMemCch.LunCtrl[0]: MaxArrLun 4000 makes 3999 LUNs, but "
          "section [6] has rows for 5; LUN 6 and those after it stay inactive, and no I/O sent to them runs. Please "
          "check sections [3] and [6] of the file \"Dev1.conf\""}},
    };
    expect(cases);
}

// A stream named in a warning: its generator's module and its table.
std::string stream_of(const std::string& warning)
{
    const size_t module = warning.find("module ") + 7;
    const size_t gen = warning.find("Gen[");
    return warning.substr(module, warning.find(':', module) - module) + " " +
           (gen == std::string::npos ? "" : warning.substr(gen, warning.find(']', gen) - gen + 1));
}

// The generator's module and the LUN of a warning about a stream, which
// names it as "LUN \"X\"" or begins with "\"X\"".
std::string lun_of(const std::string& warning)
{
    const size_t module = warning.find("module ") + 7;
    const size_t colon = warning.find(':', module);
    const size_t named = warning.find("LUN \"", colon);
    const size_t quote = named == std::string::npos ? warning.find('"', colon) : named + 4;
    return warning.substr(module, colon - module) + " " +
           warning.substr(quote + 1, warning.find('"', quote + 1) - quote - 1);
}

// The shipped bed run whole, cut by a limit, and with its far site at the
// farthest distance the cables allow and a preferred target in no zone with
// its initiator: a stream is said flatly to pass the limit only when the run
// then cuts it (a last I/O one gap before the limit is not past it), one
// whose gaps are drawn is said likely to, a stream that issues nothing for
// starting beyond its LUN's end is told once, the far site's preferred
// targets, which answer late, are not named, and the one in no zone is;
// nothing else is said but what the run tells at its end and the copies it
// could not make. The shipped bed run to its end as shipped is
// velmora_default_run, which checks its warnings.
TEST_F(RunHorizon, TheShippedBedRunWholeSaysNoFalseLine)
{
#ifdef VELMORA_ASAN
    GTEST_SKIP() << "the whole shipped runs take minutes under the sanitizers";
#endif
    struct Whole {
        std::vector<Edit> edits;
        const char* general;
        size_t preferred; // warnings that a preferred target offers the LUN on no path
    };
    const std::string km2000 = "Velmora.distC1C3 = 2000", km14499 = "Velmora.distC1C3 = 14499";
    const Edit noZone{"ZoneSet.txt", "DataCtr3.Dev3.Chip[0].NxPort[0]\n", ""};
    const std::vector<Whole> runs = {
        {{}, "sim-time-limit = 0.05s", 0},
        {{}, "sim-time-limit = 0.5s", 0},
        {{{"omnetpp.ini", "Velmora.cchUtilTimeScale = 100", "Velmora.cchUtilTimeScale = 20000"}},
         "sim-time-limit = 12s",
         0},
        {{{"omnetpp.ini", "Velmora.distC1C3 = 100", km2000.c_str()}}, "sim-time-limit = 0.5s", 0},
        {{{"omnetpp.ini", "Velmora.distC1C3 = 100", km14499.c_str()}, noZone}, "", 1},
        {{{"Host5.conf", "DC1_BACKUP      150     220 ", "DC1_BACKUP      150     3000 "},
          {"Host5.conf", "BackupSeq      seq_block   16     0 ", "BackupSeq      seq_block   16     900000000 "}},
         "sim-time-limit = 2.1s",
         0},
    };
    for (const Whole& w : runs) {
        Case c{w.edits, w.general, {}, linkEvents_};
        c.whole = true;
        const CmdenvOutcome o = outcome_of(c);
        EXPECT_EQ(o.rc, 0) << o.err;
        std::vector<std::string> told, claimed, wrong, issueNothing;
        size_t preferred = 0;
        for (const std::string& line : warnings_of(o.err)) {
            if (line.find("none of its I/Os will be issued") != std::string::npos) {
                issueNothing.push_back(lun_of(line));
            } else if (line.find("whose stream was cut") != std::string::npos ||
                       line.find("were never generated") != std::string::npos) {
                told.push_back(stream_of(line));
                if (std::find(issueNothing.begin(), issueNothing.end(), lun_of(line)) != issueNothing.end())
                    wrong.push_back("told twice: " + line);
            } else if (line.find("is likely to be cut off") != std::string::npos) {
                continue;
            } else if (line.find("is expected to end at") != std::string::npos)
                claimed.push_back(stream_of(line));
            else if (line.find("prefers the target port DataCtr3.Dev3.Chip[0].NxPort[0]") != std::string::npos)
                ++preferred;
            else if (line.find("came before its remote copy was announced") == std::string::npos)
                wrong.push_back(line);
        }
        for (const std::string& stream : claimed)
            if (std::find(told.begin(), told.end(), stream) == told.end())
                wrong.push_back("said to pass the limit and not cut: " + stream);
        const std::string run = std::string(w.general) + (w.edits.empty() ? "" : " " + std::string(w.edits[0].to));
        EXPECT_EQ(wrong, std::vector<std::string>{}) << run;
        EXPECT_EQ(preferred, w.preferred) << run << "\n" << o.err;
    }
}

// The bytes that the shipped run writes to the files of `kinds` (a folder
// of progData and a file suffix, "" for any).
double written(const std::vector<std::pair<const char*, const char*>>& kinds)
{
    double bytes = 0;
    for (const auto& [folder, suffix] : kinds)
        for (const auto& f : std::filesystem::directory_iterator(std::string("progData/") + folder))
            if (f.path().string().size() >= std::strlen(suffix) &&
                f.path().string().compare(f.path().string().size() - std::strlen(suffix), std::strlen(suffix),
                                          suffix) == 0)
                bytes += static_cast<double>(f.file_size());
    return bytes;
}

// Each period's estimate, made at set-up with the period so short that it
// passes a gigabyte, against what the shipped run writes at its own period,
// scaled to the short one: within a factor of two.
TEST_F(RunHorizon, EachVolumeEstimateIsWithinAFactorOfTwoOfWhatTheRunWrites)
{
#ifdef VELMORA_ASAN
    GTEST_SKIP() << "the whole shipped run takes minutes under the sanitizers; the estimate is the plain build's";
#endif
    // A period as the shipped bed sets it, and as the case shortens it.
    struct Period {
        const char* file;
        std::string from, to;
        std::string named; // in the warning, before ", about"
        double shipped;    // ms
        double shortMs;
        std::vector<std::pair<const char*, const char*>> files;
    };
    const auto root = [](const char* setting, double shipped, std::vector<std::pair<const char*, const char*>> files) {
        const std::string at = std::string("Velmora.") + setting + " = ";
        return Period{"omnetpp.ini",   at + opp_format("%g", shipped),
                      at + "0.001",    std::string(setting) + " = 0.001 ms",
                      shipped,         0.001,
                      std::move(files)};
    };
    const std::vector<Period> periods = {
        root("ioGenTimeScale", 100, {{"ioGen", ".IoGenStat"}}),
        root("cpuUtilTimeScale", 100, {{"cpuUtil", ""}, {"swTiming", ""}}),
        root("busUtilTimeScale", 100, {{"busUtil", ""}}),
        root("cchUtilTimeScale", 100, {{"ctrlMem", ".CchStat"}}),
        root("ioOpenTimeScale", 100, {{"ioOpen", ""}}),
        root("eeStatTimeScale", 250, {{"eeStat", ""}}),
        root("dskStatTimeScale", 250, {{"diskDrv", ".DskStat"}}),
        root("swStatTimeScale", 250, {{"portThru", ""}, {"swTraffic", ""}}),
        root("swCtrUpdTimeScale", 250, {{"swCtrUpd", ""}}),
        {"Dev1.conf",
         "Adapt    0.002     0.001      50 ",
         "Adapt    0.002     0.001      0.001 ",
         "(INT_flush in ms)",
         50,
         0.001,
         {{"ctrlMem", "Dev1.CtrlMemCch.CchUpd"}}},
        {"Dev1.conf",
         "Y       200 ",
         "Y       0.0002 ",
         "(INT_clean in ms)",
         200,
         0.0002,
         {{"ctrlMem", "Dev1.CtrlMemCch.CchCln"}}},
    };
    Case shipped{{}, "sim-time-limit = 120s", {}, linkEvents_};
    shipped.whole = true;
    run(shipped);
    std::vector<double> bytes;
    for (const Period& p : periods)
        bytes.push_back(written(p.files));
    const auto estimate_of = [this](const Period& p, const char* limit) {
        double estimate = 0;
        for (const std::string& w : run({{{p.file, p.from.c_str(), p.to.c_str()}}, limit, {}, linkEvents_})) {
            const size_t at = w.find(std::string(p.named) + ", about ");
            if (at != std::string::npos)
                estimate = std::stod(w.substr(at + p.named.size() + 8)) * 1e9;
        }
        return estimate;
    };
    for (size_t i = 0; i < periods.size(); ++i) {
        const Period& p = periods[i];
        const double estimate = estimate_of(p, "sim-time-limit = 120s");
        const double scaled = bytes[i] * p.shipped / p.shortMs;
        EXPECT_GT(estimate, scaled / 2) << p.named;
        EXPECT_LT(estimate, scaled * 2) << p.named;
    }
    // A limit that cuts the run while its disks are still starting: a disk
    // writes its rows only from the first request that reaches it, and the
    // disks of a LUN that no stream reaches yet write none.
    Case starting{{{"omnetpp.ini", "Velmora.dskStatTimeScale = 250", "Velmora.dskStatTimeScale = 0.1"}},
                  "sim-time-limit = 0.2s",
                  {},
                  linkEvents_};
    starting.whole = true;
    for (const auto& f : std::filesystem::directory_iterator("progData/diskDrv"))
        std::filesystem::remove(f.path());
    run(starting);
    const double disks = written({{"diskDrv", ".DskStat"}}) * 0.1 / 0.00012;
    const Period cut{"omnetpp.ini",
                     "Velmora.dskStatTimeScale = 250",
                     "Velmora.dskStatTimeScale = 0.00012",
                     "dskStatTimeScale = 0.00012 ms",
                     0.1,
                     0.00012,
                     {}};
    const double estimate = estimate_of(cut, "sim-time-limit = 0.2s");
    EXPECT_GT(estimate, disks / 2) << disks;
    EXPECT_LT(estimate, disks * 2) << disks;
}

// A period out of its range is refused before anything is said of it.
TEST_F(RunHorizon, APeriodOutOfRangeIsRefusedBeforeItIsWarnedOf)
{
    const CmdenvOutcome o =
        outcome_of({{{"omnetpp.ini", "Velmora.cchUtilTimeScale = 100", "Velmora.cchUtilTimeScale = 1000000000001"}},
                    "sim-time-limit = 120s",
                    {}});
    EXPECT_NE(o.rc, 0);
    EXPECT_EQ(warnings_of(o.err), std::vector<std::string>{});
    EXPECT_NE(o.err.find("<!> Error in module Velmora: ---> \"1000000000001\" of line " + std::to_string(line_) +
                         " is out of range: cchUtilTimeScale must be within [0.00012,1e+12] ms"),
              std::string::npos)
        << o.err;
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
