/*
 * Stands in for FC-2, the cables and the name server below real FC-4 layers and switch ports. Its
 * gate vectors carry one index per node, then one per switch port; messages from nodes are routed
 * or answered as FC-2 requests, and messages from switch ports are routed or answered by the name
 * server. The fabric's view of addresses and logins lives in each node's `addressId` and
 * `EePair[k].peerAddrId` parameters, which routing, link drops and logins all read and write.
 * Every routed sequence and every other message from a node or switch port is recorded, and tests
 * query these records afterwards.
 */
#include "tests/fc4/TestFabric.h"

#include <fstream>

#include "fc4/SequenceEnvelope.h"
#include "fcport/PortCodes.h"
#include "fcport/SequenceFrames.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "network/RootModule.h"

// The stack size is needed because the module runs as an `activity()` coroutine; the gate vectors
// start empty and are sized by `sizeGates`.
TestFabric::TestFabric(const char* name, cModule* parent) : cSimpleModule(name, parent, 65536)
{
    addGate("port_in", 'I', true);
    addGate("port_out", 'O', true);
}

// A node whose link went down reads 0 here until the route's address learning gives it a new
// address.
unsigned long TestFabric::address(int node) const
{
    return static_cast<unsigned long>(nodes[node].nxPort->par("addressId").longValue());
}

// Linear search over the nodes; the first node with that address wins, and -1 means no node holds
// it.
int TestFabric::nodeByAddress(unsigned long id) const
{
    for (size_t n = 0; n < nodes.size(); ++n)
        if (address(static_cast<int>(n)) == id)
            return static_cast<int>(n);
    return -1;
}

// The loops below stop at the first index with no such submodule, so pair indices are used from 1
// upward without gaps.
cModule* TestFabric::eePair(int node, int k) const
{
    return nodes[node].nxPort->moduleByRelativePath(("Fc2.EePair[" + std::to_string(k) + "]").c_str());
}

// Index 0 is never checked; -1 means no pair with `peer`, which `route` treats as no login with
// the sender.
int TestFabric::pairOf(int node, unsigned long peer) const
{
    for (int k = 1; cModule* ee = eePair(node, k); ++k)
        if (static_cast<unsigned long>(ee->par("peerAddrId").longValue()) == peer)
            return k;
    return -1;
}

// Any pair already held with `peer` is cleared first, so a new login never leaves two pairs to one
// peer. For example, with pair 1 on A and pair 2 free, a new login with A clears pair 1 and takes
// it again. If no pair is free, `error` stops the run.
int TestFabric::allocPair(int node, unsigned long peer)
{
    for (int k = 1; cModule* ee = eePair(node, k); ++k)
        if (static_cast<unsigned long>(ee->par("peerAddrId").longValue()) == peer)
            ee->par("peerAddrId").setLongValue(0);
    for (int k = 1; cModule* ee = eePair(node, k); ++k)
        if (ee->par("peerAddrId").longValue() == 0) {
            ee->par("peerAddrId").setLongValue(static_cast<long>(peer));
            return k;
        }
    error("test fabric: no free exchange pair");
}

void TestFabric::sendToNode(cMessage* msg, int node, double delay)
{
    sendDelayed(msg, delay, "port_out", node);
}

// Clearing the address makes `nodeByAddress` miss the node, so sequences to it are dropped until
// address learning runs. Ending the epoch with "link down" is the reason that stale-work warning
// rows cite.
void TestFabric::linkDown(int node)
{
    // What FC-2 does when the link fails: the address and the pairs go.
    nodes[node].nxPort->par("addressId").setLongValue(0);
    static_cast<AddressKeeperStandIn*>(nodes[node].nxPort->moduleByRelativePath("Fc2.Fc2Ctrl"))->epoch.end("link down");
    for (int k = 1; cModule* ee = eePair(node, k); ++k)
        ee->par("peerAddrId").setLongValue(0);
    sendToNode(new cMessage("PORT_DOWN", PORT_DOWN, 0), node, 0);
}

