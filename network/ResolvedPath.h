#pragma once

#include <string>

// The absolute path of the file that `name` leads to once every symbolic
// link on the way is followed, ".." and "." taken out and doubled slashes
// made one. A link whose target is not there yet is followed too (a link
// "t.lnk" to "progData/Warnings.txt" made before the run leads there), which
// the file system's own resolution leaves undone. Links are followed at
// most 40 deep, as the system follows them; a part that cannot be looked at
// is taken as it is written.
std::string resolved_path(const std::string& name);
