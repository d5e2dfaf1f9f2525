/*
 * Splits one data row of a configuration file into fields and reads those fields as numbers, keys,
 * flags and text. Its messages name the row's line, field, section and file. Numbers are read
 * through wholeNumber or realNumber, which parse the field, stop the run on a value the number
 * type cannot hold, and warn of any text left after the number. asLong and asDouble then check the
 * value against its catalogue setting. Without an owner module, warnings are dropped and errors
 * are raised through the kernel.
 */
#include "device/ConfigRow.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "sim/DecimalNumber.h"
#include "sim/cException.h"
#include "sim/cModule.h"

namespace {

// text() returns this by reference for absent fields, so it must outlive every caller.
const std::string noField;

bool isSeparator(char c)
{
    return c == ' ' || c == '\t';
}

bool endsData(char c)
{
    return c == ';' || c == '\r' || c == '\n' || c == '\0';
}

} // namespace

ConfigRow::ConfigRow(std::string line, long lineNumber, const ConfigFileReader* file)
    : line_(std::move(line)), lineNumber_(lineNumber), fields_(split(line_))
{
    // The owner, file name and section label are copied here so that messages about the row can be
    // worded from the row alone.
    if (file) {
        owner_ = file->owner();
        fileName_ = file->name();
        section_ = file->sectionLabel();
    }
}

