/*
 * Opens a sectioned configuration file, reads it line by line while counting lines, and walks its
 * sections. openSection finds a marker line that starts in column one, and enterSection passes
 * over the section's header. nextRow then hands out data rows until it meets an end-marker line or
 * the file ends; the end-marker line is put back so that the next openSection reads it. readLine
 * is the only source of lines, and it holds one put-back line that every other reader shares.
 * Failures go through stop, which raises through the owner, or through the kernel when there is no
 * owner.
 */
#include "device/ConfigFileReader.h"

#include <cstring>

#include "device/InputFile.h"
#include "device/WarningsLog.h"
#include "sim/cException.h"
#include "sim/cModule.h"

namespace {

// The device's `confFile` setting that names `fileName`, with its line in
// "omnetpp.ini", for a message from a module deep inside the device.
std::string setting_naming(const cModule* owner, const std::string& fileName)
{
    // Walks up from the owner to the nearest module that has a confFile parameter and ends the
    // search there. If that module names a different file, the text is empty, even when a module
    // further up names this one.
    for (const cModule* m = owner; m; m = m->parentModule()) {
        if (!m->hasPar("confFile"))
            continue;
        const cPar& p = const_cast<cModule*>(m)->par("confFile");
        if (fileName != p.stringValue())
            return "";
        std::string text = ", the value of " + p.fullPath();
        if (const cPar::IniLine set = p.iniLine(); set.file)
            text += " in \"" + std::string(set.file) + "\" line " + std::to_string(set.line);
        return text;
    }
    return "";
}

// The refusal of a file that cannot be opened, with the setting that named it;
// a '%' of the setting's path is kept as text.
std::string open_fail_format(const cModule* owner, const std::string& fileName)
{
    std::string format = OpenFailText::QUOTED;
    for (char c : setting_naming(owner, fileName)) {
        format += c;
        // The text is used as a printf format, so each '%' is doubled: a path "a%b" is stored as
        // "a%%b" and printed as "a%b".
        if (c == '%')
            format += '%';
    }
    return format;
}

// The file opened, or the run stopped naming it and the setting that named
// it. Only a file that does not open pays for finding that setting and
// wording it.
std::ifstream open_config_file(const cModule* owner, const std::string& fileName)
{
    std::ifstream in;
    const TextFile::Opening opening = TextFile::open(in, fileName);
    // Without an owner there is no module to word the failure through, so the kernel's error
    // carries only the reason.
    if (opening.fault != TextFile::NONE && !owner)
        throwError("%s", opening.reason.c_str());
    if (opening.fault != TextFile::NONE)
        stop_unless_opened(owner, fileName, opening, open_fail_format(owner, fileName).c_str());
    return in;
}

} // namespace

// These initializers depend on the members' declared order: name_ must be moved in before
// open_config_file reads it, and lines_ wraps in_ only after in_ has been opened.
ConfigFileReader::ConfigFileReader(const cModule* owner, std::string fileName)
    : owner_(owner), name_(std::move(fileName)), in_(open_config_file(owner, name_)), lines_(in_, MAX_ROW_LENGTH)
{
}

bool ConfigFileReader::isSkipped(const std::string& line)
{
    if (line.empty())
        return true;
    switch (line[0]) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case ';': return true;
    default: return false;
    }
}

bool ConfigFileReader::beginsWith(const std::string& line, const char* marker)
{
    return line.compare(0, std::strlen(marker), marker) == 0;
}

bool ConfigFileReader::readLine(std::string& line)
{
    // A put-back line is returned without being counted again, so lineNumber_ and tooLong_ still
    // describe that line as it was first read.
    if (hasPending_) {
        line = std::move(pending_);
        hasPending_ = false;
        return true;
    }
    tooLong_ = false;
    LineReader::Result got = lines_.next(line);
    if (got == LineReader::END)
        return false;
    ++lineNumber_;
    tooLong_ = got == LineReader::TOO_LONG;
    // A line longer than MAX_ROW_LENGTH keeps only its start, and the rest is skipped up to
    // MAX_LINE_LENGTH. Beyond that the run stops, and the message names the section only while one
    // is open.
    if (tooLong_ && !lines_.skipRest(MAX_LINE_LENGTH)) {
        if (inSection_)
            stop(opp_format("---> Line %ld is longer than %zu characters. Please check section %s of the file \"%s\"",
                            lineNumber_, MAX_LINE_LENGTH, label_.c_str(), name_.c_str()));
        stop(opp_format("---> Line %ld is longer than %zu characters. Please check the file \"%s\"", lineNumber_,
                        MAX_LINE_LENGTH, name_.c_str()));
    }
    return true;
}

void ConfigFileReader::unreadLine(std::string line)
{
    pending_ = std::move(line);
    hasPending_ = true;
}

bool ConfigFileReader::nextLine(std::string& line)
{
    while (readLine(line))
        if (!isSkipped(line))
            return true;
    return false;
}

