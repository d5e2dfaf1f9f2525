/*
 * Reads a CPU model's timing file into its two clocks and one record per listed task, then
 * publishes them on a processor. read() opens the file once, takes the clocks from section [1]
 * through read_clocks(), then walks section [2]. Each row of a listed task is converted by
 * setup_task_timing(), which reads and checks the three mean/stddev fields and hands the task's
 * row to the run-wide timing file. The clocks must be read before any task, because the
 * overall-time check and the written timing both divide by them. extract_cpu_timing() decides
 * whether rows are written and stores the results as parameters.
 */
#include "device/CpuTimingFile.h"

#include <cmath>
#include <memory>

#include "device/ConfigFileReader.h"
#include "device/RootLookup.h"
#include "device/SettingCatalogue.h"
#include "device/TimingFile.h"
#include "sim/ObjectAddress.h"
#include "sim/cException.h"
#include "sim/cModule.h"
#include "sim/cSimulation.h"

namespace {

// The parse here only supplies the numbers shown in the warning; a field that does not parse is
// refused later by read_field, not here.
void warn_unread_timing(const ConfigRow& row, int i)
{
    if (!mean_stddev_ignores_text(row.text(i)))
        return;
    double mean = 0, stddev = 0;
    parse_mean_stddev(row.text(i), mean, stddev);
    row.warn(i, opp_format("reads as mean %g and stddev %g: the text after them is ignored", mean, stddev));
}

} // namespace

// fileName_ is built from the member cpuModel_, not from the moved-from parameter. This works only
// because cpuModel_ is declared before fileName_.
CpuTimingFile::CpuTimingFile(const cModule* reader, std::string cpuModel, std::string target, bool writeRows)
    : reader_(reader), cpuModel_(std::move(cpuModel)), target_(std::move(target)), writeRows_(writeRows),
      fileName_(cpuModel_ + CPU_MODEL_FILE_SUFFIX)
{
}

void CpuTimingFile::read_clocks(ConfigFileReader& file)
{
    const char* name = fileName_.c_str();
    bool cpuSet = false, memSet = false;
    ConfigRow row;
    // Only the first row of section [1] is read. When the section or its row is absent, both
    // clocks stay unset and both are reported together below.
    if (file.openSection("[1]", "[2]") && file.nextRow(row)) {
        row.check_count(2, "---> Hardware clock setup incorrect : ");
        cpuClock_ = row.asDouble(0, setting(SettingFile::CPU_MODEL, "[1]", "CPU_Clock"));
        // The negated comparison also refuses NaN, which a test of clock <= 0 would let through.
        if (!(cpuClock_ > 0))
            refuse_out_of_range_at(
                reader_, row.place(0, setting(SettingFile::CPU_MODEL, "[1]", "CPU_Clock")),
                "---> CPU clock setup incorrect : clock must > 0MHz. Please check section [1] of the file "
                "\"%s\"",
                name);
        cpuSet = true;
        memClock_ = row.asDouble(1, setting(SettingFile::CPU_MODEL, "[1]", "MEM_Clock"));
        if (!(memClock_ > 0))
            refuse_out_of_range_at(
                reader_, row.place(1, setting(SettingFile::CPU_MODEL, "[1]", "MEM_Clock")),
                "---> MEM clock setup incorrect : clock must > 0MHz. Please check section [1] of the file "
                "\"%s\"",
                name);
        memSet = true;
    }
    // Both messages are gathered so that one error names each missing clock, one per line.
    std::string missing;
    if (!cpuSet)
        missing +=
            opp_format("---> Missing timing setup for CPU_Clock. Please check section [1] of the file \"%s\"", name);
    if (!memSet)
        missing +=
            std::string(missing.empty() ? "" : "\n") +
            opp_format("---> Missing timing setup for MEM_Clock. Please check section [1] of the file \"%s\"", name);
    if (!missing.empty())
        reader_->error("%s", missing.c_str());
}

