#include "tests/shared/ArrayStandIns.h"

#include <memory>
#include <utility>

#include "device/TaskTiming.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "sim/ObjectAddress.h"

// A module with no entry plays nothing: `scripts[fullPath()]` inserts an empty script for it.
std::map<std::string, std::vector<ArrayStandIn::Step>> ArrayStandIn::scripts;
// Each record keeps the message it was made from, or a copy of it, until clear().
std::vector<ArrayStandIn::Heard> ArrayStandIn::heard;
std::map<std::string, LunControllerStandIn::Play> LunControllerStandIn::plays;

// Frees the messages held by the records before dropping them, then forgets all scripts and LUN
// plays.
void ArrayStandIn::clear()
{
    for (Heard& h : heard)
        discard_message(h.msg);
    heard.clear();
    scripts.clear();
    LunControllerStandIn::plays.clear();
}

void ArrayStandIn::activity()
{
    // The script is copied, so editing `scripts` during the run does not change what this module
    // plays.
    const std::vector<Step> script = scripts[fullPath()];
    for (const Step& s : script) {
        // Each wait is measured from now, so steps are played in the order listed, each at its own
        // time.
        wait(s.time - simTime());
        send(s.make(), s.gate, s.index);
    }
    // Once the script is done the module only listens; received messages are kept by `heard`, not
    // deleted.
    for (;;) {
        cMessage* msg = receive();
        heard.push_back({fullPath(), msg->arrivalGate()->fullName(), msg->name(), msg->arrivalTime(), msg});
    }
}

// Shared by every instance and set by a test before set-up; zero makes the processor behave as a
// plain ArrayStandIn.
int CtrlMemProcessorStandIn::lunNum = 0;
// Negative means block read and write requests get no completion.
double CtrlMemProcessorStandIn::blockDelay = -1;
std::vector<CtrlMemProcessorStandIn::LunTask> CtrlMemProcessorStandIn::lunTasks;
// Counts NEXT_MSG releases that arrive while no task is granted.
int CtrlMemProcessorStandIn::strayReleases = 0;
int CtrlMemProcessorStandIn::granted = 0;

void CtrlMemProcessorStandIn::clearLuns()
{
    lunNum = 0;
    blockDelay = -1;
    lunTasks.clear();
    strayReleases = 0;
    granted = 0;
}

// The parent's `allDone` flag is always created false.
void CtrlMemProcessorStandIn::initialize()
{
    parentModule()->addPar("allDone").setBoolValue(false);
    if (lunNum > 0) {
        publish_timings();
        create_lun_controllers();
    }
}

// Each task costs its microseconds exactly: instructions = us x clock,
// one cycle per instruction, no memory references, no spread.
void CtrlMemProcessorStandIn::publish_timings()
{
    // With a 100 MHz clock a task of N microseconds gets N * 100 instructions at one cycle each;
    // SCSI_RD_SEG at 2 us gives 200 instructions, which take 2 us.
    const double clockMHz = 100;
    addPar("cpuClock").setDoubleValue(clockMHz);
    addPar("memClock").setDoubleValue(clockMHz);
    const std::pair<const char*, double> tasks[] = {
        {"SCSI_RD_SEG", 2}, {"SCSI_WR_SEG", 3}, {"RMV_LUN_IO", 4}, {"COM_BLK_RD", 5}, {"COM_BLK_WR", 6}};
    for (const auto& [name, us] : tasks) {
        auto timing = std::make_unique<TaskTiming>();
        timing->instrNumMean = us * clockMHz;
        timing->cpuCylInsMean = 1;
        // The parameter holds the TaskTiming's address as a long, and the timing is handed to
        // `simulation.keepForRun`.
        addPar(name).setLongValue(object_address(simulation.keepForRun(std::move(timing))));
    }
}

