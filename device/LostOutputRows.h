#pragma once

#include <string>
#include <vector>

class cModule;

// The output files whose rows stopped reaching them while the run went: a
// file removed or replaced under the run (or its folder), found so when its
// rows were next written out, and a file whose write the file system
// refused. Their rows from then on go nowhere, and a run that looked whole
// would hide it, so each is told at the end of the run, once.
class LostOutputRows {
  public:
    // The run's one, which goes with its network.
    static LostOutputRows& of_run();

    // Rows of `path` are lost from `fromSeconds` of simulated time on,
    // because of `cause` ("it was removed or replaced"). A file noted
    // already keeps its first note.
    void note(const std::string& path, double fromSeconds, const std::string& cause);

    // Tells each file noted and not told yet, as a user warning of `root`
    // (a row of the warnings log and a line on stderr). A file noted while
    // they are told (the warnings log itself) is told on stderr alone.
    void tell(cModule* root);

    struct Loss {
        std::string path;
        double fromSeconds;
        std::string cause;
        bool told = false;
    };
    const std::vector<Loss>& losses() const { return losses_; }

  private:
    std::vector<Loss> losses_;
    bool telling_ = false;
};
