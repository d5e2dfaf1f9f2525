#include "device/OpenFileLimit.h"

#include <dirent.h>
#include <sys/resource.h>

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
    if (notes_.empty() || ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const long open = files_open_now();
    long rows = 0;
    for (const Note& n : notes_)
        rows += n.count;
    const long needed = open + rows + MOMENTARY_FILES;
    if (needed <= static_cast<long>(limit.rlim_cur))
        return;
    notes_.front().by->error("---> The run would keep %ld files open at once, more than the %llu that the limit of "
                             "open files (ulimit -n) lets it have: %s keep a file each open to the end of the run, "
                             "beside the %ld files open at set-up and %ld opened for a moment. Please give fewer "
                             "rows, or raise the limit with ulimit -n",
                             needed, static_cast<unsigned long long>(limit.rlim_cur), noted_rows().c_str(), open,
                             MOMENTARY_FILES);
}