bool ConfigFileReader::holdsIndentedRow(const std::string& line)
{
    // Example: "  12 3" counts as an indented row, while "   ; note", an all-blank line and a line
    // that starts in column one do not.
    if (line.empty() || (line[0] != ' ' && line[0] != '\t'))
        return false;
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != ';' && line[first] != '\r' && line[first] != '\n';
}

const char* ConfigFileReader::hiddenText(const std::string& line)
{
    // The two-byte string is built with an explicit length because a literal would end at its
    // embedded NUL. If the text after the cut is only blanks, TABs, CRs and NULs, nothing is
    // hidden. So a CRLF line "1 2\r" gives null, while "1 2\r3 4" gives the CR text.
    const size_t cut = line.find_first_of(std::string("\0\r", 2));
    if (cut == std::string::npos || line.find_first_not_of(std::string(" \t\r\0", 4), cut) == std::string::npos)
        return nullptr;
    if (cut == 0 && line[0] == '\0')
        return "begins with a NUL byte, so it is ignored";
    return line[cut] == '\0' ? "holds a NUL byte, so what follows it is ignored"
                             : "holds a CR that ends no line, so what follows it is ignored";
}

bool ConfigFileReader::nextDataLine(std::string& line)
{
    while (readLine(line)) {
        const char* hidden = hiddenText(line);
        // Hidden text is checked before indentation. Both are warned of even for lines that are
        // then skipped, and nothing is warned of when there is no owner.
        if (!hidden && holdsIndentedRow(line))
            hidden = "begins with a blank or a TAB, so it is ignored";
        if (hidden && owner_)
            user_warning_once(owner_, opp_format("---> Line %ld %s. Please check section %s of the file \"%s\"",
                                                 lineNumber_, hidden, label_.c_str(), name_.c_str()));
        if (!isSkipped(line))
            return true;
    }
    return false;
}

bool ConfigFileReader::findMarker(const char* marker)
{
    // Cleared first so that a too-long line met during the search is not reported as part of the
    // previous section. Lines are read raw, so a marker is found only when it starts in column
    // one.
    inSection_ = false;
    std::string line;
    while (readLine(line))
        if (beginsWith(line, marker)) {
            markerLine_ = lineNumber_;
            return true;
        }
    return false;
}

bool ConfigFileReader::openSection(const char* marker, const char* endMarker)
{
    lookedFor_ = marker;
    found_ = findMarker(marker);
    if (!found_)
        return false;
    enterSection(marker, endMarker);
    return true;
}

std::string ConfigFileReader::absence_text() const
{
    // The search read the whole file, so if no line was read, the file has none.
    if (!found_ && lineNumber_ == 0)
        return opp_format("\nThe file \"%s\" is empty", name_.c_str());
    if (!found_)
        return opp_format("\nNo line of the file \"%s\" begins with \"%s\", the section's marker, which is "
                          "written from the line's first column",
                          name_.c_str(), lookedFor_.c_str());
    return opp_format("\nSection %s of the file \"%s\", whose marker is on line %ld, has no row for it",
                      lookedFor_.c_str(), name_.c_str(), markerLine_);
}

void ConfigFileReader::enterSection(const char* label, const char* endMarker)
{
    label_ = label;
    endMarker_ = endMarker ? endMarker : "";
    inSection_ = true;
    std::string header;
    // The header is read through nextLine, so blank lines and comment lines before it pass without
    // warnings.
    if (!nextLine(header)) {
        inSection_ = false;
        return;
    }
    if (!endMarker_.empty() && beginsWith(header, endMarker_.c_str())) {
        // An end marker in the header's place means the section is empty. It is put back for the
        // next openSection or enterSection to read.
        unreadLine(std::move(header));
        inSection_ = false;
    }
}

bool ConfigFileReader::nextRow(ConfigRow& row)
{
    if (!inSection_)
        return false;
    std::string line;
    if (!nextDataLine(line)) {
        inSection_ = false;
        return false;
    }
    if (!endMarker_.empty() && beginsWith(line, endMarker_.c_str())) {
        unreadLine(std::move(line));
        inSection_ = false;
        return false;
    }
    // This check comes after the end-marker test, so only a data row, and never an end-marker
    // line, is refused for its length.
    if (tooLong_)
        stop(opp_format("---> Line %ld is longer than %zu characters: it is a row of section %s, and a "
                        "configuration file's rows are read in lines of at most %zu characters (a LUN's row of "
                        "section [6] so lists about 58 disks, four characters each). Please check section %s of the "
                        "file \"%s\"",
                        lineNumber_, MAX_ROW_LENGTH, label_.c_str(), MAX_ROW_LENGTH, label_.c_str(), name_.c_str()));
    row = ConfigRow(std::move(line), lineNumber_, this);
    return true;
}

void ConfigFileReader::stop(const std::string& message) const
{
    if (!owner_)
        throwError("%s", message.c_str());
    owner_->error("%s", message.c_str());
}
