// The FC-4 controller's set-up (its gates, its FCP engines and its port's
// section [2] settings), its main loop, and the helpers every concern of it
// shares.

#include "fc4/Fc4Controller.h"

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "fc4/FcExtendedLinkService.h"
#include "fcport/PortSection.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"

namespace {

// Describes the module's gates: each 'G' row names a gate, marked 'I' for input or 'O' for output.
// The two [] gates are vectors whose size is set in initialize().
const sDescrItem fc4ControllerItems[] = {
    {'M', "default", nullptr, 0},      {'G', "from_ulp", nullptr, 'I'},   {'G', "to_ulp", nullptr, 'O'},
    {'G', "from_fc2", nullptr, 'I'},   {'G', "to_fc2", nullptr, 'O'},     {'G', "from_fcgs", nullptr, 'I'},
    {'G', "to_fcgs", nullptr, 'O'},    {'G', "from_fcels", nullptr, 'I'}, {'G', "to_fcels", nullptr, 'O'},
    {'G', "from_fcp[]", nullptr, 'I'}, {'G', "to_fcp[]", nullptr, 'O'},   {'E', nullptr, nullptr, 0}};

} // namespace

Fc4Controller::Fc4Controller(const char* name, cModule* parent, unsigned stackSize)
    : cSimpleModule(name, parent, stackSize), normalQue_("REQ_PROC_QUE"), annexQue_("REQ_QUE_ANX"),
      heldQue_("SEQ_HOLD_QUE")
{
}

Fc4Controller::~Fc4Controller()
{
    // Empties all three queues when the module is deleted and passes each message left in them to
    // discard_message.
    for (cQueue* q : {&normalQue_, &annexQue_, &heldQue_})
        while (!q->empty())
            discard_message(static_cast<cMessage*>(q->pop()));
}

void Fc4Controller::initialize()
{
    // The site must be built first, because the layer, the port and the configuration values read
    // below are all reached through it.
    site_ = std::make_unique<Fc4Site>(this);
    layer_ = site_->layer();
    port_ = site_->port();
    linkName_ = std::string("the link of ") + port_->fullName();
    link_.set_what(linkName_.c_str());
    // The fabric login is counted as made on the link as it stands now. Sequences that pass later
    // are compared with this number.
    loginLink_ = link_.current();
    flogiDone_ = &layer_->par("flogiDone");
    flogiLrDone_ = &layer_->par("flogiLrDone");
    // The device's SCSI initiator reads the first to know when its discovery
    // ends, and sets the second when it waits for this port's round.
    for (const char* name : {"loginsUnderway", "noticeLoginsOver"})
        if (!layer_->hasPar(name))
            layer_->addPar(name);
    // Set to 0 and false on every initialize, whether the parameter was just added or already
    // there.
    layer_->par("loginsUnderway").setLongValue(0);
    layer_->par("noticeLoginsOver").setBoolValue(false);
    // load_fc4_params writes maxFcpPair on the layer, so it must run before the next line reads
    // it.
    load_fc4_params();
    maxFcpPair_ = static_cast<int>(layer_->par("maxFcpPair").longValue());
    // The pair table, both FCP gate vectors and the engines made below all use this one size. With
    // a MaxPeerPort of 4 there are 4 slots, 4 gates each way and 4 engines.
    pairs_.allocate(maxFcpPair_);
    setGateSize("from_fcp", maxFcpPair_);
    setGateSize("to_fcp", maxFcpPair_);
    toFcp_ = OutputGates(this, "to_fcp");
    toFcels_ = findGate("to_fcels");
    toFcgs_ = findGate("to_fcgs");

    cModuleType* type = findModuleType("FcScsi");
    if (!type)
        error("Simple module type definition FcScsi not found");
    // Makes one engine per slot and wires it both ways: to_fcp[i] goes to the engine's
    // from_fc4ctrl, and its to_fc4ctrl comes back on from_fcp[i]. The indices start at -1 and the
    // flags at false before the engine is built and started.
    for (int i = 0; i < maxFcpPair_; ++i) {
        cModule* fcp = type->create("Fcp", layer_);
        fcp->setIndex(i, maxFcpPair_);
        gate("to_fcp", i)->connectTo(fcp->gate("from_fc4ctrl"));
        fcp->gate("to_fc4ctrl")->connectTo(gate("from_fcp", i));
        fcp->par("maxConCurrIu").setLongValue(0);
        fcp->par("currRecTov").setLongValue(0);
        fcp->par("eeIndex").setLongValue(-1);
        fcp->par("portIndex").setLongValue(-1);
        fcp->par("plogiDone").setBoolValue(false);
        fcp->par("plgiDone").setBoolValue(false);
        fcp->setDisplayString("i=fc4srvs;p=60,70,row,75;b=50,50");
        fcp->buildInside();
        simulation.startCreatedModules(fcp);
    }
}

