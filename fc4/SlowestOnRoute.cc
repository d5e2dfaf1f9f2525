/*
 * Estimates what a login costs each device on its way and picks the slowest. route_work walks the
 * ports in order and adds one RouteWork per node processor, port engine, switch port ASIC and
 * switch control centre. work_of turns a list of named task records into mean microseconds at the
 * device's clocks, summing them and keeping the longest. slowest and longest_task choose from that
 * list, and the two text functions describe one chosen entry together with where its clocks are
 * set.
 */
#include "fc4/SlowestOnRoute.h"

#include <cstring>

#include "device/CpuClockPlace.h"
#include "device/NodeProcessor.h"
#include "device/TaskTiming.h"
#include "fcport/FcPortTiming.h"
#include "sim/ObjectAddress.h"
#include "sim/Sim.h"

namespace {

using Task = std::pair<std::string, const TaskTiming*>;

RouteWork work_of(std::string what, std::string model, double cpuClock, double memClock, const std::vector<Task>& tasks)
{
    RouteWork work;
    work.what = std::move(what);
    work.model = std::move(model);
    work.cpuClock = cpuClock;
    work.memClock = memClock;
    // A device without two positive clocks keeps zero work and no longest task, so it never
    // outweighs a device with positive work.
    if (cpuClock <= 0 || memClock <= 0)
        return work;
    for (const auto& [name, task] : tasks) {
        // A task whose parameter is missing has a null record and adds nothing.
        if (!task)
            continue;
        const double us = mean_timing_us(*task, cpuClock, memClock);
        work.workUs += us;
        // The empty-name test makes the first priced task the longest even at 0 µs. A later task
        // replaces it only when strictly longer. Example: tasks of 3, 5 and 5 µs give workUs 13
        // and name the first 5 µs task.
        if (us > work.longestTaskUs || work.longestTask.empty()) {
            work.longestTask = name;
            work.longestTaskUs = us;
            work.instrNum = task->instrNumMean;
        }
    }
    return work;
}

const TaskTiming* task_par(cModule* processor, const char* name)
{
    // The parameter holds the address of a TaskTiming record as a long; an absent parameter yields
    // null, which work_of skips.
    return processor->hasPar(name) ? object_at<TaskTiming>(processor->par(name).longValue()) : nullptr;
}

std::vector<Task> task_pars(cModule* processor, const std::vector<std::string>& names)
{
    std::vector<Task> tasks;
    for (const std::string& name : names)
        tasks.emplace_back(name, task_par(processor, name.c_str()));
    return tasks;
}

// The processor that does the FC-4 work of N_Port `port`.
void add_node_processor(std::vector<RouteWork>& out, cModule* port, RouteTasks which)
{
    cModule* device = port->parentModule();
    cModule* cpu = fc4_processor(device);
    // A device lacking a processor, its cpuClock or a cpuModel adds no entry to `out`.
    if (!cpu || !cpu->hasPar("cpuClock") || !device->hasPar("cpuModel"))
        return;
    // Under LOGIN only the sending and receiving of one unit are charged.
    const std::vector<Task> tasks =
        which == RouteTasks::ALL ? task_pars(cpu, nodeTasks) : task_pars(cpu, {"FC4_IU_SEND", "FC4_IU_RECV"});
    RouteWork work = work_of("the processor of " + device->fullPath(), device->par("cpuModel").stringValue(),
                             cpu->par("cpuClock").doubleValue(), cpu->par("memClock").doubleValue(), tasks);
    work.node = device;
    work.port = port;
    out.push_back(work);
}

void add_port_engine(const cModule* user, std::vector<RouteWork>& out, cModule* port, bool onSwitch, RouteTasks which)
{
    if (!port->hasPar("gbStr") || !port->hasPar("fcCtrl"))
        return;
    const FcPortTiming* t = fc_port_timing(user, port);
    if (!t)
        return;
    // Frame receive and transmit are always charged. ALL adds the FC-4 unit tasks. Segmentation
    // goes first and assembly last, for N_Ports always and for switch ports only under ALL.
    // Example: a switch port under LOGIN prices 2 tasks, an N_Port under LOGIN 4, and either one
    // under ALL 6.
    std::vector<Task> tasks = {{"FC_FRM_RXU", t->fcFrmRxu}, {"FC_FRM_TXU", t->fcFrmTxu}};
    if (which == RouteTasks::ALL)
        tasks.insert(tasks.end(), {{"FC4_IU_SEND", t->fc4IuSend}, {"FC4_IU_RECV", t->fc4IuRecv}});
    if (!onSwitch || which == RouteTasks::ALL) {
        tasks.insert(tasks.begin(), {"FC_SEQ_SEG", t->fcSeqSeg});
        tasks.push_back({"FC_SEQ_ASM", t->fcSeqAsm});
    }
    out.push_back(work_of((onSwitch ? "the port ASIC of " : "the port engine of ") + port->fullPath(),
                          port->par("fcCtrl").stringValue(), t->cpuClock, t->memClock, tasks));
}

// The control centre of switch `sw`, which routes the login's frame and
// its answer's.
void add_switch_centre(std::vector<RouteWork>& out, cModule* sw, RouteTasks which)
{
    if (!sw->hasPar("cpuModel"))
        return;
    // The first submodule with both FRM_FWD and cpuClock is taken as the centre, and the return
    // stops the scan, so a switch adds at most one entry per call.
    for (cModule* sub : sw->submodules())
        if (sub->hasPar("FRM_FWD") && sub->hasPar("cpuClock")) {
            const TaskTiming* fwd = task_par(sub, "FRM_FWD");
            const std::vector<Task> tasks = which == RouteTasks::ALL
                                                ? task_pars(sub, {"FRM_FWD", "NS_ZONE", "RT_BULD"})
                                                : std::vector<Task>{{"FRM_FWD", fwd}, {"FRM_FWD", fwd}};
            out.push_back(work_of("the control centre of " + sw->fullPath(), sw->par("cpuModel").stringValue(),
                                  sub->par("cpuClock").doubleValue(), sub->par("memClock").doubleValue(), tasks));
            return;
        }
}

bool is_switch_port(const cModule* port)
{
    return std::strcmp(port->name(), "SwPort") == 0;
}

} // namespace

