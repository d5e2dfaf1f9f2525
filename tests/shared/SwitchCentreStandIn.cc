/*
 * Takes the place of a switch's control centre in tests. It reads the switch's domain and
 * timeouts, keeps a name server of F-port addresses, answers feature registration, GID_FT and
 * GFF_ID, and routes frames from port to port by destination address. It records arrivals, port
 * events, queries and routed frames for the tests to read. A frame passes as a head (REQ_FRM_FWD),
 * a payload and a tail, answered by ACK_FRM_FWD and COM_FRM_FWD. `routes_`, keyed by frame id,
 * tracks which parts have passed, so that a port going down can close its side of each open frame.
 * StandInFcSwitch is FcSwitch with this centre in it.
 */
#include "tests/shared/SwitchCentreStandIn.h"

#include <fstream>

#include "device/ConfigFileReader.h"
#include "device/SettingCatalogue.h"
#include "fc4/SequenceEnvelope.h"
#include "fcport/FrameParts.h"
#include "fcport/SequenceFrames.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/CompoundBuilder.h"
#include "network/RootModule.h"
#include "switch/FcSwitch.h"
#include "switch/SwitchCodes.h"
#include "switch/SwitchConstruct.h"

namespace {

// The feature value of a port not yet registered; a registration sets 1 for an FCP initiator and 0
// otherwise.
constexpr int UNREGISTERED = 255;

cModule* create_stand_in(const char* name, cModule* parent)
{
    return new SwitchCentreStandIn(name, parent, SWITCH_CONSTRUCT_STACK);
}

} // namespace

SwitchCentreStandIn::SwitchCentreStandIn(const char* name, cModule* parent, unsigned stackSize)
    : cSimpleModule(name, parent, stackSize)
{
}

// Injections not yet scheduled are freed here; once activity() has started, the list is empty.
SwitchCentreStandIn::~SwitchCentreStandIn()
{
    for (Injection& i : injections_)
        delete i.msg;
}

// Only takes effect if called before activity() starts.
void SwitchCentreStandIn::sendAt(double time, int port, cMessage* msg)
{
    injections_.push_back({time, port, msg});
}

void SwitchCentreStandIn::initialize()
{
    cModule* sw = parentModule();
    ConfigFileReader file(this, sw->par("confFile").stringValue());
    ConfigRow row;
    // A missing section or an empty first row stops the set-up, naming section [1] of the file.
    if (!file.openSection("[1]", "[2]") || !file.nextRow(row))
        error("Missing Domain_ID setup. Please check section [1] of the file \"%s\"", file.name().c_str());
    const auto entry = [](const char* name) -> const Setting& { return setting(SettingFile::SWITCH, "[1]", name); };
    // The first three columns of the row are Domain_ID, R_A_TOV and E_D_TOV, each read as
    // described in the setting catalogue.
    sw->addPar("domainId").setLongValue(row.asLong(0, entry("Domain_ID")));
    sw->addPar("raTov").setLongValue(row.asLong(1, entry("R_A_TOV")));
    sw->addPar("edTov").setLongValue(row.asLong(2, entry("E_D_TOV")));
}

void SwitchCentreStandIn::activity()
{
    root_ = find_root(this);
    domainId_ = parentModule()->par("domainId").longValue();
    // Per-port state is sized by the `to_swport` gates, and every port starts down.
    portUp_.assign(static_cast<size_t>(gateSize("to_swport")), false);
    portAddress_.assign(portUp_.size(), 0);
    for (Injection& i : injections_) {
        auto* timer = new cMessage("INJECT", 0, 0);
        timer->addPar("port").setLongValue(i.port);
        timer->encapsulate(i.msg);
        scheduleAt(i.time, timer);
    }
    injections_.clear();
    for (;;) {
        cMessage* msg = receive();
        if (msg->isSelfMessage()) {
            const int port = static_cast<int>(msg->par("port").longValue());
            cMessage* carried = msg->decapsulate();
            delete msg;
            to_port(carried, port);
            continue;
        }
        // The arrival gate's index tells which port sent the message.
        const int port = msg->arrivalGate()->index();
        arrivals.push_back({simTime(), port, msg->kind(), msg->name()});
        handle(msg, port);
    }
}

void SwitchCentreStandIn::to_port(cMessage* msg, int port)
{
    send(msg, "to_swport", port);
}

