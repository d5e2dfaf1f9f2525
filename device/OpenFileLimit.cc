#include "device/OpenFileLimit.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "sim/ExecuteOnStartup.h"
#include "sim/FileHandleReserve.h"
#include "sim/cException.h"
#include "sim/cModule.h"
#include "sim/cSimulation.h"

namespace {

// The holders of handles, newest and oldest, their number and how many
// there may be; -1 until counted.
OpenFileLimit::Holder* newest = nullptr;
OpenFileLimit::Holder* oldest = nullptr;
long held = 0;
long shared = -1;

// The process's limit of open files, or LONG_MAX without one.
long open_file_limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(LONG_MAX))
        return LONG_MAX;
    return static_cast<long>(limit.rlim_cur);
}

// Files open now other than those of the output files.
long other_files_open()
{
    return FileHandleReserve::open_now() - held;
}

// Counts the handles the output files may hold anew: the limit less the
// other files open now and those left to input files, at least one.
void count_shared_handles()
{
    const long limit = open_file_limit();
    shared = limit == LONG_MAX ? LONG_MAX : std::max(1L, limit - other_files_open() - OpenFileLimit::MOMENTARY_FILES);
}

} // namespace

// The holder given a handle becomes the newest; it may lend the oldest's
// first.
int OpenFileLimit::open(Holder& holder, const char* path, int flags)
{
    if (shared < 0)
        count_shared_handles();
    while (held >= shared && lend_one()) {
    }
    for (;;) {
        errno = 0;
        const int fd = ::open(path, flags | O_CLOEXEC, 0666);
        if (fd >= 0) {
            holder.holds_ = true;
            holder.older_ = newest;
            holder.newer_ = nullptr;
            (newest ? newest->newer_ : oldest) = &holder;
            newest = &holder;
            ++held;
            return fd;
        }
        const int reason = errno;
        if ((reason != EMFILE && reason != ENFILE) || !lend_one()) {
            errno = reason;
            return -1;
        }
    }
}

void OpenFileLimit::make_newest(Holder& holder)
{
    holder.newer_->older_ = holder.older_;
    (holder.older_ ? holder.older_->newer_ : oldest) = holder.newer_;
    holder.older_ = newest;
    holder.newer_ = nullptr;
    newest->newer_ = &holder;
    newest = &holder;
}

void OpenFileLimit::closed(Holder& holder)
{
    if (!holder.holds_)
        return;
    (holder.newer_ ? holder.newer_->older_ : newest) = holder.older_;
    (holder.older_ ? holder.older_->newer_ : oldest) = holder.newer_;
    holder.newer_ = holder.older_ = nullptr;
    holder.holds_ = false;
    --held;
}

void OpenFileLimit::moved(Holder& from, Holder& to)
{
    if (!from.holds_)
        return;
    to.newer_ = from.newer_;
    to.older_ = from.older_;
    to.holds_ = true;
    (to.newer_ ? to.newer_->older_ : newest) = &to;
    (to.older_ ? to.older_->newer_ : oldest) = &to;
    from.newer_ = from.older_ = nullptr;
    from.holds_ = false;
}

bool OpenFileLimit::lend_one()
{
    if (!oldest)
        return false;
    Holder* lender = oldest;
    lender->lend_handle();
    // A holder that failed to close is let go all the same.
    closed(*lender);
    return true;
}

long OpenFileLimit::holding()
{
    return held;
}

void OpenFileLimit::recount()
{
    count_shared_handles();
}

void OpenFileLimit::check_at_set_up()
{
    simulation.atEndOfSetUp([] { check_limit(simulation.systemModule()); });
}

std::string OpenFileLimit::shortage()
{
    const long limit = open_file_limit();
    const long others = other_files_open();
    const long needed = others + MOMENTARY_FILES + WORKING_SET;
    return opp_format("the limit of open files (ulimit -n) is %ld, too few for this run: it needs %ld, the %ld files "
                      "open at set-up, %ld for input files read as it goes and %ld that its output files take turns "
                      "with. Please raise the limit with ulimit -n %ld or more",
                      limit, needed, others, MOMENTARY_FILES, WORKING_SET, needed);
}

void OpenFileLimit::check_limit(const cModule* root)
{
    count_shared_handles();
    const long limit = open_file_limit();
    if (limit == LONG_MAX || other_files_open() + MOMENTARY_FILES + WORKING_SET <= limit || !root)
        return;
    std::string text = shortage();
    text[0] = 'T';
    root->error("---> %s", text.c_str());
}

// Readers that find no handle left are given one back, or told the limit.
EXECUTE_ON_STARTUP(FileHandleReserve::set_lender(&OpenFileLimit::lend_one, &OpenFileLimit::shortage));
