/*
 * Runs the FC-4 layer of one switch port. It passes sequences and requests between FC-2, the three
 * services (FcGs, FcEls, SwIls) and the switch control centre, and it brings the port up and down.
 * Work that needs the layer waits in one queue and is served a request at a time, and a request
 * ends when a NEXT_MSG arrives. Each piece of work is stamped with the link epoch of the port
 * state machine, and anything made for a link that has since ended is dropped when it is reached.
 * Bring-up goes from PORT_UP to ELP or fabric login, then to a DEV_UP that tells the centre
 * whether the port came up as E or F.
 */
#include "switch/SwitchFc4Controller.h"

#include "device/WarningsLog.h"
#include "fcport/PortCodes.h"
#include "fcport/PortStateMachine.h"
#include "fcport/SequenceFrames.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"
#include "switch/CentreRequestKinds.h"
#include "switch/SwitchCodes.h"

namespace {

// The module interface: one input and one output gate for FC-2, for each of the three services and
// for the control centre.
const sDescrItem switchFc4ControllerItems[] = {
    {'M', "default", nullptr, 0},       {'G', "from_fc2", nullptr, 'I'},   {'G', "to_fc2", nullptr, 'O'},
    {'G', "from_fcgs", nullptr, 'I'},   {'G', "to_fcgs", nullptr, 'O'},    {'G', "from_fcels", nullptr, 'I'},
    {'G', "to_fcels", nullptr, 'O'},    {'G', "from_swils", nullptr, 'I'}, {'G', "to_swils", nullptr, 'O'},
    {'G', "from_swctrl", nullptr, 'I'}, {'G', "to_swctrl", nullptr, 'O'},  {'E', nullptr, nullptr, 0}};

// The TYPE of the service each OESB_FREE duplicate goes to, in the order
// they are queued.
constexpr long oesbFreeTypes[] = {TYPE_SW_ILS, TYPE_GS, TYPE_ELS};

// Reads a message parameter as a 32-bit value, so a wider value keeps only its low 32 bits.
std::uint32_t long_par(cMessage* msg, const char* name)
{
    return static_cast<std::uint32_t>(msg->par(name).longValue());
}

} // namespace

SwitchFc4Controller::SwitchFc4Controller(const char* name, cModule* parent, unsigned stackSize)
    : cSimpleModule(name, parent, stackSize)
{
}

SwitchFc4Controller::~SwitchFc4Controller()
{
    // Requests still queued, requests held at the exchange limit and FSPF packets held while the
    // port is down are all freed on teardown.
    empty_into(server_.queue(), *this);
    empty_into(heldQue_, *this);
    empty_into(fspfHeld_, *this);
}

void SwitchFc4Controller::empty_into(cQueue& queue, SwitchFc4Controller& owner)
{
    while (!queue.empty())
        owner.delete_message(static_cast<cMessage*>(queue.pop()));
}

void SwitchFc4Controller::activity()
{
    // Set-up runs inside the coroutine before the first receive, so every message is handled with
    // links, parameters and gates already resolved.
    start();
    for (;;)
        handle(receive());
}

void SwitchFc4Controller::start()
{
    root_ = find_root(this);
    defConCurrSeq_ = def_con_curr_seq(this, root_);
    server_.set_busy(false);
    devDown_ = true;
    // asicUtilDelta adds up the time from each request's start to its NEXT_MSG; it starts at zero,
    // and startTime_ starts at set-up.
    asicUtilDelta_ = &addPar("asicUtilDelta");
    asicUtilDelta_->setDoubleValue(0.0);
    startTime_ = simTime();

    layer_ = parentModule();
    port_ = layer_->parentModule();
    elpDone_ = &layer_->par("elpDone");
    elpLrDone_ = &layer_->par("elpLrDone");
    portMode_ = &port_->par("portMode");
    cModule* fc1 = port_->submodule("Fc1");
    // The port's link epoch lives in Fc1.Psm of the same port. Without it nothing can be judged
    // stale, so set-up stops the run.
    auto* psm = fc1 ? dynamic_cast<PortStateMachine*>(fc1->submodule("Psm")) : nullptr;
    if (!psm)
        error("---> Found no Fc1.Psm in %s", port_->fullPath().c_str());
    link_ = &psm->link_epoch();
    const char* services[] = {"FcGs", "FcEls", "SwIls"};
    // openCount_ points at each service's count of open exchanges, in the order FcGs, FcEls,
    // SwIls; open_exchanges sums them.
    for (int i = 0; i < 3; ++i)
        openCount_[i] = &layer_->submodule(services[i])->par("currConCurrIu");

    ends_ = SwitchPortGates(this);
    fromSwils_ = gate("from_swils");
    toFcgs_ = gate("to_fcgs");
    toFcels_ = gate("to_fcels");
    toSwils_ = gate("to_swils");
}

