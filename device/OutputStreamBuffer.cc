/*
 * Collects output text in a fixed buffer and writes it to a file descriptor, while letting
 * OpenFileLimit take the descriptor away (lend_handle) and reopening the file at the next
 * write-out (take_handle). offset_ counts the bytes written out so far, so a file not opened for
 * appending is reopened where its last byte went. The device and inode noted at opening tell
 * whether the path still names the same file. Once lost() marks the file gone, write-outs still
 * count their bytes but drop them, and the loss goes to LostOutputRows. open() must come first;
 * close() writes out what waits.
 */
#include "device/OutputStreamBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "device/LostOutputRows.h"
#include "sim/cSimulation.h"

namespace {
// The cause passed to lost() by in_place() and take_handle() when the path no longer names the
// opened file.
constexpr const char* GONE = "the file or its folder was removed or replaced while the run wrote it";
}

// The copied base pointers point into the array that buffer_ takes over, so they stay valid; the
// source is left closed with no put area, so its destructor does nothing.
OutputStreamBuffer::OutputStreamBuffer(OutputStreamBuffer&& other) noexcept
    : std::streambuf(other), Holder(), buffer_(std::move(other.buffer_)), path_(std::move(other.path_)), fd_(other.fd_),
      reopenFlags_(other.reopenFlags_), offset_(other.offset_), open_(other.open_), append_(other.append_),
      gone_(other.gone_), lendFailure_(other.lendFailure_), device_(other.device_), inode_(other.inode_),
      inPlaceAt_(other.inPlaceAt_), writtenAt_(other.writtenAt_)
{
    OpenFileLimit::moved(other, *this);
    other.fd_ = -1;
    other.open_ = false;
    other.setp(nullptr, nullptr);
}

OutputStreamBuffer& OutputStreamBuffer::operator=(OutputStreamBuffer&& other) noexcept
{
    if (this == &other)
        return *this;
    // Writes out and closes this object's own file before taking over the other's state.
    release();
    std::streambuf::operator=(other);
    buffer_ = std::move(other.buffer_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    reopenFlags_ = other.reopenFlags_;
    offset_ = other.offset_;
    open_ = other.open_;
    append_ = other.append_;
    gone_ = other.gone_;
    lendFailure_ = other.lendFailure_;
    device_ = other.device_;
    inode_ = other.inode_;
    inPlaceAt_ = other.inPlaceAt_;
    writtenAt_ = other.writtenAt_;
    OpenFileLimit::moved(other, *this);
    other.fd_ = -1;
    other.open_ = false;
    other.setp(nullptr, nullptr);
    return *this;
}

// Unchecked: the run is already ending on an error.
OutputStreamBuffer::~OutputStreamBuffer()
{
    release();
}

void OutputStreamBuffer::release()
{
    if (open_) {
        // close() sets errno, so the caller's errno is saved and restored around it.
        const int reason = errno;
        close();
        errno = reason;
    }
}

bool OutputStreamBuffer::open(const std::string& path, std::ios::openmode mode)
{
    // A second open needs a close() first.
    if (open_) {
        errno = EBUSY;
        return false;
    }
    // Only these bits choose the flags: out alone or out|trunc truncates, app appends, and in|out
    // writes over an existing file without creating it, so a missing one fails to open.
    const std::ios::openmode m = mode & (std::ios::in | std::ios::out | std::ios::trunc | std::ios::app);
    append_ = (m & std::ios::app) != 0;
    int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (append_)
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else if ((m & std::ios::in) && !(m & std::ios::trunc))
        flags = O_WRONLY; // written over from its start, when it is there
    fd_ = OpenFileLimit::open(*this, path.c_str(), flags);
    if (fd_ < 0)
        return false;
    path_ = path;
    // Reopening never creates or truncates, so a file missing when its handle is taken back counts
    // as gone.
    reopenFlags_ = append_ ? O_WRONLY | O_APPEND : O_WRONLY;
    offset_ = 0;
    open_ = true;
    gone_ = false;
    lendFailure_ = 0;
    note_identity();
    // The buffer is allocated once and kept across later openings.
    if (!buffer_)
        buffer_.reset(new char[SIZE]);
    setp(buffer_.get(), buffer_.get() + SIZE);
    return true;
}

bool OutputStreamBuffer::close()
{
    if (!open_)
        return false;
    // Both steps run, and errno holds the first failure: a failed close is reported only when the
    // write-out succeeded.
    bool ok = write_waiting();
    int reason = errno;
    // fd_ is -1 while the handle is lent or after a loss; then only the flags are cleared.
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && ok) {
            ok = false;
            reason = errno;
        }
        fd_ = -1;
        OpenFileLimit::closed(*this);
    }
    open_ = false;
    setp(nullptr, nullptr);
    errno = reason;
    return ok;
}

