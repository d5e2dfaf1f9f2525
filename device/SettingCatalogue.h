#pragma once

#include <limits>
#include <string>
#include <vector>

class cModule;

// Where a setting is given: a device's configuration file, a CPU-model
// timing file, a disk model's parameter file, the link-event file,
// omnetpp.ini or a disk model's seek file.
enum class SettingFile { HOST, ARRAY, SWITCH, CPU_MODEL, DISK_MODEL, LINK_EVENTS, INI, DISK_SEEK };

// The type that holds a setting where it is used.
enum class SettingType { INT, LONG, DOUBLE };

// One setting that a reader takes: where it stands, the type that holds it
// and the values it may take. A value outside [min, max] stops the run at the
// reader, naming the file, section, line, field, the value read and the
// range. Some readers refuse some values with messages of their own, which
// stored files and users know ("receiver buffer size should > 0"): values
// below `ownBelow` or above `ownAbove` are left to them.
struct Setting {
    SettingFile file;
    const char* section; // "[2]"; "" in a disk model's file and for omnetpp.ini's root settings, the device
                         // type ("ClientHost") for a device's
    const char* name;    // the column header, or the key of omnetpp.ini
    int column;          // the field's place in its row (a disk model's file: in the file), from 0; -1 in omnetpp.ini
    const char* unit;    // "MHz", "ms", "km"; "" for a count or a ratio
    SettingType type;
    double min, max; // both included
    // Why the bound is where it is, when the reader's own check does not say.
    const char* bound;
    double ownBelow = -std::numeric_limits<double>::infinity();
    double ownAbove = std::numeric_limits<double>::infinity();
    // The words the reader's own messages use for the field, when not `name`.
    const char* words = nullptr;
    // What the reader makes of a value below `ownBelow` when it takes one
    // rather than refusing it ("not given"); null when it refuses it.
    const char* ownBelowMeans = nullptr;
    // A reader whose own check applies to some rows only: those whose field
    // `ownIfColumn` reads `ownIfText` (FBR_max bounds the flush of a
    // "Fixed" cache policy alone). Elsewhere the field is not used.
    int ownIfColumn = -1;
    const char* ownIfText = nullptr;
    // The only values the reader takes within [min, max], when it takes
    // some only: a port speed of 1 or 2, a block of 4, 8, 16, 32 or 64 KB.
    std::vector<double> members = {};
    // A rule that joins the value to other settings ("a multiple of
    // `BLK_SIZE`"): a value in range may still be refused by it.
    const char* dependsOn = nullptr;
    // What the model uses for a value it takes but has no use for, which the
    // run warns of ("1.5 outside (1,2)").
    const char* replaced = nullptr;
    // A field that the reader reads on some rows only, by a rule of its own
    // ("where the row's distribution takes it"; a workload pattern's
    // parameters past its distribution's count are not read). Every row the
    // reader reads it on is checked; `ownIfColumn` and `ownIfText` give a row
    // that reads it.
    const char* readWhere = nullptr;
};

// The smallest value above 0: an `ownBelow` of a reader that refuses values
// at or below 0 itself.
inline constexpr double ABOVE_ZERO = std::numeric_limits<double>::denorm_min();

// Every setting of the device files, the CPU-model files and omnetpp.ini.
const std::vector<Setting>& setting_catalogue();

// The setting of `file`, `section` and `name`; a name that the catalogue does
// not hold is a fault of the program, which stops the run.
const Setting& setting(SettingFile file, const char* section, const char* name);

// Whether `value` is one the catalogue leaves to the reader or accepts: not
// outside the range, or outside it on a side the reader words itself.
bool catalogue_accepts(const Setting& s, double value);

// "[1,65535]", "[0.01,1e+12] ms" or "{4,8,16,32,64} KB"; a maximum just
// below a round bound shows the range open there: "[0,1e+12) ms".
std::string range_text(const Setting& s);

// The range with what else decides a value: "[1,1048576] KB, a multiple of
// `BLK_SIZE`", "[0,1.8e+308) (1.5 outside (1,2)) (below 0: not given)".
std::string range_description(const Setting& s);

// The line that a refusal of a value out of its range ends with: where the
// README lists the ranges.
inline constexpr const char* RANGES_LISTED =
    "\nEvery setting's range is listed in the README, section \"Ranges of the settings\".";

// Stops the run, raised by `reader`, with a refusal of a value outside its
// range worded by the reader itself: `fmt` formats the message, which the
// line of RANGES_LISTED ends.
[[noreturn]] void refuse_out_of_range(const cModule* reader, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// The line that a reader's own refusal of a value gives after its own
// words, naming where the value stands and its range: "Line 23, field 5
// \"0\": RxBuf must be within [1,65535]". `column` counts from 0.
std::string value_place(long line, int column, const std::string& text, const Setting& s);

// As refuse_out_of_range(), with `place` (value_place()) as the line
// between the reader's words and RANGES_LISTED.
[[noreturn]] void refuse_out_of_range_at(const cModule* reader, const std::string& place, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// As refuse_out_of_range() for the root parameter `key`, worded by its
// reader: the line that gave it, its text and its range follow the words.
[[noreturn]] void refuse_root_worded(const cModule* reader, cModule* root, const char* key, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// "the file \"host1.conf\"" and the like: what the messages name.
const char* file_kind_name(SettingFile file);

// The files that the readers of a model make of its name: a CPU model's
// timing file, which an FC controller model is too, and a disk model's
// parameter file and seek table.
inline constexpr const char* CPU_MODEL_FILE_SUFFIX = ".ini";
inline constexpr const char* DISK_PARAMS_FILE_SUFFIX = ".params.ini";
inline constexpr const char* DISK_SEEK_FILE_SUFFIX = ".seek.full.ini";

// A field of a device file that names a model whose files the device's
// readers open. Its section is read as its reader reads it: from the first
// line that begins with `section` to the first that begins with `endMarker`
// (null: to the end of the file).
struct ModelField {
    SettingFile file; // HOST, ARRAY or SWITCH
    const char* section;
    const char* endMarker;
    const char* name;  // the column header
    int column;        // from 0
    SettingFile model; // CPU_MODEL (a processor's or an FC controller's) or DISK_MODEL
};

// Every field of the device files that names a model file the run reads.
const std::vector<ModelField>& model_fields();

// The files the readers of `model`, a model of that kind, open.
std::vector<std::string> model_file_names(SettingFile kind, const std::string& model);

// A root parameter read from omnetpp.ini, checked against its entry: a
// value outside the range stops the run, raised by `reader`, as
// refuse_root_setting says.
long root_long_setting(const cModule* reader, cModule* root, const char* key);
double root_double_setting(const cModule* reader, cModule* root, const char* key);

// Stops the run for the root parameter `key`, out of its range: quotes the
// text its line gives, as a device file's refusal does, "---> \"2147483648\"
// of line 85 is out of range: maxIoGen must be within [1,2147483647]. Please check
// section [Parameters] of the file \"omnetpp.ini\"" (the file that holds the
// line, an included one too); the value alone when no line gave it.
[[noreturn]] void refuse_root_setting(const cModule* reader, cModule* root, const char* key);

// Where the root parameter `key` is set, for a message that sends a user
// there: "Velmora.maxIoGen = 16, line 85 in section [Parameters] of the file
// \"omnetpp.ini\"".
std::string root_setting_place(cModule* root, const char* key);
