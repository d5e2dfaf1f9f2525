// Reading and resolving the workload sections of the host's configuration.
#include <algorithm>
#include <cstring>

#include "device/ConfigFileReader.h"
#include "device/ConfigRow.h"
#include "device/SettingCatalogue.h"
#include "host/DistFunc.h"
#include "host/IoGenerator.h"
#include "sim/cSimulation.h"

namespace {

// The values match the indexes of assTbl_ and the order of the sections in the file; each pattern
// kind's index minus SIZE_PATTERNS selects its slot in patternSections and patterns_.
enum Entry { TOP_LEVEL, IO_PATTERNS, SIZE_PATTERNS, BLOCK_PATTERNS, GAP_PATTERNS };

const char* const PAR_NAMES[3] = {"Par1", "Par2", "Par3"};

// A size, block or gap pattern section: its field count and the messages
// about its rows.
struct PatternSection {
    const char* section; // "[3.1.1]"
    // The exact field count of a row, since check_field_count refuses both more and fewer: 6 for
    // name, dist, RNG# and Par1 to Par3, and 11 for a gap row, whose five self-similar fields come
    // before the three parameters.
    int fields;
    const char* tooMany;
    const char* tooFew;
    const char* kind;        // in "Found no ... named"
    const char* nameTooLong; // the pattern's name
    const char* distTooLong; // its dist
    const char* badDist;
    const char* badRng;
    const char* badParams;
};

// Indexed by entry - SIZE_PATTERNS, so its order must stay size, block, gap, as in Entry.
const PatternSection patternSections[3] = {
    {"[3.1.1]", 6,
     "---> \"%s\" : at most 6 parameters can be setup for Size Pattern Table. Please check section [3.1.1] of the "
     "file \"%s\"",
     "---> \"%s\" : missing parameter(s). Please check section [3.1.1] of the file \"%s\"", "Size Pattern",
     "---> Invalid Size Pattern[%s]. Must not exceed %d char. Please check section [3.1.1] of the file \"%s\"",
     "---> \"%s\" : invalid RNG[%s]. Must not exceed %d char. Please check section [3.1.1] of the file \"%s\"",
     "---> \"%s\" : invalid distribution function  \"%s\". Please check section [3.1.1] of the file \"%s\"",
     "---> \"%s\" : invalid RNG# %ld. Must be within [0,31]. Please check section [3.1.1] of the file \"%s\"",
     "---> \"%s\" : missing or incorrect parameter(s). Please check section [3.1.1] of the file \"%s\""},
    {"[3.1.2]", 6,
     "---> \"%s\" : at most 6 parameters can be setup for Block Pattern Table. Please check section [3.1.2] of the "
     "file \"%s\"",
     "---> \"%s\" : missing parameter(s). Please check section [3.1.2] of the file \"%s\"", "Block Pattern",
     "---> Invalid Block Pattern[%s]. Must not exceed %d char. Please check section [3.1.2] of the file \"%s\"",
     "---> \"%s\" : invalid RNG[%s]. Must not exceed %d char. Please check section [3.1.2] of the file \"%s\"",
     "---> \"%s\" : invalid distribution function  \"%s\". Please check section [3.1.2] of the file \"%s\"",
     "---> \"%s\" : invalid RNG# %ld. Must be within [0,31]. Please check section [3.1.2] of the file \"%s\"",
     "---> \"%s\" : missing or incorrect parameter(s). Please check section [3.1.2] of the file \"%s\""},
    {"[3.1.3]", 11,
     "---> \"%s\" : at most 11 parameters can be setup for Gap Pattern Table. Please check section [3.1.3] of the "
     "file \"%s\"",
     "---> \"%s\" : missing parameter(s). Please check section [3.1.3] of the file \"%s\"", "Gap Pattern",
     "---> Invalid Gap Pattern[%s]. Must not exceed %d char. Please check section [3.1.2] of the file \"%s\"",
     "---> \"%s\" : invalid RNG[%s]. Must not exceed %d char. Please check section [3.1.2] of the file \"%s\"",
     "---> \"%s\" : invalid distribution function  \"%s\". Please check section [3.1.3] of the file \"%s\"",
     "---> \"%s\" : invalid RNG# %ld. Must be within [0,31]. Please check section [3.1.2] of the file \"%s\"",
     "---> \"%s\" : missing or incorrect parameter(s). Please check section [3.1.3] of the file \"%s\""},
};

// Patterns are looked up by name and the first row of a name is the one
// used, so a later row of the same name is warned of.
template <class Record>
void warn_repeated_name(const std::vector<Record>& rows, const ConfigRow& row, const char* kind)
{
    // The search is linear and stops at the first earlier row of the same name, so only one
    // warning is given per row.
    for (const Record& r : rows)
        if (r.name == row.text(0)) {
            row.warn(0, opp_format("names the %s of line %ld again; this row is ignored", kind, r.line));
            return;
        }
}

} // namespace

