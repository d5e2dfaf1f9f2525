#include "device/OpenFileLimit.h"

#include <dirent.h>
#include <sys/resource.h>

#include "device/OutputStream.h"
#include "sim/cException.h"
#include "sim/cModule.h"
#include "sim/cSimulation.h"

namespace {

// The files the process has open now, the one that lists them aside.
long files_open_now()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 0;
    long count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count - 1;
}

} // namespace

OpenFileLimit& OpenFileLimit::of_run()
{
    return simulation.runObject<OpenFileLimit>();
}

// The check goes with the network, as the object does.
OpenFileLimit::OpenFileLimit()
{
    simulation.atEndOfSetUp([this] { check_run(); });
}

void OpenFileLimit::note(const cModule* by, long count, const std::string& rows, const std::string& where)
{
    if (count > 0)
        notes_.push_back(Note{by, count, rows, where});
}

std::string OpenFileLimit::noted_rows() const
{
    const Note* largest = &notes_.front();
    long others = 0;
    for (const Note& n : notes_) {
        others += n.count;
        if (n.count > largest->count)
            largest = &n;
    }
    others -= largest->count;
    std::string text = opp_format("the %ld %s of %s", largest->count, largest->rows.c_str(), largest->where.c_str());
    if (notes_.size() > 1)
        text += opp_format(" and %ld more of %zu other files", others, notes_.size() - 1);
    return text;
}

void OpenFileLimit::check_run() const
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const long open = files_open_now();
    const long kept = OutputStream::streams_without_file();
    const long needed = open + kept + MOMENTARY_FILES;
    if (needed <= static_cast<long>(limit.rlim_cur))
        return;
    const std::string rows = notes_.empty() ? "" : ", " + noted_rows() + " among them";
    const std::string text =
        opp_format("---> The run would keep %ld files open at once, more than the %llu that the limit of open files "
                   "(ulimit -n) lets it have: the %ld it has open at set-up, %ld statistics and workload files that "
                   "it opens and keeps open to its end%s, and %ld it opens for a moment. Please give fewer rows, or "
                   "raise the limit with ulimit -n",
                   needed, static_cast<unsigned long long>(limit.rlim_cur), open, kept, rows.c_str(), MOMENTARY_FILES);
    if (notes_.empty())
        throw cRuntimeError(text);
    notes_.front().by->error("%s", text.c_str());
}
