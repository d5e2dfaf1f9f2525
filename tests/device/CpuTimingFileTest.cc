/*
 * Tests the reading of a processor model's timing file "<model>.ini". Section [1] holds the CPU
 * and memory clocks in MHz. Section [2] holds a header, then one row per task giving INSTR_NUM,
 * CPU_CYL_INS and MEM_REF_INS, each as "mean" or "mean,stddev". extract_cpu_timing publishes the
 * clocks and a handle to each task's TaskTiming as parameters on the calling processor, marks the
 * root with "Cpu_For_<role>" and appends the model's rows to Timing.txt. Stops are checked as full
 * message text through errorFor, and warnings through logs/Warnings.log.
 */
#include "device/CpuTimingFile.h"
#include "device/SettingCatalogue.h"
#include "sim/ObjectAddress.h"
#include "tests/shared/DeviceFixture.h"

namespace {

class CpuTimingFileTest : public DeviceTest {
  protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // proc is the module for which every file in these tests is read.
        proc = compound("Proc", root);
    }
    // The error of reading a model "M" whose file is `text`, for tasks T1 and T2.
    std::string errorFor(const std::string& text)
    {
        writeFile("M.ini", text);
        // Tasks are asked for in the order T1, T2, so when both rows are missing T1 is reported
        // first.
        return errorOf([&] { CpuTimingFile(proc, "M", "Node", false).read({"T1", "T2"}); });
    }
    cModule* proc = nullptr;
};

TEST_F(CpuTimingFileTest, ProcessorsPublishOnThemselvesAndOnlyTheFirstOfAModelAndRoleWritesRows)
{
    // With timingFileNew false, Timing.txt is appended to, which is why "earlier rows" survives.
    root->par("timingFileNew").setBoolValue(false);
    writeFile("Timing.txt", "earlier rows\n");
    writeFile("Cpu.ini", "[1]\nclocks\n500 250\n[2]\nTaskName a b c\nT2 1000 1 1\nT1 2000,10 2 0.5\n");
    cModule* other = compound("Proc2", root);
    // Both processors share a model and a role; each gets its own TaskTiming objects, but only the
    // first appends rows.
    CpuTiming t = extract_cpu_timing(proc, "Cpu", {"T1", "T2"}, "Node");
    CpuTiming again = extract_cpu_timing(other, "Cpu", {"T1", "T2"}, "Node");
    EXPECT_TRUE(root->hasPar("Cpu_For_Node"));
    EXPECT_DOUBLE_EQ(proc->par("cpuClock").doubleValue(), 500);
    EXPECT_DOUBLE_EQ(other->par("memClock").doubleValue(), 250);
    // The T1 parameter holds a long that object_at turns back into the very TaskTiming returned.
    EXPECT_EQ(object_at<TaskTiming>(proc->par("T1").longValue()), t.tasks[0]);
    EXPECT_EQ(t.tasks[0]->instrNumStddev, 10);
    EXPECT_NE(again.tasks[1], t.tasks[1]);
    EXPECT_EQ(object_at<TaskTiming>(other->par("T2").longValue()), again.tasks[1]);
    // Times follow INSTR_NUM x (CPU_CYL_INS + MEM_REF_INS x CPU clock / MEM clock) / CPU clock.
    // For T2 that is 1000 x (1 + 1 x 500/250) / 500 = 6 us, and for T1, 2000 x (2 + 0.5 x 2) / 500
    // = 12 us. Rows follow the file's order, T2 first, not the order asked for.
    const std::string rows = timingRow("T2", "6.000") + timingRule() + timingRow("T1", "12.000", "Cpu", "Node");
    EXPECT_EQ(readFile("Timing.txt"), "earlier rows\n" + rows);
    // A new role, "Array", on the same model writes a block of its own.
    extract_cpu_timing(compound("Ctrl", root), "Cpu", {"T2", "T1"}, "Array");
    EXPECT_EQ(readFile("Timing.txt"), "earlier rows\n" + rows + timingRow("T2", "6.000", "Cpu", "Array") +
                                          timingRow("T1", "12.000") + timingRule());
}

