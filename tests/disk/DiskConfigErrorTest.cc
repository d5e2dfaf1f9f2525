/*
 * Checks that bad disk-model files, array-file rows and settings end the set-up with the expected
 * error text, or only add a warning. Most cases write a model named M, the tiny model's seventeen
 * values with some replaced, or write its seek file or array row directly; errorOfModel then
 * writes an array row naming the model, calls group and returns runError's text, where "" means
 * the run went on. Cases that try several inputs in turn need a new network and directory between
 * them, through startAfresh or by deleting the network and calling SetUp. Warnings are checked by
 * pointing the root's warning parameters at Warnings.txt and reading that file back.
 */
#include <filesystem>
#include <utility>
#include <vector>

#include "device/SettingCatalogue.h"
#include "tests/disk/DiskFixture.h"

namespace {

// The tiny model's values, by position from 0.
const std::vector<std::string> tinyValues = {"20", "512", "10",  "1",   "0.5", "0.5", "0", "2", "6000",
                                             "2",  "0.5", "0.4", "0.6", "0.1", "1",   "4", "0"};

// Each value is followed by one space, the last included, so {"20","512"} gives "20 512 "; text
// added straight after the result lands on the same line.
std::string joined(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& v : values)
        text += v + " ";
    return text;
}

// Builds on DiskTest, whose SetUp and TearDown the cases below also call directly to start over
// between inputs.
class DiskConfigErrorTest : public DiskTest {
  protected:
    // The error of a run whose only disk is of the model M, the tiny model
    // with value `position` replaced by `value`.
    std::string errorWith(int position, const std::string& value, int seekRecords = 20)
    {
        // seekRecords goes to writeModel; the default of 20 matches the tiny model's CYL_NUM of
        // 20, and the tests that pass 0 write M.seek.full.ini themselves.
        writeTinyModelWith({{position, value}}, seekRecords);
        return errorOfModel("M");
    }
    // Writes the model M: the tiny model with the value at each position
    // given replaced.
    static void writeTinyModelWith(const std::vector<std::pair<int, std::string>>& changes, int seekRecords)
    {
        // A copy, so tinyValues stays the same for every later case; a position outside 0 to 16
        // would index past the vector.
        std::vector<std::string> values = tinyValues;
        for (const auto& [position, value] : changes)
            values[position] = value;
        writeModel("M", joined(values), seekRecords);
    }
    std::string errorOfModel(const std::string& model)
    {
        // One row of section [5] for board 0, group 0, with disk count 1 and the model named by
        // `model`, so the run reads that model's files and reports the first fault it meets.
        writeArrayFile("0 0 2 " + model + " 1 N\n");
        group(0, 0, 1, 1, 1);
        return runError();
    }
    // A new network in a new directory, for a test that checks several
    // cases in turn; the old directory goes with everything in it.
    void startAfresh()
    {
        // TearDown comes first so the old network and directory are gone before SetUp makes new
        // ones; the last SetUp is still matched by the TearDown that gtest runs after the test
        // body.
        TearDown();
        SetUp();
    }
    static std::string modelError(const std::string& text)
    {
        // The first line of every model-value error; the tests add the second line, which says
        // where the value stands, and RANGES_LISTED.
        return "---> \"M\" : " + text + ". Check the file \"M.params.ini\" to make a correction";
    }
};

// One case of the parameterized test: `position` counts from 0, while the messages count values
// from 1.
struct BadValue {
    int position;
    const char* value;
    const char* text;
    const char* place; // the line that says where the value stands
};

// gtest prints a parameter through PrintTo, so a failing case is shown as, for example, "value 4 =
// 2" instead of raw bytes; the position is given from 1 to match the messages.
void PrintTo(const BadValue& bad, std::ostream* out)
{
    *out << "value " << bad.position + 1 << " = " << bad.value;
}

class DiskBadValueTest : public DiskConfigErrorTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(DiskBadValueTest, EndsTheRunNamingTheModelAndItsFile)
{
    // The expected text is two lines: modelError's sentence, then `place`, followed by
    // RANGES_LISTED.
    EXPECT_EQ(errorWith(GetParam().position, GetParam().value),
              modelError(GetParam().text) + "\n" + GetParam().place + RANGES_LISTED);
}

