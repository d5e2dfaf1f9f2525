#include "disk/DiskModelParams.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "device/InputFile.h"
#include "device/SettingCatalogue.h"
#include "sim/DecimalNumber.h"
#include "sim/cException.h"
#include "sim/cModule.h"

namespace {

const char* const valueNames[] = {
    "CYL_NUM",     "DSK_SEC_SIZE",   "SEC_PER_TRK", "BAND_NUM",     "CPB",          "SPB",
    "L2P_MAP",     "HEAD_NUM",       "RPM",         "BUF_KB",       "ADD_WR_DELAY", "HEAD_SW_TIME",
    "CYL_SW_TIME", "CTRL_OVER_HEAD", "FCAL_DELAY",  "CMD_QUE_DPTH", "CMD_QUE_DELAY"};

constexpr int VALUE_COUNT = sizeof valueNames / sizeof valueNames[0];

// A value of the file as written, with the line that holds it.
struct Token {
    std::string text;
    long line;
};

// The values of the file after its two free lines.
std::vector<Token> read_tokens(std::ifstream& in)
{
    std::vector<Token> tokens;
    std::string text;
    for (long line = 3; std::getline(in, text); ++line) {
        std::istringstream words(text);
        for (std::string word; words >> word;)
            tokens.push_back({word, line});
    }
    return tokens;
}

// "line 3 holds 11 values, CYL_NUM to ADD_WR_DELAY; line 4 holds 7, HEAD_SW_TIME to CMD_QUE_DELAY and 1 more":
// which values each line gives, read in order.
std::string layout_text(const std::vector<Token>& tokens)
{
    std::string text;
    for (size_t first = 0; first < tokens.size();) {
        size_t end = first;
        while (end < tokens.size() && tokens[end].line == tokens[first].line)
            ++end;
        const int count = static_cast<int>(end - first);
        const int named = std::max(0, std::min(VALUE_COUNT, static_cast<int>(end)) - static_cast<int>(first));
        text += opp_format("%sline %ld holds %d value%s", text.empty() ? "" : "; ", tokens[first].line, count,
                           count == 1 ? "" : "s");
        if (named > 0)
            text += opp_format(", %s%s%s", valueNames[first], named > 1 ? " to " : "",
                               named > 1 ? valueNames[first + named - 1] : "");
        if (count > named)
            text += opp_format("%s%d more", named > 0 ? " and " : ", ", count - named);
        first = end;
    }
    return text;
}

// "Line 3, value 1 \"0\": CYL_NUM must be within [1,10000000]": where the
// value at `at`, from 0, stands, and its range, or the `rule` it breaks
// inside the range.
std::string value_line(const std::vector<Token>& tokens, int at, const char* rule = nullptr)
{
    const Setting& s = setting(SettingFile::DISK_MODEL, "", valueNames[at]);
    return opp_format("Line %ld, value %d \"%s\": %s %s%s", tokens[at].line, at + 1, tokens[at].text.c_str(), s.name,
                      rule ? rule : "must be within ", rule ? "" : range_text(s).c_str());
}

// Takes the values of the file one by one; a value that is absent or is not
// a number in full stops the run naming it, rather than leaving it at 0.
class ValueReader {
  public:
    ValueReader(const cModule* owner, const std::string& model, const std::string& fileName,
                const std::vector<Token>& tokens)
        : owner_(owner), model_(model), fileName_(fileName), tokens_(tokens)
    {
    }
    // Stops the run when the file holds fewer values than a model has, or
    // more on the lines that hold them: a value too many or too few on a
    // line would have every value after it read as the next one's. Text on
    // lines of its own after the values is left to the caller.
    void check_count() const
    {
        const size_t n = tokens_.size();
        if (n < VALUE_COUNT)
            owner_->error("---> \"%s\" : value %d (%s) is missing. Check the file \"%s\" to make a correction\nThe "
                          "file holds %zu values where a disk model has %d: %s",
                          model_.c_str(), static_cast<int>(n) + 1, valueNames[n], fileName_.c_str(), n, VALUE_COUNT,
                          layout_text(tokens_).c_str());
        if (n > VALUE_COUNT && tokens_[VALUE_COUNT].line == tokens_[VALUE_COUNT - 1].line)
            owner_->error("---> \"%s\" : line %ld holds a value past the %d of a disk model, so that it cannot be "
                          "told which value is too many. Check the file \"%s\" to make a correction\nThe file holds "
                          "%zu values where a disk model has %d: %s",
                          model_.c_str(), tokens_[VALUE_COUNT].line, VALUE_COUNT, fileName_.c_str(), n, VALUE_COUNT,
                          layout_text(tokens_).c_str());
    }
    // A count's upper bound keeps the tables it sizes and the products of
    // the geometry within what the program holds: beyond it no disk is
    // described.
    long whole()
    {
        const std::string token = next();
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(token.c_str(), &end, 10);
        const bool beyondLong = errno == ERANGE && value > 0;
        if (!zero_fraction(end, token.c_str()))
            unreadable(token, true);
        // Above a count's bound; the values with rules of their own (sector
        // size, L2P_MAP) are left to those.
        const Setting& s = entry();
        const double most = s.bound                      ? s.max
                            : s.type == SettingType::INT ? std::numeric_limits<int>::max()
                                                         : static_cast<double>(std::numeric_limits<long>::max());
        // Digits beyond what a long holds are above every bound.
        if (value > most || beyondLong) {
            const int at = position_ - 1;
            refuse_out_of_range_at(owner_, place(),
                                   "---> \"%s\" : value %d (%s) is %s, more than the %.0f that a disk model may have. "
                                   "Check the file \"%s\" to make a correction",
                                   model_.c_str(), at + 1, valueNames[at], token.c_str(), most, fileName_.c_str());
        }
        check(s, value, token);
        return value;
    }
    double real(std::string* written = nullptr)
    {
        const std::string token = next();
        if (written)
            *written = token;
        // Decimal only, as every reader of the model's files takes numbers:
        // no hexadecimal real, no infinity.
        double value = 0;
        const char* end = nullptr;
        if (readDecimalDouble(token.c_str(), value, &end) != DecimalStatus::OK || *end != '\0')
            unreadable(token);
        check(entry(), value, token);
        return value;
    }