TEST_F(CpuTimingFileTest, EveryCheckOfTheFileStopsTheRunWithItsMessage)
{
    const std::string s1 = " Please check section [1] of the file \"M.ini\"";
    const std::string s2 = " Please check section [2] of the file \"M.ini\"";
    const std::string timeOutOfRange = "---> Timing setup incorrect for task \"T1\" : its time is out of range: "
                                       "INSTR_NUM x (CPU_CYL_INS + MEM_REF_INS x CPU clock / MEM clock) / CPU "
                                       "clock, each mean plus its stddev, must be within [0,1.8e+308) us.";
    const std::string clocks = "[1]\nhead\n400 100\n[2]\nTaskName a b c\n";
    const std::string t2 = "T2 1 1 1\n";
    // Each pair is a file's text and the complete stop it must give. When both clocks are absent
    // (a section [1] with no row, or a file with no sections), two stops are joined by a newline.
    // In the last case the memory clock of 1e-300 makes 100 x 400 / 1e-300 = 4e304, so 1e12 x
    // 4e304 / 400 = 1e314, beyond 1.8e308.
    const std::pair<std::string, std::string> cases[] = {
        {"[1]\nhead\n400 100 3\n", "---> Hardware clock setup incorrect : at most 2 parameters can be setup." + s1 +
                                       "\nLine 3 \"400 100 3\" holds 3 fields where the section's rows hold at most 2"},
        {"[1]\nhead\n400\n", "---> Hardware clock setup incorrect : missing parameter(s)." + s1 +
                                 "\nLine 3 \"400\" holds 1 field where the section's rows hold at least 2"},
        {"[1]\nhead\n0 100\n", "---> CPU clock setup incorrect : clock must > 0MHz." + s1 +
                                   "\nLine 3, field 1 \"0\": CPU_Clock must be within (0,100000] MHz" + RANGES_LISTED},
        {"[1]\nhead\n400 -5\n", "---> MEM clock setup incorrect : clock must > 0MHz." + s1 +
                                    "\nLine 3, field 2 \"-5\": MEM_Clock must be within (0,100000] MHz" +
                                    RANGES_LISTED},
        {"[1]\nhead\n[2]\n400 100\n",
         "---> Missing timing setup for CPU_Clock." + s1 + "\n---> Missing timing setup for MEM_Clock." + s1},
        {"no sections at all\n",
         "---> Missing timing setup for CPU_Clock." + s1 + "\n---> Missing timing setup for MEM_Clock." + s1},
        {clocks + "TaskName INSTR_NUM CPU_CYL_INS MEM_REF_INS Extra\n",
         "---> \"TaskName\" timing setup incorrect : at most 4 parameters can be setup." + s2 +
             "\nLine 6 \"TaskName INSTR_NUM CPU_CYL_INS MEM_REF_INS Extra\" holds 5 fields where the section's rows "
             "hold at most 4"},
        {clocks + "T1 1 1\n", "---> \"T1\" timing setup incorrect : missing parameter(s)." + s2 +
                                  "\nLine 6 \"T1 1 1\" holds 3 fields where the section's rows hold at least 4"},
        {clocks + t2 + "T1 1 1 1\nT2 5 5 5\n", "---> Found duplicate task name \"T2\" :" + s2},
        {clocks + t2, "---> Missing timing elements for task \"T1\"." + s2},
        {clocks,
         "---> Missing timing elements for task \"T1\"." + s2 + "\n---> Missing timing elements for task \"T2\"." + s2},
        {clocks + t2 + "T1 1 1,1 1\n",
         "---> Timing setup incorrect for task \"T1\" : mean CPU_CYL_INS must > stddev CPU_CYL_INS." + s2 +
             "\nLine 7, field 3 \"1,1\": CPU_CYL_INS must be within (0,1.8e+308)" + RANGES_LISTED},
        // Numbers are decimal and must fit; text that is none reads as 0.
        {"[1]\nhead\n1e400 100\n",
         "---> field 1 \"1e400\" of line 3 is out of range: CPU_Clock must be within (0,100000] MHz. Please "
         "check section [1] of the file \"M.ini\"" +
             std::string(RANGES_LISTED)},
        {"[1]\nhead\n18446744073709551616 100\n", "---> field 1 \"18446744073709551616\" of line 3 is out of range: "
                                                  "CPU_Clock must be within (0,100000] MHz. Please check section [1] "
                                                  "of the file \"M.ini\"" +
                                                      std::string(RANGES_LISTED)},
        {"[1]\nhead\ninf 100\n", "---> CPU clock setup incorrect : clock must > 0MHz." + s1 +
                                     "\nLine 3, field 1 \"inf\": CPU_Clock must be within (0,100000] MHz" +
                                     RANGES_LISTED},
        {"[1]\nhead\n0x190 100\n", "---> CPU clock setup incorrect : clock must > 0MHz." + s1 +
                                       "\nLine 3, field 1 \"0x190\": CPU_Clock must be within (0,100000] MHz" +
                                       RANGES_LISTED},
        {clocks + t2 + "T1 1e400 1 1\n",
         "---> Timing setup incorrect for task \"T1\" : INSTR_NUM \"1e400\" is out of range: its mean must be within "
         "(0,1.8e+308), its stddev at least 0 and below the mean." +
             s2 + "\nLine 7, field 2 \"1e400\": INSTR_NUM must be within (0,1.8e+308)" + RANGES_LISTED},
        {clocks + t2 + "T1 5 1 1,1e999\n",
         "---> Timing setup incorrect for task \"T1\" : MEM_REF_INS \"1,1e999\" is out of range: its mean must be "
         "within (0,1.8e+308), its stddev at least 0 and below the mean." +
             s2 + "\nLine 7, field 4 \"1,1e999\": MEM_REF_INS must be within (0,1.8e+308)" + RANGES_LISTED},
        {clocks + t2 + "T1 nan 1 1\n", "---> Timing setup incorrect for task \"T1\" : mean INSTR_NUM must > 0." + s2 +
                                           "\nLine 7, field 2 \"nan\": INSTR_NUM must be within (0,1.8e+308)" +
                                           RANGES_LISTED},
        {clocks + t2 + "T1 1e200 1e200 1\n",
         timeOutOfRange + s2 + "\nLine 7, fields 2 to 4 \"1e200\", \"1e200\" and \"1\"" + RANGES_LISTED},
        {"[1]\nhead\n400 1e-300\n[2]\nTaskName a b c\nT2 1 1 1\nT1 1e12 1 100\n",
         timeOutOfRange + s2 + "\nLine 7, fields 2 to 4 \"1e12\", \"1\" and \"100\"" + RANGES_LISTED},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(errorFor(text), message) << text;
    // "10,0" is a mean of 10 with stddev 0, a valid pair, so the file reads with no error.
    EXPECT_EQ(errorFor(clocks + t2 + "T1 10,0 1 1\n"), "");
    // The model name gets ".ini" appended, and the system's error text follows.
    EXPECT_EQ(errorOf([&] { CpuTimingFile(proc, "Nowhere", "Node", false).read({"T1"}); }),
              "---> Couldn't open file \"Nowhere.ini\": No such file or directory");
}

TEST_F(CpuTimingFileTest, FieldChecksRunInOrderForEachQuantity)
{
    // For quantity q, field q gets bad value c, later fields get other bad values and earlier
    // fields the good "5,1". The expected stop names only field q, proving that fields are checked
    // left to right and, within a field, the checks run in the order mean > 0, stddev >= 0, mean >
    // stddev.
    const std::string head = "[1]\nhead\n400 100\n[2]\nTaskName a b c\nT2 1 1 1\nT1";
    const char* names[] = {"INSTR_NUM", "CPU_CYL_INS", "MEM_REF_INS"};
    const char* bad[] = {"0,0", "5,-1", "5,5"};
    const char* good = "5,1";
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 3; ++c) {
            std::string fields;
            for (int i = 0; i < 3; ++i)
                fields += std::string(" ") + (i == q ? bad[c] : i > q ? bad[(c + 1) % 3] : good);
            const std::string n = names[q];
            const std::string what[] = {"mean " + n + " must > 0", "stddev " + n + " must >= 0",
                                        "mean " + n + " must > stddev " + n};
            // The field number is q + 2 because the task name is field 1.
            EXPECT_EQ(errorFor(head + fields + "\n"),
                      "---> Timing setup incorrect for task \"T1\" : " + what[c] +
                          ". Please check section [2] of the file \"M.ini\"\nLine 7, field " + std::to_string(q + 2) +
                          " \"" + bad[c] + "\": " + n + " must be within (0,1.8e+308)" + RANGES_LISTED)
                << fields;
        }
}