void CtrlMemProcessorStandIn::create_lun_controllers()
{
    cModule* cmc = parentModule();
    cmc->addPar("arrLunNum").setLongValue(lunNum);
    // Both gate vectors are sized before the loop connects index i of each.
    setGateSize("from_lunctrl", lunNum);
    setGateSize("to_lunctrl", lunNum);
    cModuleType* type = findModuleType("LunController");
    for (int i = 0; i < lunNum; ++i) {
        cModule* ctrl = type->create("LunCtrl", cmc);
        ctrl->setIndex(i, lunNum);
        gate("to_lunctrl", i)->connectTo(ctrl->gate("from_cpu"));
        ctrl->gate("to_cpu")->connectTo(gate("from_lunctrl", i));
        // `inUse` starts false and is marked as no input; LunControllerStandIn::initialize later
        // sets it for LUN 0 and for controllers whose play gives a WWN.
        ctrl->par("inUse").setBoolValue(false);
        ctrl->par("inUse").setInput(false);
        ctrl->buildInside();
        // The controllers are created during initialisation, so each is built and started here.
        simulation.startCreatedModules(ctrl);
    }
}

void CtrlMemProcessorStandIn::activity()
{
    if (lunNum > 0)
        serve_luns();
    else
        ArrayStandIn::activity();
}

void CtrlMemProcessorStandIn::serve_luns()
{
    // Each LUN task becomes a self-message at its time that carries its index into `lunTasks`.
    for (size_t i = 0; i < lunTasks.size(); ++i) {
        auto* due = new cMessage("LUN_TASK_DUE", 0, 0);
        due->addPar("task").setLongValue(static_cast<long>(i));
        scheduleAt(lunTasks[i].time, due);
    }
    for (;;) {
        cMessage* msg = receive();
        if (!msg->isSelfMessage()) {
            from_lun(msg);
        } else if (msg->hasPar("task")) {
            // A reference into `lunTasks`, so the vector must stay unchanged while the run is
            // going.
            const LunTask& t = lunTasks[static_cast<size_t>(msg->par("task").longValue())];
            delete msg;
            cMessage* work = t.make();
            // A remote-mirror announcement goes to every LUN as a copy at once, outside the queue
            // and the busy flag.
            if (work->kind() == RMT_IO_GEN_RDY) {
                for (int i = 0; i < lunNum; ++i)
                    send(work->dup(), "to_lunctrl", i);
                delete work;
            } else {
                queue_task(t.lun, work);
            }
        } else {
            // A block completion whose cache time is over.
            queue_task(static_cast<int>(static_cast<LunBlkIo*>(msg)->getLunId()), msg);
        }
    }
}

// Keeps a record of what a LUN sends, then plays the processor's side of the exchange.
void CtrlMemProcessorStandIn::from_lun(cMessage* msg)
{
    if (msg->kind() == SEND_CMD_COMP) {
        // The response ends here and its answer-file names are its own (a
        // copy would share them): the record keeps the response itself.
        heard.push_back({fullPath(), msg->arrivalGate()->fullName(), msg->name(), msg->arrivalTime(), msg});
        return;
    }
    // NEXT_MSG and REQ_PROC_NEXT_LUNIO are consumed here, so they are recorded without a message;
    // other kinds are kept as a copy, because the original is then discarded or rescheduled.
    const bool kept = msg->kind() != NEXT_MSG && msg->kind() != REQ_PROC_NEXT_LUNIO;
    heard.push_back(
        {fullPath(), msg->arrivalGate()->fullName(), msg->name(), msg->arrivalTime(), kept ? msg->dup() : nullptr});
    switch (msg->kind()) {
    case NEXT_MSG:
        // The grant ends even when none was held; such a release only adds to the count.
        if (!busy_)
            ++strayReleases;
        busy_ = false;
        delete msg;
        start_task();
        return;
    case REQ_PROC_NEXT_LUNIO:
        // The acknowledgement waits its turn like any task, for the LUN named by `lunCtrlIdx`.
        queue_task(static_cast<int>(msg->par("lunCtrlIdx").longValue()),
                   new cMessage("ACK_PROC_NEXT_LUNIO", ACK_PROC_NEXT_LUNIO, 0));
        delete msg;
        return;
    case REQ_BLK_READ:
    case REQ_BLK_WRITE:
        // With `blockDelay` 0.5, a REQ_BLK_READ arriving at t = 10 comes back to this module at
        // 10.5 as COMP_BLK_READ and is then queued for its LUN.
        if (blockDelay >= 0) {
            const bool write = msg->kind() == REQ_BLK_WRITE;
            msg->setKind(write ? COMP_BLK_WRITE : COMP_BLK_READ);
            msg->setName(write ? "COMP_BLK_WRITE" : "COMP_BLK_READ");
            scheduleAt(simTime() + blockDelay, msg);
            return;
        }
        break;
    default: break;
    }
    discard_message(msg);
}

