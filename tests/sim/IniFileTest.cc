/*
 * Tests of cIniFile, which reads ini text or files into sections and entries, answers lookups by
 * matching keys as patterns against module paths, and converts values through typed getters. A
 * single star matches within one dot-separated component, a double star across components, and a
 * question mark matches any one character but a dot. A parameter lookup walks the entries in file
 * order and returns the first whose key matches. Each failing read or conversion throws
 * cRuntimeError, with a message that names the file and line and, for values, also the key and
 * section. Most cases build a fresh cIniFile, so no state carries from one case to the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "sim/cException.h"
#include "sim/cIniFile.h"
#include "tests/shared/ScratchDirectory.h"
#include "tests/shared/TestHelpers.h"

namespace {

TEST(IniFile, SingleStarStaysInOneComponentDoubleStarCrossesThem)
{
    EXPECT_TRUE(cIniFile::matchPattern("Velmora.*.confFile", "Velmora.DataCtr1.confFile"));
    // The star cannot cross the dot between DataCtr1 and Host1, so the extra component makes the
    // match fail.
    EXPECT_FALSE(cIniFile::matchPattern("Velmora.*.confFile", "Velmora.DataCtr1.Host1.confFile"));
    EXPECT_TRUE(cIniFile::matchPattern("**.confFile", "Velmora.DataCtr1.Host1.confFile"));
    EXPECT_TRUE(cIniFile::matchPattern("Velmora.DataCtr?.Host*.nxPortNum", "Velmora.DataCtr2.Host10.nxPortNum"));
    // The pattern must end exactly at confFile, and the trailing X in the text is left over.
    EXPECT_FALSE(cIniFile::matchPattern("**.confFile", "Velmora.confFileX"));
    // Brackets match the same brackets in the text, as a module's own path writes its index.
    EXPECT_TRUE(cIniFile::matchPattern("Velmora.Sw[3].x", "Velmora.Sw[3].x"));
}

TEST(IniFile, StarsAndQuestionMarksMatchWhatTheyShouldInEveryCombination)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // Edge cases: a star or double star matches empty text, so a pattern of a followed by stars
    // matches a alone. The pattern with .y.** fails on a.b.y because nothing follows y to match
    // its last dot.
    const Case cases[] = {
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY.c", false},
        {"a**c", "aX.Y.c", true},
        {"a*b", "a.b", false},
        {"?", ".", false},
        {"?", "x", true},
        {"**", "", true},
        {"*", "", true},
        {"a**", "a", true},
        {"a***", "a.b.c", true},
        {"*.*", "x.y", true},
        {"*.*", "x.y.z", false},
        {"**.y.**", "a.b.y.c", true},
        {"**.y.**", "a.b.y", false},
        {"a*a*a*b", "aaaaaaaaaaab", true},
        {"a*a*a*b", "aaaaaaaaaaaa", false},
        {"**a**b", "x.a.y.b", true},
        {"**a**b", "x.b.y.a", false},
        {"Velmora.**.Sw[3].*", "Velmora.D1.Sw[3].x", true},
        {"Velmora", "Velmora", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cIniFile::matchPattern(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
}

TEST(IniFile, ManyStarsTakeStepsInProportionToPatternTimesTextNotExponentially)
{
    // Backtracking over 36 stars that cross components, or over a dozen
    // "*a" within one, takes billions of steps.
    const std::string path = "PingPong.Ping.rounds";
    // Thirty a's give each of the twelve "*a" many places to land, which is what makes
    // backtracking blow up.
    const std::string as = "PingPong." + std::string(30, 'a');
    std::string starA = "PingPong.";
    for (int i = 0; i < 12; ++i)
        starA += "*a";
    struct Case {
        std::string pattern;
        const std::string& text;
        bool matches;
    };
    const Case cases[] = {
        {"PingPong." + std::string(36, '*') + "x", path, false},
        {"PingPong." + std::string(44, '*') + "x", path, false},
        {"PingPong." + std::string(44, '*') + "s", path, true},
        {starA + "*b", as, false},
        {starA, as, true},
    };
    for (const Case& c : cases) {
        size_t steps = 0;
        // The third argument receives the number of steps taken. For starA plus "*b" the pattern
        // is 35 characters and the text 39, about 1,365 cells. The 44-star pattern is 54
        // characters over a 20-character text, about 1,080 cells. Both stay under the bound of
        // 2,000.
        EXPECT_EQ(cIniFile::matchPattern(c.pattern.c_str(), c.text.c_str(), &steps), c.matches) << c.pattern;
        EXPECT_GT(steps, 0u) << c.pattern;
        EXPECT_LT(steps, 2000u) << c.pattern;
    }
}

TEST(IniFile, FirstMatchingLineInFileOrderWins)
{
    cIniFile ini;
    // Values keep their quotes, and a trailing comment after # or ; is dropped along with the
    // spaces before it.
    ini.readText("[General]\n"
                 "network = Velmora   # the network\n"
                 "[Parameters]\n"
                 "Velmora.DataCtr1.Host1.confFile = \"special.conf\" ; comment\n"
                 "**.confFile = \"generic.conf\"\n"
                 "Velmora.DataCtr1.Host2.confFile = \"never.conf\"\n");
    EXPECT_STREQ(ini.get("General", "network"), "Velmora");
    EXPECT_STREQ(ini.findParameter("Velmora.DataCtr1.Host1.confFile"), "\"special.conf\"");
    // Host2 meets the ** line before its own line, so the generic value wins and never.conf is
    // never reached.
    EXPECT_STREQ(ini.findParameter("Velmora.DataCtr1.Host2.confFile"), "\"generic.conf\"");
    EXPECT_EQ(ini.findParameter("Velmora.DataCtr1.Host2.nxPortNum"), nullptr);
}

TEST(IniFile, TypedGettersAndTheirErrors)
{
    cIniFile ini;
    ini.readText("[General]\nsim-time-limit = 250ms\nseed = 7\nflag = yes\nbad = x1\n");
    // The unit ms scales the number, so 250ms becomes 0.25 seconds.
    EXPECT_DOUBLE_EQ(ini.getAsDouble("General", "sim-time-limit", 0), 0.25);
    EXPECT_EQ(ini.getAsLong("General", "seed", 0), 7);
    EXPECT_TRUE(ini.getAsBool("General", "flag", false));
    EXPECT_EQ(ini.getAsLong("General", "absent", -3), -3);
    // x1 is neither a whole number nor a yes-or-no value, so both getters throw instead of
    // returning their defaults.
    EXPECT_THROW(ini.getAsLong("General", "bad", 0), cRuntimeError);
    EXPECT_THROW(ini.getAsBool("General", "bad", false), cRuntimeError);
}

// Every file read is listed, one that holds only comments too.
TEST(IniFile, IncludeReadsAnotherFileInPlaceRelativeToTheIncludingFile)
{
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.make("ini"));
    const std::string dir = scratch.path().string();
    {
        std::ofstream inc(dir + "/inc_part.ini");
        inc << "[Parameters]\n**.rounds = 5\ninclude inc_notes.ini\n";
        std::ofstream notes(dir + "/inc_notes.ini");
        notes << "# nothing set here\n";
        std::ofstream main(dir + "/inc_main.ini");
        main << "[General]\nnetwork = PingPong\ninclude inc_part.ini\n**.rounds = 9\n";
    }
    cIniFile ini;
    ini.readFile(dir + "/inc_main.ini");
    // The included file's rounds line comes before main's own line, which sits after the include,
    // so 5 wins over 9.
    EXPECT_STREQ(ini.findParameter("PingPong.Ping.rounds"), "5");
    // The three entries are network, rounds from the included part and rounds from main. The notes
    // file adds none.
    ASSERT_EQ(ini.entries().size(), 3u);
    EXPECT_EQ(ini.entries()[2].section, "General"); // the including file's section resumes
    EXPECT_EQ(ini.files(),
              (std::vector<std::string>{dir + "/inc_main.ini", dir + "/inc_part.ini", dir + "/inc_notes.ini"}));
}

TEST(IniFile, BadLinesAndMissingFilesNameTheFileAndLine)
{
    cIniFile ini;
    try {
        ini.readText("[General]\nnetwork = X\nthis line has no equals sign\n", "broken.ini");
        FAIL();
    } catch (const cRuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.ini line 3"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ini.readFile("/nonexistent/omnetpp.ini"), cRuntimeError);
    EXPECT_THROW(ini.readText("[General\n"), cRuntimeError);

    // A module path in a key is written as the modules give theirs, as in
    // every other file: an index with leading zeros would match nothing.
    const std::pair<const char*, const char*> keys[] = {
        {"Velmora.DataCtr01.Host1.confFile = \"Host1.conf\"",
         "Error in ini file keys.ini line 2: key Velmora.DataCtr01.Host1.confFile names a module only as "
         "Velmora.DataCtr1.Host1.confFile: a module path is written as the module's own, without leading zeros"},
        {"**.NxPort[007].rxBuf = 8",
         "Error in ini file keys.ini line 2: key **.NxPort[007].rxBuf names a module only as **.NxPort[7].rxBuf: a "
         "module path is written as the module's own, without leading zeros"},
        {"Velmora.DataCtr10.Host0.Chip[0].confFile = \"x\"", ""},
        {"Velmora.*.Host1*.gen01 = 1", ""}, // the parameter's own name is not a module's
        {"[Other]\nVelmora.DataCtr01.x = 1", ""},
    };
    for (const auto& [line, error] : keys) {
        std::string what;
        try {
            cIniFile().readText(std::string("[General]\n") + line + "\n", "keys.ini");
        } catch (const cRuntimeError& e) {
            what = e.what();
        }
        EXPECT_EQ(what, error) << line;
    }
}

TEST(IniFile, NumbersAreDecimalAndFitOrTheValueIsRefusedNamingKeySectionFileAndLine)
{
    struct Case {
        const char* value;
        bool asLong;
        double expected; // when no error
        const char* error;
    };
    // 010 is read as decimal ten, and quotes around a number are dropped. 1e-400 underflows to
    // zero and is accepted. 1e306h is 3.6e309 seconds, which exceeds the largest double, so it is
    // out of range.
    const Case cases[] = {
        {"010", true, 10, nullptr},
        {"-7", true, -7, nullptr},
        {"\"12\"", true, 12, nullptr},
        {"250ms", false, 0.25, nullptr},
        {"2 min", false, 120, nullptr},
        {".5h", false, 1800, nullptr},
        {"1e-400", false, 0, nullptr},
        {"0x10", true, 0, "must be a decimal whole number, not \"0x10\""},
        {"", true, 0, "must be a decimal whole number, not \"\""},
        {"2.7", true, 0, "must be a decimal whole number, not \"2.7\""},
        {"99999999999999999999", true, 0, "is out of range, not \"99999999999999999999\""},
        {"nan", false, 0, "must be a decimal number, not \"nan\""},
        {"-inf", false, 0, "must be a decimal number, not \"-inf\""},
        {"0x1p3", false, 0, "must be a decimal number with an optional unit s, ms, us, m, min or h, not \"0x1p3\""},
        {"s", false, 0, "must be a decimal number, not \"s\""},
        {"1e400", false, 0, "is out of range, not \"1e400\""},
        {"1e306h", false, 0, "is out of range, not \"1e306h\""},
    };
    for (const Case& c : cases) {
        cIniFile ini;
        ini.readText(std::string("[General]\n\nkey = ") + c.value + "\n", "run.ini");
        std::string error;
        double got = 0;
        try {
            got = c.asLong ? ini.getAsLong("General", "key", -1) : ini.getAsDouble("General", "key", -1);
        } catch (const cRuntimeError& e) {
            error = e.what();
        }
        if (c.error)
            EXPECT_EQ(error, std::string("Value of key in section [General] (run.ini line 3) ") + c.error) << c.value;
        else
            EXPECT_EQ(got, c.expected) << c.value << ": " << error;
    }
}

TEST(IniFile, AByteOrderMarkIsPassedOverAndDirectoriesAndEndlessLinesAreRefused)
{
    ScratchDirectory scratch;
    // The files below are written by relative name, so they land in the directory entered here
    // until leave.
    ASSERT_NO_FATAL_FAILURE(scratch.enter("/tmp/velmora_ini_XXXXXX"));
    writeFile("bom.ini", "\xEF\xBB\xBF[General]\nnetwork = PingPong\n");
    cIniFile ini;
    ini.readFile("bom.ini");
    EXPECT_STREQ(ini.get("General", "network"), "PingPong");
    ASSERT_EQ(ini.headings().size(), 1u);
    EXPECT_EQ(ini.headings()[0].line, 1);

    std::filesystem::create_directory("conf.d");
    writeFile("inc.ini", "[General]\ninclude conf.d\n");
    // A 100,000-character line with no newline exceeds the 65,536-character limit.
    writeFile("endless.ini", "[General]\nnetwork = " + std::string(100000, 'x'));
    // An include line with nothing but spaces around the word names no file.
    writeFile("bare.ini", "[General]\n  include  \n");
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"conf.d", "Cannot read ini file conf.d: it is a directory"},
        {"inc.ini", "Error in ini file inc.ini line 2: included file conf.d is a directory"},
        {"endless.ini", "Error in ini file endless.ini line 2: line is longer than 65536 characters"},
        {"bare.ini", "Error in ini file bare.ini line 2: include names no file"},
        {"/dev/zero", "Cannot open ini file /dev/zero: it is a device, not a regular file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { cIniFile().readFile(c.file); }), c.error);
    scratch.leave();
}

} // namespace