// A timing file saved with a byte-order mark is read as one without. Numbers
// keep the conversion stored files rely on, but a clock or a timing field
// cut short is warned of, once for all the processors of the model.
TEST_F(CpuTimingFileTest, NumbersCutShortAreReadAsBeforeAndWarnedOfOncePerModel)
{
    // The first clock "1GHz" reads as 1 and is warned of, while "100MHz" matches the unit and
    // passes quietly. "8,000,800" reads as mean 8 and stddev 0, and "1.5e0x" as 1.5 with stddev 0,
    // both warned of. "1000,10" reads cleanly.
    writeFile("M.ini", "\xEF\xBB\xBF[1]\nhead\n1GHz 100MHz\n[2]\nTaskName a b c\n"
                       "T1 8,000,800 2 0.5\nT2 1000,10 1.5e0x 1\n");
    CpuTiming first = extract_cpu_timing(proc, "M", {"T1", "T2"}, "Node");
    // A second processor of the same model reads the file again, yet the log count below shows the
    // three warnings written only once.
    extract_cpu_timing(compound("Proc2", root), "M", {"T1", "T2"}, "Node");
    EXPECT_DOUBLE_EQ(first.cpuClock, 1);
    EXPECT_DOUBLE_EQ(first.memClock, 100);
    EXPECT_EQ(first.tasks[0]->instrNumMean, 8);
    EXPECT_EQ(first.tasks[0]->instrNumStddev, 0);
    EXPECT_EQ(first.tasks[1]->instrNumStddev, 10);
    EXPECT_EQ(first.tasks[1]->cpuCylInsMean, 1.5);

    const std::string in = " Please check section [1] of the file \"M.ini\"";
    const std::string in2 = " Please check section [2] of the file \"M.ini\"";
    const std::vector<std::string> told = {
        "---> Line 3, field 1 \"1GHz\" reads as 1: the text after the number is ignored." + in,
        "---> Line 6, field 2 \"8,000,800\" reads as mean 8 and stddev 0: the text after them is ignored." + in2,
        "---> Line 7, field 3 \"1.5e0x\" reads as mean 1.5 and stddev 0: the text after them is ignored." + in2,
    };
    const auto log = readLines("logs/Warnings.log");
    ASSERT_EQ(log.size(), 2 + told.size()) << readFile("logs/Warnings.log");
    for (size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(log[2 + i].substr(log[2 + i].find("WARNING: ")), "WARNING: " + told[i]);
}

} // namespace
