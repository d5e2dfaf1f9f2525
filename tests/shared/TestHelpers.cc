/*
 * Gives the tests file reading and writing in the working directory, the cRuntimeError text a call
 * raises, fixed-width text columns for timing reports, bare compound modules and a new system
 * root. The two run helpers drive the global `simulation`: both initialise the network first, one
 * stops it before any event runs, the other finishes it after `run` returns.
 */
#include "tests/shared/TestHelpers.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/cEventObserver.h"

void writeFile(const std::string& name, const std::string& text)
{
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement; a file that cannot be opened gets nothing and no error is reported.
    std::ofstream(name) << text;
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream s;
    // A file that failed to open gives an empty result.
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> readLines(const std::string& name)
{
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string errorOf(const std::function<void()>& f)
{
    // Only cRuntimeError is caught; any other exception passes through to the caller.
    try {
        f();
    } catch (const cRuntimeError& e) {
        return e.what();
    }
    return "";
}

std::string errorOf(const std::function<void()>& f, std::string& errorModule)
{
    try {
        f();
    } catch (const cRuntimeError& e) {
        errorModule = e.modulePath();
        return e.what();
    }
    return "";
}

std::string col(const std::string& text, std::size_t width)
{
    // Longer text is kept whole, not cut: col("ab", 5) gives "ab   " and col("abcdef", 5) gives
    // "abcdef".
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string num(double value, int decimals, std::size_t width)
{
    char buf[64];
    // The precision comes from `decimals`: num(3.14159, 2, 8) gives "3.14" padded to "3.14    ".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return col(buf, width);
}

std::string timingHeader()
{
    // The columns are 15 + 15 + 20 + 15 = 65 wide, the length of the rule's dashes.
    return col("Processor", 15) + col("Target", 15) + col("TaskName", 20) + col("Timing(us)", 15) + "\n" + timingRule();
}

std::string timingRule()
{
    return std::string(65, '-') + "\n";
}

std::string timingRow(const std::string& task, const std::string& us, const std::string& processor,
                      const std::string& target)
{
    return col(processor, 15) + col(target, 15) + col(task, 20) + col(us, 15) + "\n";
}

cModule* compound(const char* name, cModule* parent, int index, int size)
{
    auto* m = new cCompoundModule(name, parent);
    if (index >= 0)
        m->setIndex(index, size);
    return m;
}

cModule* newVelmoraRoot()
{
    cModule* root = new cCompoundModule("Velmora", nullptr);
    // Made the system module before the parameter is added.
    simulation.setSystemModule(root);
    root->addPar("rootFlag").setBoolValue(true);
    return root;
}

namespace {

class StopBeforeFirstEvent : public cEventObserver {
  public:
    // False for every event, so the run ends before the first one is handled.
    bool beforeEvent(const cMessage&) override { return false; }
};

} // namespace

RunOutcome runStoppedBeforeFirstEvent()
{
    StopBeforeFirstEvent stopper;
    simulation.setEventObserver(&stopper);
    simulation.callInitialize();
    const RunOutcome outcome = simulation.run();
    // Detached before returning because `stopper` is a local that dies here.
    simulation.setEventObserver(nullptr);
    return outcome;
}

RunOutcome runToFinish()
{
    simulation.callInitialize();
    RunOutcome outcome = simulation.run();
    // Reached only when `run` returns rather than throws.
    simulation.callFinish();
    return outcome;
}
