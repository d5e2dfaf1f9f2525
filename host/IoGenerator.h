#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "host/IoGenTable.h"
#include "sim/cSimpleModule.h"

class ConfigFileReader;
class ConfigRow;

// The workload source `IoGen` of a client host. At set-up it reads the host's
// workload sections "[3]" to "[3.1.3]": I/O generation tables, each a stream
// of a number of I/Os to one LUN, and the IO, size, block and gap patterns
// they name, and resolves every table against its patterns. A stream starts
// when the SCSI layer reports its LUN ready; each I/O then draws its
// direction, size, first block and the gap to the next I/O, and goes down to
// the SCSI layer as a SCSI_RDWR_IO. It keeps the run-wide counts of I/Os to
// generate and to complete, a workload file per stream and a periodic
// statistics file.
class IoGenerator : public cSimpleModule {
  public:
    IoGenerator(const char* name, cModule* parent, unsigned stackSize);

    void initialize() override;
    void activity() override;
    void finish() override;

    const std::vector<IoGenTable>& tables() const { return tables_; }
    // At the end of the run's I/O phase, a warning for each table whose
    // stream never started, its LUN unannounced, told once: its I/Os are
    // missing from the run.
    void warn_unstarted_tables();

  protected:
    virtual void assign_iogen_params();
    virtual bool validate_dist_func(const char* dist);
    virtual bool validate_func_param(const char* dist, int parNum);
    virtual int get_func_parnum(const char* dist);
    virtual void assign_iogen_3xx(AssTbl* entry, ConfigFileReader& file);
    virtual void init_ass_tbl();
    virtual void init_element_tbl();
    virtual void start_lun_io(cMessage* msg);
    virtual void gen_first_io(IoGenTable* t);
    virtual void gen_next_io(IoGenTable* t);
    virtual void gen_io(IoGenTable* t);
    virtual double gen_random_number(const char* dist, int rng, double p1, double p2, double p3);
    virtual void construct_scsi_ioreq(int ioType, unsigned long size, unsigned long blkAddr, IoGenTable* t);
    virtual void write_wrkload_file(int ioType, unsigned long size, unsigned long blkAddr, IoGenTable* t);
    virtual void create_iogen_file();
    virtual void write_iogen_file();
    virtual void print_iogen_table();

  private:
    // Reading the sections.
    void read_row(int entry, const ConfigRow& row);
    void read_table_row(const ConfigRow& row);
    void read_io_pattern_row(const ConfigRow& row);
    void read_pattern_row(int entry, const ConfigRow& row);
    void warn_replaced_source_fields(const PatternRecord& p, const ConfigRow& row);
    void check_field_count(const ConfigRow& row, int fields, const char* tooMany, const char* tooFew,
                           const std::string& rowName) const;
    void check_name(const std::string& name, const char* format, const std::string* rowName) const;
    // Resolving the tables against their patterns.
    void resolve_table(IoGenTable& t);
    // Tells the set-up's progress lines how many of the self-similar
    // sources of `t` are built.
    void report_sources_built(const IoGenTable& t, long built) const;
    void resolve_pattern(IoGenTable& t, PatternRecord& into, const std::string& patternName, int entry);
    static int leading_parameters(const PatternRecord& p);
    // "Line 30, field 4 \"-200\": MinGap below 0 reads as not given, where
    // self_sim takes 5 parameters": the first of `p`'s parameters that its
    // distribution needs and the row does not give, `given` being given.
    std::string first_not_given(const PatternRecord& p, int entry, int given);
    static int parameters_read(const std::string& dist);

    // Generating.
    void handle(cMessage* msg);
    IoGenTable* table_of(cMessage* msg);
    // Sets `cut` when the size drawn was above the largest I/O, which it
    // returns then.
    unsigned long draw_size(IoGenTable* t, bool& cut);
    double draw_block(IoGenTable* t);
    double draw_gap(IoGenTable* t);
    bool place_sequential(IoGenTable* t, double drawn, unsigned long& size, unsigned long& blkAddr);
    void place_random(IoGenTable* t, double drawn, unsigned long& size, unsigned long& blkAddr);
    void end_sequential_stream(IoGenTable* t);
    // Tells the run's checks of its time limit when each stream starts.
    void note_streams();
    // Judges against the limit a stream that its LUN's end may stop, once
    // the LUN is known.
    void judge_stream_of_lun(const IoGenTable& t);
    // "---> Line 42: IO Generation Table Gen[0], LUN \"L\", of 500 IOs from
    // 0 ms at a mean gap of 4 ms (...)," for `ios` of its I/Os.
    std::string stream_text(const IoGenTable& t, long ios) const;
    void schedule_io(const char* name, int kind, IoGenTable* t, double gap);
    void warn_of_blocks_beyond_lun(const IoGenTable& t);
    // Whether the stream is sequential and starts beyond its LUN's last
    // block, once the LUN is known: it issues nothing, which is told then.
    static bool starts_beyond_lun(const IoGenTable& t);
    // At the end of the run, a warning for each stream that did not issue
    // all its I/Os, not told of yet: its LUN never announced, its start
    // after the run's end, its sequential walk at the end of its LUN, or the
    // run's time limit; and one for each size pattern whose draws were cut
    // to the largest I/O.
    void warn_unfinished_tables();
    void warn_of_cut_sizes();
    void tell_shortfall(IoGenTable& t);
    // Why the stream issued fewer I/Os than it was given; empty when that
    // was told already.
    std::string shortfall_text(const IoGenTable& t) const;
    // IO Generation Table Gen[0] of host H names LUN "L"
    std::string table_text(const IoGenTable& t) const;
    void note_skipped();
    void add_to(cPar* counter, long amount);

    // The dump of the resolved tables.
    void print_pattern(std::ostream& out, const char* label, const PatternRecord& p);

    cModule* root_ = nullptr;
    std::string confFile_;
    long maxIoGen_ = 0;
    double period_ = 0; // seconds
    AssTbl assTbl_[5];
    std::vector<IoGenTable> tables_;
    std::vector<IoPatternRecord> ioPatterns_;
    std::vector<PatternRecord> patterns_[3]; // size, block, gap
    OutputStream statFile_;

    cPar* skipScsiIo_ = nullptr;
    cPar* simDone_ = nullptr;
    cPar* ioDone_ = nullptr;
    cPar* evDone_ = nullptr;
    cPar* netIoToGen_ = nullptr;
    cPar* netIoToGenFlag_ = nullptr;
    cPar* rawIoNum_ = nullptr;
    cPar* netIoNum_ = nullptr;
    cPar* netIoComp_ = nullptr;
};