// Each case breaks one value of the tiny model; BAND_NUM, CPB and L2P_MAP get two cases each, one
// for each way the value can fail: zero and even for BAND_NUM, each end of the open range for CPB,
// and below and above [0,1] for L2P_MAP.
INSTANTIATE_TEST_SUITE_P(
    EachCheck, DiskBadValueTest,
    ::testing::Values(
        BadValue{0, "0", "at least one cylinder must be setup",
                 "Line 3, value 1 \"0\": CYL_NUM must be within [1,10000000]"},
        BadValue{1, "4096", "sector size must be one of the followings: 512, 1024, or 2048 bytes",
                 "Line 3, value 2 \"4096\": DSK_SEC_SIZE must be within {512,1024,2048} byte"},
        BadValue{2, "0", "at least one sector per track must be setup",
                 "Line 3, value 3 \"0\": SEC_PER_TRK must be within [1,100000]"},
        BadValue{3, "0", "at least one band must be setup", "Line 3, value 4 \"0\": BAND_NUM must be within [1,999]"},
        BadValue{3, "2", "disk bands must be odd number", "Line 3, value 4 \"2\": BAND_NUM must be odd"},
        BadValue{4, "1", "CPB index should be within (0,1)", "Line 3, value 5 \"1\": CPB must be within (0,1)"},
        BadValue{4, "0", "CPB index should be within (0,1)", "Line 3, value 5 \"0\": CPB must be within (0,1)"},
        BadValue{5, "1.5", "SPB index should be within (0,1)", "Line 3, value 6 \"1.5\": SPB must be within (0,1)"},
        BadValue{6, "-1",
                 "L2P_MAP setup incorrect. Please choose 0 for Cylinder-based Mapping or 1 for Band-based "
                 "Mapping",
                 "Line 3, value 7 \"-1\": L2P_MAP must be within [0,1]"},
        BadValue{6, "2",
                 "L2P_MAP setup incorrect. Please choose 0 for Cylinder-based Mapping or 1 for Band-based "
                 "Mapping",
                 "Line 3, value 7 \"2\": L2P_MAP must be within [0,1]"},
        BadValue{7, "0", "at least one head must be setup", "Line 3, value 8 \"0\": HEAD_NUM must be within [1,1000]"},
        BadValue{8, "0", "rotation speed should be > zero", "Line 3, value 9 \"0\": RPM must be within [1,1000000]"},
        BadValue{9, "0", "at least 512 bytes buffer must be setup",
                 "Line 3, value 10 \"0\": BUF_KB must hold at least one sector"},
        BadValue{10, "0", "ADD_WR_DELAY should be > zero",
                 "Line 3, value 11 \"0\": ADD_WR_DELAY must be within (0,1e+12] ms"},
        BadValue{11, "0", "HEAD_SW_TIME should be > zero",
                 "Line 3, value 12 \"0\": HEAD_SW_TIME must be within (0,1e+12] ms"},
        BadValue{12, "-0.6", "CYL_SW_TIME should be > zero",
                 "Line 3, value 13 \"-0.6\": CYL_SW_TIME must be within (0,1e+12] ms"},
        BadValue{13, "0", "CTRL_OVER_HEAD should be > zero",
                 "Line 3, value 14 \"0\": CTRL_OVER_HEAD must be within (0,1e+12] ms"},
        BadValue{14, "0", "FCAL_DELAY should be > zero",
                 "Line 3, value 15 \"0\": FCAL_DELAY must be within (0,1e+15] us"},
        BadValue{15, "0", "CMD_QUE_DPTH should be >= 1",
                 "Line 3, value 16 \"0\": CMD_QUE_DPTH must be within [1,2147483647]"},
        BadValue{16, "-1", "CMD_QUE_DELAY should be >= 0",
                 "Line 3, value 17 \"-1\": CMD_QUE_DELAY must be within [0,1e+15] us"}));

// BAND_NUM (value 4) and RPM (value 9) are both bad, yet only BAND_NUM is reported: the first
// fault in file order ends the run.
TEST_F(DiskConfigErrorTest, ChecksRunInTheOrderOfTheFile)
{
    std::vector<std::string> values = tinyValues;
    values[3] = "2";
    values[8] = "0";
    writeModel("M", joined(values), 20);
    EXPECT_EQ(errorOfModel("M"), modelError("disk bands must be odd number") +
                                     "\nLine 3, value 4 \"2\": BAND_NUM must be odd" + RANGES_LISTED);
}