// Sets up the five sections in file order. The only link between them is the next index, which
// points to the section that must follow.
void IoGenerator::init_ass_tbl()
{
    const char* names[5] = {"IO Generation Top Level", "IO Patterns", "Size Patterns", "Block Patterns",
                            "Gap Patterns"};
    const char* markers[5] = {"[3]", "[3.1]", "[3.1.1]", "[3.1.2]", "[3.1.3]"};
    for (int i = 0; i < 5; ++i) {
        AssTbl& e = assTbl_[i];
        std::strncpy(e.name, names[i], sizeof e.name - 1);
        e.name[sizeof e.name - 1] = '\0';
        e.marker = markers[i];
        // Section i's rows end at section i+1's marker. The last section, "[3.1.3]", has no next
        // section and reads to the end of the section.
        e.next = i < 4 ? i + 1 : -1;
        e.found = e.headerSeen = false;
        e.rowNum = 0;
    }
}

void IoGenerator::init_element_tbl()
{
    // The bound applies to each section separately: assign_iogen_3xx counts rows per entry against
    // it.
    maxIoGen_ = root_long_setting(this, root_, "maxIoGen");
    if (maxIoGen_ <= 0)
        refuse_root_worded(this, root_, "maxIoGen",
                           "---> Invalid setup for \"maxIoGen\". Must >= 1. Please check the file \"omnetpp.ini\"");
    // Rows are taken as they come, up to maxIoGen per section; the tables
    // do not move once the run starts.
    tables_.clear();
    ioPatterns_.clear();
    for (auto& p : patterns_)
        p.clear();
}

// Only "[3]" is searched for directly. Each later section is marked found by the previous
// section's read, when the line after its rows starts with the next marker. So all five sections
// must follow one another in order.
void IoGenerator::assign_iogen_params()
{
    ConfigFileReader file(this, confFile_);
    assTbl_[TOP_LEVEL].found = file.findMarker("[3]");
    for (AssTbl& entry : assTbl_)
        assign_iogen_3xx(&entry, file);
    // Tables are resolved only after every section is read, because a table row in "[3]" names
    // patterns that come later in the file.
    for (IoGenTable& t : tables_)
        resolve_table(t);
}

void IoGenerator::assign_iogen_3xx(AssTbl* entry, ConfigFileReader& file)
{
    // A section whose marker did not directly follow the rows of the one before stops the run
    // here.
    if (!entry->found)
        error("---> IO Generator setting error. Cannot assign %s. Please check section [3] of the file \"%s\"",
              entry->name, confFile_.c_str());
    const char* nextMarker = entry->next >= 0 ? assTbl_[entry->next].marker : nullptr;
    file.enterSection(entry->marker, nextMarker);
    entry->headerSeen = true;
    ConfigRow row;
    while (file.nextRow(row)) {
        row.refuse_section_marker();
        // The message names no setting a user has: a second line names it.
        if (++entry->rowNum > maxIoGen_)
            refuse_out_of_range(
                this,
                "---> Cannot allocate a %s table. Must enlarge the value of MaxIoGen. Current value is %d. "
                "Please check section [1] of the file \"%s\"\nMaxIoGen is maxIoGen, the rows each workload "
                "section of a host may hold: %s",
                entry->name, static_cast<int>(maxIoGen_), confFile_.c_str(),
                root_setting_place(root_, "maxIoGen").c_str());
        // The pointer difference gives the entry's index in assTbl_, which equals its Entry value.
        read_row(static_cast<int>(entry - assTbl_), row);
    }
    std::string line;
    // The row loop stopped at the next section's marker line; that line is read here to mark the
    // next section as found for the following call.
    if (nextMarker && file.nextLine(line) && ConfigFileReader::beginsWith(line, nextMarker))
        assTbl_[entry->next].found = true;
}

