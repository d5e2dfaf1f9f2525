#include "tests/fcport/Fc2StandIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>

#include "fcport/NodePort.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "network/CompoundBuilder.h"
#include "sim/ObjectAddress.h"

// Per-port FC-1 log keyed by the port module's full path; StandInFc1Link creates the entry on
// first access through operator[].
std::map<std::string, Fc1Record> fc1Records;
// A port with no entry runs with a default-constructed Fc1Script, because activity reads it
// through operator[] and so inserts one.
std::map<std::string, Fc1Script> fc1Scripts;
// A Scripted module whose full path has no entry runs no script and only logs its arrivals.
std::map<std::string, Script> scripts;
std::map<std::string, std::vector<Arrival>> arrivals;
// Names of TrackedContext objects, appended in the order they are destroyed.
std::vector<std::string> deletedContexts;

// Every map here outlives a simulation and is keyed only by path, so without this a later test
// using the same module names would see the previous test's records and scripts.
void reset_stand_ins()
{
    deletedContexts.clear();
    fc1Records.clear();
    fc1Scripts.clear();
    scripts.clear();
    arrivals.clear();
}

namespace {

// The returned pointers point into the unique_ptrs held in sent, so they stay valid only while
// that record exists and is not cleared.
template <class Part>
std::vector<Part*> parts_of(const std::vector<std::unique_ptr<cMessage>>& sent)
{
    std::vector<Part*> out;
    for (const auto& m : sent)
        if (auto* p = dynamic_cast<Part*>(m.get()))
            out.push_back(p);
    return out;
}

// Self-message kinds of the stand-in FC-1, outside the model's table.
enum { STAND_IN_LINK_UP = 10000, STAND_IN_LINK_DOWN };

// Stands in for FC-1 of one port. It sends FC-2's frame parts onto the link with line timing. It
// buffers received parts and releases them to FC-2 through a REQ/ACK/COM handshake. It raises and
// drops the link at the scripted times.
class StandInFc1Link : public cSimpleModule {
  public:
    using cSimpleModule::cSimpleModule;
    ~StandInFc1Link() override
    {
        for (cMessage* m : buffer_)
            discard_message(m);
    }

    void initialize() override
    {
        // The link sits inside the StandInFc1 compound as "Tx", so the port is two levels up.
        // portMode, portStat and currPortSpeed are read and set on the port.
        port_ = parentModule()->parentModule();
        // portMode is added only when the port lacks it; portStat is always added with 0.
        if (!port_->hasPar("portMode"))
            port_->addPar("portMode").setLongValue(0);
        port_->addPar("portStat").setLongValue(0);
    }

    void activity() override
    {
        // std::map nodes do not move on insertion, so this pointer stays valid until the map is
        // cleared.
        record_ = &fc1Records[port_->fullPath()];
        const Fc1Script script = fc1Scripts[port_->fullPath()];
        // Only a port module named exactly "SwPort" counts as a switch port. Such a port forwards
        // frames instead of receiving them and skips the network start and end stamps.
        switchPort_ = std::strcmp(port_->name(), "SwPort") == 0;
        // A negative time leaves that event unscheduled; the four times allow at most two up/down
        // cycles.
        if (script.linkUpAt >= 0)
            scheduleAt(script.linkUpAt, new cMessage("UP", STAND_IN_LINK_UP, 0));
        if (script.linkDownAt >= 0)
            scheduleAt(script.linkDownAt, new cMessage("DOWN", STAND_IN_LINK_DOWN, 0));
        if (script.linkUpAgainAt >= 0)
            scheduleAt(script.linkUpAgainAt, new cMessage("UP", STAND_IN_LINK_UP, 0));
        if (script.linkDownAgainAt >= 0)
            scheduleAt(script.linkDownAgainAt, new cMessage("DOWN", STAND_IN_LINK_DOWN, 0));
        for (;;) {
            cMessage* msg = receive();
            if (msg->isSelfMessage()) {
                if (msg->kind() == STAND_IN_LINK_UP) {
                    // On a switch port with loginOnUp set, the port is put in F_PORT_MODE before
                    // FC-2 hears of the link.
                    if (switchPort_ && script.loginOnUp)
                        port_->par("portMode").setLongValue(F_PORT_MODE);
                    send(new cMessage("LINK_UP", LINK_UP, 0), "to_fc2");
                } else
                    link_down();
                delete msg;
            } else if (msg->arrivedOn("from_fc2")) {
                from_fc2(msg);
            } else {
                from_link(msg);
            }
        }
    }

