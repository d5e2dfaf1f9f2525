/*
 * The host's node processor. At `initialize` it finds its unit, takes the equipment id and
 * platform name numbers from the root, and registers the name. It then marks the unit as platform
 * type 1 and loads the settings of section "[1]" onto the unit and its "Hpc" submodule. When a
 * message is routed, path removals and device-down events go to the SCSI layer, and any other kind
 * goes to `unknown`. The shared behaviour and the texts of the node processor come from
 * `NodeProcessor`, given the host's own texts.
 */
#include "host/HostProcessor.h"

#include "device/PlatformRegistry.h"
#include "host/HostGeneralSection.h"
#include "messages/MsgKinds.h"
#include "network/RootModule.h"
#include "sim/Sim.h"

// A reference to the node task list, so a host runs the same tasks as any node.
const std::vector<std::string>& hostTasks = nodeTasks;

namespace {

// A host is platform type 1; arrays are 2 and switches 3.
constexpr long HOST_PF_TYPE = 1;

// The texts are handed in this order to `NodeProcessor`: the handshake texts, then the file-open,
// the REQ_CPU_PROC and the unknown-message errors.
const NodeProcessorTexts hostProcessorTexts = {
    hostHandshakeTexts,
    "ERROR: Couldn't open file %s!",
    "ERROR: REQ_CPU_PROC from FC4 should have par fc4Anx!",
    "ERROR: No idea know how to handle message: %s !",
};

} // namespace

HostProcessor::HostProcessor(const char* name, cModule* parent, unsigned stackSize)
    : NodeProcessor(name, parent, stackSize, hostProcessorTexts)
{
}

void HostProcessor::initialize()
{
    // The unit must be found first, since every later step reaches it through `unit()`.
    find_unit();
    equipId_ = take_a_number(root(), "equipId");
    pfName_ = take_a_number(root(), "iniEqName");
    // The platform name number is stored on the unit before it is registered.
    unit()->addPar("pfName").setLongValue(pfName_);
    reg_pfname();
    unit()->addPar("pfType").setLongValue(HOST_PF_TYPE);
    load_host_params();
}

void HostProcessor::reg_pfname()
{
    register_platform_name(this, root(), equipId_, pfName_, PfNameText::INVALID_PF_NAME);
}

void HostProcessor::load_host_params()
{
    cModule* host = unit();
    const std::string confFile = host->par("confFile").stringValue();
    const char* file = confFile.c_str();
    HostGeneralSection section(this, confFile);
    // A missing "Hpc" submodule stops the run before any row is read, since the bus settings have
    // nowhere to go.
    cModule* hpc = host->submodule("Hpc");
    if (!hpc)
        error("---> %s has no peripheral bus Hpc for the settings of section [1] of the file \"%s\"",
              host->fullPath().c_str(), file);

    // A later data line sets the same parameters again: the last line wins.
    bool busWidthSet = false;
    HostGeneralRow row;
    while (section.next(row)) {
        cPar& busWidth = hpc->addPar("busWidth");
        cPar& busClock = hpc->addPar("busClock");
        cPar& cpuModel = host->addPar("cpuModel");
        cPar& maxTarLun = host->addPar("maxTarLun");
        cPar& maxRdWrIo = host->addPar("maxRdWrIo");
        cPar& maxCtrlIo = host->addPar("maxCtrlIo");

        // The bus values are checked before they are stored, so a refused row leaves no bus
        // parameter set from it.
        check_host_bus(this, row, file);
        busWidth.setDoubleValue(row.hpcBusWidth);
        // This flag turns true once any row has passed the bus check. That makes it a sign that
        // the section held at least one row.
        busWidthSet = true;
        busClock.setDoubleValue(row.hpcBusClock);
        cpuModel.setStringValue(row.cpuModel.c_str());
        // The processor timings named by the row are read between the two checks, as the header of
        // HostGeneralSection lays out.
        extract_cpu_timing(row.cpuModel.c_str());
        check_host_io_limits(this, row, file);
        maxTarLun.setLongValue(row.maxTarLun);
        maxRdWrIo.setLongValue(row.maxRdWrIo);
        maxCtrlIo.setLongValue(row.maxCtrlIo);
    }
    // When no row was read, the error adds the reader's explanation of why the section gave
    // nothing.
    if (!busWidthSet)
        error("Missing PeriBusWid setup. Please check section [1] of the file \"%s\"%s", file,
              section.absence_text().c_str());
}

// The SCSI layer hears of every path event.
void HostProcessor::route(cMessage* msg)
{
    switch (msg->kind()) {
    case REMOVE_IT_PATH:
    // Both path events leave through the "to_scsi" gate unchanged.
    case DEV_DOWN: send(msg, "to_scsi"); break;
    default: unknown(msg);
    }
}

namespace {

// The module's interface: a default machine, the SCSI gate pair, and the vector gates to and from
// the drivers. An 'E' entry closes the list.
const sDescrItem hostProcessorItems[] = {{'M', "default", nullptr, 0},       {'G', "from_scsi", nullptr, 'I'},
                                         {'G', "to_scsi", nullptr, 'O'},     {'G', "from_driver[]", nullptr, 'I'},
                                         {'G', "to_driver[]", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

} // namespace

Define_Module_Interface(HostProcessor, hostProcessorItems);
// The module is registered with a coroutine stack of 16384 bytes.
Define_Module(HostProcessor, 16384);
