#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "array/CswBusRate.h"
#include "device/SettingCatalogue.h"
#include "sim/AddressSanitizer.h"
#include "sim/cException.h"
#include "tests/env/CmdenvRun.h"
#include "tests/shared/ScratchDirectory.h"
#include "tests/shared/TestHelpers.h"

// Every numeric setting of the catalogue, tried at its edges in a copy of the
// shipped test bed: the one field is replaced in the shipped file that holds
// it and the whole program sets the network up and initialises every module,
// so each value goes through the reader that uses it.
namespace {

const char* shipped_file(SettingFile file)
{
    switch (file) {
    case SettingFile::HOST: return "Host1.conf";
    case SettingFile::ARRAY: return "Dev1.conf";
    case SettingFile::SWITCH: return "Sw1.conf";
    case SettingFile::CPU_MODEL: return "HostCpu.ini";
    case SettingFile::DISK_MODEL: return "VM36G15K.params.ini";
    case SettingFile::LINK_EVENTS: return "LinkEvents.txt";
    default: return "omnetpp.ini";
    }
}

bool is_skipped(const std::string& line)
{
    return line.empty() || line[0] == ';' || line[0] == ' ' || line[0] == '\t' || line[0] == '\r';
}

// `text` with the field at `column` of the first data row of `section`
// replaced by `value`.
std::string with_field(const std::string& text, const char* section, int column, const std::string& value)
{
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    enum { BEFORE, HEADER, ROW, AFTER } at = BEFORE;
    while (std::getline(in, line)) {
        if (at == BEFORE && line.rfind(section, 0) == 0)
            at = HEADER;
        else if (at == HEADER && !is_skipped(line))
            at = ROW;
        else if (at == ROW && !is_skipped(line)) {
            std::istringstream fields(line.substr(0, line.find(';')));
            std::vector<std::string> row;
            for (std::string f; fields >> f;)
                row.push_back(f);
            EXPECT_LT(column, static_cast<int>(row.size())) << section << " " << line;
            if (column < static_cast<int>(row.size()))
                row[column] = value;
            line.clear();
            for (const std::string& f : row)
                line += f + "  ";
            at = AFTER;
        }
        out << line << "\n";
    }
    EXPECT_EQ(at, AFTER) << "no data row in section " << section;
    return out.str();
}

// `text`, a disk model's file, with its value at `column` (counted after
// the two free lines) set to `value`.
std::string with_value(const std::string& text, int column, const std::string& value)
{
    std::istringstream in(text);
    std::string free1, free2;
    std::getline(in, free1);
    std::getline(in, free2);
    std::vector<std::string> values;
    for (std::string v; in >> v;)
        values.push_back(v);
    EXPECT_LT(column, static_cast<int>(values.size()));
    if (column < static_cast<int>(values.size()))
        values[column] = value;
    std::string out = free1 + "\n" + free2 + "\n";
    for (const std::string& v : values)
        out += v + " ";
    return out + "\n";
}

// `text`, a link-event file, with the time of the first event line of its
// first port section set to `value`.
std::string with_event_time(const std::string& text, const std::string& value)
{
    std::istringstream in(text);
    std::ostringstream out;
    enum { BEFORE, SECTION, AFTER } at = BEFORE;
    for (std::string line; std::getline(in, line);) {
        if (at == BEFORE && line.rfind('@', 0) == 0)
            at = SECTION;
        else if (at == SECTION && !is_skipped(line)) {
            line = line.substr(0, 1) + " " + value;
            at = AFTER;
        }
        out << line << "\n";
    }
    EXPECT_EQ(at, AFTER) << "no event line in a port section";
    return out.str();
}

// `text` with the omnetpp.ini line of `Velmora.<key>` set to `value`.
std::string with_key(const std::string& text, const std::string& key, const std::string& value)
{
    std::istringstream in(text);
    std::ostringstream out;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + " ", 0) == 0 || line.rfind(key + "=", 0) == 0) {
            line = key + " = " + value;
            found = true;
        }
        out << line << "\n";
    }
    EXPECT_TRUE(found) << key;
    return out.str();
}

bool is_integral(const Setting& s)
{
    return s.type != SettingType::DOUBLE;
}

std::string number_text(double v)
{
    char buf[512];
    const bool whole = v == std::floor(v) && std::fabs(v) < 1e19;
    std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.17g", v);
    return buf;
}

