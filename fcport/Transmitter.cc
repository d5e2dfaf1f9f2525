/*
 * Sends the port's outbound messages one at a time through bitQueue_. _8b10b_encoding_n_send sets
 * busy_, sends the message at the head of the queue and schedules the line turn's self-message
 * after the message's bit time; that NEXT_TX_MSG frees the line and sends the next message. handle
 * takes display and port-init events in any state, then dispatches on txStat_. Only speed
 * negotiation brings txStat_ to TX_UP, and only EV_TX_OFF takes it to TX_OFF. Frame parts are let
 * through or refused per frame by gid, R_RDYs wait in rrdyQueue_ while a frame is on the line, and
 * init_lnk_str records the link's display path that tx_colr_off and tx_colr_on switch.
 */
#include "fcport/Transmitter.h"

#include <cmath>
#include <cstring>

#include "device/SettingCatalogue.h"
#include "device/WarningsLog.h"
#include "fcport/FrameParts.h"
#include "fcport/PortCodes.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"

namespace {

// Splits `s` at the first `mark` into what comes before, the tag that runs
// from the mark up to the next ',' or ';', and the rest.
void split_tag(const std::string& s, char mark, std::string& prefix, std::string& tag, std::string& suffix)
{
    // The mark is looked for as a single character anywhere in s, not only at a tag's start; when
    // it is absent, the whole string is the prefix and both tag and suffix are empty.
    const size_t at = s.find(mark);
    if (at == std::string::npos) {
        prefix = s;
        tag.clear();
        suffix.clear();
        return;
    }
    // The suffix keeps the ',' or ';', so prefix + tag + suffix gives s back: "a=1;o=x,y;b" with
    // mark 'o' splits into "a=1;", "o=x" and ",y;b".
    const size_t end = s.find_first_of(",;", at);
    prefix = s.substr(0, at);
    tag = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
    suffix = end == std::string::npos ? std::string() : s.substr(end);
}

} // namespace

void Transmitter::initialize()
{
    root_ = find_root(this);
    // The port is the grandparent of this module, and its parameters (speeds, portStat, sFact) are
    // the ones this transmitter reads and writes.
    port_ = parentModule()->parentModule();
    // The test bed has refused a light speed outside its range before it
    // built any port.
    lightSpeed_ = root_long_setting(this, root_, "light_speed");
    link1GCost_ = root_long_setting(this, root_, "link_1G_cost");
    // Each link cost is refused when zero or negative; neither value is read again in this file.
    if (link1GCost_ <= 0)
        refuse_root_worded(this, root_, "link_1G_cost",
                           "---> Wrong link_1G_cost setup. Must > 0. Please check the file \"omnetpp.ini\"");
    link2GCost_ = root_long_setting(this, root_, "link_2G_cost");
    if (link2GCost_ <= 0)
        refuse_root_worded(this, root_, "link_2G_cost",
                           "---> Wrong link_2G_cost setup. Must > 0. Please check the file \"omnetpp.ini\"");
    // The test bed's cables between its sites take their delays from these.
    for (const char* distance : {"distC1C2", "distC2C3", "distC1C3"})
        if (root_->hasPar(distance))
            root_double_setting(this, root_, distance);
    // sFactKm_ is the divisor in setup_s_fact, so it must be at least one kilometre.
    sFactKm_ = root_long_setting(this, root_, "s_fact_km");
    if (sFactKm_ <= 0)
        refuse_root_worded(this, root_, "s_fact_km",
                           "---> Wrong s_fact_km setup. Must > 0km. Please check the file \"omnetpp.ini\"");
}

void Transmitter::activity()
{
    // start runs inside activity before the first receive, so every handler finds its gates,
    // parameters and display path ready.
    start();
    for (;;) {
        cMessage* msg = receive();
        EV << fullPath() << " --> " << msg->name() << "\n";
        handle(msg);
    }
}

