#pragma once

class cModule;

// Run-wide state lives in parameters of the root module "Velmora", which
// every module that uses it finds once, at the start of its run.

// The root: the first module above `module` (starting with its parent) that
// has the parameter `rootFlag`. A module keeps the result for the whole run.
cModule* find_root(const cModule* module);