// The values outside the range: the minimum less one step, the maximum plus
// one, 2^31, 2^32, 2^63, 1e308 and 1e309; a value below the side the reader
// checks itself when the first is not; 2^32 plus the minimum, which a reader
// that cut the value to 32 bits would take for the minimum; and a value
// between two members of a set. Those that the range holds after all are
// sorted out by what the walk expects of them.
std::vector<std::string> edges(const Setting& s)
{
    const double below = is_integral(s) || s.min <= 0 ? s.min - 1 : s.min / 2;
    std::vector<std::string> values{number_text(below),
                                    number_text(s.max + 1),
                                    "2147483648",
                                    "4294967296",
                                    "9223372036854775808",
                                    "1e308",
                                    "1e309",
                                    number_text(4294967296.0 + s.min)};
    if (below >= s.ownBelow)
        values.push_back(number_text(s.ownBelow == ABOVE_ZERO ? 0 : s.ownBelow - 1));
    if (s.members.size() > 1) {
        const double between = (s.members[0] + s.members[1]) / 2;
        values.push_back(number_text(is_integral(s) ? std::floor(between) : between));
    }
    return values;
}

// The values inside the range: each end the range includes, each member of
// its set, and one between its ends.
std::vector<std::string> insides(const Setting& s)
{
    std::vector<std::string> values;
    for (double member : s.members)
        values.push_back(number_text(member));
    if (!s.members.empty())
        return values;
    if (s.min != ABOVE_ZERO)
        values.push_back(number_text(s.min));
    if (range_text(s).find(')') == std::string::npos)
        values.push_back(number_text(s.max));
    const double low = std::max(s.min, 0.0);
    double inside = s.max / low > 1000 ? std::sqrt(std::max(low, 1.0) * s.max) : (low + s.max) / 2;
    if (is_integral(s))
        inside = std::floor(inside);
    values.push_back(number_text(inside));
    return values;
}

bool in_set(const Setting& s, double value)
{
    return s.members.empty() || std::find(s.members.begin(), s.members.end(), value) != s.members.end();
}

// What the field's reader makes of `text`, when it reads it as a number: an
// integral field of a device file takes the leading digits, so "1e308" is 1;
// omnetpp.ini and a disk model's file take whole numbers only.
bool read_value(const Setting& s, const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (is_integral(s) && s.file != SettingFile::INI && s.file != SettingFile::DISK_MODEL) {
        const size_t digits = text.find_first_not_of("-0123456789");
        value = std::strtod(text.substr(0, digits).c_str(), nullptr);
        if (std::fabs(value) >= 9223372036854775807.0)
            return false;
    }
    return std::isfinite(value);
}

bool mentions(const std::string& text, const char* word)
{
    return word && text.find(word) != std::string::npos;
}

// Whether a refusal names the line it refuses: "Line 12, field 3", "line
// 85 in section", "of line 85".
bool names_a_line(const std::string& text)
{
    for (const char* word : {"Line ", "line "})
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            if (std::isdigit(static_cast<unsigned char>(text[at + std::strlen(word)])))
                return true;
    return false;
}