void Transmitter::start()
{
    // Only a port module named exactly "NxPort" counts, and only such ports stamp a head's net
    // start time as it goes on the line.
    isNxPort_ = std::strcmp(port_->name(), "NxPort") == 0;
    linkOut_ = gate("link_out");
    toPsm_ = findGate("to_psm");
    toFc1ctrl_ = findGate("to_fc1ctrl");
    maxPortSpeed_ = &port_->par("maxPortSpeed");
    currPortSpeed_ = &port_->par("currPortSpeed");
    // sFact is created on the port here and is set by setup_s_fact on each speed-negotiation
    // message.
    sFact_ = &port_->addPar("sFact");
    txFrmDelta_ = &par("txFrmDelta");
    txPayDelta_ = &par("txPayDelta");
    totalTxKbComp_ = &par("totalTxKbComp");
    txByteCompDelta_ = &par("txByteCompDelta");

    // The display path is recorded once; tx_colr_off and tx_colr_on only replay the strings kept
    // now.
    init_lnk_str();
    rrdyQueue_.setName("R_RDY_QUE");
    bitQueue_.setName("BIT_TX_QUE");
    busy_ = false;
    frameInTx_ = headSent_ = paySent_ = tailSent_ = false;
    // txStatPar_ mirrors txStat_ through set_tx_stat, so the state is also held as a parameter of
    // this module.
    txStatPar_ = &addPar("txStat");
}

void Transmitter::handle(cMessage* msg)
{
    // These three kinds are taken in every state, before the state dispatch, so EV_PORT_INIT
    // starts a negotiation even from TX_OFF or TX_UP.
    switch (msg->kind()) {
    case EV_PORT_INIT:
        delete msg;
        init_speed_nego();
        return;
    case TX_COLR_OFF:
        delete msg;
        tx_colr_off();
        return;
    case TX_COLR_ON:
        delete msg;
        tx_colr_on();
        return;
    default: break;
    }
    // Until the first negotiation txStat_ is TX_UNSET, and every message that reaches the default
    // branch is discarded, a peer's SPEED_NEGO included.
    switch (txStat_) {
    case TX_UP: handle_up(msg); break;
    case TX_OFF: handle_off(msg); break;
    case TX_NEGOTIATING: handle_negotiating(msg); break;
    default: delete_message(msg); break;
    }
}

void Transmitter::handle_up(cMessage* msg)
{
    switch (msg->kind()) {
    // A SPEED_NEGO while up renegotiates: take_speed_nego drops whatever waits for the line and
    // sends the answer at once.
    case SPEED_NEGO: take_speed_nego(msg); break;
    case SPEED_NEGO_ACK:
        // sTime is the simulation time stamped on the message when it was made, and setup_s_fact
        // turns the time since then into the cable's distance factor.
        setup_s_fact(simTime() - msg->par("sTime").doubleValue());
        delete msg;
        break;
    case NEXT_TX_MSG:
        // The line's turn is over, so the next queued message, if any, goes out now and starts the
        // next turn.
        lineTurn_.done(msg);
        busy_ = false;
        if (!bitQueue_.empty())
            _8b10b_encoding_n_send();
        break;
    case EV_TX_OFF:
        // Going off drops everything queued, signals loss of signal to the peer only over a
        // complete cable, and passes the same EV_TX_OFF on to the PSM.
        warnings(LogKind::ALERT, "Transmitter is off!");
        clear_bittx_queue();
        if (line_connected())
            send(new cMessage("EV_RX_LOS", EV_RX_LOS, 0), linkOut_);
        send(msg, toPsm_);
        set_tx_stat(TX_OFF);
        break;
    case EV_TX_ON: delete msg; break;
    case FC_FRAME_HEAD:
    case FC_FRAME_PAYLOAD:
    case FC_FRAME_TAIL: take_frame_part(msg); break;
    case R_RDY: take_rrdy(msg); break;
    // Anything not handled above, primitive sequences included, waits its turn on the line.
    default: // primitive sequences and anything else the line carries
        queue_for_line(msg);
        break;
    }
}

void Transmitter::handle_off(cMessage* msg)
{
    switch (msg->kind()) {
    // While off, negotiation messages and a repeated EV_TX_OFF are dropped.
    case SPEED_NEGO:
    case SPEED_NEGO_ACK:
    case EV_TX_OFF: delete msg; break;
    case NEXT_TX_MSG: end_turn_discarding(msg); break;
    case EV_TX_ON:
        // Coming back on restores the display, clears the queues, signals gain of signal and
        // passes EV_TX_ON to the PSM. txStat_ stays TX_OFF; only an EV_PORT_INIT, which handle
        // takes in any state, leads on to negotiation.
        tx_colr_on();
        clear_bittx_queue();
        if (line_connected())
            send(new cMessage("EV_RX_GOS", EV_RX_GOS, 0), linkOut_);
        warnings(LogKind::NOTICE, "Transmitter is powered on.");
        send(msg, toPsm_);
        break;
    default: reject(msg); break;
    }
}