void CtrlMemProcessorStandIn::queue_task(int lun, cMessage* msg)
{
    // The target LUN rides on the message, because `tasks_` holds only messages.
    msg->addPar("standInLun").setLongValue(lun);
    tasks_.insert(msg);
    start_task();
}

void CtrlMemProcessorStandIn::start_task()
{
    // Only one task is granted at a time; the next one starts when NEXT_MSG frees the grant.
    if (busy_ || tasks_.empty())
        return;
    auto* msg = static_cast<cMessage*>(tasks_.pop());
    const int lun = static_cast<int>(msg->par("standInLun").longValue());
    busy_ = true;
    ++granted;
    send(msg, "to_lunctrl", lun);
}

void LunControllerStandIn::initialize()
{
    // A controller without a play gets a default one.
    const Play& play = plays[fullPath()];
    addPar("lunId").setLongValue(index());
    // Controller 0 is always in use with WWN "LUN0"; any other is in use only if its play names a
    // WWN.
    addPar("lunWwn").setStringValue(index() == 0 ? "LUN0" : play.lunWwn.c_str());
    // A counter missing from the play starts at zero.
    for (const char* counter : {"rdIoReq", "rdIoSucc", "rdIoAbrt", "rdIoOpen", "rdIoWait", "wrIoReq", "wrIoSucc",
                                "wrIoAbrt", "wrIoOpen", "wrIoWait"}) {
        auto it = play.counters.find(counter);
        addPar(counter).setLongValue(it == play.counters.end() ? 0 : it->second);
    }
    if (index() == 0 || !play.lunWwn.empty())
        par("inUse").setBoolValue(true);
}

void LunControllerStandIn::activity()
{
    const std::vector<Step> script = scripts[fullPath()];
    const double hold = plays[fullPath()].hold;
    // The steps are scheduled at the start as self-messages carrying their index, so receiving can
    // go on between them.
    for (size_t k = 0; k < script.size(); ++k) {
        auto* step = new cMessage("SCRIPT_STEP");
        step->addPar("step").setLongValue(static_cast<long>(k));
        scheduleAt(script[k].time, step);
    }
    for (;;) {
        cMessage* msg = receive();
        if (msg->isSelfMessage()) {
            if (msg->hasPar("step")) {
                const Step& s = script[msg->par("step").longValue()];
                send(s.make(), s.gate, s.index);
            } else {
                send(new cMessage("NEXT_MSG", NEXT_MSG, 0), "to_cpu");
            }
            delete msg;
            continue;
        }
        // The record keeps the message itself.
        heard.push_back({fullPath(), msg->arrivalGate()->fullName(), msg->name(), msg->arrivalTime(), msg});
        // Remote-mirror announcements are no tasks.
        if (msg->kind() != RMT_IO_GEN_RDY)
            scheduleAt(simTime() + hold, new cMessage("RELEASE"));
    }
}

namespace {

class ArrayControlProcessorStandIn : public ArrayStandIn {
  public:
    using ArrayStandIn::ArrayStandIn;
};

class ScsiRmtMirrStandIn : public ArrayStandIn {
  public:
    using ArrayStandIn::ArrayStandIn;
};

} // namespace

Define_Module_Like(ArrayControlProcessorStandIn, ArrayControlProcessor, 16384);
Define_Module_Like(ScsiRmtMirrStandIn, ScsiRmtMirr, 16384);
Define_Module_Like(CtrlMemProcessorStandIn, CtrlMemProcessor, 16384);
Define_Module_Like(LunControllerStandIn, LunController, 20480);
