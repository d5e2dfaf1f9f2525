/*
 * Taps one connection of a built network. splice() reroutes a gate through a new tap module; when
 * its activity starts, the tap schedules the injections queued so far, each wrapped in a timer. It
 * then records every arriving message as a Passage and passes it on, or drops it once the hold
 * time has come. A Passage gathers a sequence's fields, the switching parameters, the fields of
 * the frame parts and those of FSPF packets.
 */
#include "tests/shared/MessageTap.h"

#include <fstream>
#include <sstream>

#include "device/FileNameString.h"
#include "fc4/SequenceEnvelope.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"

namespace {

// One input and one output gate, through which the tapped connection passes.
const sDescrItem tapItems[] = {
    {'M', "default", nullptr, 0}, {'G', "in", nullptr, 'I'}, {'G', "out", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

// The command code of a packet carried in a sequence, or 0 for a packet of any other class.
unsigned long code_of(const cMessage* obj)
{
    if (auto* els = dynamic_cast<const FcElsPacket*>(obj))
        return els->getCmdCode();
    if (auto* gs = dynamic_cast<const FcGsPacket*>(obj))
        return gs->getCmdCode();
    if (auto* ils = dynamic_cast<const SwIlsPacket*>(obj))
        return ils->getCmdCode();
    if (auto* fspf = dynamic_cast<const FspfPacket*>(obj))
        return fspf->getCmdCode();
    return 0;
}

} // namespace

MessageTap::MessageTap(const char* name, cModule* parent, unsigned stackSize) : cSimpleModule(name, parent, stackSize)
{
}

MessageTap* MessageTap::splice(cModule* owner, const char* name, cGate* from)
{
    // The target is read before `disconnect()`, which cuts the link to it.
    cGate* to = from->toGate();
    if (!to)
        throw cRuntimeError("tap: " + from->fullPath() + " leads nowhere");
    // The tap is only created; splicing must come before the network is initialised, so the tap is
    // started with the others.
    auto* tap = static_cast<MessageTap*>(findModuleType("MessageTap")->create(name, owner));
    from->disconnect();
    from->connectTo(tap->gate("in"));
    tap->gate("out")->connectTo(to);
    return tap;
}

void MessageTap::inject(double time, cMessage* msg)
{
    // Only injections queued before activity() starts are scheduled; later ones stay in
    // `pending_`.
    pending_.push_back({time, msg});
}

void MessageTap::activity()
{
    for (auto& [time, msg] : pending_) {
        auto* timer = new cMessage("TAP_INJECT", 0, 0);
        timer->encapsulate(msg);
        scheduleAt(time, timer);
    }
    pending_.clear();
    for (;;) {
        cMessage* msg = receive();
        if (msg->isSelfMessage()) {
            // An injected message is unwrapped and sent on without being recorded.
            cMessage* carried = msg->decapsulate();
            delete msg;
            send(carried, "out");
            continue;
        }
        // A message is recorded before the hold check, so held messages still show up in `passed`.
        record(msg);
        // `holdFrom_` stays -1 until holdFrom() is called, so by default everything is passed on.
        if (holdFrom_ >= 0 && simTime() >= holdFrom_)
            discard_message(msg);
        else
            send(msg, "out");
    }
}

void MessageTap::record(cMessage* msg)
{
    Passage p{simTime(), msg->kind(), msg->name(), 0, 0, 0, 0, 0};
    // Only a sequence fills the sequence fields, and its name is replaced by that of the packet it
    // carries.
    if (msg->kind() == FC_SEQ_PAYLOAD) {
        auto* seq = static_cast<FcSeqPayload*>(msg);
        p.type = seq->getType();
        p.key = seq->getFc4MemAddr();
        p.sId = seq->getSId();
        p.dId = seq->getDId();
        if (cMessage* obj = carried_object(seq)) {
            p.name = obj->name();
            p.code = code_of(obj);
        }
    }
    // Switching fields are written after the sequence fields and overwrite them, and later checks
    // win: a frame head's frame id replaces the `frmGid` parameter.
    record_switching(msg, p);
    passed.push_back(p);
}

void MessageTap::record_switching(cMessage* msg, Passage& p)
{
    // A missing parameter reads as -1.
    const auto longPar = [msg](const char* name) { return msg->hasPar(name) ? msg->par(name).longValue() : -1L; };
    p.portId = longPar("portId");
    p.srcPort = longPar("srcPort");
    p.entryNum = longPar("entryNum");
    p.destDom = longPar("destDom");
    p.registration = longPar("registration");
    record_fspf(msg, p);
    if (msg->hasPar("frmGid"))
        p.frmGid = static_cast<unsigned long>(msg->par("frmGid").longValue());
    if (auto* answer = dynamic_cast<FrameAnswer*>(msg)) {
        p.frmGid = answer->getFrmGid();
        p.linkFor = answer->getLinkFor();
    }
    // A name-server packet's port replaces the `portId` parameter.
    if (auto* gs = dynamic_cast<FcGsPacket*>(msg->encapsulatedMsg()))
        p.portId = static_cast<long>(gs->getPortId());
    if (auto* head = dynamic_cast<FcFrameHead*>(msg->encapsulatedMsg())) {
        p.type = head->getType();
        p.rCtl = head->getRCtl();
        p.sId = head->getSId();
        p.dId = head->getDId();
        p.frmGid = head->getFrmGid();
        // The route is copied up to the hop count, and only when route_at finds one.
        if (const long* route = route_at(head->getRtPathPtr()))
            p.hops.assign(route, route + head->getHopId());
    }
    if (auto* pay = dynamic_cast<FcFramePayload*>(msg)) {
        p.payLen = pay->getPayLen();
        p.frmGid = pay->getFrmGid();
        p.linkFor = pay->getLinkFor();
    }
    if (auto* tail = dynamic_cast<FcFrameTail*>(msg)) {
        p.frmGid = tail->getFrmGid();
        p.linkFor = tail->getLinkFor();
    }
}

void MessageTap::record_fspf(cMessage* msg, Passage& p)
{
    auto* fspf = dynamic_cast<FspfPacket*>(msg);
    if (!fspf)
        return;
    p.code = fspf->getCmdCode();
    p.sId = fspf->getOrigDomId();
    p.dId = fspf->getRecpDomId();
    p.entryNum = static_cast<long>(fspf->getLsrNum());
    p.payLen = fspf->getMsgLen();
    p.origPortIndex = fspf->getOrigPortIndex();
    constexpr unsigned char LSU = 0x15;
    if (fspf->getCmdCode() != LSU)
        return;
    p.lsuFileName = peek_file_name_string(fspf->getLsuFileNamePtr());
    // The record file is read as the packet goes by, so later rewrites do not change `lsuText`; a
    // file that cannot be opened leaves the text empty.
    std::ifstream in(p.lsuFileName);
    std::ostringstream text;
    text << in.rdbuf();
    p.lsuText = text.str();
}

// The pointers point into `passed` and stay valid only while `passed` does not grow.
std::vector<const MessageTap::Passage*> MessageTap::ofKind(int kind) const
{
    std::vector<const Passage*> out;
    for (const Passage& p : passed)
        if (p.kind == kind)
            out.push_back(&p);
    return out;
}

std::vector<const MessageTap::Passage*> MessageTap::carrying(const std::string& name) const
{
    std::vector<const Passage*> out;
    for (const Passage& p : passed)
        if (p.kind == FC_SEQ_PAYLOAD && p.name == name)
            out.push_back(&p);
    return out;
}

Define_Module_Interface(MessageTap, tapItems);
Define_Module(MessageTap, 32768);
