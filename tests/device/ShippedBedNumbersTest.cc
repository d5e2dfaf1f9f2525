// Numbers of the shipped test bed as a user may get them wrong, each in a
// copy of examples/default run by the whole command-line program to the end
// of its set-up: what the run says and how it exits.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/env/CmdenvRun.h"
#include "tests/shared/ScratchDirectory.h"
#include "tests/shared/TestHelpers.h"

namespace {

// `text` with its first line that begins with `start` replaced by `line`.
std::string with_line(const std::string& text, const std::string& start, const std::string& line)
{
    std::istringstream in(text);
    std::ostringstream out;
    bool found = false;
    for (std::string l; std::getline(in, l);) {
        if (!found && l.rfind(start, 0) == 0) {
            l = line;
            found = true;
        }
        out << l << "\n";
    }
    EXPECT_TRUE(found) << start;
    return out.str();
}

class ShippedBedNumbers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("/tmp/velmora_bed_numbers_XXXXXX", VELMORA_EXAMPLE_DATA));
        edit("omnetpp.ini", "sim-time-limit", "sim-time-limit = 0s");
    }
    void edit(const std::string& file, const std::string& start, const std::string& line)
    {
        writeFile(file, with_line(readFile(file), start, line));
    }
    static CmdenvOutcome run() { return runCmdenvWith({"-f", "omnetpp.ini", "--quiet"}); }

    ScratchDirectory scratch_;
};

// A field without digits reads as 0, as the format has it, and is told
// with the file, the line and the field.
TEST_F(ShippedBedNumbers, AFieldWithoutDigitsReadsAsZeroAndIsWarnedOfNamingFileLineAndField)
{
    edit("Host1.conf", "OltpRead", "OltpRead    O70    Db8K          DataRandom     Oltp4ms");
    const CmdenvOutcome r = run();
    EXPECT_EQ(r.rc, 0) << r.err;
    const std::string told = "---> Line 47, field 2 \"O70\" reads as 0: it holds no number. Please check section "
                             "[3.1] of the file \"Host1.conf\"";
    EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    EXPECT_NE(readFile("progData/Warnings.txt").find(told), std::string::npos);
}

} // namespace