cMessage* SwitchFc4Controller::plain(const char* name, int kind) const
{
    return new cMessage(name, kind, 0);
}

long SwitchFc4Controller::open_exchanges() const
{
    // Example: with counts 1, 0 and 1 the sum is 2, and with a defConCurrSeq_ of 2 the next
    // exchange is held.
    return openCount_[0]->longValue() + openCount_[1]->longValue() + openCount_[2]->longValue();
}

void SwitchFc4Controller::handle(cMessage* msg)
{
    EV << fullPath() << " --> " << msg->name() << "\n";
    // Some arrivals go on at once, some are stamped and queued for the one-at-a-time server, and
    // stale ones are dropped here.
    switch (msg->kind()) {
    case NEXT_MSG: end_of_request(msg); break;
    case FC_SEQ_PAYLOAD:
        if (msg->arrivedOn(ends_.fromFc2))
            seq_from_fc2(msg);
        else
            seq_from_service(msg);
        break;
    case OESB_FREE: oesb_free(msg); break;
    case swils::FSPF_PACKET: fspf_packet(msg); break;
    case PORT_UP:
        // A PORT_UP is stamped with the link as it is on arrival; proc_port_up later compares that
        // stamp with the served link.
        msg->addPar("linkNumber").setLongValue(static_cast<long>(link_->current()));
        queue(msg);
        break;
    case PORT_DOWN: port_down(msg); break;
    case DEV_UP: port_up(msg); break;
    case E_PORT_FOUND:
        // ELP and login outcomes count only for the link being served; an outcome from an ended
        // link is dropped.
        if (current(msg))
            elp_outcome(msg);
        break;
    case F_PORT_FOUND:
        if (current(msg))
            fabric_login(msg);
        break;
    case GOT_RFF_ID:
    case GOT_GFF_ID:
    case GOT_GID_FT:
    case GOT_SW_RSCN:
    case RECV_PID_LIST: service_result(msg); break;
    case REQ_ILS_ELP: queue(msg); break;
    default:
        // FSPF_PACKET is caught above, so here from_centre rests on the centre request kinds
        // alone.
        if (!from_centre(msg))
            error("ERROR: No idea know how to handle message: %s !", msg->name());
        centre_request(msg);
    }
}

void SwitchFc4Controller::queue(cMessage* msg)
{
    server_.submit(msg);
}

void SwitchFc4Controller::end_of_request(cMessage* msg)
{
    const simtime_t now = simTime();
    // Example: a request taken up at 10.0 whose NEXT_MSG comes at 10.3 adds 0.3 to asicUtilDelta.
    asicUtilDelta_->setDoubleValue(asicUtilDelta_->doubleValue() + (now - startTime_));
    startTime_ = now;
    delete msg;
    server_.release();
}

void SwitchFc4Controller::seq_from_fc2(cMessage* msg)
{
    // Once ELP is done, a sequence from FC-2 while the port is down is allowed only if a current
    // PORT_UP is queued ahead of it. Before ELP is done, sequences pass, so the ELP exchange
    // itself can run.
    if (devDown_ && elpDone_->boolValue() && !port_up_waiting())
        error("ERROR: Can not receive FC_SEQ_PAYLOAD from FC-2 when device is down!");
    queue(msg);
}

void SwitchFc4Controller::seq_from_service(cMessage* msg)
{
    // An answer made for a link that has ended would reach the far end on the
    // next one, as if given there.
    if (!current(msg))
        return;
    if (devDown_ && elpDone_->boolValue())
        error("ERROR: Can not handle FC_SEQ_PAYLOAD from FC-4 modules when DEV_DOWN!");
    // Service answers skip the queue and go straight to FC-2.
    send(msg, ends_.toFc2);
}