CpuTiming CpuTimingFile::read(const std::vector<std::string>& taskList)
{
    const char* name = fileName_.c_str();
    ConfigFileReader file(reader_, fileName_);
    read_clocks(file);

    // found[k] stays null until the row of task k is read; the same vector serves as the duplicate
    // check and as the missing-task list.
    std::vector<TaskTiming*> found(taskList.size(), nullptr);
    file.enterSection("[2]");
    ConfigRow row;
    while (file.nextRow(row)) {
        // The count is checked before the name is looked up, so every row of section [2],
        // including the column header and rows of unlisted tasks, must have exactly four fields.
        row.check_count(4, "---> \"%s\" timing setup incorrect : ", row.text(0).c_str());
        const std::string& taskName = row.text(0);
        size_t k = 0;
        while (k < taskList.size() && taskList[k] != taskName)
            ++k;
        // A row whose task is not in the list is skipped, after its field count has passed.
        if (k == taskList.size())
            continue;
        // A second row for a task raises an error instead of replacing the first.
        if (found[k])
            reader_->error("---> Found duplicate task name \"%s\" : Please check section [2] of the file \"%s\"",
                           taskName.c_str(), name);
        for (int i = 1; i <= 3; ++i)
            warn_unread_timing(row, i);
        // firstRow and lastRow go by list position, not file order: task 0's row is flagged first
        // even when it is the last line of the file.
        found[k] = setup_task_timing(row, k == 0, k + 1 == taskList.size());
    }

    // Every task that is missing is named, in list order, before the run stops.
    std::string missing;
    for (size_t k = 0; k < taskList.size(); ++k)
        if (!found[k])
            missing += std::string(missing.empty() ? "" : "\n") +
                       opp_format("---> Missing timing elements for task \"%s\". Please check section [2] of the file "
                                  "\"%s\"",
                                  taskList[k].c_str(), name);
    if (!missing.empty())
        reader_->error("%s", missing.c_str());
    // The tasks come back in list order, whatever order the file gives them in.
    return CpuTiming{cpuClock_, memClock_, found};
}

void CpuTimingFile::check_field(const std::string& taskName, const char* field, double mean, double stddev,
                                const std::string& place) const
{
    const char* task = taskName.c_str();
    const char* name = fileName_.c_str();
    // Each test is negated so that NaN fails it too.
    if (!(mean > 0))
        refuse_out_of_range_at(
            reader_, place,
            "---> Timing setup incorrect for task \"%s\" : mean %s must > 0. Please check section [2] of "
            "the file \"%s\"",
            task, field, name);
    if (!(stddev >= 0))
        refuse_out_of_range_at(
            reader_, place,
            "---> Timing setup incorrect for task \"%s\" : stddev %s must >= 0. Please check section [2] "
            "of the file \"%s\"",
            task, field, name);
    // The comparison is strict: a mean of 5 with a stddev of 5 is refused.
    if (!(mean > stddev))
        refuse_out_of_range_at(
            reader_, place,
            "---> Timing setup incorrect for task \"%s\" : mean %s must > stddev %s. Please check section "
            "[2] of the file \"%s\"",
            task, field, field, name);
    const Setting& s = setting(SettingFile::CPU_MODEL, "[2]", field);
    // Only the mean is held to the catalogue's range for the field; the stddev is bounded only by
    // the checks above.
    if (!catalogue_accepts(s, mean))
        refuse_out_of_range_at(
            reader_, place,
            "---> Timing setup incorrect for task \"%s\" : mean %s %g must be within %s. Please check "
            "section [2] of the file \"%s\"",
            task, field, mean, range_text(s).c_str(), name);
}

