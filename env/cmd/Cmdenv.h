#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "env/EnvirBase.h"
#include "env/cmd/LineTrackingBuffer.h"
#include "sim/cEventObserver.h"

// The command-line environment: runs the network without interaction,
// printing module output (unless in express mode) on stdout and a progress
// line on stderr at most once a second (unless quiet), during a long set-up
// as during the run. Outside express mode
// each event's output is headed by a banner naming the event, its time and
// its module; in express mode no observer is set, so events cost nothing.
class Cmdenv : public EnvirBase, private cEventObserver {
  protected:
    bool parseOption(const std::string& arg) override;
    void printUsage(std::ostream& out) const override;
    // The signals that end a run are caught from here on: one that comes
    // while the network is set up stops the run before its first event.
    bool prepareForSetUp() override;
    int runNetwork() override;
    bool knowsSection(const std::string& section) const override;
    bool knowsSetting(const std::string& section, const std::string& key) const override;

  private:
    // Initialises, runs and ends the network; returns the exit code.
    int driveRun();
    // Tells module output that standard output refused; true if some was.
    bool tellLostOutput() const;
    void progress(bool force);
    // A progress line of the set-up, saying what it has `done`, once the
    // set-up has taken a second and then at most once a second.
    void setUpProgress(const std::string& done);
    // The system module's summary of a run that ended, on stderr; when quiet,
    // only if it reports something that went wrong, or `always`.
    void printClosingLine(bool always = false);
    bool beforeEvent(const cMessage& next) override;

    int expressOverride_ = -1; // -1: as the ini says
    bool quiet_ = false;
    double lastProgress_ = 0;
    std::chrono::steady_clock::time_point setUpStart_;
    double lastSetUpProgress_ = 0;
    // Module output outside express mode, on stdout through a buffer that
    // knows whether the last line was ended.
    std::unique_ptr<LineTrackingBuffer> outputBuffer_;
    std::unique_ptr<std::ostream> output_;
};