void SwitchFc4Controller::oesb_free(cMessage* msg)
{
    // An OESB_FREE is accepted only with eeIndex 0. It is split into one copy per service, and
    // each copy is queued with its TYPE and served as its own request.
    if (msg->par("eeIndex").longValue() != 0)
        error("---> OESB_FREE found invalid eeIndex");
    for (long type : oesbFreeTypes) {
        cMessage* copy = msg->dup();
        copy->addPar("type").setLongValue(type);
        queue(copy);
    }
    delete msg;
}

void SwitchFc4Controller::fspf_packet(cMessage* msg)
{
    if (msg->arrivedOn(ends_.fromSwctrl)) {
        // FSPF packets from the centre go out only while the port is up. They are stamped with the
        // served link and open an exchange on SwIls.
        if (devDown_) {
            warnings(LogKind::WARNING, "DEV_DOWN ignores PSPF_PACKET from SwCtrl Centre!");
            delete_message(msg);
            return;
        }
        msg->addPar("linkNumber").setLongValue(static_cast<long>(servedLink_));
        queue(msg);
    } else if (gate(msg->arrivalGateId()) == fromSwils_) {
        if (!devDown_) {
            send(msg, ends_.toSwctrl);
            return;
        }
        // An FSPF packet from SwIls that arrives while the port is down is tagged with the link of
        // its time. It waits until DEV_UP hands it on, or until a port clear finds that link
        // ended.
        fspfHeldFor_ = servedLink_;
        fspfHeld_.insert(msg);
    } else {
        error("ERROR: FSPF_PACKET came from wrong place!");
    }
}

void SwitchFc4Controller::port_down(cMessage* msg)
{
    if (devDown_) {
        warnings(LogKind::ALERT, "Already in DEV_DOWN mode!");
        // Whatever was agreed on the way up was agreed on the lost link: the
        // next PORT_UP starts the bring-up again with a fresh ELP.
        elpDone_->setBoolValue(false);
        elpLrDone_->setBoolValue(false);
        delete_message(msg);
        return;
    }
    // A first PORT_DOWN is queued like other work, so it is taken up after everything queued
    // before it.
    queue(msg);
}

void SwitchFc4Controller::service_result(cMessage* msg)
{
    // Query results go straight to the centre; receiving one while the port is down stops the run.
    if (devDown_)
        error("ERROR: %s can not be received when link is down!", msg->name());
    send(msg, ends_.toSwctrl);
}

// The centre asks for the port it was told is up: its request is made for
// the link that port came up on, not for one whose PORT_UP waits ahead of it.
void SwitchFc4Controller::centre_request(cMessage* msg)
{
    if (devDown_) {
        warnings(LogKind::WARNING, ("DEV_DOWN ignores " + std::string(msg->name()) + " from SwCtrl Centre!").c_str());
        delete_message(msg);
        return;
    }
    msg->addPar("linkNumber").setLongValue(static_cast<long>(servedLink_));
    queue(msg);
}

bool SwitchFc4Controller::from_centre(const cMessage* msg)
{
    return msg->kind() == swils::FSPF_PACKET || is_centre_request(msg->kind());
}

// ---- One request at a time ------------------------------------------------------

void SwitchFc4Controller::proc_request()
{
    // The server is only asked to serve when something is waiting, so empty queues mean the
    // bookkeeping went wrong.
    if (server_.empty() && heldQue_.empty())
        error("ERROR: FC4 Request_Processing Queue shouldn't be empty!");
    server_.set_busy(true);
    startTime_ = simTime();
    cMessage* msg = nullptr;
    // Held requests go before new ones, but only after an exchange has closed and the count is
    // below the limit; otherwise the next queued request is taken.
    if (!heldQue_.empty() && open_exchanges() < defConCurrSeq_)
        msg = static_cast<cMessage*>(heldQue_.pop());
    else if (!server_.empty())
        msg = server_.take_next();
    if (!msg) {
        // Held requests wait for the NEXT_MSG that closes an exchange.
        server_.set_busy(false);
        return;
    }
    requestName_ = msg->name();
    const bool fromCentre = from_centre(msg);
    // PORT_UP and PORT_DOWN are never judged stale here. Centre requests are judged by their own
    // stamp, and everything else by the served link.
    if (msg->kind() != PORT_UP && msg->kind() != PORT_DOWN && !current(msg, fromCentre ? link_of(msg) : servedLink_)) {
        release_resource();
        return;
    }
    dispatch(msg);
}