std::vector<RouteWork> route_work(const cModule* user, const std::vector<cModule*>& ports, RouteTasks which)
{
    std::vector<RouteWork> out;
    cModule* lastSwitch = nullptr;
    for (cModule* port : ports) {
        if (!is_switch_port(port)) {
            add_node_processor(out, port, which);
            add_port_engine(user, out, port, false, which);
            continue;
        }
        add_port_engine(user, out, port, true, which);
        // The check looks only at the previous port, so consecutive ports of one switch charge its
        // centre once.
        if (port->parentModule() != lastSwitch)
            add_switch_centre(out, port->parentModule(), which);
        lastSwitch = port->parentModule();
    }
    return out;
}

RouteWork processor_work(std::string what, std::string model, cModule* processor, const std::vector<std::string>& tasks)
{
    // Without both clocks the entry gets zero work and no task, as work_of gives for non-positive
    // clocks.
    if (!processor->hasPar("cpuClock") || !processor->hasPar("memClock"))
        return work_of(std::move(what), std::move(model), 0, 0, {});
    return work_of(std::move(what), std::move(model), processor->par("cpuClock").doubleValue(),
                   processor->par("memClock").doubleValue(), task_pars(processor, tasks));
}

const RouteWork* slowest(const std::vector<RouteWork>& work)
{
    const RouteWork* most = nullptr;
    for (const RouteWork& w : work)
        if (!most || w.workUs > most->workUs)
            most = &w;
    return most;
}

namespace {

// "(INSTR_NUM 900 on line 13 of the file)"
std::string instr_num_text(const cModule* reader, const RouteWork& work)
{
    const long line = model_task_line(reader, work.model, work.longestTask);
    // The line is named only when model_task_line returns a positive number.
    return opp_format("(INSTR_NUM %g", work.instrNum) +
           (line > 0 ? opp_format(" on line %ld of the file)", line) : std::string(")"));
}

} // namespace

std::string route_work_text(const cModule* reader, const RouteWork& work)
{
    std::string task;
    if (!work.longestTask.empty())
        task = ", most of it " + work.longestTask + " " + instr_num_text(reader, work);
    // workUs is in microseconds, so dividing by 1000 prints milliseconds: 57600 µs prints as
    // 57.600 ms.
    return opp_format("%s, whose part of one login and its answer is %.3f ms at the mean%s, where ", work.what.c_str(),
                      work.workUs / 1000, task.c_str()) +
           model_clock_place(reader, work.model, work.cpuClock, work.memClock);
}

std::string longest_task_text(const cModule* reader, const RouteWork& work)
{
    return opp_format("%s of %s, %.3f ms at the mean ", work.longestTask.c_str(), work.what.c_str(),
                      work.longestTaskUs / 1000) +
           instr_num_text(reader, work) + ", where " +
           model_clock_place(reader, work.model, work.cpuClock, work.memClock);
}

const RouteWork* longest_task(const std::vector<RouteWork>& work)
{
    const RouteWork* most = nullptr;
    for (const RouteWork& w : work)
        if (!w.longestTask.empty() && (!most || w.longestTaskUs > most->longestTaskUs))
            most = &w;
    return most;
}