void SwitchCentreStandIn::handle(cMessage* msg, int port)
{
    switch (msg->kind()) {
    case F_PORT_UP:
    case E_PORT_UP: port_up(msg, port); break;
    case DEV_DOWN: port_down(msg, port); break;
    case GOT_RFF_ID: register_feature(msg, port); break;
    case GOT_GID_FT: answer_gid_ft(msg, port); break;
    case GOT_GFF_ID: answer_gff_id(msg, port); break;
    case swils::FSPF_PACKET:
    case GOT_SW_RSCN:
    case RECV_PID_LIST: drop(msg); break;
    case REQ_FRM_FWD: forward_head(msg, port); break;
    case FC_FRAME_PAYLOAD: forward_part(msg, static_cast<FcFramePayload*>(msg)->getFrmGid()); break;
    case FC_FRAME_TAIL: forward_part(msg, static_cast<FcFrameTail*>(msg)->getFrmGid()); break;
    case ACK_FRM_FWD: acknowledge(msg); break;
    case COM_FRM_FWD: complete(msg); break;
    default: error("---> No idea know how to handle message: %s", msg->name());
    }
}

void SwitchCentreStandIn::drop(cMessage* msg)
{
    discard_message(msg);
}

void SwitchCentreStandIn::port_up(cMessage* msg, int port)
{
    // Only an F-port brings an address; an E-port is noted with id 0 and gets no name-server
    // entry.
    const unsigned long id = msg->kind() == F_PORT_UP ? static_cast<unsigned long>(msg->par("portId").longValue()) : 0;
    portEvents.push_back({simTime(), port, msg->kind(), id});
    if (msg->kind() == F_PORT_UP) {
        // Coming up again replaces the entry and leaves the port unregistered.
        nameServer_[id] = {port, UNREGISTERED};
        portUp_[static_cast<size_t>(port)] = true;
        portAddress_[static_cast<size_t>(port)] = id;
    }
    delete msg;
}

void SwitchCentreStandIn::port_down(cMessage* msg, int port)
{
    portEvents.push_back({simTime(), port, DEV_DOWN, 0});
    // `wasUp` is read before the port is marked down, so an RSCN goes out only for a port that was
    // up; the address it names is kept in `portAddress_`.
    const bool wasUp = up(port);
    for (auto it = nameServer_.begin(); it != nameServer_.end();)
        it = it->second.port == port ? nameServer_.erase(it) : std::next(it);
    portUp_[static_cast<size_t>(port)] = false;
    close_routes_of(port);
    if (wasUp)
        flood_rscn(port, portAddress_[static_cast<size_t>(port)]);
    delete msg;
}

bool SwitchCentreStandIn::up(int port) const
{
    // False for ports out of range, including the -1 that port_of gives for an unknown address.
    return port >= 0 && port < int(portUp_.size()) && portUp_[static_cast<size_t>(port)];
}

int SwitchCentreStandIn::port_of(unsigned long id) const
{
    auto it = nameServer_.find(id);
    return it == nameServer_.end() ? -1 : it->second.port;
}

// ---- Name server ----------------------------------------------------------------

cMessage* SwitchCentreStandIn::answer(const char* name, int kind, cMessage* request) const
{
    // The answer swaps the request's source and destination and keeps its exchange address and
    // link epoch.
    auto* a = new cMessage(name, kind, 0);
    a->addPar("sId").setLongValue(request->par("dId").longValue());
    a->addPar("dId").setLongValue(request->par("sId").longValue());
    a->addPar("fc4MemAddr").setLongValue(request->par("fc4MemAddr").longValue());
    a->addPar("linkEpoch").setLongValue(request->par("linkEpoch").longValue());
    return a;
}

void SwitchCentreStandIn::register_feature(cMessage* msg, int port)
{
    auto* packet = static_cast<FcGsPacket*>(msg->decapsulate());
    const unsigned long id = packet->getPortId();
    auto it = nameServer_.find(id);
    queries.push_back({simTime(), port, GOT_RFF_ID, id, it != nameServer_.end(), 0});
    // Only the first registration counts: a repeated one changes nothing and sends no RSCN.
    if (it != nameServer_.end() && it->second.feature == UNREGISTERED) {
        it->second.feature = packet->getFcpIni() ? 1 : 0;
        flood_rscn(port, id);
    }
    delete packet;
    delete msg;
}

void SwitchCentreStandIn::flood_rscn(int skip, unsigned long id)
{
    // With ports 0, 2 and 3 up and `skip` 2, an RSCN goes to ports 0 and 3, each addressed to that
    // port's own address.
    for (int j = 0; j < static_cast<int>(portUp_.size()); ++j) {
        if (j == skip || !up(j))
            continue;
        auto* rscn = new cMessage("ISSUE_RSCN", ISSUE_RSCN, 0);
        rscn->addPar("portId").setLongValue(static_cast<long>(id));
        rscn->addPar("destAddrId").setLongValue(static_cast<long>(portAddress_[static_cast<size_t>(j)]));
        to_port(rscn, j);
    }
}

