#include "array/SilentDevice.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "array/CtrlMemProcessor.h"
#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "fc4/SlowestOnRoute.h"
#include "fcport/CableRoute.h"
#include "host/IoGenerator.h"
#include "sim/Sim.h"
#include "switch/SwitchConstruct.h"
#include "switch/ZoneSet.h"

namespace {

// The shortest step that can hold a device back from announcing its LUNs:
// the devices' longest steps take some tens of microseconds as shipped, and
// a device silent behind none slower than this was cut short by the end of
// the run, or kept silent by something other than its pace.
constexpr double SLOW_STEP_US = 1000;

void collect_ports(cModule* top, bool initiators, std::vector<cModule*>& ports)
{
    for (cModule* sub : top->submodules()) {
        if (std::strcmp(sub->name(), "NxPort") == 0) {
            if (sub->hasPar("fcpIni") && sub->par("fcpIni").boolValue() == initiators)
                ports.push_back(sub);
            continue;
        }
        collect_ports(sub, initiators, ports);
    }
}

void collect_luns(cModule* top, std::set<std::string>& luns)
{
    for (cModule* sub : top->submodules()) {
        if (std::strcmp(sub->name(), "LunCtrl") == 0 && sub->hasPar("lunWwn"))
            luns.insert(sub->par("lunWwn").stringValue());
        collect_luns(sub, luns);
    }
}

// What the hosts' streams made of the device's LUNs: the LUNs they name and
// the hosts naming them, and whether any stream saw its LUN announced.
struct Streams {
    std::vector<std::string> luns;
    std::vector<cModule*> hosts;
    bool announced = false;
};

Streams streams_of(const std::set<std::string>& luns)
{
    Streams found;
    for (int id = 0; id <= simulation.lastModuleId(); ++id) {
        const auto* generator = dynamic_cast<const IoGenerator*>(simulation.module(id));
        if (!generator)
            continue;
        for (const IoGenTable& t : generator->tables()) {
            if (!luns.count(t.LUN_WWN))
                continue;
            found.announced = found.announced || t.triggered;
            if (std::find(found.luns.begin(), found.luns.end(), t.LUN_WWN) == found.luns.end())
                found.luns.push_back(t.LUN_WWN);
            cModule* host = generator->parentModule();
            if (std::find(found.hosts.begin(), found.hosts.end(), host) == found.hosts.end())
                found.hosts.push_back(host);
        }
    }
    return found;
}

// The zones of the run, as the first switch holds them; null without one.
const ZoneSet* zones_of_run()
{
    for (int id = 0; id <= simulation.lastModuleId(); ++id)
        if (const auto* centre = dynamic_cast<const SwitchConstruct*>(simulation.module(id)))
            return &centre->zone_set();
    return nullptr;
}

// The paths a host port and a device port in one zone make, and every
// device on the cables between the two, each charged with all of its tasks.
struct Paths {
    int count = 0;
    std::vector<RouteWork> work;
};

Paths paths_between(const cModule* teller, const std::vector<cModule*>& hosts, cModule* device)
{
    std::vector<cModule*> targets;
    collect_ports(device, false, targets);
    const ZoneSet* zones = zones_of_run();
    Paths paths;
    if (!zones)
        return paths;
    for (cModule* host : hosts) {
        std::vector<cModule*> initiators;
        collect_ports(host, true, initiators);
        for (cModule* port : initiators) {
            const std::set<std::string> peers = zones->peers_of(port->fullPath());
            const CableRoutes routes(port);
            for (cModule* target : targets)
                if (peers.count(target->fullPath()) && routes.reaches(target)) {
                    ++paths.count;
                    const std::vector<RouteWork> way = route_work(teller, routes.ports_to(target), RouteTasks::ALL);
                    paths.work.insert(paths.work.end(), way.begin(), way.end());
                }
        }
    }
    return paths;
}

// "CswDelay 100000 us, field 5 of line 50 in section [3] of the file
// \"Dev1.conf\"".
std::string csw_delay_text(const cModule* teller, cModule* device, const std::string& confFile)
{
    const double us = device->par("cswDlyUS").doubleValue();
    ConfigFileReader file(teller, confFile);
    ConfigRow row;
    if (!file.openSection("[3]", "[3.1]") || !file.nextRow(row))
        return opp_format("CswDelay %g us in section [3] of the file \"%s\"", us, confFile.c_str());
    return opp_format("CswDelay %g us, field %d of line %ld in section [3] of the file \"%s\"", us,
                      setting(SettingFile::ARRAY, "[3]", "CswDelay").column + 1, row.lineNumber(), confFile.c_str());
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

void tell_if_silent(const cModule* teller, cModule* device, const std::string& confFile, const std::string& cpuModel,
                    cModule* ctrlMemProcessor)
{
    std::set<std::string> luns;
    collect_luns(device, luns);
    const Streams streams = streams_of(luns);
    if (streams.luns.empty() || streams.announced)
        return;
    Paths paths = paths_between(teller, streams.hosts, device);
    if (paths.count == 0)
        return; // no host sees the device: its LUNs are another's copies
    std::vector<RouteWork>& work = paths.work;
    work.push_back(processor_work("the control-memory processor of " + device->fullPath(), cpuModel, ctrlMemProcessor,
                                  ctrlMemTasks));
    const RouteWork* task = longest_task(work);
    const double cswUs = device->hasPar("cswDlyUS") ? device->par("cswDlyUS").doubleValue() : 0;
    const double taskUs = task ? task->longestTaskUs : 0;
    if (std::max(taskUs, cswUs) < SLOW_STEP_US)
        return;
    const std::string step = taskUs >= cswUs ? longest_task_text(teller, *task)
                                             : "its cache switches' delay, " + csw_delay_text(teller, device, confFile);
    user_warning(teller, device->fullPath() + " announced none of its LUNs " + joined(streams.luns) +
                             " on any path to the hosts whose IO Generation Tables name them: the slowest step on "
                             "the way is " +
                             step);
}