  private:
    // A whole value is read by its leading digits, which may be followed by
    // a fraction of zeros alone ("15000.0").
    static bool zero_fraction(const char* end, const char* token)
    {
        if (*end == '.' && end != token && std::isdigit(static_cast<unsigned char>(end[-1])))
            while (*++end == '0') {
            }
        return *end == '\0';
    }
    const Setting& entry() const { return setting(SettingFile::DISK_MODEL, "", valueNames[position_ - 1]); }
    void check(const Setting& s, double value, const std::string& token) const
    {
        if (!catalogue_accepts(s, value))
            refuse_out_of_range_at(owner_, place(),
                                   "---> \"%s\" : value %d (%s) is %s, outside %s. Check the file \"%s\" to make a "
                                   "correction",
                                   model_.c_str(), position_, s.name, token.c_str(), range_text(s).c_str(),
                                   fileName_.c_str());
    }
    std::string next()
    {
        check_count();
        return tokens_[position_++].text;
    }
    // "Line 3, value 1 \"0\": CYL_NUM must be within [1,10000000]": the
    // value last taken.
    std::string place() const { return value_line(tokens_, position_ - 1); }
    // A count given as a number with a fraction is told as no whole number,
    // one written with an exponent as one to be written in digits.
    [[noreturn]] void unreadable(const std::string& token, bool whole = false)
    {
        const int at = position_ - 1;
        double number = 0;
        const char* end = nullptr;
        const char* what = "not a number";
        if (whole && readDecimalDouble(token.c_str(), number, &end) == DecimalStatus::OK && *end == '\0')
            what = std::floor(number) == number ? "a whole number not written in digits" : "not a whole number";
        owner_->error("---> \"%s\" : value %d (%s) reads \"%s\", which is %s. Check the file \"%s\" to make a "
                      "correction\nLine %ld, value %d",
                      model_.c_str(), at + 1, valueNames[at], token.c_str(), what, fileName_.c_str(), tokens_[at].line,
                      at + 1);
    }