class SettingCatalogue : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("/tmp/velmora_catalogue_XXXXXX", VELMORA_EXAMPLE_DATA));
        // Set up and initialised, the network stops at its first events.
        writeFile("omnetpp.ini", with_general(readFile("omnetpp.ini")));
    }
    static std::string with_general(const std::string& ini)
    {
        std::istringstream in(ini);
        std::ostringstream out;
        for (std::string line; std::getline(in, line);)
            out << (line.rfind("sim-time-limit", 0) == 0 ? "sim-time-limit = 0s" : line) << "\n";
        return out.str();
    }

    static std::string edited(const Setting& s, const std::string& shipped, const std::string& text)
    {
        if (s.file == SettingFile::INI)
            return with_key(shipped, std::string("Velmora.") + s.name, text);
        if (s.file == SettingFile::DISK_MODEL)
            return with_value(shipped, s.column, text);
        if (s.file == SettingFile::LINK_EVENTS)
            return with_event_time(shipped, text);
        // The row is made one that the reader's own check applies to. A
        // self-similar gap's fields are read on a pattern of their own that
        // no stream uses, whose sources are not built: 100000 of them take
        // minutes.
        if (s.ownIfText && std::string(s.ownIfText) == "self_sim") {
            const size_t header = shipped.find('\n', shipped.find(std::string("\n") + s.section) + 1);
            const size_t firstRow = shipped.find('\n', header + 1) + 1;
            const std::string walked =
                std::string(shipped).insert(firstRow, "Walked self_sim 0 0 1.5 1.5 250 2 - - -\n");
            return with_field(walked, s.section, s.column, text);
        }
        const std::string row =
            s.ownIfColumn < 0 ? shipped : with_field(shipped, s.section, s.ownIfColumn, s.ownIfText);
        return with_field(row, s.section, s.column, text);
    }

    // Tries every numeric setting of `file`, of the sections in `sections`
    // when it is given, inside its range and outside. A value inside is
    // taken: the network is set up and initialised, unless a rule that
    // joins the value to another setting refuses it, naming the file. One
    // outside is refused naming the file, the field and where the README
    // lists the ranges, unless the reader takes it with a meaning of its
    // own ("not given"). Every refusal names the line.
    void walk(SettingFile file, std::vector<std::string> sections = {})
    {
        const std::string name = shipped_file(file);
        const std::string shipped = readFile(name);
        int tried = 0;
        for (const Setting& s : setting_catalogue()) {
            // The counts that size a device stand under its type, and the
            // shipped bed's numbers test tries them.
            if (s.file != file || (file == SettingFile::INI && *s.section) ||
                (!sections.empty() && std::find(sections.begin(), sections.end(), s.section) == sections.end()))
                continue;
            std::vector<std::string> values = insides(s);
            for (const std::string& edge : edges(s))
                if (std::find(values.begin(), values.end(), edge) == values.end())
                    values.push_back(edge);
            for (const std::string& text : values) {
                SCOPED_TRACE(std::string(s.section) + " " + s.name + " = " + text);
                writeFile(name, edited(s, shipped, text));
                const CmdenvOutcome run = runCmdenvWith({"-f", "omnetpp.ini", "--quiet"});
                double value = 0;
                const bool read = read_value(s, text, value);
                const bool inRange = read && value >= s.min && value <= s.max && in_set(s, value);
                if (inRange && !s.dependsOn) {
                    EXPECT_EQ(run.rc, 0) << "read as " << value << "\n" << run.err;
                } else if (inRange) { // the rule it depends on may refuse it, naming that
                    EXPECT_TRUE(run.rc == 0 || mentions(run.err, "---> ") || mentions(run.err, "memory") ||
                                mentions(run.err, "allocate"))
                        << run.err;
                } else if (read && value < s.ownBelow && s.ownBelowMeans) {
                    if (run.rc != 0) {
                        EXPECT_TRUE(mentions(run.err, name.c_str())) << run.err;
                    }
                } else {
                    EXPECT_EQ(run.rc, 1) << "read as " << value;
                    EXPECT_TRUE(mentions(run.err, name.c_str())) << run.err;
                    EXPECT_TRUE(mentions(run.err, s.name) || mentions(run.err, s.words)) << run.err;
                    EXPECT_TRUE(names_a_line(run.err)) << run.err;
                    // A number refused for its range says where the ranges
                    // are listed; a count not written in digits is refused
                    // for its form.
                    if (read && (text.find('e') == std::string::npos || !is_integral(s))) {
                        EXPECT_TRUE(mentions(run.err, RANGES_LISTED)) << run.err;
                    }
                    // Refused by its range, a run setting is quoted as written, with its line.
                    if (file == SettingFile::INI && value >= s.ownBelow && value <= s.ownAbove &&
                        std::fabs(value) < 9.2e18) {
                        EXPECT_TRUE(mentions(run.err, ("\"" + text + "\" of line ").c_str())) << run.err;
                    }
                }
                ++tried;
            }
        }
        writeFile(name, shipped);
        EXPECT_GT(tried, 0);
    }

    ScratchDirectory scratch_;
};

TEST_F(SettingCatalogue, HostBoardFieldsAtTheirEdges)
{
    walk(SettingFile::HOST, {"[1]", "[2]"});
}
TEST_F(SettingCatalogue, HostWorkloadFieldsAtTheirEdges)
{
    walk(SettingFile::HOST, {"[3]", "[3.1]", "[3.1.1]", "[3.1.2]"});
}
TEST_F(SettingCatalogue, HostGapFieldsAtTheirEdges)
{
    walk(SettingFile::HOST, {"[3.1.3]"});
}
TEST_F(SettingCatalogue, ArrayBoardFieldsAtTheirEdges)
{
    walk(SettingFile::ARRAY, {"[1]", "[2]", "[4]"});
}
TEST_F(SettingCatalogue, ArrayCacheFieldsAtTheirEdges)
{
    walk(SettingFile::ARRAY, {"[3]", "[3.1]", "[3.2]"});
}
TEST_F(SettingCatalogue, ArrayDiskFieldsAtTheirEdges)
{
    walk(SettingFile::ARRAY, {"[5]", "[6]"});
}
TEST_F(SettingCatalogue, SwitchFileFieldsAtTheirEdges)
{
    walk(SettingFile::SWITCH);
}
TEST_F(SettingCatalogue, CpuModelFieldsAtTheirEdges)
{
    walk(SettingFile::CPU_MODEL);
}
TEST_F(SettingCatalogue, DiskModelFieldsAtTheirEdges)
{
    walk(SettingFile::DISK_MODEL);
}
TEST_F(SettingCatalogue, RunSettingsAtTheirEdges)
{
    walk(SettingFile::INI);
}
TEST_F(SettingCatalogue, LinkEventTimesAtTheirEdges)
{
    walk(SettingFile::LINK_EVENTS);
    // Event times stay below the bound, which the range shows open.
    EXPECT_EQ(range_text(setting(SettingFile::LINK_EVENTS, "@port", "time")), "[0,1e+12) ms");
}