void CpuTimingFile::read_field(const ConfigRow& row, const char* field, double& mean, double& stddev) const
{
    const Setting& s = setting(SettingFile::CPU_MODEL, "[2]", field);
    const std::string& taskName = row.text(0);
    // The field's position comes from the catalogue's column for it, not from a fixed index.
    const std::string& text = row.text(s.column);
    const std::string place = row.place(s.column, s);
    // Text that does not parse as a mean and a stddev is refused here, with the field's whole
    // range in the message, before check_field's value checks.
    if (!parse_mean_stddev(text, mean, stddev))
        refuse_out_of_range_at(
            reader_, place,
            "---> Timing setup incorrect for task \"%s\" : %s \"%s\" is out of range: its mean must be "
            "within %s, its stddev at least 0 and below the mean. Please check section [2] of the file "
            "\"%s\"",
            taskName.c_str(), field, text.c_str(), range_text(s).c_str(), fileName_.c_str());
    check_field(taskName, field, mean, stddev, place);
}

TaskTiming* CpuTimingFile::setup_task_timing(const ConfigRow& row, bool firstRow, bool lastRow)
{
    const std::string& taskName = row.text(0);
    auto task = std::make_unique<TaskTiming>();
    read_field(row, "INSTR_NUM", task->instrNumMean, task->instrNumStddev);
    read_field(row, "CPU_CYL_INS", task->cpuCylInsMean, task->cpuCylInsStddev);
    read_field(row, "MEM_REF_INS", task->memRefInsMean, task->memRefInsStddev);
    // Each number may fit and their product still not; a task that would
    // take forever must not reach the clock.
    TaskTiming longest = *task;
    longest.instrNumMean += longest.instrNumStddev;
    longest.cpuCylInsMean += longest.cpuCylInsStddev;
    longest.memRefInsMean += longest.memRefInsStddev;
    if (!std::isfinite(mean_timing_us(longest, cpuClock_, memClock_)))
        refuse_out_of_range_at(
            reader_,
            opp_format("Line %ld, fields 2 to 4 \"%s\", \"%s\" and \"%s\"", row.lineNumber(), row.text(1).c_str(),
                       row.text(2).c_str(), row.text(3).c_str()),
            "---> Timing setup incorrect for task \"%s\" : its time is out of range: INSTR_NUM x "
            "(CPU_CYL_INS + MEM_REF_INS x CPU clock / MEM clock) / CPU clock, each mean plus its stddev, "
            "must be within [0,1.8e+308) us. Please check section [2] of the file \"%s\"",
            taskName.c_str(), fileName_.c_str());

    TimingFileRow written;
    written.processor = cpuModel_;
    written.target = target_;
    written.taskName = taskName;
    written.timingUs = mean_timing_us(*task, cpuClock_, memClock_);
    written.firstRow = firstRow;
    written.lastRow = lastRow;
    // write_timing_file gets null when this processor does not write rows, so a model's rows for a
    // role are written by one processor only.
    write_timing_file(reader_, writeRows_ ? &written : nullptr);

    // Records are shared by address through module parameters for the whole
    // run, so the run keeps them rather than any one module.
    return simulation.keepForRun(std::move(task));
}

CpuTiming extract_cpu_timing(cModule* processor, const std::string& cpuModel, const std::vector<std::string>& taskList,
                             const std::string& role)
{
    // The marker is kept on the root module, so every processor of the network sees it.
    cModule* root = find_root(processor);
    const std::string marker = cpuModel + "_For_" + role;
    // Example: the first processor with model HostCpu and role Node finds no HostCpu_For_Node,
    // adds it and writes the rows; later ones find it and write none.
    const bool writeRows = !root->hasPar(marker.c_str());
    if (writeRows)
        root->addPar(marker.c_str()).setBoolValue(true);

    CpuTiming timing = CpuTimingFile(processor, cpuModel, role, writeRows).read(taskList);
    processor->addPar("cpuClock").setDoubleValue(timing.cpuClock);
    processor->addPar("memClock").setDoubleValue(timing.memClock);
    // Each task's parameter holds its record's address as a long; the record lasts for the whole
    // run because keepForRun holds it.
    for (size_t k = 0; k < taskList.size(); ++k)
        processor->addPar(taskList[k].c_str()).setLongValue(object_address(timing.tasks[k]));
    return timing;
}