// `unit` and `code` stay empty and 0 unless a carried object is found; the code is taken only from
// ELS and GS packets.
void TestFabric::record(FcSeqPayload* seq, int from, bool delivered)
{
    Sequence s{simTime(),
               from,
               seq->getRCtl(),
               seq->getType(),
               seq->getSId(),
               seq->getDId(),
               seq->getFc4MemAddr(),
               seq->length(),
               seq->getFirstSeq(),
               seq->getLastSeq(),
               seq->getXferSeqInit(),
               "",
               0,
               delivered,
               seq->getClassOfSrv()};
    if (cMessage* obj = carried_object(seq)) {
        s.unit = obj->name();
        if (auto* els = dynamic_cast<FcElsPacket*>(obj))
            s.code = els->getCmdCode();
        else if (auto* gs = dynamic_cast<FcGsPacket*>(obj))
            s.code = gs->getCmdCode();
    }
    sequences.push_back(s);
}

void TestFabric::event(cMessage* msg, int from)
{
    events.push_back({simTime(), from, msg->kind(), msg->name()});
}

// `gateOfSwitch(switchPorts)` is the index just past the last switch port, so `nodes` and
// `switchPorts` must be set before this call.
void TestFabric::sizeGates()
{
    setGateSize("port_in", gateOfSwitch(switchPorts));
    setGateSize("port_out", gateOfSwitch(switchPorts));
}

// Each `PORT_UP` leaves first with zero delay, and each injection time and link-event time is a
// delay from the moment activity starts. The injection list is cleared so it holds no pointers to
// messages that are already scheduled.
void TestFabric::activity()
{
    for (size_t n = 0; n < nodes.size(); ++n)
        sendToNode(new cMessage("PORT_UP", PORT_UP, 0), static_cast<int>(n), 0);
    for (const Injection& i : injections)
        sendToNode(i.msg, i.node, i.time);
    injections.clear();
    for (const LinkEvent& e : linkEvents)
        linkEventAfter(e.node, e.up, e.time);
    for (;;) {
        cMessage* msg = receive();
        // Self messages are only the link events made by `linkEventAfter`.
        if (msg->isSelfMessage()) {
            const int node = static_cast<int>(msg->par("node").longValue());
            if (msg->par("up").boolValue())
                sendToNode(new cMessage("PORT_UP", PORT_UP, 0), node, 0);
            else
                linkDown(node);
            delete msg;
            continue;
        }
        // Arrival gates below `nodes.size()` belong to nodes; the rest map back to switch-port
        // numbers.
        const int g = msg->arrivalGate()->index();
        if (g < static_cast<int>(nodes.size()))
            fromNode(msg, g);
        else
            fromSwitch(msg, g - static_cast<int>(nodes.size()));
    }
}