// `text` with the first line for which `pick` is true (given the line and
// the one before it) edited by `edit`; `edited` is set to its number.
template <class Pick, class Edit>
std::string with_line_edited(const std::string& text, Pick pick, Edit edit, long& edited)
{
    std::istringstream in(text);
    std::ostringstream out;
    std::string previous;
    edited = 0;
    long number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const bool now = edited == 0 && pick(line, previous);
        previous = line;
        if (now) {
            line = edit(line);
            edited = number;
        }
        out << line << "\n";
    }
    EXPECT_GT(edited, 0);
    return out.str();
}

// Whether `text` names line `number`: "Line 12," or "line 12 ", not "line 120".
bool names_line(const std::string& text, long number)
{
    for (const char* word : {"Line ", "line "}) {
        const std::string named = word + std::to_string(number);
        for (size_t at = text.find(named); at != std::string::npos; at = text.find(named, at + 1))
            if (!std::isdigit(static_cast<unsigned char>(text[at + named.size()])))
                return true;
    }
    return false;
}

// A row of each kind of file given a value too many and a value too few is
// refused naming the file and that row's line, never read with its values
// shifted into the rows after it.
TEST_F(SettingCatalogue, ARowOfAValueTooManyOrTooFewIsRefusedNamingItsLine)
{
    const auto extra = [](const std::string& line) { return line + " 7"; };
    const auto short_of_one = [](const std::string& line) {
        std::string cut = line.substr(0, line.find(';'));
        cut.erase(cut.find_last_not_of(" \t\r") + 1);
        return cut.substr(0, cut.find_last_of(" \t"));
    };
    const auto data_row_after = [](const char* marker) {
        return [marker, seen = false, header = false](const std::string& line, const std::string&) mutable {
            if (!seen) {
                seen = line.rfind(marker, 0) == 0;
                return false;
            }
            if (is_skipped(line))
                return false;
            if (!header)
                return !(header = true);
            return true;
        };
    };
    struct Case {
        const char* file;
        std::function<bool(const std::string&, const std::string&)> pick;
    };
    int lineNo = 0;
    const std::vector<Case> cases = {
        {"Host1.conf", data_row_after("[1]")},
        {"Dev1.conf", data_row_after("[5]")},
        {"Sw1.conf", data_row_after("[1]")},
        {"HostCpu.ini", data_row_after("[2]")},
        {"VM36G15K.params.ini", [&lineNo](const std::string&, const std::string&) { return ++lineNo == 3; }},
        {"VM36G15K.seek.full.ini",
         [](const std::string& line, const std::string&) { return line.rfind("5 ", 0) == 0; }},
        {"LinkEvents.txt", [](const std::string& line,
                              const std::string& before) { return before.rfind('@', 0) == 0 && !is_skipped(line); }},
    };
    for (const Case& c : cases) {
        const std::string shipped = readFile(c.file);
        for (bool tooMany : {true, false}) {
            lineNo = 0;
            SCOPED_TRACE(std::string(c.file) + (tooMany ? ": a value too many" : ": a value too few"));
            auto pick = c.pick;
            long edited = 0;
            writeFile(c.file, tooMany ? with_line_edited(shipped, pick, extra, edited)
                                      : with_line_edited(shipped, pick, short_of_one, edited));
            const CmdenvOutcome run = runCmdenvWith({"-f", "omnetpp.ini", "--quiet"});
            EXPECT_EQ(run.rc, 1) << run.err;
            EXPECT_TRUE(mentions(run.err, c.file)) << run.err;
            EXPECT_TRUE(names_line(run.err, edited)) << "line " << edited << ": " << run.err;
        }
        writeFile(c.file, shipped);
    }
}

