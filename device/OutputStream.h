#pragma once

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>

#include "device/OutputStreamBuffer.h"

class cModule;

// An output or temporary file of a run that knows its writer and its path,
// so that a write the file system refuses (a full disk, a file-size limit)
// ends the run with a message naming the file and the reason, instead of
// leaving a file cut short behind a run that looks successful.
//
// A write refused for room or size (ENOSPC, EDQUOT, or EFBIG at the
// process's file-size limit) once the run has begun ends the run as the
// disk watch does, with its end written: the file takes no more rows, and
// the loss is told at the end (device/LostOutputRows.h). So is a file found
// removed or replaced when its rows are next written out.
//
// Writers call end_row() after each row of a file they keep open. Rows are
// handed to the file system whole, several at a time: the first at once, so
// that a file the system refuses stops the run at its first row; later ones
// once half the buffer is filled, or once the run's wall clock, read as its
// limits are checked, is a second past the file's last write, so that a
// file watched during a long run keeps up with it. A run
// that is killed leaves whole rows only; one that ends normally or on an
// error leaves every row.
// The file shares its handle with the run's other output files
// (device/OpenFileLimit.h): rows and bytes are the same whatever the limit
// of open files.
// Writers call finish() when they are done with the file. A stream
// destroyed without finish() is closed unchecked: that happens only when the
// run is already ending on an error.
class OutputStream : public std::ostream {
  public:
    OutputStream();
    OutputStream(const cModule* writer, const std::string& path, std::ios::openmode mode);
    OutputStream(OutputStream&& other) noexcept;
    OutputStream& operator=(OutputStream&& other) noexcept;

    // Opens a file that may be there already to be written from its start
    // without truncating it first, and cuts it to what was written when
    // finished. A file that is there keeps its blocks, and closing it forces
    // no write-back, as closing a file truncated to nothing does on some file
    // systems; a temporary file written over a spare costs no disk write.
    static OutputStream overwriting(const cModule* writer, const std::string& path);

    bool is_open() const { return buffer_.is_open(); }
    // Opens `path`, for writing in any case; a failure sets the fail bit.
    void open(const std::string& path, std::ios::openmode mode);
    // Why the last opening failed, as the system says it; when no handle was
    // left, with the limit of open files the run needs.
    std::string openFailure() const;

    // Ends a row: the rows written so far reach the file system when enough
    // of them wait, and what the file system refused ends the run.
    void end_row();

    // Flushes and closes the file, checking both; nothing happens when the
    // file is not open.
    void finish();

    const std::string& path() const { return path_; }
    // Whether the file could not be opened while the run went, for room,
    // size, quota or handles: it takes its rows without a word, and the
    // run ends at its disk limit.
    bool openingRefused() const;
    // The errno of the last opening that failed, or 0.
    int openErrno() const { return openErrno_; }
    // Whether `reason` (an errno) is one of a limit of the machine met: no
    // room or inode left, the file-size limit, a quota, no handle left.
    static bool refusedForLimit(int reason);
    // Takes the file as one whose opening the run's file system refused
    // for `reason`; the run ends at its disk limit.
    void refuse_opening(int reason);

  private:
    // Rows are written out from this many buffered bytes on: half the file
    // buffer, so that no row of the model is cut by the buffer filling up.
    static constexpr size_t kWriteFrom = OutputStreamBuffer::SIZE / 2;

    bool rowsAreDue() const;
    void write_out();
    void check(const char* what);
    void refused(int reason);
    // The stop's title, the cause and the details of a refusal of `what`
    // ("a write to") the file for `reason`.
    void describe(int reason, const char* what, std::string& title, std::string& cause, std::string& details) const;
    // Where a file written over an older one is to be cut, or -1 when the
    // text written reaches the file's end.
    std::streamoff endOfWrittenText();

    OutputStreamBuffer buffer_;
    const cModule* writer_ = nullptr;
    std::string path_;
    // The run's wall clock when rows were last written out: rows wait no
    // more than about a second of it.
    double lastWritten_ = 0;
    bool writtenOnce_ = false;
    bool cutAtFinish_ = false;
    int openErrno_ = 0;
    // What limit of open files the run needs, when the last opening found
    // no handle left.
    std::string openShortage_;
};

// Ends the run with `text`, a file that `writer` could not open or write:
// before the run, at once; in the run, once the writer's event is done.
void stop_for_file_fault(const cModule* writer, const std::string& text);