void OutputStreamBuffer::note_identity()
{
    struct stat st {};
    // When fstat fails, the identity noted earlier is kept.
    if (::fstat(fd_, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    inPlaceAt_ = writtenAt_ = simulation.simTime();
}

bool OutputStreamBuffer::in_place()
{
    // A file without a handle is not looked up here; take_handle() checks it when it reopens.
    if (!open_ || gone_ || fd_ < 0)
        return !gone_;
    struct stat st {};
    // Only ENOENT and ENOTDIR count as gone; other stat errors, such as a refused lookup, leave
    // the file in place.
    if (::stat(path_.c_str(), &st) == 0 ? st.st_dev == device_ && st.st_ino == inode_
                                        : errno != ENOENT && errno != ENOTDIR) {
        inPlaceAt_ = simulation.simTime();
        return true;
    }
    lost(GONE, inPlaceAt_);
    return false;
}

void OutputStreamBuffer::lost(const std::string& cause, double fromSeconds)
{
    gone_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        OpenFileLimit::closed(*this);
    }
    LostOutputRows::of_run().note(path_, fromSeconds, cause);
}

void OutputStreamBuffer::refused(const std::string& cause)
{
    if (!open_ || gone_)
        return;
    // The waiting bytes are counted into offset_ before being dropped, so position() goes on
    // counting.
    lendFailure_ = 0;
    offset_ += static_cast<std::streamoff>(waiting());
    setp(buffer_.get(), buffer_.get() + SIZE);
    lost(cause, writtenAt_);
}

void OutputStreamBuffer::refuse_opening(const std::string& path, const std::string& cause)
{
    // The file is marked open with no handle and gone, so writes to it are accepted and dropped.
    if (open_)
        return;
    path_ = path;
    open_ = true;
    if (!buffer_)
        buffer_.reset(new char[SIZE]);
    setp(buffer_.get(), buffer_.get() + SIZE);
    writtenAt_ = simulation.simTime();
    lost(cause, writtenAt_);
}

std::streamoff OutputStreamBuffer::length() const
{
    struct stat st {};
    // A file without a handle is measured through its path.
    if (fd_ >= 0 ? ::fstat(fd_, &st) != 0 : ::stat(path_.c_str(), &st) != 0)
        return -1;
    return static_cast<std::streamoff>(st.st_size);
}

OutputStreamBuffer::int_type OutputStreamBuffer::overflow(int_type c)
{
    // Called with the buffer full: it is written out first, so there is room for `c`.
    if (!write_waiting())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputStreamBuffer::sync()
{
    return write_waiting() ? 0 : -1;
}

// Text that does not fit goes after what waits; text of half a buffer or
// more is written at once.
std::streamsize OutputStreamBuffer::xsputn(const char* text, std::streamsize count)
{
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), text, static_cast<size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    if (!write_waiting())
        return 0;
    // If SIZE were 8192, a 5000-byte text would go straight to the file after what waits, while a
    // 3000-byte one is copied into the just-emptied buffer, where it fits.
    if (static_cast<size_t>(count) >= SIZE / 2)
        return write_all(text, static_cast<size_t>(count)) ? count : 0;
    std::memcpy(pptr(), text, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
}

bool OutputStreamBuffer::write_waiting()
{
    if (!open_)
        return false;
    // A close that failed while the handle was lent is reported once, here, and then cleared; the
    // waiting bytes stay.
    if (lendFailure_) {
        errno = lendFailure_;
        lendFailure_ = 0;
        return false;
    }
    const size_t count = waiting();
    if (count == 0)
        return true;
    if (!write_all(pbase(), count))
        return false;
    // The buffer is emptied only after every byte is written out; on failure the bytes stay
    // waiting.
    setp(buffer_.get(), buffer_.get() + SIZE);
    return true;
}

bool OutputStreamBuffer::write_all(const char* text, size_t count)
{
    // take_handle() may find the file gone and still return true; the bytes are then counted and
    // dropped.
    if (fd_ < 0 && !gone_ && !take_handle())
        return false;
    if (gone_) {
        offset_ += static_cast<std::streamoff>(count);
        return true;
    }
    for (size_t done = 0; done < count;) {
        const ssize_t n = ::write(fd_, text + done, count - done);
        // Interrupted writes are retried, short writes continue with the rest, and a write of zero
        // bytes fails with EIO.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    offset_ += static_cast<std::streamoff>(count);
    writtenAt_ = simulation.simTime();
    OpenFileLimit::written(*this);
    return true;
}

bool OutputStreamBuffer::take_handle()
{
    fd_ = OpenFileLimit::open(*this, path_.c_str(), reopenFlags_);
    if (fd_ < 0) {
        // A missing file or folder is a loss, not a failure; other errors fail the write-out.
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        lost(GONE, inPlaceAt_);
        return true;
    }
    struct stat st {};
    // A different device or inode means the path now names another file.
    if (::fstat(fd_, &st) == 0 && (st.st_dev != device_ || st.st_ino != inode_)) {
        lost(GONE, inPlaceAt_);
        return true;
    }
    inPlaceAt_ = simulation.simTime();
    // Without O_APPEND a reopened file starts at 0: after 12000 bytes written out, the seek puts
    // the next byte at 12000.
    if (!append_ && ::lseek(fd_, offset_, SEEK_SET) < 0)
        return false;
    return true;
}

// What waits stays in the buffer: it goes to the file when it would have
// gone with the handle kept, so that a file that others write too (a log its
// first writer truncated, a file written over) comes out the same. The
// file's identity, noted when it was opened, tells whether it was removed or
// replaced meanwhile.
void OutputStreamBuffer::lend_handle()
{
    // Only the first failure is kept, as EIO when errno is 0, until write_waiting() reports it.
    if (::close(fd_) != 0 && !lendFailure_)
        lendFailure_ = errno ? errno : EIO;
    fd_ = -1;
    OpenFileLimit::closed(*this);
}