void IoGenerator::read_row(int entry, const ConfigRow& row)
{
    switch (entry) {
    case TOP_LEVEL: read_table_row(row); break;
    case IO_PATTERNS: read_io_pattern_row(row); break;
    default: read_pattern_row(entry, row);
    }
}

// Refusing above and below together means a row must have exactly `fields` fields. An unwanted
// value still needs its field, as a dash.
void IoGenerator::check_field_count(const ConfigRow& row, int fields, const char* tooMany, const char* tooFew,
                                    const std::string& rowName) const
{
    row.refuse_above(fields, tooMany, rowName.c_str(), confFile_.c_str());
    row.refuse_below(fields, tooFew, rowName.c_str(), confFile_.c_str());
}

// Names up to IOGEN_NAME_MAX characters pass. The two format layouts differ: with rowName, the
// row's name fills the first %s, before the name that is too long.
void IoGenerator::check_name(const std::string& name, const char* format, const std::string* rowName) const
{
    if (name.size() <= IOGEN_NAME_MAX)
        return;
    const int most = static_cast<int>(IOGEN_NAME_MAX);
    if (rowName)
        error(format, rowName->c_str(), name.c_str(), most, confFile_.c_str());
    error(format, name.c_str(), most, confFile_.c_str());
}

void IoGenerator::read_table_row(const ConfigRow& row)
{
    check_field_count(row, 4,
                      "---> \"%s\" : at most 4 parameters can be setup for IO Generation Table. Please check "
                      "section [3] of the file \"%s\"",
                      "---> \"%s\" : missing parameter(s). Please check section [3] of the file \"%s\"", row.text(0));
    IoGenTable t;
    // The index is the table's position among the rows read so far, shown as Gen[index] in the
    // messages.
    t.index = static_cast<int>(tables_.size());
    t.line = row.lineNumber();
    t.row = row;
    t.LUN_WWN = row.text(0);
    check_name(t.LUN_WWN,
               "---> Invalid LUN_WWN[%s]. Must not exceed %d char. Please check section [3] of the file \"%s\"",
               nullptr);
    t.IoNum = row.asLongOrDash(1, setting(SettingFile::HOST, "[3]", "IoNum"));
    // The text kept here is quoted when IoNum is refused. A dash is quoted as "-1".
    t.IoNumText = row.isDash(1) ? "-1" : row.text(1);
    t.StartTime = row.asDoubleOrDash(2, setting(SettingFile::HOST, "[3]", "StartTime"));
    t.StartTimeText = row.text(2);
    t.IoPattern = row.text(3);
    check_name(t.IoPattern,
               "---> LUN_WWN[%s] : invalid IO Pattern[%s]. Must not exceed %d char. Please check section [3] of "
               "the file \"%s\"",
               &t.LUN_WWN);
    // Tables are stored unresolved; resolve_table later copies their patterns into them.
    tables_.push_back(std::move(t));
}

void IoGenerator::read_io_pattern_row(const ConfigRow& row)
{
    check_field_count(row, 5,
                      "---> \"%s\" : at most 5 parameters can be setup for IO Pattern Table. Please check section "
                      "[3.1] of the file \"%s\"",
                      "---> \"%s\" : missing parameter(s). Please check section [3.1] of the file \"%s\"", row.text(0));
    // The repeated row is still stored, but resolve_table's lookup stops at the first match, so
    // the row is never used.
    warn_repeated_name(ioPatterns_, row, "IO Pattern");
    IoPatternRecord p;
    p.name = row.text(0);
    p.line = row.lineNumber();
    p.row = row;
    check_name(p.name,
               "---> Invalid IO Pattern[%s]. Must not exceed %d char. Please check section [3.1] of the file \"%s\"",
               nullptr);
    p.ratio = row.asLongOrDash(1, setting(SettingFile::HOST, "[3.1]", "R/W"));
    p.size = row.text(2);
    p.block = row.text(3);
    p.gap = row.text(4);
    check_name(p.size,
               "---> \"%s\" : invalid Size Pattern[%s]. Must not exceed %d char. Please check section [3.1] of the "
               "file \"%s\"",
               &p.name);
    check_name(p.block,
               "---> \"%s\" : invalid Block Pattern[%s]. Must not exceed %d char. Please check section [3.1] of "
               "the file \"%s\"",
               &p.name);
    check_name(p.gap,
               "---> \"%s\" : invalid Gap Pattern[%s]. Must not exceed %d char. Please check section [3.1] of the "
               "file \"%s\"",
               &p.name);
    ioPatterns_.push_back(std::move(p));
}

