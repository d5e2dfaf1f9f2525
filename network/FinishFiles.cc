/*
 * Keeps the run's begun finish files in one process-wide list of temporary paths.
 * finish_file_writing_path adds each path once, and on the first it has complete_finish_files run
 * after finish. That call renames or removes each listed file and empties the list, as
 * forget_finish_files also does for a new run.
 */
#include "network/FinishFiles.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "device/LostOutputRows.h"
#include "device/OutputFile.h"
#include "network/RootModule.h"
#include "sim/cSimulation.h"

namespace {

// The temporary paths of the finish files the run began, in that order.
std::vector<std::string>& begun()
{
    static std::vector<std::string> paths;
    return paths;
}

} // namespace

std::string finish_file_writing_path(cModule* root, const char* name)
{
    const std::string path = output_path(root, "finishDir", name, ".Finish.tmp");
    for (const std::string& p : begun())
        if (p == path)
            return path;
    // Registering only on an empty list gives one afterFinish call per run; once the list is
    // cleared, the next path registers again.
    if (begun().empty())
        simulation.afterFinish(complete_finish_files);
    begun().push_back(path);
    simulation.resourceWatch().releaseFinishRoomPart();
    return path;
}

void complete_finish_files()
{
    simulation.resourceWatch().releaseDiskReserve();
    const std::vector<LostOutputRows::Loss>& losses = LostOutputRows::of_run().losses();
    for (const std::string& path : begun()) {
        bool cut = false;
        for (const LostOutputRows::Loss& loss : losses)
            cut = cut || loss.path == path;
        // A path named by any loss is removed. Any other loses its last 4 characters, ".tmp", so
        // one ending "DiskStat.Finish.tmp" ends "DiskStat.Finish".
        if (cut)
            std::remove(path.c_str());
        else
            std::rename(path.c_str(), path.substr(0, path.size() - 4).c_str());
    }
    begun().clear();
}

void forget_finish_files(cModule* root)
{
    begun().clear();
    std::error_code ec;
    for (const char* name : FinishFile::ALL) {
        const std::string path = output_path(root, "finishDir", name, ".Finish.tmp");
        // symlink_status does not follow a link, so only a plain file is removed.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
            std::filesystem::remove(path, ec);
    }
}