void Transmitter::handle_negotiating(cMessage* msg)
{
    switch (msg->kind()) {
    // While negotiating, NOS and OLS are not put on the line.
    case NOS:
    case OLS:
        EV << "The NOS or OLS being transmitted is for speed negotiation !\n";
        delete msg;
        break;
    case SPEED_NEGO: take_speed_nego(msg); break;
    case SPEED_NEGO_ACK:
        // The ACK ends the negotiation on the side that answered the first request: that side
        // measures the cable from the ACK's fresh stamp and goes up.
        setup_s_fact(simTime() - msg->par("sTime").doubleValue());
        set_tx_stat(TX_UP);
        delete msg;
        break;
    case NEXT_TX_MSG: end_turn_discarding(msg); break;
    case EV_TX_OFF:
        // An EV_TX_OFF during negotiation is not passed on to the PSM, unlike while up.
        delete msg;
        warnings(LogKind::ALERT, "transmitter off during the process of speed negotiation!!!");
        clear_bittx_queue();
        if (line_connected())
            send(new cMessage("EV_RX_LOS", EV_RX_LOS, 0), linkOut_);
        set_tx_stat(TX_OFF);
        break;
    case EV_TX_ON: delete msg; break;
    default: reject(msg); break;
    }
}

// The end of a line turn while the line is not up: whatever waits to go out
// is dropped.
void Transmitter::end_turn_discarding(cMessage* msg)
{
    // The turn ends as a normal one does, but the queued messages are dropped instead of sent.
    lineTurn_.done(msg);
    busy_ = false;
    clear_bittx_queue();
}

void Transmitter::take_speed_nego(cMessage* msg)
{
    // For the request that comes back to its initiator, sTime is still that side's own stamp, so
    // the time measured covers the way there and back.
    setup_s_fact(simTime() - msg->par("sTime").doubleValue());
    // The queue is emptied so the negotiation reply goes out next, and the reply is sent at once
    // even if busy_ is set.
    clear_bittx_queue();
    bitQueue_.insert(proc_speed_nego(msg));
    _8b10b_encoding_n_send();
}

void Transmitter::take_frame_part(cMessage* msg)
{
    // The gid ties a payload or tail to its head. If head 7 is accepted while the port is AC,
    // payload 7 and tail 7 pass even after the port has left AC. If head 8 is refused outside AC,
    // payload 8 and tail 8 are refused even if AC returns meanwhile.
    const unsigned long gid = frame_gid_of(this, msg);
    const bool isHead = msg->kind() == FC_FRAME_HEAD;
    const bool ofAccepted = !isHead && accepting_ && gid == acceptGid_;
    const bool ofRefused = !isHead && refusing_ && gid == refuseGid_;
    // Outside AC, only parts of the frame already accepted pass; a head there is always refused.
    if (ofRefused || (port_stat() != PS_AC && !ofAccepted)) {
        refuse_frame_part(msg);
        return;
    }
    if (isHead) {
        accepting_ = true;
        acceptGid_ = gid;
    } else if (msg->kind() == FC_FRAME_TAIL && ofAccepted) {
        accepting_ = false;
    }
    queue_for_line(msg);
}

void Transmitter::refuse_frame_part(cMessage* msg)
{
    const unsigned long gid = frame_gid_of(this, msg);
    const int kind = msg->kind();
    if (kind == FC_FRAME_HEAD) {
        refusing_ = true;
        refuseGid_ = gid;
        // Whether the port was in link reset is taken when the head is refused, so the report at
        // the tail follows the state in which the refusal began.
        refusingInReset_ = in_link_reset(port_stat());
    }
    EV << "Port State is not AC, reject message " << msg->name() << ".\n";
    delete_message(msg);
    // Only the tail of the frame being refused ends the refusal; heads, payloads and other frames'
    // parts stop here.
    if (kind != FC_FRAME_TAIL || !refusing_ || gid != refuseGid_)
        return;
    refusing_ = false;
    if (refusingInReset_) {
        // FC-2 waits for the frame to leave before it sends the next one; its
        // credit comes back when the reset completes.
        EV << "Frame refused during link reset, reported as sent.\n";
        send(new cMessage("FRAME_TX_OK", FRAME_TX_OK, 0), toFc1ctrl_);
    }
}