  private:
    void from_fc2(cMessage* msg)
    {
        switch (msg->kind()) {
        case FC_FRAME_HEAD: {
            // The count rises with each head sent and falls with each R_RDY from the link.
            // maxFramesInFlight therefore records the most frames the port had outstanding at
            // once.
            ++record_->framesInFlight;
            record_->maxFramesInFlight = std::max(record_->maxFramesInFlight, record_->framesInFlight);
            const auto* head = static_cast<FcFrameHead*>(msg);
            // Each route entry is built from the hop range [route, route + hopId). When route_at
            // returns null, both ends are null and the entry is empty.
            const long* route = route_at(head->getRtPathPtr());
            record_->routes.emplace_back(route, route ? route + head->getHopId() : route);
        }
            // After the counting, the head is logged and sent exactly like a payload or tail.
            [[fallthrough]];
        case FC_FRAME_PAYLOAD:
        case FC_FRAME_TAIL:
            // The copy is taken first because transmit passes the original to the link or discards
            // it.
            record_->sent.emplace_back(msg->dup());
            transmit(msg);
            break;
        case ACK_FRM_RX:
        case ACK_FRM_FWD:
            delete msg;
            // ACK means FC-2 has taken the head, so pump may now release the buffered payload and
            // tail.
            acked_ = true;
            pump();
            break;
        case COM_FRM_RX:
        case COM_FRM_FWD:
            delete msg;
            // COM ends the current frame: the next head may be admitted and a credit goes back on
            // the link.
            complete_frame();
            break;
        default:
            // An unexpected kind fails the test, but the loop keeps running.
            ADD_FAILURE() << port_->fullPath() << " FC-1 got " << msg->name() << " from FC-2";
            discard_message(msg);
        }
    }

    void from_link(cMessage* msg)
    {
        switch (msg->kind()) {
        case R_RDY:
            // R_RDY returns one credit from the far side: the in-flight count drops and FC-2 is
            // told.
            --record_->framesInFlight;
            send(msg, "to_fc2");
            return;
        // Heads are stamped with their arrival time on the link before they wait in the buffer.
        case FC_FRAME_HEAD: static_cast<FcFrameHead*>(msg)->setFrmFwdStime(simTime()); break;
        case FC_FRAME_TAIL:
            if (!switchPort_)
                static_cast<FcFrameTail*>(msg)->setNetEtime(simTime());
            break;
        default: break;
        }
        // Parts wait here until FC-2 is ready; pump forwards whatever it can right away.
        buffer_.push_back(msg);
        pump();
    }