// The seek file is given no records, so the expected error also shows that the band check ends the
// run before the seek file is used.
TEST_F(DiskConfigErrorTest, ABandWithoutCylindersEndsTheRun)
{
    // CYL_NUM, BAND_NUM and CPB; the second: many bands that grow slowly, so
    // that the outer bands take all the cylinders.
    const struct {
        const char* cylNum;
        const char* bandNum;
        const char* cpb;
        const char* text;
    } cases[] = {
        {"3", "3", "0.9", "with CYL_NUM 3, BAND_NUM 3 and CPB 0.9, band 1 of bands 0 to 2 gets no cylinder"},
        {"37400", "999", "0.01",
         "with CYL_NUM 37400, BAND_NUM 999 and CPB 0.01, band 595 of bands 0 to 998 gets no cylinder"},
        // A share just below 1 is shown as written, not rounded to 1.
        {"3", "3", "0.99999999999999989",
         "with CYL_NUM 3, BAND_NUM 3 and CPB 0.99999999999999989, band 1 of bands 0 to 2 gets no cylinder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bandNum);
        startAfresh();
        // Positions 0, 3 and 4 are CYL_NUM, BAND_NUM and CPB; the other fourteen values stay the
        // tiny model's.
        writeTinyModelWith({{0, c.cylNum}, {3, c.bandNum}, {4, c.cpb}}, 0);
        EXPECT_EQ(errorOfModel("M"),
                  modelError(std::string("cylinder boundary calculation fault: ") + c.text) + RANGES_LISTED);
    }
}

TEST_F(DiskConfigErrorTest, ABandWithoutSectorsPerTrackEndsTheRun)
{
    // 3 bands of 3, 3 and 4 cylinders, one nominal sector per track: the
    // inner bands get less than one.
    writeTinyModelWith({{0, "10"}, {2, "1"}, {3, "3"}, {4, "0.01"}, {5, "0.9"}}, 10);
    // The ten seek records passed above match CYL_NUM 10, so the band fault is the only one in the
    // model.
    EXPECT_EQ(errorOfModel("M"), modelError("cylinder boundary calculation fault: with SEC_PER_TRK 1, CYL_NUM 10, "
                                            "BAND_NUM 3 and SPB 0.9, band 1 of bands 0 to 2 gets no sector per track") +
                                     RANGES_LISTED);
}

// With 4,295 sectors a track the bands hold 4,294,542,000 sectors, 425,295 under 4,294,967,295;
// one more sector on each of the 1,000,000 tracks (1000 cylinders × 1000 heads) gives
// 4,295,542,000, which is refused.
TEST_F(DiskConfigErrorTest, AGeometryPastWhatASectorNumberCarriesEndsTheRun)
{
    // 100,000 cylinders of 16 tracks of 5,000 sectors: 8 billion sectors.
    writeTinyModelWith({{0, "100000"}, {2, "5000"}, {7, "16"}}, 1);
    // A single seek record is enough here: the geometry error comes before the seek file is
    // checked against the 100,000 cylinders.
    EXPECT_EQ(errorOfModel("M"), modelError("the geometry holds 8000000000 sectors, more than the 4294967295 that a "
                                            "sector number can carry") +
                                     RANGES_LISTED);
    // The sectors counted are the bands': 1000 cylinders of 1000 heads and
    // 4,295 sectors a track make 4,295,000,000, but the shipped model's 15
    // bands hold 4,294,542,000 of them; 4,296 sectors a track are too many.
    for (auto [secPerTrk, error] : {std::pair<const char*, std::string>{"4295", ""},
                                    {"4296", modelError("the geometry holds 4295542000 sectors, more than the "
                                                        "4294967295 that a sector number can carry") +
                                                 RANGES_LISTED}}) {
        SCOPED_TRACE(secPerTrk);
        startAfresh();
        // Positions 0, 2, 3, 4, 5 and 7 are CYL_NUM, SEC_PER_TRK, BAND_NUM, CPB, SPB and HEAD_NUM;
        // the 1000 seek records match the 1000 cylinders, so the sector count is the only possible
        // fault.
        writeTinyModelWith({{0, "1000"}, {2, secPerTrk}, {3, "15"}, {4, "0.01"}, {5, "0.041"}, {7, "1000"}}, 1000);
        EXPECT_EQ(errorOfModel("M"), error);
    }
}

TEST_F(DiskConfigErrorTest, AShortOrUnreadableParameterFileNamesTheValue)
{
    std::vector<std::string> values = tinyValues;
    values.pop_back();
    writeModel("M", joined(values), 20);
    EXPECT_EQ(errorOfModel("M"),
              "---> \"M\" : value 17 (CMD_QUE_DELAY) is missing. Check the file \"M.params.ini\" to make a correction\n"
              "The file holds 16 values where a disk model has 17: line 3 holds 16 values, CYL_NUM to CMD_QUE_DPTH");
    startAfresh();
    // RPM is a whole number: "6k" is no number at all, "15000.7" has a fraction and "1.5e4" is
    // whole only in exponent form, and each is reported with its own wording and the position of
    // the value.
    EXPECT_EQ(errorWith(8, "6k"), "---> \"M\" : value 9 (RPM) reads \"6k\", which is not a number. Check the file "
                                  "\"M.params.ini\" to make a correction\nLine 3, value 9");
    for (auto [rpm, what] : {std::pair<const char*, const char*>{"15000.7", "not a whole number"},
                             {"1.5e4", "a whole number not written in digits"}}) {
        startAfresh();
        EXPECT_EQ(errorWith(8, rpm), std::string("---> \"M\" : value 9 (RPM) reads \"") + rpm + "\", which is " + what +
                                         ". Check the file \"M.params.ini\" to make a correction\nLine 3, value 9");
    }
    // Leading digits with a fraction of zeros are the whole number.
    startAfresh();
    EXPECT_EQ(errorWith(8, "15000.0"), "");
}

TEST_F(DiskConfigErrorTest, ASeekFileShortOfTheCylindersEndsTheRun)
{
    // 19 records for 20 cylinders: the first distance without a record is the one past the end,
    // 20.
    writeModel("M", joined(tinyValues), 19);
    EXPECT_EQ(errorOfModel("M"), "---> \"M.params.ini\" indicates 20 cylinders but \"M.seek.full.ini\" has only 19 "
                                 "cylinder records: the first distance without a record is 20");
    // One record left out in the middle is named, not only counted.
    startAfresh();
    writeModel("M", joined(tinyValues), 0);
    // Records 1 to 20 with distance 7 left out, so 19 lines; std::to_string gives times such as
    // "2.500000" for d = 1.
    std::string seeks;
    for (int d = 1; d <= 20; ++d)
        if (d != 7)
            seeks += std::to_string(d) + " " + std::to_string(2 + d * 0.5) + "\n";
    writeFile("M.seek.full.ini", seeks);
    EXPECT_EQ(errorOfModel("M"), "---> \"M.params.ini\" indicates 20 cylinders but \"M.seek.full.ini\" has only 19 "
                                 "cylinder records: the first distance without a record is 7");
    startAfresh();
    writeModel("M", joined(tinyValues), 0);
    // The third line's distance is a word, so record 3 cannot be read as two numbers and the run
    // ends naming the line as written.
    writeFile("M.seek.full.ini", "1 2.0\n2 2.5\nthree 3.0\n");
    EXPECT_EQ(errorOfModel("M"), "---> \"M\" : line 3 reads \"three 3.0\", where seek record 3 should be two numbers. "
                                 "Check the file \"M.seek.full.ini\" to make a correction");
}

// Model files that are no text of numbers are refused saying what they are,
// and text that is not a number in the seek file is shown with its line.
TEST_F(DiskConfigErrorTest, ModelFilesThatAreFoldersEmptyOrOfCrLineEndsEndTheRunSayingSo)
{
    const std::string paramsText = "test model\nnames\n" + joined(tinyValues) + "\n";
    const std::string seekText = "1 2\n2 2.5\n3 3\n4 3.5\n";
    // `label` only names the case in SCOPED_TRACE; `params` and `seek` use "" for a folder and "-"
    // for an empty file, so that no case needs a real empty string as file text.
    const struct {
        const char* label;
        std::string params; // "": a folder, "-": an empty file
        std::string seek;
        const char* error;
    } cases[] = {
        {"parameter folder", "", seekText, "---> Couldn't open file \"M.params.ini\": it is a folder, not a file"},
        {"empty parameters", "-", seekText, "---> The file \"M.params.ini\" is empty"},
        {"parameters of CR lines", "test model\rnames\r20 512 10 1 0.5 0.5 0 2 6000\r", seekText,
         "---> The file \"M.params.ini\" ends its lines with CR alone, as old Mac editors save them, so that they "
         "read as one line. Please save it with LF line ends"},
        {"seek folder", paramsText, "", "---> Couldn't open file \"M.seek.full.ini\": it is a folder, not a file"},
        {"empty seek file", paramsText, "-", "---> The file \"M.seek.full.ini\" is empty"},
        {"a decimal comma", paramsText, "1 2\n2 2.5\n 3 2,75\n",
         "---> \"M\" : line 3 reads \" 3 2,75\", where seek record 4 should be two numbers. Check the file "
         "\"M.seek.full.ini\" to make a correction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        startAfresh();
        // Both files are made each time: a folder for "", an empty file for "-", otherwise the
        // text given.
        for (const auto& [file, text] : {std::pair<std::string, std::string>{"M.params.ini", c.params},
                                         std::pair<std::string, std::string>{"M.seek.full.ini", c.seek}}) {
            if (text.empty())
                std::filesystem::create_directory(file);
            else
                writeFile(file, text == "-" ? "" : text);
        }
        EXPECT_EQ(errorOfModel("M"), c.error);
    }
}

// A seek record given twice and a value after the seventeen, on a line of
// its own, are read as the
// format says and warned of once for the model.
TEST_F(DiskConfigErrorTest, ARepeatedSeekRecordAndAValueTooManyAreWarnedOf)
{
    // Warnings go to Warnings.txt, made new for this run with a count of 0, so the log read below
    // holds only this run's warnings.
    root->addPar("warningsFile").setStringValue("Warnings.txt");
    root->addPar("warnFileNew").setBoolValue(true);
    root->addPar("warningsCnt").setLongValue(0);
    // A value past the 17 on their line could be any of them, and is
    // refused; text on a line of its own after them is warned of.
    writeFile("M.params.ini", "test model\nnames\n" + joined(tinyValues) + "7\n");
    writeFile("M.seek.full.ini", "1 2.0\n");
    writeArrayFile("0 0 2 M 2 N\n");
    group(0, 0, 2, 1, 1);
    EXPECT_EQ(runError(), "---> \"M\" : line 3 holds a value past the 17 of a disk model, so that it cannot be told "
                          "which value is too many. Check the file \"M.params.ini\" to make a correction\nThe file "
                          "holds 18 values where a disk model has 17: line 3 holds 18 values, CYL_NUM to "
                          "CMD_QUE_DELAY and 1 more");
    startAfresh();
    root->addPar("warningsFile").setStringValue("Warnings.txt");
    root->addPar("warnFileNew").setBoolValue(true);
    root->addPar("warningsCnt").setLongValue(0);
    writeFile("M.params.ini", "test model\nnames\n" + joined(tinyValues) + "\n7\n");
    std::string seek = "1 2.0\n2 2.5\n2 2.5\n";
    for (int d = 3; d <= 20; ++d)
        seek += std::to_string(d) + " 3.0\n";
    writeFile("M.seek.full.ini", seek);
    writeArrayFile("0 0 2 M 2 N\n");
    // Two disks of model M: the count below expects each warning once for the model, not once a
    // disk.
    group(0, 0, 2, 1, 1);
    EXPECT_EQ(runError(), "");
    const std::string log = readFile("Warnings.txt");
    // Counts each place the text starts; searching again from one past the last find also counts
    // matches that overlap.
    const auto count = [&log](const std::string& part) {
        size_t n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("WARNING: \"M.params.ini\" : \"7\" follows the 17 values of the model and is not read"), 1u) << log;
    EXPECT_EQ(count("WARNING: \"M.seek.full.ini\" : seek record 3 has the distance of the record before it; the seek "
                    "time of a move of d cylinders is that of record d, so the records after it are taken one "
                    "distance off"),
              1u)
        << log;
}

TEST_F(DiskConfigErrorTest, MissingModelFilesEndTheRun)
{
    EXPECT_EQ(errorOfModel("NONE"), "---> Couldn't open file \"NONE.params.ini\": No such file or directory");
    startAfresh();
    // TINY6K's parameter file stays, so the error moves on to its missing seek file.
    std::filesystem::remove("TINY6K.seek.full.ini");
    EXPECT_EQ(errorOfModel("TINY6K"), "---> Couldn't open file \"TINY6K.seek.full.ini\": No such file or directory");
}

TEST_F(DiskConfigErrorTest, TheGroupRowOfTheArrayFileIsChecked)
{
    const char* fileText = "Please check section [5] of the file \"array.conf\"";
    writeArrayFile("0 0 2 TINY6K 1 N\n1 3 2 TINY6K 1 N extra\n");
    group(0, 0, 1, 1, 1);
    // The message names the group reading the file, whatever row is at fault.
    EXPECT_EQ(runError(), std::string("---> Acp[0].ArrGrp[0] : at most 6 parameters can be setup. ") + fileText +
                              "\nLine 7 \"1 3 2 TINY6K 1 N extra\" holds 7 fields where the section's rows hold at "
                              "most 6");

    startAfresh();
    writeArrayFile("0 0 2 TINY6K 1\n");
    group(0, 0, 1, 1, 1);
    EXPECT_EQ(runError(), std::string("---> Acp[0].ArrGrp[0] : missing parameter(s). ") + fileText +
                              "\nLine 6 \"0 0 2 TINY6K 1\" holds 5 fields where the section's rows hold at least 6");

    startAfresh();
    writeArrayFile("0 1 2 TINY6K 1 N\n");
    group(0, 0, 1, 1, 1);
    EXPECT_EQ(runError(), std::string("---> Missing settings for Acp[0].ArrGrp[0]. ") + fileText +
                              "\nSection [5] of the file \"array.conf\", whose marker is on line 4, has no row for it");

    startAfresh();
    // The array file is named by the device's confFile parameter; a name with no file behind it is
    // reported with that parameter's full path.
    device->par("confFile").setStringValue("absent.conf");
    group(0, 0, 1, 1, 1);
    EXPECT_EQ(runError(),
              "---> Couldn't open file \"absent.conf\", the value of Velmora.Dev1.confFile: No such file or directory");
}

TEST_F(DiskConfigErrorTest, TheStatisticsPeriodMustBePositive)
{
    // 0 is below the lower end of the listed range [0.00012,1e+12] ms, so the run ends.
    root->par("dskStatTimeScale").setDoubleValue(0);
    group(0, 1, 1);
    EXPECT_EQ(runError(), std::string("---> Invalid \"dskStatTimeScale\". Must > 0ms. Please check the file "
                                      "\"omnetpp.ini\"\ndskStatTimeScale = 0 in the file \"omnetpp.ini\": "
                                      "dskStatTimeScale must be within [0.00012,1e+12] ms") +
                              RANGES_LISTED);
}

// Values that no disk has, and seek records that no disk has, are refused
// before any arithmetic is done with them, naming the file; a seek table
// whose times fall as the distance grows is only warned of.
TEST_F(DiskConfigErrorTest, CountsAndSeekRecordsBeyondAnyDiskAreRefusedNamingTheFile)
{
    // Values too large for the types that would hold them: 9223372036854775807 is the largest
    // 64-bit signed integer and 9223372036854775808 one past it; 9007199254740993 is 2^53+1, which
    // a double cannot hold exactly, yet the message quotes it as written.
    const struct {
        int position;
        const char* value;
        const char* text;
        const char* range;
    } counts[] = {
        {0, "1000000000000", "value 1 (CYL_NUM) is 1000000000000, more than the 10000000 that a disk model may have",
         "CYL_NUM must be within [1,10000000]"},
        {2, "9223372036854775807",
         "value 3 (SEC_PER_TRK) is 9223372036854775807, more than the 100000 that a disk model may have",
         "SEC_PER_TRK must be within [1,100000]"},
        {8, "9223372036854775808",
         "value 9 (RPM) is 9223372036854775808, more than the 1000000 that a disk model may "
         "have",
         "RPM must be within [1,1000000]"},
        {3, "100000001", "value 4 (BAND_NUM) is 100000001, more than the 999 that a disk model may have",
         "BAND_NUM must be within [1,999]"},
        {6, "4294967297", "value 7 (L2P_MAP) is 4294967297, more than the 2147483647 that a disk model may have",
         "L2P_MAP must be within [0,1]"},
        {9, "9007199254740993",
         "value 10 (BUF_KB) is 9007199254740993, more than the 9007199254740991 that a disk model may "
         "have",
         "BUF_KB must be within [1,9007199254740991] KB"},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.text);
        // Each case deletes the network and calls SetUp, so it starts with a new network and the
        // tiny model's values.
        simulation.deleteNetwork();
        SetUp();
        EXPECT_EQ(errorWith(c.position, c.value), modelError(c.text) + "\nLine 3, value " +
                                                      std::to_string(c.position + 1) + " \"" + c.value +
                                                      "\": " + c.range + RANGES_LISTED);
    }
    simulation.deleteNetwork();
    SetUp();
    // "inf" and the hex form "0x1p-3", which C's strtod would accept, are refused like any other
    // text that is not a decimal number.
    EXPECT_EQ(errorWith(10, "inf"), "---> \"M\" : value 11 (ADD_WR_DELAY) reads \"inf\", which is not a number. "
                                    "Check the file \"M.params.ini\" to make a correction\nLine 3, value 11");
    // Reals are decimal, as in every other file the run reads.
    simulation.deleteNetwork();
    SetUp();
    EXPECT_EQ(errorWith(10, "0x1p-3"),
              "---> \"M\" : value 11 (ADD_WR_DELAY) reads \"0x1p-3\", which is not a "
              "number. Check the file \"M.params.ini\" to make a correction\nLine 3, value 11");

    const struct {
        const char* record;
        const char* text;
        const char* place;
    } seeks[] = {
        {"3 1e308\n", "seek record 3 has the time 1e308 ms, which must be within [0,1e+12] ms",
         "Line 3, field 2 \"1e308\": time must be within [0,1e+12] ms"},
        {"3 -1\n", "seek record 3 has the time -1 ms, which must be within [0,1e+12] ms",
         "Line 3, field 2 \"-1\": time must be within [0,1e+12] ms"},
        {"1e300 2\n", "seek record 3 has the distance 1e300, which must be within [0,10000000]",
         "Line 3, field 1 \"1e300\": distance must be within [0,10000000]"},
        // Quoted as written, not rounded.
        {"10000001 2\n", "seek record 3 has the distance 10000001, which must be within [0,10000000]",
         "Line 3, field 1 \"10000001\": distance must be within [0,10000000]"},
        {"3 1000000000000.0001\n",
         "seek record 3 has the time 1000000000000.0001 ms, which must be within [0,1e+12] ms",
         "Line 3, field 2 \"1000000000000.0001\": time must be within [0,1e+12] ms"},
    };
    for (const auto& c : seeks) {
        SCOPED_TRACE(c.text);
        simulation.deleteNetwork();
        SetUp();
        writeModel("M", joined(tinyValues), 0);
        std::string seek = std::string("1 2.0\n2 2.5\n") + c.record;
        for (int d = 4; d <= 20; ++d)
            seek += std::to_string(d) + " 3.0\n";
        writeFile("M.seek.full.ini", seek);
        EXPECT_EQ(errorOfModel("M"), std::string("---> \"M\" : ") + c.text +
                                         ". Check the file \"M.seek.full.ini\" to make a correction\n" + c.place +
                                         RANGES_LISTED);
    }

    // Falling times: the run goes on, and the warnings log says where.
    simulation.deleteNetwork();
    SetUp();
    writeModel("M", joined(tinyValues), 0);
    // Record 3's 2.25 ms is below record 2's 2.5 ms; the table is otherwise whole, so only the
    // falling time is warned of.
    std::string seek = "1 2.0\n2 2.5\n3 2.25\n";
    for (int d = 4; d <= 20; ++d)
        seek += std::to_string(d) + " 3.0\n";
    writeFile("M.seek.full.ini", seek);
    root->addPar("warningsFile").setStringValue("Warnings.txt");
    root->addPar("warnFileNew").setBoolValue(true);
    root->addPar("warningsCnt").setLongValue(0);
    // The falling time does not end the run: runError gives "", and the warning is looked for in
    // the log instead.
    EXPECT_EQ(errorOfModel("M"), "");
    const std::string log = readFile("Warnings.txt");
    EXPECT_NE(log.find("WARNING: \"M.seek.full.ini\" : the seek time of record 3 is shorter than that of the record "
                       "before it"),
              std::string::npos)
        << log;
}

} // namespace