void Transmitter::take_rrdy(cMessage* msg)
{
    if (port_stat() != PS_AC) {
        delete msg;
        return;
    }
    rrdyQueue_.insert(msg);
    // While a frame is being sent the R_RDY waits in rrdyQueue_, and proc_frame_tail releases one
    // after the tail.
    if (!frameInTx_)
        proc_rrdy_send();
}

void Transmitter::queue_for_line(cMessage* msg)
{
    bitQueue_.insert(msg);
    // When the line is busy, the message waits for the end of the current turn.
    if (!busy_)
        _8b10b_encoding_n_send();
}

void Transmitter::reject(cMessage* msg)
{
    if (txStat_ == TX_OFF) {
        EV << "Transmitter is down, reject " << msg->name() << "\n";
    } else {
        EV << "Transmitter still in the process of speed negotiation, reject " << msg->name() << "\n";
    }
    delete_message(msg);
}

bool Transmitter::line_connected() const
{
    // route finds the far end of the cable; null means the path from link_out is not complete. The
    // delay it fills is not used.
    double delay;
    return linkOut_->route(delay) != nullptr;
}

void Transmitter::set_tx_stat(int state)
{
    txStat_ = state;
    txStatPar_->setLongValue(state);
}

long Transmitter::port_stat() const
{
    // The parameter is looked up on first use and kept; the pointer is mutable so that port_stat
    // can stay const.
    if (!portStat_)
        portStat_ = &port_->par("portStat");
    return portStat_->longValue();
}

void Transmitter::add_to(cPar& par, long delta)
{
    par.setLongValue(par.longValue() + delta);
}

void Transmitter::_8b10b_encoding_n_send()
{
    // Callers check the queue first, so reaching here with it empty is fatal.
    if (bitQueue_.empty())
        error("ERROR: About to transmit a message but bitTxQue is empty !!!");
    // busy_ stays set until the turn's NEXT_TX_MSG or a queue clear.
    busy_ = true;
    auto* msg = static_cast<cMessage*>(bitQueue_.pop());
    // length() is taken as bytes here. Heads and all other messages that are not a payload or tail
    // get it rewritten to bits below. A payload or tail takes its byte count from its own length
    // field and keeps its message length.
    long bytes = msg->length();
    bool sizedByField = false;
    switch (msg->kind()) {
    case FC_FRAME_HEAD: {
        FcFrameHead* head = as_head(this, msg);
        add_to(*txFrmDelta_, 1);
        if (isNxPort_)
            head->setNetStime(simTime());
        proc_frame_head(head);
        break;
    }
    case FC_FRAME_PAYLOAD: {
        FcFramePayload* pay = as_payload(this, msg);
        proc_frame_payload(pay);
        bytes = pay->getPayLen();
        add_to(*txPayDelta_, bytes);
        sizedByField = true;
        break;
    }
    case FC_FRAME_TAIL: {
        FcFrameTail* tail = as_tail(this, msg);
        proc_frame_tail(tail);
        bytes = tail->getTailLen();
        sizedByField = true;
        break;
    }
    default: break;
    }
    // A payload whose getPayLen is 2048 holds the line for BITS_PER_BYTE_ON_LINE times 2048 bits.
    const long bits = BITS_PER_BYTE_ON_LINE * bytes;
    if (!sizedByField)
        msg->setLength(bits);
    EV << "Transmitting " << msg->name() << " ... \n";
    // A message that cannot be sent is discarded, but the turn is still scheduled and the byte
    // counters still count it.
    if (line_connected()) {
        send(msg, linkOut_);
    } else {
        EV << "Couldn't make it due to module not being connected out!\n";
        delete_message(msg);
    }
    // The line is held for bits / speed seconds: 20000 bits at a current speed of 1e9 hold it 20
    // microseconds before NEXT_TX_MSG frees it.
    scheduleAt(simTime() + bits / currPortSpeed_->doubleValue(), lineTurn_.next());
    add_to(*txByteCompDelta_, bytes);
    // The running total is in units of 1024 bytes, so a 2048-byte payload adds 2.0.
    totalTxKbComp_->setDoubleValue(totalTxKbComp_->doubleValue() + bytes / 1024.0);
}

