/*
 * Finds, from one module of an FC-4 layer, the modules around it and the run-wide state it draws
 * on. The constructor resolves root, layer, device and port once. The port is the device itself
 * when that is a "SwPort" compound, otherwise the device's NxPort at the layer's index. Timing,
 * the processor and the login-step count are read from module parameters on each call. The
 * exchange-key and IU counters, the address epoch and the address parameter are cached in mutable
 * pointers on first use, so const methods can fill them.
 */
#include "fc4/Fc4Site.h"

#include <algorithm>
#include <cstring>

#include "fc4/FcCodes.h"
#include "fcport/AddressKeeper.h"
#include "fcport/FcPortTiming.h"
#include "network/RootModule.h"
#include "sim/ObjectAddress.h"
#include "sim/cModule.h"

Fc4Site::Fc4Site(const cModule* module)
    : module_(module), root_(find_root(module)), layer_(module->parentModule()), device_(layer_->parentModule())
{
    switchPort_ = std::strcmp(device_->name(), "SwPort") == 0;
    if (switchPort_) {
        port_ = device_;
    } else {
        // fc4Index() reads layer_, which the initialiser list has already set because it is
        // declared before port_.
        port_ = device_->submodule("NxPort", fc4Index());
        if (!port_)
            module->error("---> Found no NxPort[%d] beside %s", fc4Index(), layer_->fullPath().c_str());
    }
}

int Fc4Site::role() const
{
    return switchPort_ ? fc4::ROLE_SWITCH_PORT : fc4::ROLE_NODE_PORT;
}

int Fc4Site::fc4Index() const
{
    // A single, non-vector layer counts as index 0.
    return layer_->isVector() ? layer_->index() : 0;
}

bool Fc4Site::isChip() const
{
    return std::strcmp(device_->name(), "Chip") == 0;
}

long Fc4Site::defConCurrSeq() const
{
    return def_con_curr_seq(module_, root_);
}

cModule* Fc4Site::processor() const
{
    const char* name = isChip() ? "ChipCpu" : "Cpu";
    cModule* cpu = device_->submodule(name);
    if (!cpu)
        module_->error("---> Found no processor %s in %s", name, device_->fullPath().c_str());
    return cpu;
}

ServiceTiming Fc4Site::timing(const char* sendTask, const char* recvTask) const
{
    ServiceTiming t;
    if (switchPort_) {
        // On a switch port the task names passed in are not used: the port's timing block supplies
        // both FC-4 tasks.
        const FcPortTiming* block = fc_port_timing(module_, port_);
        t.cpuClock = block->cpuClock;
        t.memClock = block->memClock;
        t.send = block->fc4IuSend;
        t.recv = block->fc4IuRecv;
        return t;
    }
    cModule* cpu = processor();
    t.cpuClock = cpu->par("cpuClock").doubleValue();
    t.memClock = cpu->par("memClock").doubleValue();
    // The task parameters hold the address of a TaskTiming object, which object_at turns back into
    // a pointer.
    t.send = object_at<TaskTiming>(cpu->par(sendTask).longValue());
    t.recv = object_at<TaskTiming>(cpu->par(recvTask).longValue());
    return t;
}

unsigned long Fc4Site::take_exchange_key() const
{
    if (!exchangeKeys_)
        exchangeKeys_ = &root_->par("fc4MemAddr");
    // take_a_number draws from the shared root counter, so keys are unique across every site of
    // the run; next_exchange_key reads the same counter without drawing.
    return static_cast<unsigned long>(take_a_number(*exchangeKeys_));
}

unsigned long Fc4Site::next_exchange_key() const
{
    if (!exchangeKeys_)
        exchangeKeys_ = &root_->par("fc4MemAddr");
    return static_cast<unsigned long>(exchangeKeys_->longValue());
}

unsigned long Fc4Site::take_iu_index() const
{
    if (!iuIndexes_)
        iuIndexes_ = &root_->par("fc4IuIndex");
    return static_cast<unsigned long>(take_a_number(*iuIndexes_));
}

long Fc4Site::count_login_steps(long delta) const
{
    cPar& underway = layer_->par("loginsUnderway");
    // The count is clamped at zero: with 1 under way and delta -3 it becomes 0, not -2.
    underway.setLongValue(std::max(0L, underway.longValue() + delta));
    return underway.longValue();
}

const StateEpoch& Fc4Site::address_epoch() const
{
    if (!addressEpoch_) {
        cModule* fc2 = port_->submodule("Fc2");
        auto* ctrl = fc2 ? dynamic_cast<AddressKeeper*>(fc2->submodule("Fc2Ctrl")) : nullptr;
        if (!ctrl)
            module_->error("---> Found no Fc2.Fc2Ctrl in %s", port_->fullPath().c_str());
        addressEpoch_ = &ctrl->address_epoch();
    }
    return *addressEpoch_;
}

StateEpoch::Number Fc4Site::address_made_for() const
{
    if (!address_)
        address_ = &port_->par("addressId");
    // The epoch number depends on whether the port currently has a nonzero address.
    return address_epoch().made_for(address_->longValue() != 0);
}