    void transmit(cMessage* msg)
    {
        const double now = simTime();
        // The line carries one part at a time, so a part starts only when the previous one has
        // finished.
        const double start = std::max(now, lineFree_);
        // Heads use the message length; payloads and tails use their own length fields instead.
        long bytes = msg->length();
        if (auto* head = dynamic_cast<FcFrameHead*>(msg)) {
            if (!switchPort_)
                head->setNetStime(start);
        } else if (auto* payload = dynamic_cast<FcFramePayload*>(msg)) {
            bytes = payload->getPayLen();
        } else if (auto* tail = dynamic_cast<FcFrameTail*>(msg)) {
            bytes = tail->getTailLen();
        }
        // For example, a 100-byte part starting at time 2 with currPortSpeed 1000 keeps the line
        // busy until 2 + 100*10/1000 = 3. The next part then starts no earlier than 3.
        lineFree_ = start + bytes * 10 / port_->par("currPortSpeed").doubleValue();
        const bool isTail = msg->kind() == FC_FRAME_TAIL;
        // With no connected link, the part still takes its line time but is dropped.
        if (gate("link_out")->isRouteOK())
            sendDelayed(msg, start - now, "link_out");
        else
            discard_message(msg);
        // FRAME_TX_OK is given the same delay as the tail, so FC-2 hears of it when the tail
        // starts on the line. That start time is also logged.
        if (isTail) {
            record_->frameTxOkTimes.push_back(start);
            sendDelayed(new cMessage("FRAME_TX_OK", FRAME_TX_OK, 0), start - now, "to_fc2");
        }
    }

    // Hands FC-2 the next frame, one at a time: the head in a coat, then,
    // once FC-2 has acknowledged it, payload and tail as they come.
    void pump()
    {
        while (!buffer_.empty()) {
            cMessage* front = buffer_.front();
            // With no frame out, the front must be the head of the next frame.
            if (!out_) {
                auto* head = dynamic_cast<FcFrameHead*>(front);
                if (!head) {
                    // The buffer is left untouched, so this port stalls until link_down clears it.
                    ADD_FAILURE() << port_->fullPath() << " FC-1 buffer does not start with a head";
                    return;
                }
                buffer_.pop_front();
                out_ = true;
                acked_ = false;
                // The continue re-enters the loop with out_ set and acked_ false, which returns
                // until FC-2's ACK arrives.
                admit(head);
                continue;
            }
            if (!acked_)
                return;
            const bool payload = front->kind() == FC_FRAME_PAYLOAD, tail = front->kind() == FC_FRAME_TAIL;
            // A head of the next frame waits here until COM ends the current one.
            if (!payload && !tail)
                return;
            buffer_.pop_front();
            // Payload and tail carry the same flag as their head: 1 when forwarding, 0 when
            // received locally.
            if (payload)
                static_cast<FcFramePayload*>(front)->setFrameFlag(forwarding_ ? 1 : 0);
            else
                static_cast<FcFrameTail*>(front)->setFrameFlag(forwarding_ ? 1 : 0);
            send(front, "to_fc2");
        }
    }

    void admit(FcFrameHead* head)
    {
        // Switch ports forward every frame; node ports receive every frame.
        forwarding_ = switchPort_;
        head->setFrameFlag(forwarding_ ? 1 : 0);
        if (!forwarding_) {
            // The head travels inside a request message. FC-2's ACK_FRM_* and COM_FRM_* replies
            // then drive pump and complete_frame.
            auto* coat = new cMessage("REQ_FRM_RX", REQ_FRM_RX, 0);
            coat->encapsulate(head);
            send(coat, "to_fc2");
            return;
        }
        auto* coat = new cMessage("REQ_FRM_FWD", REQ_FRM_FWD, 0);
        // The forwarding request copies the head's routing fields into parameters; srcPort is the
        // port module's index in its vector.
        coat->addPar("srcPort").setLongValue(port_->index());
        coat->addPar("frmFlag").setLongValue(1);
        coat->addPar("frmGid").setLongValue(head->getFrmGid());
        coat->addPar("destId").setLongValue(head->getDId());
        coat->addPar("trunkId").setLongValue(head->getTrunkId());
        coat->addPar("trunkEnd").setBoolValue(head->getEndSeq());
        coat->encapsulate(head);
        send(coat, "to_fc2");
    }

    void complete_frame()
    {
        out_ = false;
        // The R_RDY goes out through transmit, so it queues on the line behind any parts already
        // scheduled.
        transmit(new cMessage("R_RDY", R_RDY, 4));
        pump();
    }

