#include "network/RunOwnFiles.h"

#include <filesystem>
#include <vector>

#include "network/ResolvedPath.h"
#include "network/RootModule.h"
#include "network/RunFolderLock.h"
#include "sim/cModule.h"

namespace {

// The suffixes of the files that the modules write into the folder of one
// kind of output, each after a module's full path, a pair of ports (".EeStat")
// or a disk model (".DiskBand").
struct OutputFolder {
    const char* setting;
    std::vector<const char*> suffixes;
};

const std::vector<OutputFolder>& output_folders()
{
    static const std::vector<OutputFolder> folders = {
        {"ioGenDir", {".IoGenTbl", ".IoWrkLoad", ".IoGenStat"}},
        {"ioRespDir", {".IoResp"}},
        {"actvPathDir", {".ActvPath"}},
        {"pathTblDir", {".PathTbl"}},
        {"ioOpenDir", {".IoOpen"}},
        {"ctrlMemDir", {".CchStat", ".CchUpd", ".CchCln"}},
        {"lunConfDir", {".LunConf"}},
        {"busUtilDir", {".BusUtil"}},
        {"cpuUtilDir", {".CpuUtil"}},
        {"portThruDir", {".PortThru"}},
        {"swTrafficDir", {".SwTraffic"}},
        {"swCtrUpdDir", {".RtTbl", ".NsDb"}},
        {"swTimingDir", {".AsicUtil"}},
        {"fc2EeStatDir", {".EeStat"}},
        {"diskDrvDir", {".SecResp", ".DskStat", ".DiskBand", ".PhySecMap", ".LogSecMap_0", ".LogSecMap_1"}},
    };
    return folders;
}

bool ends_with(const std::string& text, const char* end)
{
    const std::string tail = end;
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string setting_text(cModule* root, const char* setting)
{
    return std::string(setting) + " = \"" + root->par(setting).stringValue() + "\"";
}

// A file of the run, resolved, as the prefix of its paths ("progData/" +
// "ioResp/") sees it.
class ResolvedFile {
  public:
    explicit ResolvedFile(const std::string& path)
    {
        const std::filesystem::path resolved = resolved_path(path);
        folder_ = resolved.parent_path().string();
        name_ = resolved.filename().string();
    }

    // What follows `prefix` in the file's path when the file lies in the
    // prefix's folder and its name begins with the prefix's last part;
    // false otherwise.
    bool follows(const std::string& prefix, std::string& rest) const
    {
        const size_t slash = prefix.rfind('/');
        const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
        if (name_.compare(0, start.size(), start) != 0 || resolved_path(prog_data_folder(prefix)) != folder_)
            return false;
        rest = name_.substr(start.size());
        return true;
    }

  private:
    std::string folder_;
    std::string name_;
};

// The settings whose files lie in the folders the run takes, each with the
// path that leads into its folder: the program data's and each log's.
std::vector<std::pair<const char*, std::string>> taken_folders(cModule* root)
{
    std::vector<std::pair<const char*, std::string>> folders{{"progDataDir", root->par("progDataDir").stringValue()}};
    for (const char* log : RUN_LOG_SETTINGS)
        folders.emplace_back(log, root->par(log).stringValue());
    return folders;
}

} // namespace

std::string run_own_file(cModule* root, const std::string& path)
{
    const ResolvedFile file(path);
    const std::string progData = root->par("progDataDir").stringValue();
    std::string rest;
    for (const auto& [setting, into] : taken_folders(root)) {
        const std::string lock = prog_data_folder(into) + RUN_FOLDER_LOCK_FILE;
        if (file.follows(lock, rest) && rest.empty())
            return "the lock file \"" + lock + "\" that keeps other runs out of the folder of " +
                   setting_text(root, setting);
    }
    if (file.follows(progData, rest) && is_run_temp_file_name(rest))
        return "the temporary file \"" + progData + rest + "\" of " + setting_text(root, "progDataDir");
    const std::string finish = progData + root->par("finishDir").stringValue();
    if (file.follows(finish, rest))
        for (const char* summary : FinishFile::ALL)
            if (rest == std::string(summary) + ".Finish" || rest == std::string(summary) + ".Finish.tmp")
                return "the summary file \"" + finish + rest + "\" of " + setting_text(root, "finishDir");
    for (const OutputFolder& folder : output_folders()) {
        const std::string prefix = progData + root->par(folder.setting).stringValue();
        if (!file.follows(prefix, rest))
            continue;
        for (const char* suffix : folder.suffixes)
            if (ends_with(rest, suffix))
                return "the output file \"" + prefix + rest + "\" of " + setting_text(root, folder.setting);
    }
    return "";
}

std::string run_own_folder(cModule* root, const std::string& path)
{
    const std::string resolved = resolved_path(path);
    const std::string progData = root->par("progDataDir").stringValue();
    std::vector<const char*> settings{"finishDir"};
    for (const OutputFolder& folder : output_folders())
        settings.push_back(folder.setting);
    for (const char* setting : settings) {
        const std::string files = progData + root->par(setting).stringValue();
        for (size_t slash = files.find('/'); slash != std::string::npos; slash = files.find('/', slash + 1))
            if (resolved_path(files.substr(0, slash + 1)) == resolved)
                return "the folder \"" + files.substr(0, slash + 1) + "\" of " + setting_text(root, setting);
    }
    for (const auto& [setting, into] : taken_folders(root))
        if (resolved_path(prog_data_folder(into)) == resolved)
            return "the folder \"" + prog_data_folder(into) + "\" of " + setting_text(root, setting);
    return "";
}
