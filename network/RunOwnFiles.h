#pragma once

#include <string>

class cModule;

// The files a run makes for itself under `progDataDir`: its temporary files
// (is_run_temp_file_name), the files of every kind of module output in the
// folder of that kind (".IoResp" in `ioRespDir`, ".IoGenTbl" in `ioGenDir`,
// the disk models' ".DiskBand" in `diskDrvDir` and so on) and the
// end-of-run summaries in `finishDir` (FinishFile). Returns what `path` is
// among them, naming the file and the setting it follows from (`the
// temporary file "progData/GidFt0.tmp" of progDataDir = "progData/"`), or ""
// when it is none of them. Paths are compared once resolved
// (resolved_path), so a link to one of them, there or not yet, is one of
// them too.
std::string run_own_file(cModule* root, const std::string& path);