// Work made for the link of the last PORT_UP taken up, or the outcome of
// such work, is stale once that link has ended.
bool SwitchFc4Controller::current(cMessage* msg)
{
    return current(msg, servedLink_);
}

bool SwitchFc4Controller::current(cMessage* msg, StateEpoch::Number madeFor)
{
    // drop_if_stale returns true for work of an ended link. The message is then deleted, and the
    // caller must not touch it again.
    if (!drop_if_stale(this, *link_, madeFor, OpenFailText::ERROR_BANG, [msg] { return StaleWork{msg->name()}; }))
        return true;
    delete_message(msg);
    return false;
}

// A sequence that the far end sent once the link reset was done waits behind
// the reset's PORT_UP, which brings the port up before it.
bool SwitchFc4Controller::port_up_waiting() const
{
    for (const cObject* obj : server_.queue()) {
        const auto* msg = static_cast<const cMessage*>(obj);
        if (msg->kind() == PORT_UP && !link_->stale(link_of(msg)))
            return true;
    }
    return false;
}

StateEpoch::Number SwitchFc4Controller::link_of(const cMessage* up)
{
    // The parameter lookup is non-const, hence the cast. Each message passed here carries a
    // linkNumber set in handle, fspf_packet or centre_request.
    return static_cast<StateEpoch::Number>(const_cast<cMessage*>(up)->par("linkNumber").longValue());
}

// A request handed to a service keeps the controller busy until the
// service's NEXT_MSG.
void SwitchFc4Controller::dispatch(cMessage* msg)
{
    switch (msg->kind()) {
    case FC_SEQ_PAYLOAD: proc_recv_seq(msg); break;
    case OESB_FREE: dispatch_oesb_free(msg); break;
    case ACC_GFF_ID:
    case RJT_GFF_ID:
    case ACC_GID_FT:
        // Centre answers to FcGs queries lose the controller's stamp before they leave.
        msg->removePar("linkNumber");
        send(msg, toFcgs_);
        break;
    case swils::FSPF_PACKET:
    case REQ_GFF_ID:
    case REQ_GID_FT:
    case ISSUE_RSCN:
    case ISSUE_SW_RSCN:
    // These requests open an exchange, so they count against the limit on concurrent sequences.
    case REQ_ILS_ELP: open_exchange(msg); break;
    case PORT_UP: proc_port_up(msg); break;
    case PORT_DOWN: proc_port_down(msg); break;
    default: error("ERROR: Switch FC-4 Ctrl ReqProcQueue doesn't know how to handle message %s !", msg->name());
    }
}

void SwitchFc4Controller::dispatch_oesb_free(cMessage* msg)
{
    // Only the low byte of type picks the service, which matches the TYPE values that oesb_free
    // gave the copies.
    switch (msg->par("type").longValue() & 0xFF) {
    case TYPE_ELS: send(msg, toFcels_); break;
    case TYPE_GS: send(msg, toFcgs_); break;
    case TYPE_SW_ILS: send(msg, toSwils_); break;
    default: error("---> OESB_FREE found no destination");
    }
}

void SwitchFc4Controller::open_exchange(cMessage* msg)
{
    // At the limit the request is held for the link being served, and the server is freed for
    // other work.
    if (open_exchanges() >= defConCurrSeq_) {
        heldFor_ = servedLink_;
        heldQue_.insert(msg);
        release_resource();
        return;
    }
    if (from_centre(msg))
        msg->removePar("linkNumber"); // the stamp is this controller's only
    switch (msg->kind()) {
    case REQ_GFF_ID:
    case REQ_GID_FT: send(msg, toFcgs_); break;
    case ISSUE_RSCN: send(msg, toFcels_); break;
    default: send(msg, toSwils_); break;
    }
}