// The README's table of ranges, one row per setting, as the catalogue gives
// them.
std::string ranges_table()
{
    std::string table = "| File | Section | Setting | Range | Why the bound |\n| --- | --- | --- | --- | --- |\n";
    for (const Setting& s : setting_catalogue()) {
        std::string name = std::string("`") + s.name + "`";
        if (s.column >= 0)
            name += opp_format(" (%s %d)", s.file == SettingFile::DISK_MODEL ? "value" : "field", s.column + 1);
        table += std::string("| ") + file_kind_name(s.file) + " | " + s.section + " | " + name + " | " +
                 range_description(s) + " | " + (s.bound ? s.bound : "") + " |\n";
    }
    return table;
}

// The table that follows the README's line `heading`: its lines up to the
// first blank one.
std::string table_after(const std::string& readme, const std::string& heading)
{
    const size_t at = readme.find(heading);
    if (at == std::string::npos)
        return "";
    const size_t start = readme.find("\n| ", at);
    if (start == std::string::npos)
        return "";
    const size_t end = readme.find("\n\n", start);
    return readme.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// The table stands under its own heading, which every refusal of a range
// names.
TEST(SettingCatalogueReadme, ListsEveryRangeOfTheCatalogue)
{
    const std::string heading = "## Ranges of the settings";
    EXPECT_NE(std::string(RANGES_LISTED).find("\"" + heading.substr(3) + "\""), std::string::npos);
    EXPECT_EQ(table_after(readFile(VELMORA_README), "\n" + heading + "\n"), ranges_table());
}

} // namespace

