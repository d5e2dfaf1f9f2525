/*
 * Keeps the run's list of output files whose rows are lost, one entry per path, and reports each
 * entry once.
 */
#include "device/LostOutputRows.h"

#include <cstdio>
#include <iostream>

#include "device/WarningsLog.h"
#include "sim/Sim.h"

LostOutputRows& LostOutputRows::of_run()
{
    return simulation.runObject<LostOutputRows>();
}

void LostOutputRows::note(const std::string& path, double fromSeconds, const std::string& cause)
{
    // A path noted already keeps its first time and cause.
    for (const Loss& l : losses_)
        if (l.path == path)
            return;
    losses_.push_back(Loss{path, fromSeconds, cause, telling_});
    // A loss noted while tell() runs goes to stderr at once and is marked told, so tell() passes
    // it over.
    if (telling_)
        std::cerr << "<!> Rows of \"" << path << "\" are lost: " << cause << '\n';
}

void LostOutputRows::tell(cModule* root)
{
    // A nested call made while telling returns at once.
    if (telling_)
        return;
    telling_ = true;
    // An index is used and each entry is copied, because run_warning may note a new loss and grow
    // losses_, which would leave a reference dangling.
    for (size_t i = 0; i < losses_.size(); ++i) {
        if (losses_[i].told)
            continue;
        losses_[i].told = true;
        char from[64];
        std::snprintf(from, sizeof from, "%.6f", losses_[i].fromSeconds);
        // The log may be the file lost; the note above then says so on stderr.
        const Loss l = losses_[i];
        run_warning(root, "The rows of \"" + l.path + "\" from t=" + from + " s on are lost: " + l.cause);
    }
    telling_ = false;
}