std::vector<std::string> ConfigRow::split(const std::string& line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    const size_t n = line.size();
    // Example: "3 10\t2.5 ; note" gives the fields "3", "10" and "2.5". A ';', CR, LF or NUL ends
    // the data even inside a field, so "12;x" gives "12".
    while (i < n && !endsData(line[i])) {
        if (isSeparator(line[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < n && !isSeparator(line[i]) && !endsData(line[i]))
            ++i;
        fields.emplace_back(line, start, i - start);
    }
    return fields;
}

const std::string& ConfigRow::text(int i) const
{
    return has(i) ? fields_[i] : noField;
}

void ConfigRow::outOfRange(int i) const
{
    const std::string what =
        opp_format("field %d \"%s\" of line %ld is out of range", i + 1, text(i).c_str(), lineNumber_);
    if (!owner_)
        throwError("---> %s", what.c_str());
    if (section_.empty())
        owner_->error("---> %s. Please check the file \"%s\"", what.c_str(), fileName_.c_str());
    owner_->error("---> %s. Please check section %s of the file \"%s\"", what.c_str(), section_.c_str(),
                  fileName_.c_str());
}

void ConfigRow::outOfRange(int i, const Setting& s) const
{
    stop(opp_format("---> field %d \"%s\" of line %ld is out of range: %s must be within %s", i + 1, text(i).c_str(),
                    lineNumber_, s.name, range_text(s).c_str()) +
         where() + RANGES_LISTED);
}

std::string ConfigRow::place(int i, const Setting& s) const
{
    return value_place(lineNumber_, i, text(i), s);
}

void ConfigRow::check(int i, const Setting& s, double value) const
{
    if (!catalogue_accepts(s, value))
        outOfRange(i, s);
}

bool ConfigRow::uses(const Setting& s) const
{
    // A setting with ownIfColumn below 0 or with readWhere set is read from every row. Otherwise
    // only rows whose field at ownIfColumn equals ownIfText use it.
    return s.readWhere || s.ownIfColumn < 0 || text(s.ownIfColumn) == s.ownIfText;
}

long ConfigRow::asLong(int i, const Setting& s) const
{
    long value = 0;
    if (!uses(s)) // the field means nothing on this row: whatever it holds
        return readDecimalLong(text(i).c_str(), value) == DecimalStatus::OK ? value : 0;
    // A value the long cannot hold is refused here, together with the setting's range. wholeNumber
    // would refuse it without that range and then parse the field again with its unit.
    if (readDecimalLong(text(i).c_str(), value) == DecimalStatus::OUT_OF_RANGE)
        outOfRange(i, s);
    value = wholeNumber(i, s.unit);
    check(i, s, static_cast<double>(value));
    return value;
}

double ConfigRow::asDouble(int i, const Setting& s) const
{
    double value = 0;
    if (!uses(s))
        return readDecimalDouble(text(i).c_str(), value) == DecimalStatus::OK ? value : 0;
    if (readDecimalDouble(text(i).c_str(), value) == DecimalStatus::OUT_OF_RANGE)
        outOfRange(i, s);
    value = realNumber(i, s.unit);
    check(i, s, value);
    return value;
}

double ConfigRow::asWholeDouble(int i, const Setting& s) const
{
    const double value = asDouble(i, s);
    const double whole = std::trunc(value);
    // std::trunc cuts toward zero, so 2.7 gives 2 and -2.7 gives -2, each with a warning.
    if (whole != value)
        warn(i, opp_format("has a fraction, which the %s's user drops: %g is used", s.name, whole));
    return whole;
}

void ConfigRow::stop(const std::string& message) const
{
    if (!owner_)
        throwError("%s", message.c_str());
    owner_->error("%s", message.c_str());
}

std::string ConfigRow::where() const
{
    if (section_.empty())
        return opp_format(". Please check the file \"%s\"", fileName_.c_str());
    return opp_format(". Please check section %s of the file \"%s\"", section_.c_str(), fileName_.c_str());
}

std::string ConfigRow::count_text(int fields) const
{
    const std::string shown = line_.substr(0, line_.find_first_of("\r\n"));
    std::string text =
        opp_format("\nLine %ld \"%s\" holds %d field%s where the section's rows hold %s %d", lineNumber_, shown.c_str(),
                   count(), count() == 1 ? "" : "s", count() > fields ? "at most" : "at least", fields);
    // At most one hint is added, checked in this order: a '#' comment, a whole marker such as
    // "[3]" read as a row, or some other line that begins with '['.
    if (!line_.empty() && line_[0] == '#')
        text += ": a comment begins with ';', not '#'";
    else if (marker_close() > 0)
        text += ": a section marker out of its place is read as a row";
    else if (!line_.empty() && line_[0] == '[')
        text += ": it is read as a row, for a section marker is \"[\", the section's number and \"]\"";
    return text;
}

long ConfigRow::asKey(int i) const
{
    // No unit is accepted, so any text after the number is warned of: "3x" reads as 3 with a
    // warning, and "abc" reads as 0.
    return wholeNumber(i, nullptr);
}

long ConfigRow::wholeNumber(int i, const char* unit) const
{
    long value = 0;
    const char* end = nullptr;
    DecimalStatus status = readDecimalLong(text(i).c_str(), value, &end);
    if (status == DecimalStatus::OUT_OF_RANGE)
        outOfRange(i);
    // A field that holds no number reads as 0. end stays null in that case, so warn_unread can
    // tell it apart from a parsed number.
    if (status != DecimalStatus::OK)
        value = 0;
    warn_unread(i, status == DecimalStatus::OK ? end : nullptr, unit, std::to_string(value));
    return value;
}

double ConfigRow::realNumber(int i, const char* unit) const
{
    double value = 0;
    const char* end = nullptr;
    DecimalStatus status = readDecimalDouble(text(i).c_str(), value, &end);
    if (status == DecimalStatus::OUT_OF_RANGE)
        outOfRange(i);
    if (status != DecimalStatus::OK)
        value = 0;
    warn_unread(i, status == DecimalStatus::OK ? end : nullptr, unit, opp_format("%g", value));
    return value;
}

namespace {

// `units` lists a field's spellings of its unit, split by '|' ("KB|K").
bool isUnitOf(const char* text, const char* units)
{
    if (!units)
        return false;
    // Example with units "KB|K" and text "K": "KB" has length 2 and fails, unit steps onto the
    // '|', the loop's increment moves past it, and "K" matches. The whole text must equal one of
    // the spellings.
    for (const char* unit = units;; ++unit) {
        const size_t length = std::strcspn(unit, "|");
        if (std::strlen(text) == length && std::strncmp(text, unit, length) == 0)
            return true;
        unit += length;
        if (*unit == '\0')
            return false;
    }
}

} // namespace

void ConfigRow::warn_unread(int i, const char* end, const char* unit, const std::string& value) const
{
    // An absent field is the field count's concern.
    if (!end && has(i)) {
        warn(i, "reads as 0: it holds no number");
        return;
    }
    // Nothing is said when the number fills the field or is followed only by one spelling of its
    // unit, as in "10KB".
    if (!end || *end == '\0' || isUnitOf(end, unit))
        return;
    warn(i, "reads as " + value + ": the text after the number is ignored");
}

void ConfigRow::warn(int i, const std::string& what) const
{
    if (!owner_)
        return;
    user_warning_once(owner_, opp_format("---> Line %ld, field %d \"%s\" ", lineNumber_, i + 1, text(i).c_str()) +
                                  what + where());
}

void ConfigRow::warn_repeated(const ConfigRow& first, const std::string& what) const
{
    warn(0, opp_format("repeats the %s of line %ld; this row is ignored", what.c_str(), first.lineNumber()));
}

void ConfigRow::refuse(int i, const std::string& what, const char* after) const
{
    stop(opp_format("---> Line %ld, field %d \"%s\" ", lineNumber_, i + 1, text(i).c_str()) + what + where() + after);
}

size_t ConfigRow::marker_close() const
{
    if (line_.empty() || line_[0] != '[')
        return 0;
    size_t close = 1;
    // Example: "[2.1] x" gives 4, the index of ']'. "[]", "[2" and "[2a]" give 0.
    while (close < line_.size() && (std::isdigit(static_cast<unsigned char>(line_[close])) || line_[close] == '.'))
        ++close;
    return close == 1 || close == line_.size() || line_[close] != ']' ? 0 : close;
}

void ConfigRow::refuse_section_marker() const
{
    const size_t close = marker_close();
    if (close == 0)
        return;
    // close + 1 keeps the ']', so the message shows the whole marker, such as "[2.1]".
    stop(opp_format("---> Section marker \"%s\" on line %ld is out of place", line_.substr(0, close + 1).c_str(),
                    lineNumber_) +
         where());
}

char ConfigRow::asFlag(int i) const
{
    // split never makes an empty field, so a present field always has a first character; an absent
    // field gives '\0'.
    return has(i) ? fields_[i][0] : '\0';
}