void SwitchFc4Controller::proc_recv_seq(cMessage* msg)
{
    // The sequence's TYPE picks the service; an unknown TYPE stops the run.
    const unsigned type = static_cast<FcSeqPayload*>(msg)->getType();
    switch (type) {
    case TYPE_ELS: send(msg, toFcels_); break;
    case TYPE_GS: send(msg, toFcgs_); break;
    case TYPE_SW_ILS: send(msg, toSwils_); break;
    default: error("ERROR: proc_recv_seq Unknown TYPE field - %d !", static_cast<int>(type));
    }
}

void SwitchFc4Controller::proc_port_up(cMessage* msg)
{
    // servedLink_ takes the PORT_UP's stamp before the staleness check, so later centre requests
    // carry this link even if the PORT_UP itself is dropped.
    const StateEpoch::Number upFor = link_of(msg);
    const bool newLink = upFor != servedLink_;
    servedLink_ = upFor;
    if (!current(msg)) {
        release_resource();
        return;
    }
    const bool elpDone = elpDone_->boolValue();
    if (!newLink && elpDone && elpLrDone_->boolValue())
        error("ERROR: Received PORT_READY but both SW_ILS_ELP and LR already finished !");
    // Example: a PORT_UP on a new link, or one before ELP is done, clears the layer and starts ELP
    // after ELP_REQUEST_DELAY. A PORT_UP on the same link after ELP, such as the one after the
    // link reset that ELP asked for, marks the reset done and brings the device up at once.
    if (newLink || !elpDone) {
        clear_fc4_resource();
        scheduleAt(simTime() + swils::ELP_REQUEST_DELAY, plain("REQ_ILS_ELP", REQ_ILS_ELP));
        release_resource();
    } else {
        elpLrDone_->setBoolValue(true);
        // The server stays busy on this path; the DEV_UP handler releases it.
        scheduleAt(simTime(), plain("DEV_UP", DEV_UP));
    }
    delete msg;
}

void SwitchFc4Controller::proc_port_down(cMessage* msg)
{
    clear_fc4_resource();
    // The centre learns of the loss only once this PORT_DOWN is taken up from the queue.
    send(plain("DEV_DOWN", DEV_DOWN), ends_.toSwctrl);
    release_resource();
    delete msg;
}

void SwitchFc4Controller::clear_fc4_resource()
{
    devDown_ = true;
    server_.set_busy(false);
    drop_ended_work();
    drop_ended_held();
    // Held FSPF packets are dropped only if their link has ended; otherwise they stay until
    // DEV_UP.
    if (!fspfHeld_.empty() && link_->stale(fspfHeldFor_))
        release_held_fspf();
    elpDone_->setBoolValue(false);
    elpLrDone_->setBoolValue(false);
    send(plain("INIT_FCELS", INIT_FCELS), toFcels_);
    send(plain("INIT_FCGS", INIT_FCGS), toFcgs_);
    send(plain("INIT_SWILS", INIT_SWILS), toSwils_);
}

// What waits for the link that just ended goes; a PORT_UP of the link as it
// is now, and what came behind it, stays for its turn.
void SwitchFc4Controller::drop_ended_work()
{
    cQueue& queue = server_.queue();
    const int count = queue.length();
    StateEpoch::Number madeFor = servedLink_;
    // Each element is popped and reinserted once, so the survivors keep their order. Example: the
    // served link is 4 and the queue is [sequence, PORT_UP stamped 5, sequence]. If link 4 has
    // ended, the first sequence goes, while the PORT_UP and the sequence behind it are judged by
    // link 5.
    for (int i = 0; i < count; ++i) {
        auto* msg = static_cast<cMessage*>(queue.pop());
        if (msg->kind() == PORT_UP)
            madeFor = link_of(msg);
        if (current(msg, from_centre(msg) ? link_of(msg) : madeFor))
            queue.insert(msg);
    }
}

// The held requests were all taken up for one link, that of their time.
void SwitchFc4Controller::drop_ended_held()
{
    const int count = heldQue_.length();
    for (int i = 0; i < count; ++i) {
        auto* msg = static_cast<cMessage*>(heldQue_.pop());
        // Every held request is judged by heldFor_, the served link at the time it was held.
        if (current(msg, heldFor_))
            heldQue_.insert(msg);
    }
}

