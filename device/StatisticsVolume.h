#pragma once

#include <map>
#include <string>
#include <vector>

class cModule;
class cPar;

// " Please check the file \"omnetpp.ini\" line 30" for a root setting.
std::string ini_setting_check(const cPar& par);

// What the periodic statistics files of a run are expected to take: each
// writer writes one row a period to each of its files until its first
// period at or after the end of the run's work (its workload and link
// events), when it stops re-arming, or until the run ends, and a row's size
// follows from the configuration (the ports of a switch, the LUNs of an
// array, the columns of the name-server file). The total over the run is
// what the run is warned of.
class StatisticsVolume {
  public:
    // One setting's writers: `files` files that each take a row of about
    // `rowBytes` every `period` seconds.
    struct Writer {
        std::string what; // "swCtrUpdTimeScale = 5 ms"
        std::string check;
        const cModule* first;
        double files;
        double rowBytes;
        double period;
        double bytes;                     // over the run
        const cModule* largest = nullptr; // the writer of the longest rows
        double largestRow = 0;
        double share = 1;    // of the run's periods that its files take rows in
        bool rearms = false; // re-arms every period though it may write nothing
    };

    // Rows that a module writes by a period of omnetpp.ini and has noted
    // itself, as what it writes is settled only when it starts.
    struct NotedRows {
        const cModule* by;
        std::string setting;
        double files;
        double rowBytes;
        double start = 0; // seconds: no row before it
    };

    // `length` is the run's expected length in seconds, `workEnd` the
    // expected end of its work (infinite when nothing ends it); `streams`
    // the workload rows of each I/O generator.
    StatisticsVolume(double length, double workEnd, std::map<const cModule*, long> streams,
                     std::vector<NotedRows> noted);

    void add(Writer w);
    // The writers that the nine periods of omnetpp.ini re-arm, found among
    // the run's modules, each period once; a period that none of them uses
    // is left out.
    void add_root_periods(cModule* root);

    double length() const { return length_; }
    double total() const;
    const std::vector<Writer>& writers() const { return writers_; }
    // The writers, the largest first.
    std::vector<Writer> largest_first() const;

    // The run's N_Ports by role and its switch centres.
    struct Census {
        double initiators = 0, targets = 0, switches = 0;
    };

  private:
    Writer writers_of(cModule* root, const char* setting, const Census& census) const;
    void count_rows(Writer& w, double& bytes, double& taken, cModule* mod, const char* setting) const;
    // The run's rows of one file that starts at `start`.
    double rows_from(double start, double period) const;
    static void count_snapshots(Writer& w, double& bytes, cModule* root, const Census& census);
    static void count_pairs(Writer& w, double& bytes, const Census& census);
    double row_bytes(cModule* mod, const char* setting, double& files) const;

    double length_;
    double workEnd_;
    std::map<const cModule*, long> streams_;
    std::vector<NotedRows> noted_;
    std::vector<Writer> writers_;
};