void SwitchCentreStandIn::answer_gid_ft(cMessage* msg, int port)
{
    // Any FC-4 type other than SCSI_FCP stops the run.
    if (msg->par("fc4Type").longValue() != TYPE_SCSI_FCP)
        error("---> proc_gid_ft : we only support GID_FT for SCSI_FCP");
    // The file name comes from the root's `gidFtFileId` counter.
    const std::string file = take_temp_file_name(root_, "gidFtFileId", "GidFt");
    std::ofstream out(file);
    int entries = 0;
    // Only registered ports are listed, in ascending address order since the map is ordered.
    for (const auto& [id, entry] : nameServer_)
        if (entry.feature != UNREGISTERED) {
            out << id << "\n";
            ++entries;
        }
    queries.push_back({simTime(), port, GOT_GID_FT, 0, true, entries});
    cMessage* acc = answer("ACC_GID_FT", ACC_GID_FT, msg);
    acc->addPar("entryNum").setLongValue(entries);
    acc->addPar("gidFtFileName").setStringValue(file.c_str());
    to_port(acc, port);
    delete msg;
}

void SwitchCentreStandIn::answer_gff_id(cMessage* msg, int port)
{
    auto* packet = static_cast<FcGsPacket*>(msg->decapsulate());
    auto it = nameServer_.find(packet->getPortId());
    // An address counts as known only once it has registered; otherwise the answer is a reject.
    const bool known = it != nameServer_.end() && it->second.feature != UNREGISTERED;
    queries.push_back({simTime(), port, GOT_GFF_ID, packet->getPortId(), known, 0});
    cMessage* a = known ? answer("ACC_GFF_ID", ACC_GFF_ID, msg) : answer("RJT_GFF_ID", RJT_GFF_ID, msg);
    a->addPar("portId").setLongValue(packet->getPortId());
    if (known)
        a->addPar("fcpFeature").setLongValue(it->second.feature);
    to_port(a, port);
    delete packet;
    delete msg;
}

// ---- Forwarding -----------------------------------------------------------------

void SwitchCentreStandIn::forward_head(cMessage* coat, int port)
{
    const auto dId = static_cast<unsigned long>(coat->par("destId").longValue());
    const int out = port_of(dId);
    // A head is refused when its destination is unknown (port -1), down, or the port it came from;
    // the reject carries the frame id, and the head is discarded with its coat.
    if (!up(out) || out == port) {
        ++refused;
        const auto* refusedHead = static_cast<const FcFrameHead*>(coat->encapsulatedMsg());
        to_port(new_frame_answer("RJT_FRM_FWD", RJT_FRM_FWD, refusedHead->getFrmGid()), port);
        discard_message(coat);
        return;
    }
    auto* head = static_cast<FcFrameHead*>(coat->decapsulate());
    delete coat;
    // The route gains this switch's domain and the hop count grows by one.
    head->setRtPathPtr(extend_route(head->getRtPathPtr(), domainId_));
    head->setHopId(head->getHopId() + 1);
    frames.push_back({simTime(), port, out, head->getSId(), head->getDId(), head->getType(), head->getRCtl(), 0, {}});
    // The route record keeps both ports and the index of the frame in `frames`, with no part
    // answered yet.
    routes_[head->getFrmGid()] = {port, out, frames.size() - 1, false, false, false};
    auto* fwd = new cMessage("REQ_FRM_FWD", REQ_FRM_FWD, 0);
    fwd->addPar("srcPort").setLongValue(port);
    fwd->addPar("frmFlag").setLongValue(1);
    fwd->addPar("frmGid").setLongValue(static_cast<long>(head->getFrmGid()));
    fwd->encapsulate(head);
    to_port(fwd, out);
}

void SwitchCentreStandIn::forward_part(cMessage* msg, unsigned long gid)
{
    auto it = routes_.find(gid);
    if (it == routes_.end())
        error("switch centre stand-in: %s of an unknown frame", msg->name());
    Route& r = it->second;
    const bool tail = msg->kind() == FC_FRAME_TAIL;
    (tail ? r.tailDone : r.payDone) = true;
    // The payload length is added to the frame record made when the head passed.
    if (!tail)
        frames[r.frame].payLen = static_cast<FcFramePayload*>(msg)->getPayLen();
    if (up(r.to)) {
        to_port(msg, r.to);
        return;
    }
    // If the destination is down, each part is dropped; a dropped tail also sends COM_FRM_FWD back
    // to the source and ends the route.
    discard_message(msg);
    if (tail) {
        to_port(new_frame_answer("COM_FRM_FWD", COM_FRM_FWD, gid), r.from);
        routes_.erase(it);
    }
}

void SwitchCentreStandIn::acknowledge(cMessage* ack)
{
    auto it = routes_.find(answered_gid(this, ack));
    if (it == routes_.end())
        error("switch centre stand-in: ACK_FRM_FWD of an unknown frame");
    // The head is acknowledged only if the source is still up; otherwise the rest of the frame is
    // aborted toward the destination.
    if (up(it->second.from)) {
        it->second.headDone = true;
        to_port(ack, it->second.from);
    } else {
        delete ack;
        abort_rest(it->first, it->second);
    }
}

