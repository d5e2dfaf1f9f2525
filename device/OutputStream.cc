#include "device/OutputStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "device/OpenFileLimit.h"
#include "sim/FileHandleReserve.h"
#include "sim/Sim.h"

OutputStream::OutputStream() : std::ostream(&buffer_) {}

OutputStream::OutputStream(const cModule* writer, const std::string& path, std::ios::openmode mode)
    : std::ostream(&buffer_), writer_(writer), path_(path)
{
    open(path, mode);
}

OutputStream::OutputStream(OutputStream&& other) noexcept
    : std::ostream(std::move(other)), buffer_(std::move(other.buffer_)), writer_(other.writer_),
      path_(std::move(other.path_)), lastWritten_(other.lastWritten_), writtenOnce_(other.writtenOnce_),
      cutAtFinish_(other.cutAtFinish_), openErrno_(other.openErrno_), openShortage_(std::move(other.openShortage_))
{
    set_rdbuf(&buffer_);
}

OutputStream& OutputStream::operator=(OutputStream&& other) noexcept
{
    std::ostream::operator=(std::move(other));
    buffer_ = std::move(other.buffer_);
    writer_ = other.writer_;
    path_ = std::move(other.path_);
    lastWritten_ = other.lastWritten_;
    writtenOnce_ = other.writtenOnce_;
    cutAtFinish_ = other.cutAtFinish_;
    openErrno_ = other.openErrno_;
    openShortage_ = std::move(other.openShortage_);
    return *this;
}

OutputStream OutputStream::overwriting(const cModule* writer, const std::string& path)
{
    OutputStream out(writer, path, std::ios::in | std::ios::out);
    if (!out.is_open())
        return OutputStream(writer, path, std::ios::out | std::ios::trunc);
    out.cutAtFinish_ = true;
    return out;
}

void OutputStream::open(const std::string& path, std::ios::openmode mode)
{
    errno = 0;
    path_ = path;
    if (buffer_.open(path, mode | std::ios::out)) {
        clear();
        openErrno_ = 0;
        openShortage_.clear();
    } else {
        setstate(std::ios::failbit);
        openErrno_ = errno;
        if (openErrno_ == EMFILE || openErrno_ == ENFILE) {
            openShortage_ = OpenFileLimit::shortage();
            // The run ends on it; what ends it needs a handle or two.
            FileHandleReserve::release();
        }
    }
    writtenOnce_ = false;
}

bool OutputStream::refusedForLimit(int reason)
{
    return reason == ENOSPC || reason == EFBIG || reason == EDQUOT || reason == EMFILE || reason == ENFILE;
}

bool OutputStream::openingRefused() const
{
    return is_open() && buffer_.gone() && openErrno_ != 0;
}

// The file takes no rows, and the loss is told at the end; the run ends as
// for a write refused.
void OutputStream::refuse_opening(int reason)
{
    openErrno_ = reason;
    std::string title, cause, details;
    describe(reason, "an opening of", title, cause, details);
    buffer_.refuse_opening(path_, cause);
    clear();
    simulation.stopAtDiskLimit(title, details);
}

void OutputStream::describe(int reason, const char* what, std::string& title, std::string& cause,
                            std::string& details) const
{
    if (reason == EMFILE || reason == ENFILE) {
        title = "Open-file limit reached";
        cause = std::strerror(reason) + (openShortage_.empty() ? std::string() : ": " + openShortage_);
        details = std::string(what) + " \"" + path_ + "\" was refused: " + cause;
        return;
    }
    simulation.resourceWatch().describeRefusal(path_, reason, title, cause, details);
    if (std::strcmp(what, "a write to") != 0)
        details.replace(0, std::strlen("a write to"), what);
}

std::string OutputStream::openFailure() const
{
    if (!openErrno_)
        return "the system gave no reason";
    return openShortage_.empty() ? std::strerror(openErrno_) : std::strerror(openErrno_) + (": " + openShortage_);
}

bool OutputStream::rowsAreDue() const
{
    return !writtenOnce_ || buffer_.waiting() >= kWriteFrom || simulation.wallClockAtLastCheck() - lastWritten_ >= 1.0;
}

void OutputStream::write_out()
{
    if (!fail() && buffer_.in_place()) {
        errno = 0;
        flush();
    }
    writtenOnce_ = true;
    lastWritten_ = simulation.wallClockAtLastCheck();
}

void OutputStream::end_row()
{
    if (rowsAreDue())
        write_out();
    check("write");
}

void OutputStream::finish()
{
    if (!is_open())
        return;
    write_out();
    check("write");
    const std::streamoff cutAt = cutAtFinish_ && !buffer_.gone() ? endOfWrittenText() : -1;
    errno = 0;
    if (!buffer_.close() || (cutAt >= 0 && ::truncate(path_.c_str(), cutAt) != 0))
        setstate(std::ios::failbit);
    check("close");
}

std::streamoff OutputStream::endOfWrittenText()
{
    const std::streamoff written = buffer_.position();
    // Most temporary files are as long as the spare they were written over:
    // cutting a file to its own length still makes the file system walk its
    // blocks.
    const std::streamoff length = buffer_.length();
    return written >= 0 && length > written ? written : -1;
}

void OutputStream::check(const char* what)
{
    if (!fail())
        return;
    // The stream keeps no reason of its own; the system call that failed
    // left it in errno.
    const int reason = errno;
    clear();
    if ((reason == ENOSPC || reason == EFBIG || reason == EDQUOT) && simulation.hasRun()) {
        refused(reason);
        return;
    }
    // A file whose opening was refused in the run takes its rows quietly.
    if (openingRefused())
        return;
    std::string shortage;
    if (reason == EMFILE || reason == ENFILE) {
        shortage = ": " + OpenFileLimit::shortage();
        FileHandleReserve::release();
    }
    const std::string text = std::string("---> Couldn't ") + what + " file \"" + path_ +
                             "\": " + (reason ? std::strerror(reason) : "the write was refused") + shortage +
                             (shortage.empty() ? ". Please check the file system" : "");
    stop_for_file_fault(writer_, text);
}

// The rows that wait and those to come are dropped, and the loss noted; a
// run still going ends as at the disk limit, with its end written.
void OutputStream::refused(int reason)
{
    std::string title, cause, details;
    describe(reason, "a write to", title, cause, details);
    buffer_.refused(cause);
    if (simulation.isRunning())
        simulation.stopAtDiskLimit(title, details);
}

// In a run the module finishes its event first, so that nothing it holds is
// lost; the run then ends with the first such failure.
void stop_for_file_fault(const cModule* writer, const std::string& text)
{
    if (simulation.isRunning())
        simulation.failAfterEvent(cRuntimeError(text, writer->fullPath()));
    else
        writer->error("%s", text.c_str());
}