void Transmitter::proc_frame_head(FcFrameHead* head)
{
    // A head that arrives while another frame is in transmission is fatal; the message is
    // discarded before error stops the run.
    if (frameInTx_) {
        delete_message(head);
        error("ERROR: FC_FRAME_HEAD conflicting with another frame being transmitted!");
    }
    frameInTx_ = true;
    // Payloads and tails must carry this gid to be sent.
    frmGid_ = head->getFrmGid();
    headSent_ = true;
    paySent_ = tailSent_ = false;
}

void Transmitter::proc_frame_payload(FcFramePayload* pay)
{
    if (!frameInTx_) {
        delete_message(pay);
        error("ERROR: FC_FRAME_PAYLOAD should follow FC_FRAME_HEAD!");
    }
    if (pay->getFrmGid() != frmGid_) {
        delete_message(pay);
        error("ERROR: FC_FRAME_PAYLOAD doesn't belong to current active frame being transmitted!");
    }
    paySent_ = true;
}

void Transmitter::proc_frame_tail(FcFrameTail* tail)
{
    if (!frameInTx_) {
        delete_message(tail);
        error("ERROR: FC_FRAME_TAIL should follow FC_FRAME_PAYLOAD!");
    }
    if (tail->getFrmGid() != frmGid_) {
        delete_message(tail);
        error("ERROR: FC_FRAME_TAIL doesn't belong to current active frame being transmitted!");
    }
    // A tail needs both the head and a payload of its frame sent before it.
    if (!headSent_ || !paySent_) {
        delete_message(tail);
        error("ERROR: Frame integrity problem encountered !");
    }
    tailSent_ = true;
    // to_fc1ctrl learns that the frame is out once its tail is taken for the line.
    send(new cMessage("FRAME_TX_OK", FRAME_TX_OK, 0), toFc1ctrl_);
    frameInTx_ = false;
    // Only one waiting R_RDY moves here, with no send call: the line is busy with the tail, so the
    // end of the turn sends it. The rest wait for proc_rrdy_send.
    if (!rrdyQueue_.empty())
        bitQueue_.insert(rrdyQueue_.pop());
}

void Transmitter::proc_rrdy_send()
{
    // Every waiting R_RDY moves to the line queue in order, and the line is started if it is free.
    while (!rrdyQueue_.empty())
        bitQueue_.insert(rrdyQueue_.pop());
    if (!busy_ && !bitQueue_.empty())
        _8b10b_encoding_n_send();
}

void Transmitter::clear_bittx_queue()
{
    // Both queues are emptied and all frame and accept/refuse tracking is reset, so parts that
    // arrive later are judged as if no frame were under way.
    while (!bitQueue_.empty())
        delete_message(static_cast<cMessage*>(bitQueue_.pop()));
    while (!rrdyQueue_.empty())
        delete_message(static_cast<cMessage*>(rrdyQueue_.pop()));
    busy_ = false;
    frameInTx_ = headSent_ = paySent_ = tailSent_ = false;
    accepting_ = refusing_ = false;
}

void Transmitter::delete_message(cMessage* msg)
{
    discard_message(msg);
}

void Transmitter::init_speed_nego()
{
    EV << "Transmitter initiated speed negotiation !\n";
    // The request carries this port's maximum speed, the master flag that marks the first leg, and
    // the time it was sent; its message length is 12.
    auto* nego = new cMessage("SPEED_NEGO", SPEED_NEGO, 12);
    nego->addPar("speedReq").setLongValue(maxPortSpeed_->longValue());
    nego->addPar("master").setBoolValue(true);
    nego->addPar("sTime").setDoubleValue(simTime());
    clear_bittx_queue();
    bitQueue_.insert(nego);
    // It is sent at once, before the state changes to TX_NEGOTIATING.
    _8b10b_encoding_n_send();
    set_tx_stat(TX_NEGOTIATING);
}