void SwitchCentreStandIn::complete(cMessage* com)
{
    auto it = routes_.find(answered_gid(this, com));
    if (it == routes_.end())
        error("switch centre stand-in: COM_FRM_FWD of an unknown frame");
    const int source = it->second.from;
    // The route ends with the completion even when the source is gone and the answer is dropped.
    routes_.erase(it);
    if (up(source))
        to_port(com, source);
    else
        delete com;
}

// What is left of a frame whose source went away, for its destination: an
// empty payload and an aborting tail.
void SwitchCentreStandIn::abort_rest(unsigned long gid, Route& route)
{
    // Parts already sent are not sent again; each missing one is made up, the tail with EOFa.
    route.headDone = true;
    if (!route.payDone) {
        auto* pay = new FcFramePayload("FC_FRAME_PAYLOAD", FC_FRAME_PAYLOAD);
        pay->setLength(0);
        pay->setFrmGid(static_cast<std::uint32_t>(gid));
        pay->setFakePay(true);
        pay->setFrameFlag(1);
        pay->setPayLen(0);
        to_port(pay, route.to);
        route.payDone = true;
    }
    if (!route.tailDone) {
        auto* tail = new FcFrameTail("FC_FRAME_TAIL", FC_FRAME_TAIL);
        tail->setLength(0);
        tail->setEof(EOFa);
        tail->setFrmGid(static_cast<std::uint32_t>(gid));
        tail->setFrameFlag(1);
        tail->setTailLen(16);
        to_port(tail, route.to);
        route.tailDone = true;
    }
}

// For each route through a port that went down: a head still waiting is acknowledged to its
// source, a frame whose tail has passed toward it is completed and removed, and a frame whose head
// has left it is aborted toward the destination.
void SwitchCentreStandIn::close_routes_of(int port)
{
    for (auto it = routes_.begin(); it != routes_.end();) {
        Route& r = it->second;
        if (r.to == port && !r.headDone) {
            auto* ack = new_frame_answer("ACK_FRM_FWD", ACK_FRM_FWD, it->first);
            ack->addPar("srcPort").setLongValue(r.from);
            ack->addPar("destPort").setLongValue(r.to);
            to_port(ack, r.from);
            r.headDone = true;
        } else if (r.to == port && r.tailDone) {
            to_port(new_frame_answer("COM_FRM_FWD", COM_FRM_FWD, it->first), r.from);
            it = routes_.erase(it);
            continue;
        } else if (r.from == port && r.headDone) {
            abort_rest(it->first, r);
        }
        ++it;
    }
}

// ---- Look-ups for the tests ---------------------------------------------------------

std::vector<const SwitchCentreStandIn::Query*> SwitchCentreStandIn::queriesOfKind(int kind) const
{
    // The look-ups return pointers into the record vectors, which stay valid only while those
    // vectors do not grow.
    std::vector<const Query*> out;
    for (const Query& q : queries)
        if (q.kind == kind)
            out.push_back(&q);
    return out;
}

std::vector<const SwitchCentreStandIn::PortEvent*> SwitchCentreStandIn::portEventsOfKind(int kind) const
{
    std::vector<const PortEvent*> out;
    for (const PortEvent& e : portEvents)
        if (e.kind == kind)
            out.push_back(&e);
    return out;
}

std::vector<const SwitchCentreStandIn::Arrival*> SwitchCentreStandIn::arrivalsOfKind(int kind) const
{
    std::vector<const Arrival*> out;
    for (const Arrival& a : arrivals)
        if (a.kind == kind)
            out.push_back(&a);
    return out;
}

std::vector<const SwitchCentreStandIn::Frame*> SwitchCentreStandIn::framesOf(unsigned type, unsigned rCtl) const
{
    std::vector<const Frame*> out;
    for (const Frame& f : frames)
        if (f.type == type && f.rCtl == rCtl)
            out.push_back(&f);
    return out;
}

EXECUTE_ON_STARTUP(modtypes.add(new cModuleType("SwitchCentreStandIn", "SwitchConstruct", create_stand_in)));

// The switch of the tests that look at what the centre is handed: a real
// FcSwitch whose centre is the stand-in.
namespace {

const CompoundDescription& stand_in_switch_description()
{
    static const CompoundDescription desc = [] {
        CompoundDescription d = fc_switch_description();
        for (SubmoduleDescription& s : d.submodules)
            if (s.name == std::string("SwCtrlCtr"))
                s.type = "SwitchCentreStandIn";
        return d;
    }();
    return desc;
}

} // namespace

Define_Module_Interface(StandInFcSwitch, fcSwitchInterfaceItems);
Define_Described_Compound(StandInFcSwitch, stand_in_switch_description());
