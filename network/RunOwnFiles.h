#pragma once

#include <string>

class cModule;

// The files a run makes for itself under `progDataDir`: its temporary files
// (is_run_temp_file_name), the files of every kind of module output in the
// folder of that kind (".IoResp" in `ioRespDir`, ".IoGenTbl" in `ioGenDir`,
// the disk models' ".DiskBand" in `diskDrvDir` and so on) and the
// end-of-run summaries in `finishDir` (FinishFile), and the lock file
// (RUN_FOLDER_LOCK_FILE) it holds in its program-data folder and in the
// folder of each log (RunFolderLock). Returns what `path` is
// among them, naming the file and the setting it follows from (`the
// temporary file "progData/GidFt0.tmp" of progDataDir = "progData/"`), or ""
// when it is none of them. Paths are compared once resolved
// (resolved_path), so a link to one of them, there or not yet, is one of
// them too.
std::string run_own_file(cModule* root, const std::string& path);

// The folders a run makes for its files: every folder on the way to the
// files of each output folder setting (`progDataDir` + `ioRespDir`, say,
// "progData/" and "progData/ioResp/") and the folder of each log. Returns
// the folder that `path` is among them, naming it and its setting (`the
// folder "progData/ioResp/" of ioRespDir = "ioResp/"`), or "" when it is
// none of them; paths are compared once resolved, as run_own_file does.
std::string run_own_folder(cModule* root, const std::string& path);
