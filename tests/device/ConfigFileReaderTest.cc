/*
 * Exercises the configuration-file reader end to end: ConfigRow splits a line into fields and
 * converts them by position, and ConfigFileReader finds a section by its marker, skips the header
 * line after it and hands out rows through nextRow until that returns false. Each test writes a
 * file through the DeviceTest fixture, opens one or more sections in file order, and drains them
 * with rowsOf. Stops are caught as message text by errorOf. Warnings are checked in
 * logs/Warnings.log past its first two lines, so each test also shows which skipped or cut-short
 * input is told and which passes quietly.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "device/ConfigFileReader.h"
#include "device/InputFile.h"
#include "device/SettingCatalogue.h"
#include "tests/shared/DeviceFixture.h"

namespace {

// A field that takes any value of its type, in `unit`.
Setting any(SettingType type, const char* unit = "")
{
    // With infinite bounds, a failure on such a field comes from the conversion itself (1e400
    // overflowing a double), not from the setting's range.
    const double inf = std::numeric_limits<double>::infinity();
    // The third field is the name that range errors quote, which is why messages below read "any
    // must be within [-inf,inf]".
    return {SettingFile::HOST, "[2]", "any", 0, unit, type, -inf, inf, "any value"};
}
const Setting anyLong = any(SettingType::LONG);
const Setting anyDouble = any(SettingType::DOUBLE);

// Drains the open section with one reused ConfigRow, recording each row as its first field, a
// slash and its field count, so "2 b c" becomes "2/3".
std::vector<std::string> rowsOf(ConfigFileReader& file)
{
    std::vector<std::string> rows;
    ConfigRow row;
    while (file.nextRow(row))
        rows.push_back(row.text(0) + "/" + std::to_string(row.count()));
    return rows;
}

TEST(ConfigRow, SplitsOnRunsOfBlanksAndTabsAndStopsAtCommentsAndLineEnds)
{
    // Blanks and tabs in any mix count as one separator, and ';' ends the data even with no blank
    // before it, as in "a;b".
    EXPECT_EQ(ConfigRow::split("0\t 2  100\tI ; 8 0"), (std::vector<std::string>{"0", "2", "100", "I"}));
    // A CR inside a line ends the row's data just as a line end would, so "c d" is lost.
    EXPECT_EQ(ConfigRow::split("a b\rc d"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ConfigRow::split("a;b"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(ConfigRow::split("  \t").empty());
}

TEST(ConfigRow, ConvertsFieldsByPosition)
{
    // The second argument is the line number that lineNumber returns. A field past the end (index
    // 6 here) reads as empty text, 0 or '\0' rather than stopping the run.
    ConfigRow row("100.0 1e2 x9 -7 - Initiator", 3);
    EXPECT_EQ(row.count(), 6);
    EXPECT_EQ(row.asLong(0, anyLong), 100);
    EXPECT_DOUBLE_EQ(row.asDouble(1, anyDouble), 100.0);
    // "x9" has no leading digits, so it converts to 0.
    EXPECT_EQ(row.asLong(2, anyLong), 0);
    EXPECT_EQ(row.asLong(3, anyLong), -7);
    EXPECT_TRUE(row.isDash(4));
    EXPECT_FALSE(row.isDash(3));
    EXPECT_EQ(row.asLongOrDash(4, anyLong), -1);
    EXPECT_EQ(row.asLongOrDash(3, anyLong), -7);
    EXPECT_EQ(row.asFlag(5), 'I');
    EXPECT_EQ(row.text(6), "");
    EXPECT_EQ(row.asLong(6, anyLong), 0);
    EXPECT_EQ(row.asFlag(6), '\0');
    EXPECT_EQ(row.lineNumber(), 3);
}

TEST_F(DeviceTest, MarkerWithTrailingTextOpensItsSectionButALongerMarkerDoesNot)
{
    // "[2.1] not this one" does not open [2], but "[2] ports follow" does. The header line after
    // the marker is skipped, leaving "1 a" as 1/2 and "2 b c" as 2/3.
    writeFile("a.conf", "[2.1] not this one\nhead\n9 9\n[2] ports follow\nhead\n1 a\n2 b c\n");
    ConfigFileReader file(root, "a.conf");
    ASSERT_TRUE(file.openSection("[2]"));
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"1/2", "2/3"}));
    EXPECT_FALSE(file.openSection("[3]"));
}

TEST_F(DeviceTest, SkippedLinesNeverBecomeHeaderOrRows)
{
    // Comment, empty, indented and bare CR LF lines are all passed over before the header, so
    // "real header" is taken as the header. The last row "4\t5" still counts although no newline
    // ends it.
    writeFile("a.conf", "[1]\n;header that is a comment\n\n\t1 tabbed\n  2 blank\n\r\nreal header\n3\n ;x\n4\t5");
    ConfigFileReader file(root, "a.conf");
    ASSERT_TRUE(file.openSection("[1]"));
    // The section runs to the end of the file; its last line has no newline.
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"3/1", "4/2"}));
    // Once the section is used up, further nextRow calls keep returning false.
    ConfigRow row;
    EXPECT_FALSE(file.nextRow(row));
}

TEST_F(DeviceTest, EndMarkerEndsTheSectionAndOpensTheNextOne)
{
    // Only the given end marker stops the rows, so "[2] counts as a row" comes back as a row of 5
    // fields. Each later openSection resumes from the end marker that stopped the one before.
    writeFile("a.conf", "[3]\nhead\nio1\n[2] counts as a row\n[3.1]\nhead\np1\np2\n[3.1.1]\n[3.1.2]\nhead\nb1\n");
    ConfigFileReader file(root, "a.conf");
    ASSERT_TRUE(file.openSection("[3]", "[3.1]"));
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"io1/1", "[2]/5"}));
    ASSERT_TRUE(file.openSection("[3.1]", "[3.1.1]"));
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"p1/1", "p2/1"}));
    // An end marker right after the marker leaves the section without header or rows.
    ASSERT_TRUE(file.openSection("[3.1.1]", "[3.1.2]"));
    EXPECT_TRUE(rowsOf(file).empty());
    ASSERT_TRUE(file.openSection("[3.1.2]"));
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"b1/1"}));
}

TEST_F(DeviceTest, RowsLongerThan255CharactersStopTheRunButLongCommentsDoNot)
{
    const std::string row255 = "x " + std::string(253, 'y');
    writeFile("a.conf", "[1]\nhead\n;" + std::string(400, 'c') + "\n" + row255 + "\r\n" + row255 + "z\n");
    ConfigFileReader file(root, "a.conf");
    ASSERT_TRUE(file.openSection("[1]"));
    ConfigRow row;
    ASSERT_TRUE(file.nextRow(row));
    EXPECT_EQ(row.text(1).size(), 253u);
    EXPECT_EQ(errorOf([&] { file.nextRow(row); }),
              "---> Line 5 is longer than 255 characters: it is a row of section [1], and a configuration file's "
              "rows are read in lines of at most 255 characters (a LUN's row of section [6] so lists about 58 "
              "disks, four characters each). Please check section [1] of the file \"a.conf\"");
}

TEST_F(DeviceTest, NumbersAreDecimalAndOneTooBigStopsTheRunNamingFieldLineSectionAndFile)
{
    // The reader belongs to a "Dev" module here. Field 0 "0x10" shows that numbers are decimal: it
    // reads as 0, with the "x10" dropped.
    writeFile("a.conf", "[2]\nhead\n0x10 -12 99999999999999999999 1e300 .5 inf nan 1e400 -9223372036854775808\n");
    ConfigFileReader file(compound("Dev", root), "a.conf");
    ASSERT_TRUE(file.openSection("[2]"));
    ConfigRow row;
    ASSERT_TRUE(file.nextRow(row));
    struct Case {
        int field;
        bool asKey;   // else a real number
        double value; // when no error
        const char* error;
    };
    // asKey takes no Setting, so its overflow message names no range. asDouble of
    // 99999999999999999999 gives 1e20, while asKey of 1e300 keeps only its leading "1". "inf" and
    // "nan" read as 0, and the lowest 64-bit value still fits as a key.
    const Case cases[] = {
        {0, true, 0, nullptr},
        {0, false, 0, nullptr},
        {1, true, -12, nullptr},
        {2, true, 0, "---> field 3 \"99999999999999999999\" of line 3 is out of range"},
        {2, false, 1e20, nullptr},
        {3, true, 1, nullptr}, // its leading digits
        {3, false, 1e300, nullptr},
        {4, false, 0.5, nullptr},
        {5, false, 0, nullptr},
        {6, false, 0, nullptr},
        {7, false, 0, "---> field 8 \"1e400\" of line 3 is out of range: any must be within [-inf,inf]"},
        {8, true, -9223372036854775808.0, nullptr},
    };
    for (const Case& c : cases) {
        double got = 0;
        // Each conversion runs inside errorOf, so a stop becomes text and the loop goes on to the
        // next case.
        const std::string error = errorOf(
            [&] { got = c.asKey ? static_cast<double>(row.asKey(c.field)) : row.asDouble(c.field, anyDouble); });
        if (c.error)
            EXPECT_EQ(error, std::string(c.error) + ". Please check section [2] of the file \"a.conf\"" +
                                 (std::strstr(c.error, "must be within") ? RANGES_LISTED : ""))
                << c.field;
        else
            EXPECT_EQ(got, c.value) << c.field << " " << error;
    }
    // Through the catalogue, a value too big for its type is out of the setting's range.
    EXPECT_EQ(errorOf([&] { row.asLong(2, anyLong); }),
              "---> field 3 \"99999999999999999999\" of line 3 is out of range: any must be within [-inf,inf]. Please "
              "check section [2] of the file \"a.conf\"" +
                  std::string(RANGES_LISTED));
}

// What a reader passes over or cuts short is kept as the format has it, and
// told once per run, however many modules read the line: the line, the field
// as written and what it reads as. A field's own unit after its number is
// no loss and passes quietly.
TEST_F(DeviceTest, WhatARowLosesIsWarnedOfOnceNamingLineFieldAndFile)
{
    // The file opens with a UTF-8 byte-order mark, which must not hide the [2] marker. A unit that
    // matches the setting's own unit ("8KB", "100ms") passes quietly, but "1GHz" read against MHz
    // is cut to 1 and warned of. "O70" begins with a letter and holds no number.
    writeFile("a.conf", "\xEF\xBB\xBF[2]\nhead\n5e2 1,500 0x1F4 6.4e1 0,002 8KB 100ms 1GHz 2000 100.0 - O70\n"
                        "  0 2 100 I\n ;only a comment\n\t\n7\n");
    cModule* dev = compound("Dev", root);
    // Two fresh readers on the same module read the same line, yet the exact log count below shows
    // that each warning is written only once.
    for (int reading = 0; reading < 2; ++reading) {
        ConfigFileReader file(dev, "a.conf");
        ASSERT_TRUE(file.openSection("[2]")) << "the mark hides the marker";
        ConfigRow row;
        ASSERT_TRUE(file.nextRow(row));
        EXPECT_EQ(row.asLong(0, anyLong), 5);
        EXPECT_EQ(row.asLong(1, anyLong), 1);
        EXPECT_EQ(row.asLong(2, anyLong), 0);
        EXPECT_EQ(row.asLong(3, anyLong), 6);
        EXPECT_EQ(row.asDouble(4, anyDouble), 0);
        EXPECT_EQ(row.asLong(5, any(SettingType::LONG, "KB")), 8);
        EXPECT_EQ(row.asDouble(6, any(SettingType::DOUBLE, "ms")), 100);
        EXPECT_EQ(row.asDouble(7, any(SettingType::DOUBLE, "MHz")), 1);
        EXPECT_EQ(row.asKey(8), 2000);
        EXPECT_EQ(row.asDouble(9, anyDouble), 100);
        EXPECT_EQ(row.asLongOrDash(10, any(SettingType::LONG, "KB")), -1);
        EXPECT_EQ(row.asLong(11, anyLong), 0);
        ASSERT_TRUE(file.nextRow(row));
        EXPECT_EQ(row.text(0), "7");
        EXPECT_EQ(row.lineNumber(), 7);
        EXPECT_FALSE(file.nextRow(row));
    }
    const std::string in = ". Please check section [2] of the file \"a.conf\"";
    const std::vector<std::string> told = {
        "---> Line 3, field 1 \"5e2\" reads as 5: the text after the number is ignored" + in,
        "---> Line 3, field 2 \"1,500\" reads as 1: the text after the number is ignored" + in,
        "---> Line 3, field 3 \"0x1F4\" reads as 0: the text after the number is ignored" + in,
        "---> Line 3, field 4 \"6.4e1\" reads as 6: the text after the number is ignored" + in,
        "---> Line 3, field 5 \"0,002\" reads as 0: the text after the number is ignored" + in,
        "---> Line 3, field 8 \"1GHz\" reads as 1: the text after the number is ignored" + in,
        "---> Line 3, field 12 \"O70\" reads as 0: it holds no number" + in,
        "---> Line 4 begins with a blank or a TAB, so it is ignored" + in,
    };
    const auto log = readLines("logs/Warnings.log");
    // The log must hold exactly two lines ahead of the warnings, so any repeated or extra warning
    // fails here.
    ASSERT_EQ(log.size(), 2 + told.size()) << readFile("logs/Warnings.log");
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_NE(log[2 + i].find("Velmora.Dev"), std::string::npos) << log[2 + i];
        EXPECT_EQ(log[2 + i].substr(log[2 + i].find("WARNING: ")), "WARNING: " + told[i]);
    }

    // A marker among the rows is where no row of the section can be; a
    // reader that knows its sections refuses it.
    writeFile("b.conf", "[3.1]\nhead\np1 1\n[3.1.2] blocks\n[x] y\n[3.1\n");
    // Of the marker-shaped rows, only "[3.1.2] blocks" is refused; "[x] y" and the unclosed "[3.1"
    // pass refuse_section_marker quietly. "[3.1.2]" is read as a row only because the end marker
    // given is "[3.1.1]".
    ConfigFileReader file(dev, "b.conf");
    ASSERT_TRUE(file.openSection("[3.1]", "[3.1.1]"));
    ConfigRow row;
    std::vector<std::string> refusals;
    while (file.nextRow(row))
        refusals.push_back(errorOf([&] { row.refuse_section_marker(); }));
    EXPECT_EQ(refusals, (std::vector<std::string>{"",
                                                  "---> Section marker \"[3.1.2]\" on line 4 is out of place. Please "
                                                  "check section [3.1] of the file \"b.conf\"",
                                                  "", ""}));
}

TEST_F(DeviceTest, AnEndlessLineStopsTheRunWhereItExceedsTheLimit)
{
    // The per-line limit is 65536 characters, and it applies to comments as well as rows. The
    // header of exactly 65536 'h' passes, while the comment in before.conf is ';' plus 65536, one
    // over the limit, and because it comes before any section its message names no section.
    writeFile("row.conf", "[1]\nhead\n1 " + std::string(1 << 20, '2'));
    writeFile("comment.conf", "[1]\nhead\n;" + std::string(1 << 20, 'c'));
    writeFile("header.conf", "[1]\n" + std::string(65536, 'h') + "\n1 2\n");
    writeFile("before.conf", ";" + std::string(65536, 'c'));
    // A folder named like a config file must be refused with its own message, as must the
    // /dev/zero device.
    std::filesystem::create_directory("dir.conf");
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"row.conf", "---> Line 3 is longer than 65536 characters. Please check section [1] of the file \"row.conf\""},
        {"comment.conf",
         "---> Line 3 is longer than 65536 characters. Please check section [1] of the file \"comment.conf\""},
        {"header.conf", ""},
        {"before.conf", "---> Line 1 is longer than 65536 characters. Please check the file \"before.conf\""},
        {"/dev/zero", "---> Couldn't open file \"/dev/zero\": it is a device, not a regular file"},
        {"dir.conf", "---> Couldn't open file \"dir.conf\": it is a folder, not a file"},
    };
    // Each case gets a fresh reader inside errorOf. The section is opened and drained only when it
    // exists, so an error may come from the constructor or from reading.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] {
                      ConfigFileReader file(root, c.file);
                      if (file.openSection("[1]"))
                          rowsOf(file);
                  }),
                  c.error);
}

// A file saved with CR line ends alone would read as one long line, its
// sections missing; it is refused saying so. CR LF line ends read as LF.
TEST_F(DeviceTest, AFileOfCrLineEndsIsRefusedSayingSo)
{
    // CR-only line ends are refused when the reader is constructed, before any section is asked
    // for. The CR LF file just after reads as if its lines ended in LF alone.
    writeFile("mac.conf", "; host file\r[1]\rhead\r1 2\r");
    EXPECT_EQ(errorOf([&] { ConfigFileReader(root, "mac.conf"); }),
              "---> The file \"mac.conf\" ends its lines with CR alone, as old Mac editors save them, so that they "
              "read as one line. Please save it with LF line ends");
    writeFile("dos.conf", "; host file\r\n[1]\r\nhead\r\n1 2\r\n");
    ConfigFileReader file(root, "dos.conf");
    ASSERT_TRUE(file.openSection("[1]"));
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"1/2"}));
}

// Every reader opens its input alike: what is no regular file is refused
// before it is opened (a FIFO nobody writes to would hold the run for ever),
// and UTF-16 text is told as what it is. Each reader keeps its own words.
TEST_F(DeviceTest, AnInputThatIsNoRegularTextFileIsRefusedNamingItAndWhy)
{
    // The explicit lengths (12, 8, 15) are needed because the literals hold NUL bytes, and a
    // std::string built from a bare char pointer would stop at the first one.
    ASSERT_EQ(mkfifo("pipe.conf", 0600), 0);
    writeFile("utf16le.conf", std::string("\xFF\xFE[\0"
                                          "1\0]\0\r\0\n\0",
                                          12));
    writeFile("utf16be.conf", std::string("\0[\0"
                                          "1\0]\0\n",
                                          8));
    // A file whose first byte is NUL but is otherwise plain text opens without error and is not
    // mistaken for UTF-16.
    writeFile("nul-first.conf", std::string("\0 [1]\nhead\n1 2\n", 15));
    // The ZoneSet reader's message format puts the path where %s stands, so each reader keeps its
    // own wording while sharing the same checks.
    const char* const zoneSet = "---> Couldn't open ZoneSet file \"%s\"";
    struct Case {
        const char* file;
        const char* format; // null: the device file reader
        std::string error;
    };
    const Case cases[] = {
        {"pipe.conf", nullptr, "---> Couldn't open file \"pipe.conf\": it is a FIFO, not a regular file"},
        {"pipe.conf", zoneSet, "---> Couldn't open ZoneSet file \"pipe.conf\": it is a FIFO, not a regular file"},
        {"/dev/zero", zoneSet, "---> Couldn't open ZoneSet file \"/dev/zero\": it is a device, not a regular file"},
        {"missing.txt", zoneSet, "---> Couldn't open ZoneSet file \"missing.txt\": No such file or directory"},
        {"utf16le.conf", nullptr,
         "---> The file \"utf16le.conf\" is saved as UTF-16, which no reader takes. Please save it as plain text "
         "(ASCII or UTF-8)"},
        {"utf16be.conf", zoneSet,
         "---> The file \"utf16be.conf\" is saved as UTF-16, which no reader takes. Please save it as plain text "
         "(ASCII or UTF-8)"},
        {"nul-first.conf", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] {
                      // A null format selects the device file reader, whose message reads
                      // "Couldn't open file".
                      if (c.format)
                          open_input_file(root, c.file, c.format);
                      else
                          ConfigFileReader(root, c.file);
                  }),
                  c.error)
            << c.file;
}

// A row behind a NUL byte or a lone CR reads as the format has it (a line
// that begins with NUL is skipped, NUL and CR end a row's data), and is told
// as an indented row is, since an editor shows it as a row of its own.
TEST_F(DeviceTest, ARowHiddenBehindANulByteOrALoneCrIsWarnedOfNamingItsLine)
{
    // The explicit length 47 keeps the embedded NULs. "\0B 2" is skipped whole, "D 4" after the
    // lone CR and "junk" after the NUL are cut off, and neither "F 6\r\n" nor the CR before a
    // trailing blank in "G 7 \r \n" draws a warning.
    writeFile("hidden.conf", std::string("[3]\nhead\nA 1\n\0B 2\nC 3\rD 4\nE 5\0junk\nF 6\r\nG 7 \r \n", 47));
    cModule* dev = compound("Dev", root);
    ConfigFileReader file(dev, "hidden.conf");
    ASSERT_TRUE(file.openSection("[3]"));
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"A/2", "C/2", "E/2", "F/2", "G/2"}));
    const std::string in = ". Please check section [3] of the file \"hidden.conf\"";
    const std::vector<std::string> told = {
        "---> Line 4 begins with a NUL byte, so it is ignored" + in,
        "---> Line 5 holds a CR that ends no line, so what follows it is ignored" + in,
        "---> Line 6 holds a NUL byte, so what follows it is ignored" + in,
    };
    const auto log = readLines("logs/Warnings.log");
    ASSERT_EQ(log.size(), 2 + told.size()) << readFile("logs/Warnings.log");
    for (size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(log[2 + i].substr(log[2 + i].find("WARNING: ")), "WARNING: " + told[i]);
}

// The system's error text follows the file name when opening fails.
TEST_F(DeviceTest, AFileThatCannotBeOpenedStopsTheRun)
{
    EXPECT_EQ(errorOf([&] { ConfigFileReader(root, "missing.conf"); }),
              "---> Couldn't open file \"missing.conf\": No such file or directory");
}

} // namespace
