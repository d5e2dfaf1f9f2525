#pragma once

#include <string>

class cModule;

// The finish files (FinishFile::ALL) are written whole or not at all: their
// writers write under a temporary name, the file's own with ".tmp" after
// it, and once every module has finished (cSimulation::afterFinish) each is
// renamed to its own name.
// One that a write was refused to is removed, and its rows lost are told
// (device/LostOutputRows.h): a run on a full disk leaves no finish file cut
// in the middle of a row.

// The path that the writers of the finish file `name` write to; the first
// call for it in a run gives back the part of the disk space held for the
// finish files (ResourceWatch) that is its to write into.
std::string finish_file_writing_path(cModule* root, const char* name);

// Gives each finish file written whole its own name, and removes those cut
// short.
void complete_finish_files();

// Forgets the finish files of an earlier run, and removes their temporary
// files that a run killed while writing them left.
void forget_finish_files(cModule* root);
