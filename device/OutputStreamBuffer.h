#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <ios>
#include <memory>
#include <streambuf>
#include <string>

#include "device/OpenFileLimit.h"

// The buffer of an output file, whose handle is shared with the run's other
// output files (device/OpenFileLimit.h). Text waits in the buffer until it
// is written out, whether the file holds its handle or not; the file is
// opened again for that when its handle was lent meanwhile: for appending
// when it was opened so, otherwise where its last byte went. So its bytes
// reach the file at the same moments and places as through a handle kept. A
// file found removed or replaced (or its folder), when its handle is taken
// back or when in_place() looks, takes what is written no further, and is
// noted among the run's lost rows (device/LostOutputRows.h) from the last
// time it was seen in place.
class OutputStreamBuffer : public std::streambuf, private OpenFileLimit::Holder {
  public:
    OutputStreamBuffer() = default;
    OutputStreamBuffer(OutputStreamBuffer&& other) noexcept;
    OutputStreamBuffer& operator=(OutputStreamBuffer&& other) noexcept;
    ~OutputStreamBuffer() override;

    // Opens `path` in `mode` (out with trunc or app, or in|out to write over
    // a file that is there from its start); false with errno set when the
    // file does not open.
    bool open(const std::string& path, std::ios::openmode mode);
    bool is_open() const { return open_; }
    // Writes what waits and closes the file; false with errno set when
    // either failed.
    bool close();

    // Bytes waiting to be written.
    size_t waiting() const { return static_cast<size_t>(pptr() - pbase()); }
    // Where the next byte written goes, counted from the start of the file.
    std::streamoff position() const { return offset_ + static_cast<std::streamoff>(waiting()); }
    // The length of the file on disk, or -1 when it cannot be told.
    std::streamoff length() const;

    // Whether the path still names the file open, looked up once: for the
    // writer's periodic write-out, not for every row. A file found gone
    // takes nothing more.
    bool in_place();
    // Drops what waits and what is written from now on, the file having
    // refused a write for `cause`, and notes the loss; the handle is given
    // up.
    void refused(const std::string& cause);
    // For a file whose opening the file system refused for `cause` while
    // the run goes: what is written to it is dropped, and the loss from the
    // current simulated time on is noted.
    void refuse_opening(const std::string& path, const std::string& cause);
    // Whether the file takes no more rows: removed, replaced or refusing.
    bool gone() const { return gone_; }

    static constexpr size_t SIZE = BUFSIZ;

  protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

  private:
    void lend_handle() override;
    // Writes what waits, reopening the file first when it has no handle.
    bool write_waiting();
    bool write_all(const char* text, size_t count);
    bool take_handle();
    void release();
    // The file is no longer where it was opened, for `cause`.
    void lost(const std::string& cause, double fromSeconds);
    void note_identity();

    std::unique_ptr<char[]> buffer_;
    std::string path_;
    int fd_ = -1;
    // The flags with which the file is opened again, and for a file not
    // opened for appending, where its next byte written out goes.
    int reopenFlags_ = 0;
    std::streamoff offset_ = 0;
    bool open_ = false;
    bool append_ = false;
    bool gone_ = false;
    // The errno of a close that failed as the handle was lent, reported at
    // the next write; the file's device and inode when it was lent.
    int lendFailure_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // The simulated times when the file was last seen in place and when
    // rows last reached it.
    double inPlaceAt_ = 0;
    double writtenAt_ = 0;
};