void IoGenerator::read_pattern_row(int entry, const ConfigRow& row)
{
    const PatternSection& s = patternSections[entry - SIZE_PATTERNS];
    check_field_count(row, s.fields, s.tooMany, s.tooFew, row.text(0));
    warn_repeated_name(patterns_[entry - SIZE_PATTERNS], row, s.kind);
    PatternRecord p;
    p.name = row.text(0);
    p.line = row.lineNumber();
    p.row = row;
    check_name(p.name, s.nameTooLong, nullptr);
    p.dist = row.text(1);
    check_name(p.dist, s.distTooLong, &p.name);
    const char* section = s.section;
    p.rng = row.asLongOrDash(2, setting(SettingFile::HOST, section, "RNG#"));
    // Fields that the row's distribution does not take are not read: they
    // stay not given, whatever they hold.
    const bool selfSim = p.dist == "self_sim";
    // Fields count from 0: 0 is the name, 1 the dist and 2 the RNG#, so the first value is field
    // 3.
    int field = 3;
    if (entry == GAP_PATTERNS) {
        if (selfSim) {
            p.MinGap = row.asDoubleOrDash(field, setting(SettingFile::HOST, section, "MinGap"));
            p.OnShape = row.asDoubleOrDash(field + 1, setting(SettingFile::HOST, section, "OnShape"));
            p.OffShape = row.asDoubleOrDash(field + 2, setting(SettingFile::HOST, section, "OffShape"));
            p.Load = row.asLongOrDash(field + 3, setting(SettingFile::HOST, section, "Load"));
            p.Srcs = row.asLongOrDash(field + 4, setting(SettingFile::HOST, section, "Srcs"));
            warn_replaced_source_fields(p, row);
        }
        // A gap row always reserves fields 3 to 7 for the self-similar values, even when its dist
        // does not read them. Par1 of a gap row is therefore field 8, and of a size or block row
        // field 3.
        field += 5;
    }
    // A self-similar gap row reads no parameters, so fields 8 to 10 are left unread.
    const int taken = parameters_read(p.dist);
    double* const pars[3] = {&p.Par1, &p.Par2, &p.Par3};
    for (int k = 0; k < taken; ++k)
        *pars[k] = row.asDoubleOrDash(field + k, setting(SettingFile::HOST, section, PAR_NAMES[k]));
    patterns_[entry - SIZE_PATTERNS].push_back(std::move(p));
}

// The distribution parameters a row of `dist` reads: its count, none for a
// self-similar gap, and all three for a name that is no distribution, which
// its table refuses when it uses the pattern.
int IoGenerator::parameters_read(const std::string& dist)
{
    if (dist == "self_sim")
        return 0;
    const int i = dist_func_index(dist.c_str());
    // Capped at 3 because a row holds only Par1 to Par3. An unknown name reads all three fields;
    // resolve_pattern then refuses it through validate_dist_func.
    return i < 0 ? 3 : std::min(distFunc[i].parNum, 3);
}

// The shapes and load that a self-similar pattern's sources cannot use are
// replaced by them (see Generator::build); the user is told what is used.
void IoGenerator::warn_replaced_source_fields(const PatternRecord& p, const ConfigRow& row)
{
    // Warns only when all five self-similar values are given and there is at least one source.
    // Other rows are refused, or built without these checks, in resolve_table.
    const bool used =
        p.dist == "self_sim" && p.MinGap >= 0 && p.OnShape >= 0 && p.OffShape >= 0 && p.Load >= 0 && p.Srcs > 0;
    if (!used)
        return;
    // OnShape is field 4 and OffShape field 5, so after the loop `field` is 6, the Load field the
    // share warning points to.
    int field = 4;
    for (double shape : {p.OnShape, p.OffShape}) {
        // The bounds are exclusive: a shape of 1, 2 or 2.5 is warned of.
        if (!(shape > 1 && shape < 2))
            row.warn(field, "is a Pareto shape outside (1,2): the sources use 1.5");
        ++field;
    }
    const double share = Generator::source_share(static_cast<double>(p.Load), p.Srcs);
    if (!(share > 0 && share < 1))
        row.warn(field, opp_format("gives each of the %ld sources a share of the line of %g, outside (0,1): the "
                                   "sources use 0.5",
                                   p.Srcs, share));
}

bool IoGenerator::validate_dist_func(const char* dist)
{
    return dist_func_index(dist) >= 0;
}

