#pragma once

#include <string>
#include <vector>

class cModule;

// What one login and its answer cost each device they pass, at the mean of
// the devices' timing files: the node processors at both ends (FC4_IU_SEND
// and FC4_IU_RECV), the port engines at both ends (the four frame tasks),
// and on every switch between them the port ASICs of the ports the way
// takes (FC_FRM_RXU and FC_FRM_TXU) and the control centre (FRM_FWD for the
// login and again for its answer).
struct RouteWork {
    std::string what;  // "the port engine of Velmora.DataCtr1.Host1.NxPort[0]"
    std::string model; // the CPU model, whose file is "<model>.ini"
    double cpuClock = 0;
    double memClock = 0;
    double workUs = 0;       // the device's part of one login and its answer
    std::string longestTask; // its longest task, and that task's mean
    double longestTaskUs = 0;
    double instrNum = 0;     // the longest task's INSTR_NUM
    cModule* node = nullptr; // the device, for a node processor
    cModule* port = nullptr; // the N_Port whose FC-4 work it does
};

// Which tasks a device is charged with: those of a login and its answer, or
// every task of its timing file (for work of any kind on the way).
enum class RouteTasks { LOGIN, ALL };

// The devices on `ports`, the way from one N_Port to the other as
// CableRoutes gives it (or to the first switch port when the far end is the
// fabric). `user` is the module asking, for the root look-ups.
std::vector<RouteWork> route_work(const cModule* user, const std::vector<cModule*>& ports,
                                  RouteTasks which = RouteTasks::LOGIN);

// A processor of another kind (`processor` holds its clocks and one task
// record per name of `tasks`), charged with every task of the list.
RouteWork processor_work(std::string what, std::string model, cModule* processor,
                         const std::vector<std::string>& tasks);

// The device of `work` whose part is the longest; null when there is none.
const RouteWork* slowest(const std::vector<RouteWork>& work);

// "the port engine of Velmora...NxPort[0], whose part of one login and its
// answer is 57.600 ms at the mean, most of it FC_SEQ_ASM (INSTR_NUM 900 on
// line 14 of the file), where CPU_Clock is 0.01 MHz and MEM_Clock 100 MHz,
// fields 1 and 2 of line 5 in section [1] of the file \"FcHba2G.ini\"".
// `reader` raises the errors of reading the file.
std::string route_work_text(const cModule* reader, const RouteWork& work);

// The device of `work` with the longest single task; null when none has one.
const RouteWork* longest_task(const std::vector<RouteWork>& work);

// "FC4_IU_SEND of the processor of Velmora.DataCtr1.Host1, 1.2e+07 ms at the
// mean (INSTR_NUM 1e+13 on line 13 of the file), where CPU_Clock is ...".
std::string longest_task_text(const cModule* reader, const RouteWork& work);