    const cModule* owner_;
    const std::string& model_;
    const std::string& fileName_;
    const std::vector<Token>& tokens_;
    int position_ = 0;
};

void check_params(const cModule* owner, const std::string& model, const std::string& file, const DiskModelParams& p,
                  const std::vector<Token>& tokens)
{
    // Each check names the model and the file; the first that fails ends the run.
    // `at`: the value the check names, from 0; below 0 (-3), one that the
    // check refuses by a rule inside its range.
    const struct {
        bool failed;
        int at;
        const char* text;
    } checks[] = {
        {p.cylNum < 1, 0,
         "---> \"%s\" : at least one cylinder must be setup. Check the file \"%s\" to make a correction"},
        {p.dskSecSize != 512 && p.dskSecSize != 1024 && p.dskSecSize != 2048, 1,
         "---> \"%s\" : sector size must be one of the followings: 512, 1024, or 2048 bytes. Check the file \"%s\" to "
         "make a correction"},
        {p.secPerTrk < 1, 2,
         "---> \"%s\" : at least one sector per track must be setup. Check the file \"%s\" to make a correction"},
        {p.bandNum < 1, 3, "---> \"%s\" : at least one band must be setup. Check the file \"%s\" to make a correction"},
        {p.bandNum % 2 == 0, -3,
         "---> \"%s\" : disk bands must be odd number. Check the file \"%s\" to make a correction"},
        {!(p.cpb > 0 && p.cpb < 1), 4,
         "---> \"%s\" : CPB index should be within (0,1). Check the file \"%s\" to make a correction"},
        {!(p.spb > 0 && p.spb < 1), 5,
         "---> \"%s\" : SPB index should be within (0,1). Check the file \"%s\" to make a correction"},
        {static_cast<unsigned>(p.l2pMap) > 1, 6,
         "---> \"%s\" : L2P_MAP setup incorrect. Please choose 0 for Cylinder-based Mapping or 1 for Band-based "
         "Mapping. Check the file \"%s\" to make a correction"},
        {p.headNum < 1, 7, "---> \"%s\" : at least one head must be setup. Check the file \"%s\" to make a correction"},
        {p.rpm < 1, 8, "---> \"%s\" : rotation speed should be > zero. Check the file \"%s\" to make a correction"},
    };
    const struct {
        bool failed;
        int at;
        const char* text;
    } timingChecks[] = {
        {!(p.addWrDelay > 0), 10,
         "---> \"%s\" : ADD_WR_DELAY should be > zero. Check the file \"%s\" to make a correction"},
        {!(p.headSwTime > 0), 11,
         "---> \"%s\" : HEAD_SW_TIME should be > zero. Check the file \"%s\" to make a correction"},
        {!(p.cylSwTime > 0), 12,
         "---> \"%s\" : CYL_SW_TIME should be > zero. Check the file \"%s\" to make a correction"},
        {!(p.ctrlOverHead > 0), 13,
         "---> \"%s\" : CTRL_OVER_HEAD should be > zero. Check the file \"%s\" to make a correction"},
        {!(p.fcalDelayUs > 0), 14,
         "---> \"%s\" : FCAL_DELAY should be > zero. Check the file \"%s\" to make a correction"},
        {p.cmdQueDpth < 1, 15, "---> \"%s\" : CMD_QUE_DPTH should be >= 1. Check the file \"%s\" to make a correction"},
        {p.cmdQueDelayUs < 0, 16,
         "---> \"%s\" : CMD_QUE_DELAY should be >= 0. Check the file \"%s\" to make a correction"},
    };
    for (const auto& c : checks)
        if (c.failed)
            refuse_out_of_range_at(owner,
                                   c.at < 0 ? value_line(tokens, -c.at, "must be odd") : value_line(tokens, c.at),
                                   c.text, model.c_str(), file.c_str());
    if (p.buffer_bytes() < p.dskSecSize)
        refuse_out_of_range_at(
            owner, value_line(tokens, 9, "must hold at least one sector"),
            "---> \"%s\" : at least %d bytes buffer must be setup. Check the file \"%s\" to make a correction",
            model.c_str(), static_cast<int>(p.dskSecSize), file.c_str());
    for (const auto& c : timingChecks)
        if (c.failed)
            refuse_out_of_range_at(owner, value_line(tokens, c.at), c.text, model.c_str(), file.c_str());
}

} // namespace

std::string disk_params_file_name(const std::string& model)
{
    return model + DISK_PARAMS_FILE_SUFFIX;
}

DiskModelParams read_disk_model_params(const cModule* owner, const std::string& model)
{
    const std::string fileName = disk_params_file_name(model);
    std::ifstream in = open_input_file(owner, fileName);
    refuse_empty_file(owner, in, fileName);
    std::string skipped;
    std::getline(in, skipped);
    std::getline(in, skipped);

    const std::vector<Token> tokens = read_tokens(in);
    ValueReader values(owner, model, fileName, tokens);
    DiskModelParams p;
    p.cylNum = values.whole();
    p.dskSecSize = values.whole();
    p.secPerTrk = values.whole();
    p.bandNum = static_cast<int>(values.whole());
    p.cpb = values.real(&p.cpbText);
    p.spb = values.real(&p.spbText);
    p.l2pMap = static_cast<int>(values.whole());
    p.headNum = static_cast<int>(values.whole());
    p.rpm = values.whole();
    p.bufKb = values.whole();
    p.addWrDelay = values.real();
    p.headSwTime = values.real();
    p.cylSwTime = values.real();
    p.ctrlOverHead = values.real();
    p.fcalDelayUs = values.real();
    p.cmdQueDpth = values.whole();
    p.cmdQueDelayUs = values.real();
    if (tokens.size() > VALUE_COUNT)
        p.unread = tokens[VALUE_COUNT].text;
    check_params(owner, model, fileName, p, tokens);
    return p;
}