bool IoGenerator::validate_func_param(const char* dist, int parNum)
{
    // Passes when at least as many leading parameters are given as the distribution takes. Extra
    // given values are accepted.
    return parNum >= get_func_parnum(dist);
}

int IoGenerator::get_func_parnum(const char* dist)
{
    const int i = dist_func_index(dist);
    // resolve_pattern calls validate_dist_func before this, so an unknown name only reaches here
    // from callers that skip that check.
    if (i < 0)
        error("---> Fatal Error in get_func_parnum");
    return distFunc[i].parNum;
}

// Counts the given values from the first one up to the first negative. Par1 2, Par2 -1, Par3 5
// counts 1, because Par3 comes after a value that is not given.
int IoGenerator::leading_parameters(const PatternRecord& p)
{
    const double selfSim[5] = {p.MinGap, p.OnShape, p.OffShape, static_cast<double>(p.Load),
                               static_cast<double>(p.Srcs)};
    const double plain[3] = {p.Par1, p.Par2, p.Par3};
    const bool isSelfSim = p.dist == "self_sim";
    const double* values = isSelfSim ? selfSim : plain;
    const int most = isSelfSim ? 5 : 3;
    int n = 0;
    while (n < most && values[n] >= 0)
        ++n;
    return n;
}

void IoGenerator::resolve_table(IoGenTable& t)
{
    const char* file = confFile_.c_str();
    const Setting& ioNum = setting(SettingFile::HOST, "[3]", "IoNum");
    // The bounds are checked in the order IoNum, then StartTime, then the pattern lookups, so the
    // first fault in that order is the one reported.
    if (t.IoNum < 1)
        refuse_out_of_range_at(this, t.row.place(1, ioNum),
                               "---> \"%s\" : invalid IoNum %s. Must > 0. Please check section [3] of the file \"%s\"",
                               t.LUN_WWN.c_str(), t.IoNumText.c_str(), file);
    if (t.IoNum > MAX_IO_NUM)
        refuse_out_of_range_at(
            this, t.row.place(1, ioNum),
            "---> \"%s\" : invalid IoNum %ld. Must be within [1,%ld]. Please check section [3] of the file \"%s\"",
            t.LUN_WWN.c_str(), t.IoNum, MAX_IO_NUM, file);
    if (t.StartTime < 0)
        refuse_out_of_range(
            this,
            "---> \"%s\" : invalid Start Time %f. Must >= 0ms. Please check section [3] of the file \"%s\"\n"
            "Line %ld, field 3 \"%s\", the StartTime in ms, is below 0",
            t.LUN_WWN.c_str(), t.StartTime, file, t.line, t.StartTimeText.c_str());
    const IoPatternRecord* io = nullptr;
    // The first IO pattern of the name is used, matching the warning given for a repeated name.
    for (const IoPatternRecord& p : ioPatterns_)
        if (p.name == t.IoPattern) {
            io = &p;
            break;
        }
    if (!io)
        error("---> \"%s\" : Found no IO Pattern named \"%s\". Please check section [3] of the file \"%s\"",
              t.LUN_WWN.c_str(), t.IoPattern.c_str(), file);
    t.ratio = io->ratio;
    if (t.ratio < 0 || t.ratio > 100)
        refuse_out_of_range_at(
            this, io->row.place(1, setting(SettingFile::HOST, "[3.1]", "R/W")),
            "---> \"%s\" : invalid R/W ratio %d. Must be within [0,100]. Please check section [3.1] of the file "
            "\"%s\"",
            io->name.c_str(), static_cast<int>(t.ratio), file);
    t.size.name = io->size;
    t.block.name = io->block;
    t.gap.name = io->gap;
    resolve_pattern(t, t.size, io->size, SIZE_PATTERNS);
    resolve_pattern(t, t.block, io->block, BLOCK_PATTERNS);
    resolve_pattern(t, t.gap, io->gap, GAP_PATTERNS);

    // The selfSim flag is set only on the table's copy of the gap pattern, not on the entry in
    // patterns_.
    if (t.gap.dist == "self_sim") {
        t.gap.selfSim = true;
        const PatternRecord& g = t.gap;
        // The generator is built only when all five values are given. The progress callback holds
        // `t` by reference; this stays valid because tables_ is not resized after the sections are
        // read.
        if (g.MinGap >= 0 && g.OnShape >= 0 && g.OffShape >= 0 && g.Load >= 0 && g.Srcs >= 0) {
            t.generator = std::make_unique<Generator>();
            t.generator->build(g.MinGap, g.OnShape, g.OffShape, static_cast<double>(g.Load), g.Srcs,
                               [this, &t](long built) { report_sources_built(t, built); });
        }
        t.previousTime = 0;
    }
}