cMessage* Transmitter::proc_speed_nego(cMessage* msg)
{
    EV << "Received speed negotiation request, processing speed negotiation ...\n";
    const long own = maxPortSpeed_->longValue();
    cPar& req = msg->par("speedReq");
    // Both sides end on the lower speed. A master request of 2 reaching a port of maximum 1 is
    // lowered to 1 and sent back; the initiator, of maximum 2, sees 1 below its own and sets its
    // current speed from it. When the request is not below, the current speed is left as it is.
    if (req.longValue() < own)
        currPortSpeed_->setDoubleValue(port_speed_baud(req.longValue()));
    else
        req.setLongValue(own);
    EV << "Speed negotiation is done.\n";
    cPar& master = msg->par("master");
    // The first leg's message goes back to the initiator as the reply, no longer marked master.
    if (master.boolValue()) {
        master.setBoolValue(false);
        return msg;
    }
    EV << "Transmitter state is up, ready for normal operation. \n";
    // The second leg ends the negotiation for the initiator: it goes up, sends EV_LINK_INIT to the
    // PSM and answers with an ACK stamped now, which brings the other side up.
    set_tx_stat(TX_UP);
    send(new cMessage("EV_LINK_INIT", EV_LINK_INIT, 0), toPsm_);
    delete msg;
    auto* ack = new cMessage("SPEED_NEGO_ACK", SPEED_NEGO_ACK, 12);
    ack->addPar("sTime").setDoubleValue(simTime());
    return ack;
}

// The delay is the difference of two instants, each rounded to the clock's
// precision, so a cable whose length is a multiple of s_fact_km would fall on
// either side of it by the time it is measured at; the distance is taken to
// the nearest metre before it is truncated to whole kilometres.
void Transmitter::setup_s_fact(double seconds)
{
    // The time is rounded to metres first. At 200000 km/s, 24.9999999 microseconds give 4999.99998
    // m, rounded to 5000 m, which is 5 km. With s_fact_km 5 the factor is 5 / 5 + 1 = 2, where 4
    // km would give 1.
    const long metres = std::lround(static_cast<double>(lightSpeed_) * seconds * 1000.0);
    const long km = metres / 1000;
    sFact_->setLongValue(km / sFactKm_ + 1);
}

void Transmitter::init_lnk_str()
{
    linkDisplay_.clear();
    // Each gate from link_out on, following its connection, is recorded until the path ends,
    // together with what isRouteOK says of that gate.
    for (cGate* g = linkOut_; g && g->toGate(); g = g->toGate())
        setup_lnk_str(g, g->isRouteOK());
}

void Transmitter::setup_lnk_str(cGate* gate, bool routeComplete)
{
    cModule* mod = gate->ownerModule();
    const bool isOutput = gate->isOutput();
    const int index = gate->index();
    const std::string connStr = gate->displayString();
    // A gate without a display string, or without an 'o' tag in it, stops the run.
    if (connStr.empty()) {
        if (isOutput)
            error("---> %s.link_out[%d] has no display string setup", mod->fullPath().c_str(), index);
        error("---> %s.link_in[%d] has no display string setup", mod->fullPath().c_str(), index);
    }
    std::string prefix, colour, suffix;
    split_tag(connStr, 'o', prefix, colour, suffix);
    if (colour.empty()) {
        if (isOutput)
            error("---> %s.link_out[%d] display string has no color setup", mod->fullPath().c_str(), index);
        error("---> %s.link_in[%d] display string has no color setup", mod->fullPath().c_str(), index);
    }
    cPar& active = mod->addPar("actvLinkNum");
    // The module counts the links whose path passes it: 1 when the parameter has no value yet, one
    // more otherwise.
    active.setLongValue(active.hasValue() ? active.longValue() + 1 : 1);
    // At most MAX_CTR_LEVEL gates are recorded for a link.
    if (static_cast<int>(linkDisplay_.size()) >= MAX_CTR_LEVEL)
        error("---> setup_lnk_str : MAX_CTR_LEVEL overflow");

    LinkDisplayEntry e;
    e.module = mod;
    e.gate = gate;
    e.isOutput = isOutput;
    e.gateIndex = index;
    // Only an 'o' tag reading exactly "o=#ffffff" on a complete route is rewritten, and the
    // rewritten string is shown at once; any other tag is kept as the on string. The off string
    // always carries "o=#c0c0c0".
    if (colour == "o=#ffffff" && routeComplete) {
        e.onStr = prefix + "o=#000000" + suffix;
        gate->setDisplayString(e.onStr.c_str());
    } else {
        e.onStr = connStr;
    }
    e.offStr = prefix + "o=#c0c0c0" + suffix;
    // A module with pfType also gets its own on and off display strings, its 'i' tag gaining
    // "_off": "i=sw" becomes "i=sw_off".
    if (mod->hasPar("pfType")) {
        const std::string modStr = mod->displayString();
        if (modStr.empty())
            error("---> %s has no display string setup", mod->fullPath().c_str());
        std::string iconPrefix, icon, iconSuffix;
        split_tag(modStr, 'i', iconPrefix, icon, iconSuffix);
        if (icon.empty())
            error("---> %s display string has no icon setup", mod->fullPath().c_str());
        e.pfOnStr = modStr;
        e.pfOffStr = iconPrefix + icon + "_off" + iconSuffix;
    }
    linkDisplay_.push_back(std::move(e));
}