void TestFabric::fromNode(cMessage* msg, int node)
{
    if (msg->kind() == FC_SEQ_PAYLOAD) {
        route(static_cast<FcSeqPayload*>(msg), node, nodes[node].switchPort);
        return;
    }
    event(msg, node);
    const int portIndex = nodes[node].nxPort->index();
    switch (msg->kind()) {
    // The `onLinkReset` hook replaces the default reply entirely, so it must send `PORT_UP`
    // itself.
    case REQ_LINK_RESET:
        if (onLinkReset)
            onLinkReset(*this, node);
        else
            sendToNode(new cMessage("PORT_UP", PORT_UP, 0), node, resetDelay);
        break;
    // `logins` counts across all nodes, so each login number is unique and rising. `loginOfPair`
    // remembers which login the pair now serves, and `deliver` stamps that number on sequences.
    case REQ_EEPAIR: {
        const auto peer = static_cast<unsigned long>(msg->par("peerAddrId").longValue());
        auto* succ = new cMessage("PLOGI_SUCC", PLOGI_SUCC, 0);
        succ->addPar("maxConCurrIu").setLongValue(msg->par("newC3ConCurrSeq").longValue());
        const int k = allocPair(node, peer);
        succ->addPar("eeIndex").setLongValue(k);
        succ->addPar("portIndex").setLongValue(portIndex);
        succ->addPar("newRecTov").setLongValue(msg->par("newRecTov").longValue());
        succ->addPar("login").setLongValue(loginOfPair[{node, k}] = ++logins);
        sendToNode(succ, node, hop);
        break;
    }
    // A logout for a peer with no pair gets no answer.
    case REQ_PLOUT: {
        const int k = pairOf(node, static_cast<unsigned long>(msg->par("peerAddrId").longValue()));
        if (k > 0) {
            eePair(node, k)->par("peerAddrId").setLongValue(0);
            auto* succ = new cMessage("PLOUT_SUCC", PLOUT_SUCC, 0);
            succ->addPar("eeIndex").setLongValue(k);
            succ->addPar("portIndex").setLongValue(portIndex);
            sendToNode(succ, node, hop);
        }
        break;
    }
    // Keys are never removed from this set, so every later sequence to this node with that key is
    // dropped by `route`.
    case RESB_FREE: released_[node].insert(static_cast<unsigned long>(msg->par("fc4MemAddr").longValue())); break;
    case ABT_SIO_REQ_ESB: {
        const auto key = static_cast<unsigned long>(msg->par("fc4MemAddr").longValue());
        const int k = static_cast<int>(msg->par("eeIdx").longValue());
        auto* ack = new cMessage("ABT_SIO_ACK_ESB", ABT_SIO_ACK_ESB, 0);
        ack->addPar("sId").setLongValue(static_cast<long>(address(node)));
        // The exchange ID is the low 16 bits of the key, the same mapping `route` uses to fill
        // `keyOfOxId_`.
        ack->addPar("oxId").setLongValue(static_cast<long>(key & 0xFFFF));
        ack->addPar("rxId").setLongValue(0x10);
        ack->addPar("peerAddrId").setLongValue(eePair(node, k)->par("peerAddrId").longValue());
        ack->addPar("totalTry").setLongValue(0);
        ack->addPar("initiator").setLongValue(msg->par("initiator").longValue());
        ack->addPar("target").setLongValue(msg->par("target").longValue());
        ack->addPar("ioId").setLongValue(msg->par("ioId").longValue());
        sendToNode(ack, node, hop);
        break;
    }
    case ABORT_EXCHANGE: {
        const auto oxId = static_cast<std::uint16_t>(msg->par("oxId").longValue());
        auto* abort = new cMessage("ABORT_FCPIO", ABORT_FCPIO, 0);
        // The full key comes from the first sequence of that exchange, as seen in `route`.
        abort->addPar("fc4MemAddr").setLongValue(static_cast<long>(keyOfOxId_[oxId]));
        const auto peer = static_cast<unsigned long>(msg->par("peerAddrId").longValue());
        abort->addPar("eeIdx").setLongValue(pairOf(node, peer));
        abort->addPar("portIdx").setLongValue(portIndex);
        sendToNode(abort, node, hop);
        break;
    }
    default: // HOLD_INIT, PLOGI_TO_RM_OESB, ABTX_TO_RM_OESB: recorded only
        break;
    }
    delete msg;
}