// Finds this port's row in section [2]. A host reads its own confFile, and an array chip reads the
// confFile of the device's parent. The row's MaxSeqTry and MaxPeerPort are copied to the layer as
// maxSioTry and maxFcpPair, and a value below 1 is refused.
void Fc4Controller::load_fc4_params()
{
    PortLocation loc;
    cModule* device = site_->device();
    const int fc4Index = site_->fc4Index();
    loc.device = device;
    loc.portIndex = fc4Index;
    if (site_->isChip()) {
        loc.kind = PortLocation::ARRAY;
        loc.boardIndex = device->index();
        loc.confFile = device->parentModule()->par("confFile").stringValue();
    } else {
        loc.kind = PortLocation::HOST;
        loc.confFile = device->par("confFile").stringValue();
    }

    ConfigRow row;
    {
        ConfigFileReader file(this, loc.confFile);
        if (!find_port_row(file, loc, false, row))
            error("---> Missing settings for %s. Please check section [2] of the file \"%s\"%s",
                  site_->port()->fullPath().c_str(), loc.confFile.c_str(), file.absence_text().c_str());
    }
    // A chip's row has one more leading field than a host's, so its values sit one place further
    // on: MaxSeqTry is at 8 for a chip and 7 for a host, with MaxPeerPort right after it.
    const int first = site_->isChip() ? 8 : 7;
    const SettingFile kind = port_setting_file(loc);
    const long maxSeqTry = row.asLong(first, setting(kind, "[2]", "MaxSeqTry"));
    const long maxPeerPort = row.asLong(first + 1, setting(kind, "[2]", "MaxPeerPort"));
    for (const char* name : {"maxSioTry", "maxFcpPair"})
        if (!layer_->hasPar(name))
            layer_->addPar(name);
    layer_->par("maxSioTry").setLongValue(maxSeqTry);
    layer_->par("maxFcpPair").setLongValue(maxPeerPort);

    maxPeerPortPlace_ =
        opp_format("field %d of line %ld in section [2] of the file \"%s\"",
                   setting(kind, "[2]", "MaxPeerPort").column + 1, row.lineNumber(), loc.confFile.c_str());
    const char* file = loc.confFile.c_str();
    if (site_->isChip()) {
        // The checks run only after both values are already on the layer. The chip messages also
        // name the board index.
        if (maxSeqTry < 1)
            refuse_out_of_range(
                this, "---> Chip[%ld].NxPort[%d] : MaxSeqTry should > 0. Please check section [2] of the file \"%s\"",
                loc.boardIndex, fc4Index, file);
        if (maxPeerPort < 1)
            refuse_out_of_range(
                this, "---> Chip[%ld].NxPort[%d] : MaxPeerPort should > 0. Please check section [2] of the file \"%s\"",
                loc.boardIndex, fc4Index, file);
    } else {
        if (maxSeqTry < 1)
            refuse_out_of_range(this,
                                "---> NxPort[%d] : MaxSeqTry should > 0. Please check section [2] of the file \"%s\"",
                                fc4Index, file);
        if (maxPeerPort < 1)
            refuse_out_of_range(this,
                                "---> NxPort[%d] : MaxPeerPort should > 0. Please check section [2] of the file \"%s\"",
                                fc4Index, file);
    }
}

// Coroutine body. It finishes the set-up that needs the sibling modules and gates, then loops
// forever, receiving each message and passing it to handle(). The port starts with its device
// down, so what arrives first meets the rules for a device that is down.
void Fc4Controller::activity()
{
    defConCurrSeq_ = site_->defConCurrSeq();
    fcgs_ = layer_->submodule("FcGs");
    fcels_ = layer_->submodule("FcEls");
    // Null when FcEls is not a FcExtendedLinkService.
    elsService_ = dynamic_cast<FcExtendedLinkService*>(fcels_);
    fromFc2_ = findGate("from_fc2");
    toFc2_ = findGate("to_fc2");
    toUlp_ = findGate("to_ulp");
    deviceDown_ = true;
    // The peer list gets the same size as the pair table.
    peers_.allocate(maxFcpPair_);
    for (;;)
        handle(receive());
}

bool Fc4Controller::fcpIni() const
{
    return port_->par("fcpIni").boolValue();
}

cMessage* Fc4Controller::plain(const char* name, int kind) const
{
    return new cMessage(name, kind, 0);
}

void Fc4Controller::schedule_self(cMessage* msg, simtime_t at)
{
    // Recorded before it is scheduled, so pendingSelf_ holds every request still on its way to
    // this module.
    pendingSelf_.push_back(msg);
    scheduleAt(at, msg);
}

// ---- Messages and logs ----------------------------------------------------------

void Fc4Controller::delete_message(cMessage* msg)
{
    discard_message(msg);
}

void Fc4Controller::delete_scsi_msg(SendScsiCmd* cmd)
{
    // The command block belongs to the SCSI initiator, which deletes it when
    // the sub-I/O ends there; only the undelivered primitive goes.
    delete cmd;
}

void Fc4Controller::drop(cMessage* msg)
{
    // The SCSI command primitive is picked out by kind so that delete_scsi_msg deletes the
    // primitive alone. Every other kind goes through discard_message.
    if (msg->kind() == SEND_SCSI_CMD)
        delete_scsi_msg(static_cast<SendScsiCmd*>(msg));
    else
        delete_message(msg);
}

void Fc4Controller::warnings(LogKind kind, const char* text)
{
    ::warnings(this, kind, text, OpenFailText::ERROR_BANG);
}

Define_Module_Interface(Fc4Controller, fc4ControllerItems);
Define_Module(Fc4Controller, 8192);