void Transmitter::tx_colr_off()
{
    // Each gate shows its off string, and the module's count drops by one. A module on two links
    // keeps its icon after the first link goes off; when the second does, it shows the off icon
    // and pfDown is set. A count below 0 is fatal.
    for (LinkDisplayEntry& e : linkDisplay_) {
        e.gate->setDisplayString(e.offStr.c_str());
        cPar& active = e.module->par("actvLinkNum");
        const long left = active.longValue() - 1;
        if (left < 0)
            error("---> tx_colr_off : actvLinkNum minus value");
        active.setLongValue(left);
        if (left == 0 && e.module->hasPar("pfType")) {
            e.module->addPar("pfDown").setBoolValue(true);
            if (e.pfOffStr.empty())
                error("---> tx_colr_off : missing pfOffStr");
            e.module->setDisplayString(e.pfOffStr.c_str());
        }
    }
}

void Transmitter::tx_colr_on()
{
    // The module's icon comes back only when the count is 0 and pfDown is set; the count is raised
    // after that check.
    for (LinkDisplayEntry& e : linkDisplay_) {
        e.gate->setDisplayString(e.onStr.c_str());
        cPar& active = e.module->par("actvLinkNum");
        if (active.longValue() == 0 && e.module->hasPar("pfType")) {
            if (!e.module->hasPar("pfDown"))
                error("---> tx_colr_on : missing pfDown");
            if (!e.module->par("pfDown").boolValue())
                error("---> tx_colr_on : wrong pfDown");
            if (e.pfOnStr.empty())
                error("---> tx_colr_on : missing pfOnStr");
            e.module->par("pfDown").setBoolValue(false);
            e.module->setDisplayString(e.pfOnStr.c_str());
        }
        active.setLongValue(active.longValue() + 1);
    }
}

void Transmitter::warnings(LogKind kind, const char* text)
{
    ::warnings(this, kind, text, OpenFailText::ERROR_BANG);
}

// Lists the four counter parameters that start reads and the module's gates.
static const sDescrItem transmitterItems[] = {
    {'M', "default", nullptr, 0},        {'P', "txFrmDelta", "LDXFT", 0},      {'P', "txPayDelta", "LDXFT", 0},
    {'P', "totalTxKbComp", "LDXFT", 0},  {'P', "txByteCompDelta", "LDXFT", 0}, {'G', "from_fc1ctrl", nullptr, 'I'},
    {'G', "to_fc1ctrl", nullptr, 'O'},   {'G', "from_psm", nullptr, 'I'},      {'G', "to_psm", nullptr, 'O'},
    {'G', "from_txevgen", nullptr, 'I'}, {'G', "link_out", nullptr, 'O'},      {'E', nullptr, nullptr, 0}};

Define_Module_Interface(Transmitter, transmitterItems);
Define_Module(Transmitter, 10240);
