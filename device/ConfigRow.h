#pragma once

#include <string>
#include <vector>

#include "sim/cException.h"

class ConfigFileReader;
class cModule;
struct Setting;

// One data line of a device configuration file or a CPU-model timing file,
// split into its fields. Fields are separated by runs of blanks, TABs, CRs
// and LFs; ';', CR or LF end the data, so the rest of the line is a comment.
//
// Fields convert by position, counted from 0. A field that is absent reads as
// empty text, so as 0 when converted to a number. Numbers are decimal and
// read only through the setting catalogue, or as keys; one too big for its
// type stops the run, naming the line and the field.
class ConfigRow {
  public:
    ConfigRow() = default;
    // `file` gives the owner that raises errors and the file and section
    // that messages name (copied: a row may outlive its reader); without
    // one, errors are the kernel's.
    ConfigRow(std::string line, long lineNumber, const ConfigFileReader* file = nullptr);

    int count() const { return static_cast<int>(fields_.size()); }
    bool has(int i) const { return i >= 0 && i < count(); }

    // The field's text, whole; empty when absent.
    const std::string& text(int i) const;
    // A numeric field, converted as the catalogue entry `s` says, with its
    // unit: asLong() takes the leading digits ("100.0" gives 100), asDouble()
    // the leading real number ("1e2" gives 100). A field that holds no
    // number reads as 0 and text after the number other than the field's
    // unit ("ms", or its spellings split by '|': "KB|K") is ignored, each with
    // a warning, since "O70" read as 0 or "1,500" read as 1 are seldom meant.
    // A value outside the setting's range (one too big for its type among
    // them) stops the run, naming the line, the field, the setting, the text
    // read, its range, the section and the file. Values that the reader
    // refuses with messages of its own are left to it.
    long asLong(int i, const Setting& s) const;
    double asDouble(int i, const Setting& s) const;
    // As asDouble() for a setting whose user takes whole numbers only (a
    // bus's width and clock): a fraction is dropped with a warning.
    double asWholeDouble(int i, const Setting& s) const;
    // As asLong() and asDouble(), but "-", which some sections use for a
    // value not given, gives -1.
    long asLongOrDash(int i, const Setting& s) const { return isDash(i) ? -1 : asLong(i, s); }
    double asDoubleOrDash(int i, const Setting& s) const { return isDash(i) ? -1.0 : asDouble(i, s); }
    // A key field: the index of the port, board or group that the row is
    // for, which the reader compares with a module's index and so needs no
    // range. It is a whole number without a unit, read as asLong() reads,
    // warned of alike; one too big for a long stops the run, naming the line
    // and the field.
    long asKey(int i) const;
    // The first character of a one-letter flag, '\0' when absent.
    char asFlag(int i) const;
    // True when the field is the text "-".
    bool isDash(int i) const { return text(i) == "-"; }

    // Warns, once per run, that field `i` of this line `what` ("reads as
    // 5: ..."), naming the line, the field and the file.
    void warn(int i, const std::string& what) const;
    // Warns that this row gives again the `what` ("port") of `first`, the
    // row that is used: "repeats the port of line 12; this row is ignored".
    void warn_repeated(const ConfigRow& first, const std::string& what) const;
    // Stops the run: field `i` of this line `what` ("holds \"x\", which is
    // not a port number"), naming the line, the field and the file, and
    // then `after`, a line of its own.
    [[noreturn]] void refuse(int i, const std::string& what, const char* after = "") const;
    // Where field `i`, a value of the setting `s`, stands, for a refusal
    // that its reader words itself: "Line 23, field 5 \"0\": RxBuf must be
    // within [1,65535]" (see refuse_out_of_range_at).
    std::string place(int i, const Setting& s) const;
    // Stops the run when the line is a section marker ("[3.1.2]"), which
    // stands where no row of the section can: out of order, or a section
    // given twice.
    void refuse_section_marker() const;

    // The field count a section asks for. A row with more fields than
    // `fields` stops the run with "<subject>at most <fields> parameters can
    // be setup", one with fewer with "<subject>missing parameter(s)", each
    // followed by ". Please check section <section> of the file \"<file>\""
    // and a line naming the row's line, its fields and, for a row that begins
    // as a comment or a section marker would, how those are written.
    // `subject` is a printf format for `args` ("---> Acp[%ld] General
    // Configuration : "); it is formatted only for a row that fails.
    template <class... Args>
    void check_at_most(int fields, const char* subject, const Args&... args) const
    {
        if (count() > fields)
            stop(worded(subject, args...) + opp_format("at most %d parameters can be setup", fields) + where() +
                 count_text(fields));
    }
    template <class... Args>
    void check_at_least(int fields, const char* subject, const Args&... args) const
    {
        if (count() < fields)
            stop(worded(subject, args...) + "missing parameter(s)" + where() + count_text(fields));
    }
    template <class... Args>
    void check_count(int fields, const char* subject, const Args&... args) const
    {
        check_at_most(fields, subject, args...);
        check_at_least(fields, subject, args...);
    }
    // The same for a section whose messages are worded otherwise: `format`
    // is the message's first line.
    template <class... Args>
    void refuse_above(int fields, const char* format, const Args&... args) const
    {
        if (count() > fields)
            stop(worded(format, args...) + count_text(fields));
    }
    template <class... Args>
    void refuse_below(int fields, const char* format, const Args&... args) const
    {
        if (count() < fields)
            stop(worded(format, args...) + count_text(fields));
    }

    const std::string& line() const { return line_; }
    long lineNumber() const { return lineNumber_; }

    // Splits a line into fields as described above.
    static std::vector<std::string> split(const std::string& line);

  private:
    // The conversions of asLong() and asDouble(), unchecked but for a value
    // too big for its type; `unit` as there, null for none.
    long wholeNumber(int i, const char* unit) const;
    double realNumber(int i, const char* unit) const;
    [[noreturn]] void outOfRange(int i) const;
    [[noreturn]] void outOfRange(int i, const Setting& s) const;
    void check(int i, const Setting& s, double value) const;
    // Whether the row is one whose reader uses the setting's field: an
    // adaptive flush's factors mean nothing on a fixed policy's row.
    bool uses(const Setting& s) const;
    // Warns when field `i` holds no number (`end` null), or when its text
    // goes on past `end`, where the number read as `value` stops, with
    // anything but `unit`.
    void warn_unread(int i, const char* end, const char* unit, const std::string& value) const;
    // Stops the run with `message`, raised by the reader's owner.
    [[noreturn]] void stop(const std::string& message) const;
    // ". Please check section <section> of the file \"<file>\"".
    std::string where() const;
    // Where the line is a section marker ("[3.1.2]"), the place of its "]";
    // else 0.
    size_t marker_close() const;
    // "\nLine 12 \"...\" holds 6 fields where the section's rows hold at
    // most 5", for a row whose count is not `fields`.
    std::string count_text(int fields) const;
    template <class... Args>
    static std::string worded(const char* format, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            return format;
        else
            return opp_format(format, args...);
    }

    const cModule* owner_ = nullptr;
    std::string fileName_;
    std::string section_;
    std::string line_;
    long lineNumber_ = 0;
    std::vector<std::string> fields_;
};