// Hands the held FSPF packets to the centre, or drops them with their row
// when the link they came on has ended.
void SwitchFc4Controller::release_held_fspf()
{
    while (!fspfHeld_.empty()) {
        auto* msg = static_cast<cMessage*>(fspfHeld_.pop());
        // Packets of an ended link are deleted inside current, not sent.
        if (current(msg, fspfHeldFor_))
            send(msg, ends_.toSwctrl);
    }
}

void SwitchFc4Controller::release_resource()
{
    schedule_next_msg(this);
}

void SwitchFc4Controller::delete_message(cMessage* msg)
{
    discard_message(msg);
}

void SwitchFc4Controller::warnings(LogKind kind, const char* text)
{
    ::warnings(this, kind, text, OpenFailText::ERROR_BANG);
}

// ---- Bring-up ---------------------------------------------------------------------

void SwitchFc4Controller::fabric_login(cMessage* msg)
{
    newBbCredit_ = long_par(msg, "newBbCredit");
    portId_ = long_par(msg, "portId");
    nodeName_ = long_par(msg, "nodeName");
    portName_ = long_par(msg, "portName");
    delete msg;
    // Login records the values that F_PORT_UP will carry and marks bring-up done in F mode.
    portMode_->setLongValue(F_PORT_MODE);
    elpDone_->setBoolValue(true);
}

void SwitchFc4Controller::elp_outcome(cMessage* msg)
{
    newEdTov_ = long_par(msg, "newEdTov");
    newRaTov_ = long_par(msg, "newRaTov");
    newBbCredit_ = long_par(msg, "newBbCredit");
    newConCurrSeq_ = long_par(msg, "newConCurrSeq");
    // When ELP asked for a link reset, FC-2 is told after LINK_RESET_DELAY; the PORT_UP that
    // follows the reset finishes bring-up.
    if (msg->par("reqLr").boolValue())
        sendDelayed(plain("REQ_LINK_RESET", REQ_LINK_RESET), swils::LINK_RESET_DELAY, ends_.toFc2);
    delete msg;
    portMode_->setLongValue(E_PORT_MODE);
    elpDone_->setBoolValue(true);
}

void SwitchFc4Controller::port_up(cMessage* msg)
{
    delete msg;
    // DEV_UP is the self-message from proc_port_up. For the mode set by ELP or login, the centre
    // is told which kind of port came up; any other mode tells it nothing.
    devDown_ = false;
    switch (portMode_->longValue()) {
    case E_PORT_MODE: e_port_up(); break;
    case F_PORT_MODE: f_port_up(); break;
    default: break;
    }
    // Held FSPF packets reach the centre only after its E_PORT_UP or F_PORT_UP. The request the
    // PORT_UP began ends here.
    release_held_fspf();
    release_resource();
}

void SwitchFc4Controller::e_port_up()
{
    EV << "Found a new ILS link up. \n";
    // An E port takes the time-outs and credit agreed in ELP, with its credit count reset to zero.
    port_->par("currBbCnt").setLongValue(0);
    port_->par("currEdTov").setLongValue(newEdTov_);
    port_->par("currRaTov").setLongValue(newRaTov_);
    port_->par("currBbCredit").setLongValue(newBbCredit_);
    send(plain("E_PORT_UP", E_PORT_UP), ends_.toSwctrl);
}

void SwitchFc4Controller::f_port_up()
{
    EV << "Found a new F_PORT ink up. \n";
    port_->par("currBbCnt").setLongValue(0);
    port_->par("currBbCredit").setLongValue(newBbCredit_);
    // An F port keeps its own requested time-outs and takes the credit given at login.
    port_->par("currEdTov").setLongValue(port_->par("reqEdTov").longValue());
    port_->par("currRaTov").setLongValue(port_->par("reqRaTov").longValue());
    cMessage* up = plain("F_PORT_UP", F_PORT_UP);
    up->addPar("portId").setLongValue(portId_);
    up->addPar("portName").setLongValue(portName_);
    up->addPar("nodeName").setLongValue(nodeName_);
    send(up, ends_.toSwctrl);
}

Define_Module_Interface(SwitchFc4Controller, switchFc4ControllerItems);
// activity() runs as a coroutine, so the module gets its own stack of 8192 bytes.
Define_Module(SwitchFc4Controller, 8192);