// A non-negative `from` is a node; a negative one is switch port `-1 - from`, as `fromSwitch`
// encodes it.
void TestFabric::route(FcSeqPayload* seq, int from, int viaSwitch)
{
    const unsigned long dId = seq->getDId();
    if (from >= 0) {
        // Only the first sequence of an exchange marks the key as originated, so a later last
        // sequence of that exchange frees the originator's state.
        if (seq->getFirstSeq()) {
            originated_[from].insert(seq->getFc4MemAddr());
            keyOfOxId_[static_cast<std::uint16_t>(seq->getFc4MemAddr() & 0xFFFF)] = seq->getFc4MemAddr();
        }
        if (seq->getType() == TYPE_SCSI_FCP) {
            const int k = pairOf(from, dId);
            // Data sent without passing initiative is answered with `KEEP_IU_INIT`, so the sender
            // keeps sequence initiative.
            if (!seq->getXferSeqInit() && seq->getRCtl() == RCTL_FCP_DATA) {
                auto* keep = new cMessage("KEEP_IU_INIT", KEEP_IU_INIT, 0);
                keep->addPar("rCtl").setLongValue(seq->getRCtl());
                keep->addPar("type").setLongValue(seq->getType());
                keep->addPar("fc4MemAddr").setLongValue(seq->getFc4MemAddr());
                keep->addPar("eeIndex").setLongValue(k);
                sendToNode(keep, from, hop);
            }
            if (seq->getLastSeq() && originated_[from].count(seq->getFc4MemAddr())) {
                auto* free = new cMessage("OESB_FREE", OESB_FREE, 0);
                free->addPar("portIndex").setLongValue(nodes[from].nxPort->index());
                free->addPar("eeIndex").setLongValue(k);
                free->addPar("fc4MemAddr").setLongValue(seq->getFc4MemAddr());
                sendToNode(free, from, hop);
            }
        }
        // Sequences to the login or name server go to the node's switch port with no address or
        // login check.
        if (dId == LOGIN_SERVER_ID || dId == NAME_SERVER_ID) {
            record(seq, from, true);
            sendDelayed(seq, hop, "port_out", gateOfSwitch(viaSwitch));
            return;
        }
    }
    int to = nodeByAddress(dId);
    // After fabric login, the switch's first frame to an unknown N_Port address gives that address
    // to the node on this switch port whose address is 0. For example, the host on `SwPort[3]`
    // after a link drop takes 0x050203 again from such a frame.
    if (to < 0 && from < 0 && is_nport_id(dId)) {
        // The first frame after fabric login names the port's new address.
        for (size_t n = 0; n < nodes.size(); ++n)
            if (nodes[n].switchPort == -1 - from && address(static_cast<int>(n)) == 0) {
                nodes[n].nxPort->par("addressId").setLongValue(static_cast<long>(dId));
                to = static_cast<int>(n);
            }
    }
    const bool released = to >= 0 && released_[to].count(seq->getFc4MemAddr());
    if (to < 0 || released) {
        record(seq, from, false);
        discard_message(seq);
        return;
    }
    // Only FCP sequences from nodes are checked against the receiver's pairs, so ELS traffic such
    // as PLOGI still gets through.
    if (from >= 0 && seq->getType() == TYPE_SCSI_FCP && pairOf(to, seq->getSId()) < 0) {
        // A port that holds no login with the sender discards the sequence
        // and asks its FC-4 layer to log the sender out.
        auto* logout = new cMessage("REQ_LOGO", REQ_LOGO, 0);
        logout->addPar("peerAddrId").setLongValue(static_cast<long>(seq->getSId()));
        sendToNode(logout, to, hop);
        record(seq, from, false);
        discard_message(seq);
        return;
    }
    record(seq, from, true);
    double delay = hop;
    // Only data in, meaning FCP data that does not pass initiative, takes the extra delay.
    if (seq->getType() == TYPE_SCSI_FCP && seq->getRCtl() == RCTL_FCP_DATA && !seq->getXferSeqInit())
        delay += dataInExtraDelay;
    deliver(seq, to, delay);
}

// The login number stamped here is 0 when the receiver holds no pair with the sender. It is set
// before `onDeliver` runs, so hooks see the stamped sequence and may schedule link events before
// it arrives.
void TestFabric::deliver(FcSeqPayload* seq, int node, double delay)
{
    if (seq->getType() == TYPE_SCSI_FCP) {
        const int k = pairOf(node, seq->getSId());
        seq->setLoginFor(static_cast<unsigned long>(k > 0 ? loginOfPair[{node, k}] : 0));
    }
    if (onDeliver)
        onDeliver(*this, *seq, node);
    sendToNode(seq, node, delay);
}

void TestFabric::linkEventAfter(int node, bool up, double delay)
{
    // Kind 0 is enough here because `activity` treats every self message as a link event.
    auto* ev = new cMessage(up ? "LINK_UP_EVENT" : "LINK_DOWN_EVENT", 0, 0);
    ev->addPar("node").setLongValue(node);
    ev->addPar("up").setBoolValue(up);
    scheduleAt(simTime() + delay, ev);
}

void TestFabric::fromSwitch(cMessage* msg, int s)
{
    if (msg->kind() == FC_SEQ_PAYLOAD) {
        // Encoding the sender as `-1 - s` keeps switch ports apart from nodes in the records; for
        // example, tests ask for `-1 - 3` to mean `SwPort[3]`.
        route(static_cast<FcSeqPayload*>(msg), -1 - s, s);
        return;
    }
    event(msg, -1 - s);
    nameServerAnswer(msg, s);
}