namespace {

// One field or key set to a value: a section's first data row's field, or
// an omnetpp.ini key when `section` is null.
struct Edit {
    const char* file;
    const char* section;
    int column;
    const char* value;
};

// Host1's first gap pattern made a self-similar one of no least gap.
std::vector<Edit> self_similar_gap(const char* onShape, const char* load, const char* sources)
{
    const char* const f = "Host1.conf";
    return {{f, "[3.1.3]", 1, "self_sim"}, {f, "[3.1.3]", 3, "0"},  {f, "[3.1.3]", 4, onShape},
            {f, "[3.1.3]", 5, "1.5"},      {f, "[3.1.3]", 6, load}, {f, "[3.1.3]", 7, sources}};
}

// Values that a model's own rules take and users meet, each run with the
// shipped bed to the end of its workload: every I/O is completed.
TEST_F(SettingCatalogue, ValuesTheModelTakesRunTheShippedBedToItsEnd)
{
    const std::string shippedIni = readFile(std::string(VELMORA_EXAMPLE_DATA) + "/omnetpp.ini");
    const std::vector<std::vector<Edit>> cases = {
        // An adaptive flush whose disk work may exceed its period, that
        // flushes all dirty copies, and whose products saturate (TOL_fact
        // x INT_flush, the allowance each period prints, stays finite).
        {{"Dev1.conf", "[3.1]", 5, "1.5"},
         {"Dev1.conf", "[3.1]", 6, "1.2"},
         {"Dev1.conf", "[3.1]", 7, "1.25"},
         {"Dev1.conf", "[3.1]", 8, "2000"}},
        {{"Dev1.conf", "[3.1]", 7, "1e306"}, {"Dev1.conf", "[3.1]", 8, "1e308"}},
        {{"Dev1.conf", "[3.1]", 3, "0.005"}, {"Dev1.conf", "[3.2]", 1, "0.005"}},
        // The factors mean nothing to a fixed flush.
        {{"Dev1.conf", "[3.1]", 0, "Fixed"}, {"Dev1.conf", "[3.1]", 7, "-5"}, {"Dev1.conf", "[3.1]", 8, "junk"}},
        {{"Host1.conf", "[1]", 3, "65535"}, {"Dev1.conf", "[1]", 4, "16384"}},
        {{"Host1.conf", "[2]", 7, "5000"}},
        {{"Dev1.conf", "[3]", 2, "0.5"}, {"Dev1.conf", "[3]", 4, "0.0005"}},
        {{"HostCpu.ini", "[2]", 2, "5000"}},
        {{"Sw1.conf", "[1]", 1, "7200000"}, {"Sw1.conf", "[1]", 2, "7200000"}},
        self_similar_gap("1.5", "250", "20000"),
        // Shapes and a load the sources cannot use are replaced, and the
        // run says so (checked below).
        self_similar_gap("2.5", "100000000", "2"),
        {{"omnetpp.ini", nullptr, 0, "maxZoneNum = 2000"},
         {"omnetpp.ini", nullptr, 0, "maxZoneMem = 2000"},
         {"omnetpp.ini", nullptr, 0, "maxIoGen = 20000"},
         {"omnetpp.ini", nullptr, 0, "maxNsDbEntry = 1000000"},
         {"omnetpp.ini", nullptr, 0, "maxLinkEv = 1000000"},
         {"omnetpp.ini", nullptr, 0, "nsDbOutCol = 2000"}},
    };
#ifdef VELMORA_ASAN
    // The sanitizers take the flush's saturating products; the long runs
    // after them are the plain build's.
    const size_t tried = 2;
#else
    const size_t tried = cases.size();
#endif
    for (size_t c = 0; c < tried; ++c) {
        const std::vector<Edit>& edits = cases[c];
        writeFile("omnetpp.ini", shippedIni);
        std::vector<std::pair<std::string, std::string>> saved; // each file as it was
        std::string trace;
        for (const Edit& e : edits) {
            const std::string name = e.file;
            std::string text = readFile(name);
            if (std::none_of(saved.begin(), saved.end(), [&](const auto& f) { return f.first == name; }))
                saved.emplace_back(name, text);
            if (e.section) {
                text = with_field(text, e.section, e.column, e.value);
            } else {
                const std::string line = e.value;
                const size_t eq = line.find(" = ");
                text = with_key(text, "Velmora." + line.substr(0, eq), line.substr(eq + 3));
            }
            writeFile(name, text);
            trace += name + (e.section ? std::string(" ") + e.section : "") + " " + e.value + "; ";
        }
        SCOPED_TRACE(trace);
        const CmdenvOutcome run = runCmdenvWith({"-f", "omnetpp.ini", "--quiet"});
        EXPECT_EQ(run.rc, 0) << run.err;
        long requested = -1, completed = -2;
        const std::string console = run.out + run.err;
        const size_t at = console.rfind("** ");
        if (at != std::string::npos)
            std::sscanf(console.c_str() + at, "** %ld I/Os requested, %ld completed", &requested, &completed);
        EXPECT_EQ(requested, completed) << console.substr(at == std::string::npos ? 0 : at);
        EXPECT_GT(requested, 0);
        if (edits.back().value == std::string("2")) {
            EXPECT_TRUE(mentions(console, "field 5 \"2.5\" is a Pareto shape outside (1,2): the sources use 1.5"))
                << console;
            EXPECT_TRUE(mentions(console, "field 7 \"100000000\" gives each of the 2 sources a share of the line of "
                                          "2048, outside (0,1): the sources use 0.5"))
                << console;
        }
        for (const auto& [name, text] : saved)
            writeFile(name, text);
    }
    writeFile("omnetpp.ini", with_general(shippedIni));
}

// The smallest cache-switch bus width (or clock, `s`) that the bus rule
// takes with Dev1's shipped clock (width): positive doubles are ordered as
// their bits, and the rule takes 1 and not 0.
double smallest_bus_field(const Setting& s)
{
    const std::string dev1 = readFile("Dev1.conf");
    std::istringstream row(dev1.substr(dev1.find("\n[3]") + 1)); // the marker, the header, the row
    std::string skip, width, clock;
    std::getline(row, skip), std::getline(row, skip);
    row >> skip >> skip >> width >> clock;
    const double other = std::stod(s.column == 2 ? clock : width);
    std::uint64_t refused = 0, taken = 0x3FF0000000000000; // the bits of 1.0
    while (taken - refused > 1) {
        const std::uint64_t mid = refused + (taken - refused) / 2;
        double v = 0;
        std::memcpy(&v, &mid, sizeof v);
        (csw_bus_transfers_end(v, other) ? taken : refused) = mid;
    }
    double edge = 0;
    std::memcpy(&edge, &taken, sizeof edge);
    return edge;
}

enum class Edge { SMALLEST, LARGEST };

// What a run at an edge does: completes every I/O of the shipped workload,
// ends normally (at `sim-time-limit`, its work cut short), stops with a
// message that says why, or serves for 0.2 s, completing more than 100 I/Os.
enum class Outcome { COMPLETES, ENDS, STOPS, SERVES };

// The value of a row whose edge the bus rule sets, found from the shipped bus.
constexpr double BUS_RULE = -1;

// One accepted edge of a setting, run on the shipped bed: `line` replaces
// the shipped line of `section` with its first field, with the edge's value
// for each "{}". A row of no setting holds fields its distribution does not
// read.
struct EdgeRun {
    SettingFile file;
    const char* section;
    const char* name;
    Edge side;
    double value;
    Outcome outcome;
    const char* line;
    const char* stopsWith = nullptr; // the message of a run that STOPS
    const char* alsoIni = nullptr;   // another omnetpp.ini line for the run
    // What the refusal of one step beyond says where a rule of other fields
    // refuses it in words of its own; elsewhere it names the setting.
    const char* beyondSays = nullptr;
};

// `line` with each "{}" replaced by `value`.
std::string filled(std::string line, const std::string& value)
{
    for (size_t at; (at = line.find("{}")) != std::string::npos;)
        line.replace(at, 2, value);
    return line;
}

// `text` with its first line past `section` (past the first line when it is
// empty) whose first field is that of `line` replaced by `line`.
std::string with_line(std::string text, const std::string& section, const std::string& line)
{
    const std::string first = line.substr(0, line.find(' ') + 1);
    size_t at = text.find("\n" + section);
    while (at != std::string::npos && text.compare(at + 1, first.size(), first) != 0)
        at = text.find('\n', at + 1);
    EXPECT_NE(at, std::string::npos) << section << " " << first;
    return at == std::string::npos ? text : text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
}

// Each accepted edge runs as its row says, and the value one step beyond it
// is refused at set-up, naming the setting and its file. The tables that
// MaxRdWrIo, MaxCtrlIo and CON_CURR_LUNIO size are made as I/Os open, so
// even the largest keeps the runs under 1 GB.
TEST_F(SettingCatalogue, AcceptedEdgesRunTheShippedBed)
{
    using F = SettingFile;
    using O = Outcome;
    const Edge MIN = Edge::SMALLEST, MAX = Edge::LARGEST;
    const EdgeRun rows[] = {
        {F::SWITCH, "[1]", "E_D_TOV", MAX, 2147482647, O::COMPLETES, "11 10000 {} SwCpu"},
        // A login answered after 1 ms is sent again, and its late answer is
        // dropped; the logins that are answered in time carry the run.
        {F::SWITCH, "[1]", "E_D_TOV", MIN, 1, O::COMPLETES, "11 10000 {} SwCpu"},
        {F::SWITCH, "[1]", "R_A_TOV", MAX, 4294967295, O::COMPLETES, "11 {} 2000 SwCpu"},
        {F::SWITCH, "[1]", "R_A_TOV", MIN, 1, O::COMPLETES, "11 {} 2000 SwCpu"},
        // Transfers that take about 1e300 s outlast the time limit.
        {F::ARRAY, "[3]", "CswBusWidth", MIN, BUS_RULE, O::ENDS, "6 512 {} 133 0.5 CmcCpu n"},
        {F::ARRAY, "[3]", "CswBusClock", MIN, BUS_RULE, O::ENDS, "6 512 64 {} 0.5 CmcCpu n"},
        {F::INI, "", "distC1C2", MAX, 14499, O::COMPLETES, "Velmora.distC1C2 = {}"},
        {F::INI, "", "distC2C3", MAX, 14499, O::COMPLETES, "Velmora.distC2C3 = {}"},
        {F::INI, "", "distC1C3", MAX, 14499, O::COMPLETES, "Velmora.distC1C3 = {}", nullptr,
         "Velmora.light_speed = 290000"},
        // The rows whose ranges reach what their types hold; MaxCtrlIo goes
        // with MaxRdWrIo.
        {F::HOST, "[1]", "MaxRdWrIo", MIN, 1, O::SERVES, "64 133 HostCpu 8 {} {}"},
        {F::HOST, "[1]", "MaxRdWrIo", MAX, 2147483647, O::SERVES, "64 133 HostCpu 8 {} {}"},
        {F::ARRAY, "[1]", "MaxRdWrIo", MIN, 1, O::SERVES, "1 64 133 ChipCpu 8 {} {}"},
        {F::ARRAY, "[1]", "MaxRdWrIo", MAX, 2147483647, O::SERVES, "1 64 133 ChipCpu 8 {} {}"},
        {F::HOST, "[3]", "IoNum", MIN, 1, O::SERVES, "DC1_ORA_DATA {} 0 OltpRead"},
        {F::HOST, "[3]", "IoNum", MAX, 1e12, O::SERVES, "DC1_ORA_DATA {} 0 OltpRead"},
        {F::ARRAY, "[6]", "CON_CURR_LUNIO", MIN, 1, O::SERVES,
         "DC1_ORA_DATA 4 8 {} 64 000,010,020,030 100,110,120,130"},
        {F::ARRAY, "[6]", "CON_CURR_LUNIO", MAX, 2147483647, O::SERVES,
         "DC1_ORA_DATA 4 8 {} 64 000,010,020,030 100,110,120,130"},
        // The smallest stripe is the smallest block.
        {F::ARRAY, "[6]", "STRIPE_DEPTH", MIN, 4, O::SERVES, "DC1_MAIL 4 4 64 {} 002,012,022,032 102,112,122,132",
         nullptr, nullptr, "STRIPT_DEPTH must be a multiple of BLK_SIZE"},
        {F::ARRAY, "[6]", "STRIPE_DEPTH", MAX, 4194300, O::SERVES,
         "DC1_MAIL 4 4 64 {} 002,012,022,032 102,112,122,132"},
        {F::INI, "", "s_fact_km", MIN, 1, O::SERVES, "Velmora.s_fact_km = {}"},
        {F::INI, "", "s_fact_km", MAX, 9223372036854774784.0, O::SERVES, "Velmora.s_fact_km = {}"},
        // Fields that a row's distribution does not take are not read,
        // whatever they hold.
        {F::HOST, "[3.1.3]", nullptr, MIN, 0, O::SERVES, "Oltp4ms exponential 3 1e20 -5 x 1e30 -1 4 1e20 junk"},
        {F::HOST, "[3.1.1]", nullptr, MIN, 0, O::SERVES, "Db8K const_size 0 8 1e99 -7"},
    };
    const std::string shippedIni = readFile(std::string(VELMORA_EXAMPLE_DATA) + "/omnetpp.ini");
    for (const EdgeRun& row : rows) {
        std::string ini = shippedIni;
        if (row.outcome == O::SERVES)
            ini = with_line(ini, "", "sim-time-limit = 0.2s");
        if (row.alsoIni)
            ini = with_line(ini, "", row.alsoIni);
        writeFile("omnetpp.ini", ini);
        const std::string name = shipped_file(row.file);
        const std::string shipped = readFile(name);
        const Setting* s = row.name ? &setting(row.file, row.section, row.name) : nullptr;
        const double value = row.value == BUS_RULE ? smallest_bus_field(*s) : row.value;
        SCOPED_TRACE(name + ": " + filled(row.line, number_text(value)));
#ifdef VELMORA_ASAN
        // The sanitizers take the runs that stop or serve a while; the long
        // runs are the plain build's.
        const bool runs = row.outcome == O::STOPS || row.outcome == O::SERVES;
#else
        const bool runs = true;
#endif
        if (runs) {
            writeFile(name, with_line(shipped, row.section, filled(row.line, number_text(value))));
            const CmdenvOutcome run = runCmdenvWith({"-f", "omnetpp.ini", "--quiet"});
            const std::string console = run.out + run.err;
            if (row.outcome == O::STOPS) {
                EXPECT_EQ(run.rc, 1) << console;
                EXPECT_TRUE(mentions(console, row.stopsWith)) << console;
            } else {
                EXPECT_EQ(run.rc, 0) << run.err;
                long requested = -1, completed = -2;
                const size_t at = console.rfind("** ");
                if (at != std::string::npos)
                    std::sscanf(console.c_str() + at, "** %ld I/Os requested, %ld completed", &requested, &completed);
                EXPECT_GT(requested, 0) << console;
                if (row.outcome == O::COMPLETES) {
                    EXPECT_EQ(requested, completed) << console;
                } else if (row.outcome == O::SERVES) {
                    EXPECT_GT(completed, 100) << console;
                }
            }
        }
        if (s) {
            double beyond = std::nextafter(value, row.side == MIN ? -INFINITY : INFINITY);
            if (is_integral(*s))
                beyond = row.side == MIN ? std::floor(beyond) : std::ceil(beyond);
            writeFile(name, with_line(shipped, row.section, filled(row.line, number_text(beyond))));
            const CmdenvOutcome refused = runCmdenvWith({"-f", "omnetpp.ini", "--quiet"});
            EXPECT_EQ(refused.rc, 1) << "beyond: " << number_text(beyond);
            EXPECT_TRUE(mentions(refused.err, name.c_str()) &&
                        mentions(refused.err, row.beyondSays ? row.beyondSays : s->name))
                << refused.err;
        }
        writeFile(name, shipped);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "peak KB";
    writeFile("omnetpp.ini", with_general(shippedIni));
}

} // namespace