    void link_down()
    {
        // Buffered parts not yet handed to FC-2 are dropped, while framesInFlight and lineFree_
        // keep their values.
        for (cMessage* m : buffer_)
            discard_message(m);
        buffer_.clear();
        out_ = acked_ = false;
        port_->par("portMode").setLongValue(PORT_MODE_NONE);
        send(new cMessage("LINK_DOWN", LINK_DOWN, 0), "to_fc2");
    }

    cModule* port_ = nullptr;
    Fc1Record* record_ = nullptr;
    bool switchPort_ = false;
    // Simulation time at which the line finishes the last part scheduled on it.
    double lineFree_ = 0;
    // Received parts waiting for FC-2; they are owned here until sent or discarded, and the
    // destructor discards any left over.
    std::deque<cMessage*> buffer_;
    // out_ means a head is with FC-2 and its COM has not yet arrived. acked_ means FC-2 has
    // acknowledged that head. forwarding_ is the flag given to the current frame's parts.
    bool out_ = false, acked_ = false, forwarding_ = false;
};

// Gate interface shared by StandInFc1Link and the StandInFc1 compound, which passes each gate
// straight through to "Tx".
const sDescrItem linkItems[] = {{'M', "default", nullptr, 0},    {'G', "link_in", nullptr, 'I'},
                                {'G', "link_out", nullptr, 'O'}, {'G', "from_fc2", nullptr, 'I'},
                                {'G', "to_fc2", nullptr, 'O'},   {'E', nullptr, nullptr, 0}};

const sDescrItem scriptedItems[] = {{'M', "default", nullptr, 0},
                                    {'G', "in[]", nullptr, 'I'},
                                    {'G', "out[]", nullptr, 'O'},
                                    {'E', nullptr, nullptr, 0}};

const CompoundDescription standInFc1Desc = {
    {{"Tx", "StandInFc1Link", {}, {}, {}, ""}},
    {
        {GateRef::self("link_in"), GateRef::sub("Tx", "link_in"), "o=#ffffff"},
        {GateRef::sub("Tx", "link_out"), GateRef::self("link_out"), "o=#ffffff"},
        {GateRef::self("from_fc2"), GateRef::sub("Tx", "from_fc2")},
        {GateRef::sub("Tx", "to_fc2"), GateRef::self("to_fc2")},
    },
    "",
    false,
};

// A node port as NodePort builds it, with the stand-in in place of FC-1.
const CompoundDescription standInNodePortDesc = [] {
    CompoundDescription desc = node_port_description();
    for (SubmoduleDescription& sub : desc.submodules) {
        if (sub.name == "Fc1")
            sub.type = "StandInFc1";
        sub.displayString.clear();
    }
    desc.displayString.clear();
    return desc;
}();

const sDescrItem switchPortItems[] = {{'M', "default", nullptr, 0},     {'G', "link_in", nullptr, 'I'},
                                      {'G', "link_out", nullptr, 'O'},  {'G', "from_swctrl", nullptr, 'I'},
                                      {'G', "to_swctrl", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

// A switch port's FC-1 and FC-2, its FC-4 layer played by a script.
const CompoundDescription standInSwitchPortDesc = {
    {
        {"Fc1", "StandInFc1", {}, {}, {}, ""},
        {"Fc2", "Fc2Layer", {}, {set_long("currOxId", 0), set_long("currRxId", 0)}, {}, ""},
        {"Fc4", "Scripted", {}, {}, {{"in", 1}, {"out", 1}}, ""},
    },
    {
        {GateRef::self("link_in"), GateRef::sub("Fc1", "link_in"), "o=#ffffff"},
        {GateRef::sub("Fc1", "link_out"), GateRef::self("link_out"), "o=#ffffff"},
        {GateRef::sub("Fc2", "to_fc1"), GateRef::sub("Fc1", "from_fc2")},
        {GateRef::sub("Fc1", "to_fc2"), GateRef::sub("Fc2", "from_fc1")},
        {GateRef::sub("Fc2", "to_fc4"), GateRef::sub("Fc4", "in", 0)},
        {GateRef::sub("Fc4", "out", 0), GateRef::sub("Fc2", "from_fc4")},
        {GateRef::self("from_swctrl"), GateRef::sub("Fc2", "from_swctrl")},
        {GateRef::sub("Fc2", "to_swctrl"), GateRef::self("to_swctrl")},
    },
    "",
    false,
};

// nxPortNum sizes the link gate vectors and the NxPort and Fc4 vectors.
const sDescrItem hostItems[] = {{'M', "default", nullptr, 0},      {'P', "confFile", "S", 0},
                                {'P', "nxPortNum", "LDXFT", 0},    {'G', "link_in[]", nullptr, 'I'},
                                {'G', "link_out[]", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

// A device with `nxPortNum` ports of `portType`, an FC-4 script per port and
// the device's end-to-end statistics.
CompoundDescription device_desc(const char* portType)
{
    // In each connection i runs from 0 to n-1, so port i links to the device's gate i and to
    // Fc4[i].
    const Expr n = Expr::par("nxPortNum");
    const Expr i = Expr::index();
    return CompoundDescription{
        {
            {"NxPort", portType, n, {set_long("sFact", 1)}, {}, ""},
            {"Fc4", "Scripted", n, {}, {{"in", 1}, {"out", 1}}, ""},
            {"EeStat", "Fc2EeStat", {}, {}, {}, ""},
        },
        {
            {GateRef::self("link_in", i), GateRef::element("NxPort", i, "link_in"), "o=#ffffff", {}, 0, n - 1},
            {GateRef::element("NxPort", i, "link_out"), GateRef::self("link_out", i), "o=#ffffff", {}, 0, n - 1},
            {GateRef::element("NxPort", i, "to_fc4"), GateRef::element("Fc4", i, "in", 0), "", {}, 0, n - 1},
            {GateRef::element("Fc4", i, "out", 0), GateRef::element("NxPort", i, "from_fc4"), "", {}, 0, n - 1},
        },
        "",
        false,
    };
}

const CompoundDescription standInHostDesc = device_desc("StandInNodePort");
const CompoundDescription nodeHostDesc = device_desc("NodePort");

const sDescrItem arrayItems[] = {{'M', "default", nullptr, 0},      {'P', "confFile", "S", 0},
                                 {'P', "nxPortNum", "LDXFT", 0},    {'G', "link_in[]", nullptr, 'I'},
                                 {'G', "link_out[]", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

// A storage device with one board "Chip[0]" that holds the ports.
const CompoundDescription standInArrayDesc = {
    {{"Chip",
      "StandInChip",
      1,
      {copy_par("nxPortNum")},
      {{"link_in", Expr::par("nxPortNum")}, {"link_out", Expr::par("nxPortNum")}},
      ""}},
    {
        {GateRef::self("link_in", Expr::index()),
         GateRef::element("Chip", 0, "link_in", Expr::index()),
         "o=#ffffff",
         {},
         0,
         Expr::par("nxPortNum") - 1},
        {GateRef::element("Chip", 0, "link_out", Expr::index()),
         GateRef::self("link_out", Expr::index()),
         "o=#ffffff",
         {},
         0,
         Expr::par("nxPortNum") - 1},
    },
    "",
    false,
};

// The chip's interface has no confFile; its nxPortNum is copied from the array.
const sDescrItem chipItems[] = {{'M', "default", nullptr, 0},
                                {'P', "nxPortNum", "LDXFT", 0},
                                {'G', "link_in[]", nullptr, 'I'},
                                {'G', "link_out[]", nullptr, 'O'},
                                {'E', nullptr, nullptr, 0}};

// raTov and edTov are declared for the switch, but the switch's submodules receive no parameters
// from it.
const sDescrItem switchItems[] = {{'M', "default", nullptr, 0},      {'P', "confFile", "S", 0},
                                  {'P', "swPortNum", "LDXFT", 0},    {'P', "raTov", "LDXFT", 0},
                                  {'P', "edTov", "LDXFT", 0},        {'G', "link_in[]", nullptr, 'I'},
                                  {'G', "link_out[]", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

// A switch whose centre is a script with one gate pair per port.
const CompoundDescription standInSwitchDesc = {
    {
        {"SwPort", "StandInSwitchPort", Expr::par("swPortNum"), {}, {}, ""},
        {"Centre", "Scripted", {}, {}, {{"in", Expr::par("swPortNum")}, {"out", Expr::par("swPortNum")}}, ""},
    },
    {
        {GateRef::self("link_in", Expr::index()),
         GateRef::element("SwPort", Expr::index(), "link_in"),
         "o=#ffffff",
         {},
         0,
         Expr::par("swPortNum") - 1},
        {GateRef::element("SwPort", Expr::index(), "link_out"),
         GateRef::self("link_out", Expr::index()),
         "o=#ffffff",
         {},
         0,
         Expr::par("swPortNum") - 1},
        {GateRef::element("SwPort", Expr::index(), "to_swctrl"),
         GateRef::sub("Centre", "in", Expr::index()),
         "",
         {},
         0,
         Expr::par("swPortNum") - 1},
        {GateRef::sub("Centre", "out", Expr::index()),
         GateRef::element("SwPort", Expr::index(), "from_swctrl"),
         "",
         {},
         0,
         Expr::par("swPortNum") - 1},
    },
    "",
    false,
};

} // namespace

// Pointers into sent, in the order the parts were handed to FC-1.
std::vector<FcFrameHead*> Fc1Record::heads() const
{
    return parts_of<FcFrameHead>(sent);
}
std::vector<FcFramePayload*> Fc1Record::payloads() const
{
    return parts_of<FcFramePayload>(sent);
}
std::vector<FcFrameTail*> Fc1Record::tails() const
{
    return parts_of<FcFrameTail>(sent);
}

// The script is copied so it keeps running even if its map entry changes or is cleared. Once it
// returns, the module keeps logging every arrival until the simulation ends.
void Scripted::activity()
{
    auto it = scripts.find(fullPath());
    if (it != scripts.end()) {
        const Script script = it->second;
        script(*this);
    }
    for (;;)
        take(receive());
}

// Only out[0] is used, so a script on the switch's Centre sends this way only to SwPort[0].
void Scripted::out(cMessage* msg)
{
    send(msg, "out", 0);
}

// Messages of other kinds are logged and skipped. The returned reference points into the path's
// arrival vector, so it is valid only until the next arrival for that path is logged.
const Arrival& Scripted::await(int kind)
{
    for (;;) {
        const Arrival& a = take(receive());
        if (a.kind == kind)
            return a;
    }
}

// take owns msg: it logs a copy plus kind, name, time and context name, then discards the
// original.
const Arrival& Scripted::take(cMessage* msg)
{
    std::vector<Arrival>& log = arrivals[fullPath()];
    Arrival a{msg->kind(), msg->name(), simTime(), std::unique_ptr<cMessage>(msg->dup()), ""};
    // The context name is read before the discard, since the context is found only through the
    // address the message carries.
    if (auto* env = dynamic_cast<FcSeqPayload*>(msg))
        if (env->getHasCtxPtr() && env->getCtxPtr())
            a.contextName = object_at<cObject>(env->getCtxPtr())->name();
    // The copy shares the addresses of what the message brought; it must not
    // be followed once the original is gone.
    discard_message(msg);
    log.push_back(std::move(a));
    return log.back();
}

namespace {

// Logs its own name when destroyed, so a test can see in deletedContexts whether and in what order
// the model freed the contexts it was given.
class TrackedContext : public cMessage {
  public:
    using cMessage::cMessage;
    ~TrackedContext() override { deletedContexts.push_back(name()); }
};

} // namespace

cMessage* context_object(const char* name)
{
    return new TrackedContext(name);
}

// Each field is narrowed to its setter's width by static_cast, so out-of-range values wrap; for
// example, a type of 300 becomes 44 as uint8.
FcSeqPayload* Envelope::make() const
{
    auto* env = new FcSeqPayload("FC_SEQ_PAYLOAD", FC_SEQ_PAYLOAD);
    env->setLength(length);
    env->setSId(static_cast<std::uint32_t>(sId));
    env->setDId(static_cast<std::uint32_t>(dId));
    env->setType(static_cast<std::uint8_t>(type));
    env->setRCtl(static_cast<std::uint8_t>(rCtl));
    env->setFirstSeq(firstSeq);
    env->setLastSeq(lastSeq);
    env->setXferSeqInit(xferSeqInit);
    env->setClassOfSrv(classOfSrv);
    env->setRoPresent(roPresent);
    env->setParams(static_cast<std::uint32_t>(params));
    env->setFc4MemAddr(static_cast<std::uint32_t>(fc4MemAddr));
    env->setFc4IuIndex(static_cast<std::uint32_t>(fc4IuIndex));
    env->setOrigInitSsbSize(static_cast<std::uint16_t>(origInitSsbSize));
    env->setOrigRecpSsbSize(static_cast<std::uint16_t>(origRecpSsbSize));
    env->setRespInitSsbSize(static_cast<std::uint16_t>(respInitSsbSize));
    env->setRespRecpSsbSize(static_cast<std::uint16_t>(respRecpSsbSize));
    // The context travels only as its address, which take later resolves back through object_at.
    if (context) {
        env->setHasCtxPtr(true);
        env->setCtxPtr(object_address(context));
    }
    env->setLoginFor(loginFor);
    return env;
}

// Builds the REQ_EEPAIR request with the peer address, sequence value and timeout as long
// parameters.
cMessage* req_eepair(unsigned long peer, long conCurrSeq, long recTov)
{
    auto* msg = new cMessage("REQ_EEPAIR", REQ_EEPAIR, 0);
    msg->addPar("peerAddrId").setLongValue(static_cast<long>(peer));
    msg->addPar("newC3ConCurrSeq").setLongValue(conCurrSeq);
    msg->addPar("newRecTov").setLongValue(recTov);
    return msg;
}

// Each type is registered with its gate and parameter interface and then with its implementation:
// simple modules by class, compounds by description.
Define_Module_Interface(StandInFc1Link, linkItems);
Define_Module(StandInFc1Link, 16384);
Define_Module_Interface(Scripted, scriptedItems);
Define_Module(Scripted, 65536);
Define_Module_Interface(StandInFc1, linkItems);
Define_Described_Compound(StandInFc1, standInFc1Desc);
Define_Module_Interface(StandInNodePort, nodePortItems);
Define_Described_Compound(StandInNodePort, standInNodePortDesc);
Define_Module_Interface(StandInSwitchPort, switchPortItems);
Define_Described_Compound(StandInSwitchPort, standInSwitchPortDesc);
Define_Module_Interface(StandInHost, hostItems);
Define_Described_Compound(StandInHost, standInHostDesc);
Define_Module_Interface(NodeHost, hostItems);
Define_Described_Compound(NodeHost, nodeHostDesc);
Define_Module_Interface(StandInArray, arrayItems);
Define_Described_Compound(StandInArray, standInArrayDesc);
Define_Module_Interface(StandInChip, chipItems);
Define_Described_Compound(StandInChip, standInHostDesc);
Define_Module_Interface(StandInSwitch, switchItems);
Define_Described_Compound(StandInSwitch, standInSwitchDesc);