void TestFabric::nameServerAnswer(cMessage* msg, int s)
{
    switch (msg->kind()) {
    case GOT_RFF_ID: {
        // A registration stores the port ID with its FCP initiator flag; a port that registers
        // again overwrites its entry.
        auto* packet = static_cast<FcGsPacket*>(msg->decapsulate());
        nameServer[packet->getPortId()] = packet->getFcpIni();
        delete packet;
        break;
    }
    case GOT_GID_FT: {
        const auto requester = static_cast<std::uint32_t>(msg->par("sId").longValue());
        cModule* root = find_root(this);
        // The answer lists every registered port except the requester, one ID per line, in a temp
        // file. `entryNum` adds `extraAnnouncedEntries` to the lines written, and `sId`/`dId` are
        // swapped for the reply.
        const std::string file = take_temp_file_name(root, "gidFtFileId", "GidFt");
        std::ofstream out(file);
        int entries = 0;
        for (const auto& [id, ini] : nameServer)
            if (id != requester) {
                out << id << "\n";
                ++entries;
            }
        auto* acc = new cMessage("ACC_GID_FT", ACC_GID_FT, 0);
        acc->addPar("sId").setLongValue(msg->par("dId").longValue());
        acc->addPar("dId").setLongValue(msg->par("sId").longValue());
        acc->addPar("fc4MemAddr").setLongValue(msg->par("fc4MemAddr").longValue());
        // `fc4MemAddr` and `linkEpoch` are echoed so the switch port can match the answer and tell
        // whether its link dropped during `nameServerDelay`.
        acc->addPar("linkEpoch").setLongValue(msg->par("linkEpoch").longValue());
        acc->addPar("entryNum").setLongValue(entries + extraAnnouncedEntries);
        acc->addPar("gidFtFileName").setStringValue(file.c_str());
        sendDelayed(acc, nameServerDelay, "port_out", gateOfSwitch(s));
        break;
    }
    case GOT_GFF_ID: {
        auto* packet = static_cast<FcGsPacket*>(msg->decapsulate());
        const auto it = nameServer.find(packet->getPortId());
        const bool known = it != nameServer.end();
        // An unregistered port gets a reject, and only an accept carries `fcpFeature`.
        auto* answer = new cMessage(known ? "ACC_GFF_ID" : "RJT_GFF_ID", known ? ACC_GFF_ID : RJT_GFF_ID, 0);
        answer->addPar("portId").setLongValue(packet->getPortId());
        answer->addPar("sId").setLongValue(msg->par("dId").longValue());
        answer->addPar("dId").setLongValue(msg->par("sId").longValue());
        answer->addPar("fc4MemAddr").setLongValue(msg->par("fc4MemAddr").longValue());
        answer->addPar("linkEpoch").setLongValue(msg->par("linkEpoch").longValue());
        if (known)
            answer->addPar("fcpFeature").setLongValue(it->second ? 1 : 0);
        delete packet;
        sendDelayed(answer, nameServerDelay, "port_out", gateOfSwitch(s));
        break;
    }
    default: // F_PORT_FOUND: recorded only
        break;
    }
    delete msg;
}

// -100 means any sender. The returned pointers point into `sequences` and stay valid only until
// another sequence is recorded.
std::vector<const TestFabric::Sequence*> TestFabric::sequencesNamed(const std::string& unit, int from) const
{
    std::vector<const Sequence*> found;
    for (const Sequence& s : sequences)
        if (s.unit == unit && (from == -100 || s.from == from))
            found.push_back(&s);
    return found;
}

// As with sequences, -100 matches any sender, and the pointers last only until the next event is
// recorded.
std::vector<const TestFabric::Event*> TestFabric::eventsOfKind(int kind, int from) const
{
    std::vector<const Event*> found;
    for (const Event& e : events)
        if (e.kind == kind && (from == -100 || e.from == from))
            found.push_back(&e);
    return found;
}