void IoGenerator::report_sources_built(const IoGenTable& t, long built) const
{
    simulation.reportSetUpProgress(fullPath() + ": " + std::to_string(built) + " of " + std::to_string(t.gap.Srcs) +
                                   " self-similar sources of the stream of " + t.LUN_WWN);
}

void IoGenerator::resolve_pattern(IoGenTable& t, PatternRecord& into, const std::string& patternName, int entry)
{
    const PatternSection& s = patternSections[entry - SIZE_PATTERNS];
    const char* file = confFile_.c_str();
    const PatternRecord* found = nullptr;
    for (const PatternRecord& p : patterns_[entry - SIZE_PATTERNS])
        if (p.name == patternName) {
            found = &p;
            break;
        }
    if (!found)
        error("---> \"%s\" : Found no %s named \"%s\". Please check section [3.1] of the file \"%s\"",
              t.IoPattern.c_str(), s.kind, patternName.c_str(), file);
    // The whole record is copied, including its row and line, so later checks and messages on the
    // table's pattern point back to the pattern's own row.
    into = *found;
    if (!validate_dist_func(into.dist.c_str()))
        error(s.badDist, into.name.c_str(), into.dist.c_str(), file);
    // The RNG# must be within [0,31]; a dash or a value below 0 is refused here.
    if (into.rng < 0 || into.rng > 31)
        refuse_out_of_range_at(this, into.row.place(2, setting(SettingFile::HOST, s.section, "RNG#")), s.badRng,
                               into.name.c_str(), into.rng, file);
    // The count given depends on the layout: MinGap to Srcs for self_sim, Par1 to Par3 for the
    // others.
    const int given = leading_parameters(into);
    if (!validate_func_param(into.dist.c_str(), given))
        error("%s\n%s", opp_format(s.badParams, into.name.c_str(), file).c_str(),
              first_not_given(into, entry, given).c_str());
    if (const char* fault = dist_param_fault(dist_func_index(into.dist.c_str()), into.Par1, into.Par2, into.Par3)) {
        // Gap parameters start after the five self-similar fields. A gap dist that takes 2
        // parameters is reported as fields 9 to 10, and a size one taking 2 as fields 4 to 5.
        const int first = entry == GAP_PATTERNS ? 9 : 4; // Par1, counted from 1
        refuse_out_of_range_at(
            this, opp_format("Line %ld, fields %d to %d", into.line, first, first + parameters_read(into.dist) - 1),
            "---> \"%s\" : invalid parameters for %s: %s. Please check section [3.1.%d] of the file \"%s\"",
            into.name.c_str(), into.dist.c_str(), fault, entry - SIZE_PATTERNS + 1, file);
    }
}

std::string IoGenerator::first_not_given(const PatternRecord& p, int entry, int given)
{
    static const char* const SELF_SIM_NAMES[5] = {"MinGap", "OnShape", "OffShape", "Load", "Srcs"};
    const bool selfSim = p.dist == "self_sim";
    // `given` is the index of the first value not given, so it is the missing one's offset from
    // the first value field. For a gap row that is not self-similar with given 1, column 9 is
    // Par2, reported as field 10.
    const int column = (selfSim || entry != GAP_PATTERNS ? 3 : 8) + given;
    const char* name = selfSim ? SELF_SIM_NAMES[given] : PAR_NAMES[given];
    const std::string& text = p.row.text(column);
    // A dash is an explicit "not given". Empty text means the row has no such field. Any other
    // text is a value below 0, which leading_parameters treats as not given.
    const char* why = text == "-" ? "is not given" : text.empty() ? "is missing" : "below 0 reads as not given";
    // The message states the full parameter count the distribution takes: 5 for self_sim,
    // otherwise its entry in distFunc.
    const int needed = selfSim ? 5 : get_func_parnum(p.dist.c_str());
    return opp_format("Line %ld, field %d \"%s\": %s %s, where %s takes %d parameter%s", p.line, column + 1,
                      text.c_str(), name, why, p.dist.c_str(), needed, needed == 1 ? "" : "s");
}
