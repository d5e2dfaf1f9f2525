/*
 * Runs one port's extended link services as a process: activity() sizes the block pools and then
 * handles each message in turn. Requests from the controller and received sequences are first
 * wrapped in a processor cost message carrying the send or receive task timing. When the cost
 * comes back, proc_msg_send builds the outgoing request, and proc_recv_cost dispatches the
 * received packet by command code. Each FLOGI, PLOGI and ABTX request opens an originator block
 * keyed by a fresh FC-4 memory address and takes one concurrent-IU credit; its accept finds the
 * block by that key, frees the credit and notifies the controller. Work begun for a link or an
 * address epoch that has since ended is dropped.
 */
#include "fc4/FcExtendedLinkService.h"

#include <algorithm>
#include <memory>
#include <string>

#include "device/StateEpoch.h"
#include "fc4/EdTovPlace.h"
#include "fc4/ExchangeKeys.h"
#include "fc4/FcCodes.h"
#include "fc4/LoginTimingCause.h"
#include "messages/MsgKinds.h"

using namespace fc4;

namespace {

// Interface registered by Define_Module_Interface below: the parameter currConCurrIu, the input
// gate from_fc4ctrl and the output gate to_fc4ctrl, closed by an 'E' item.
const sDescrItem fcElsItems[] = {{'M', "default", nullptr, 0},
                                 {'P', "currConCurrIu", "LDXFT", 0},
                                 {'G', "from_fc4ctrl", nullptr, 'I'},
                                 {'G', "to_fc4ctrl", nullptr, 'O'},
                                 {'E', nullptr, nullptr, 0}};

// Texts the base pools report when no originator or responder block is free, and when the
// concurrent-IU count goes above its maximum or below zero.
const PoolTexts fcElsTexts = {
    "ERROR: Couldn't get a free FcEls OSB!",
    "ERROR: Couldn't get a free FcEls RSB!",
    "ERROR: cost_a_cciu exceeded maximum allowable ConCurrIu value - %d",
    "ERROR: free_a_cciu exceeded minimum allowable ConCurrIu value - 0!",
};

// Length set on FLOGI and PLOGI packets and their accepts; ABTX, RSCN and the ABTX accept use 44,
// 8 and 4.
constexpr unsigned long ELS_PACKET_LENGTH = 116;

// The route of a request, which opens its exchange.
EnvelopeRoute requestRoute(unsigned long sId, unsigned long dId)
{
    EnvelopeRoute r;
    r.sId = sId;
    r.dId = dId;
    r.rCtl = RCTL_ELS_REQUEST;
    r.type = TYPE_ELS;
    // A request is the exchange's first sequence and passes the sequence initiative to the peer.
    r.firstSeq = true;
    r.lastSeq = false;
    r.xferSeqInit = true;
    return r.ssbSizes(1, 1, 1, 1);
}

// The route of an accept, which closes the exchange.
EnvelopeRoute replyRoute(unsigned long sId, unsigned long dId)
{
    EnvelopeRoute r;
    r.sId = sId;
    r.dId = dId;
    r.rCtl = RCTL_ELS_REPLY;
    r.type = TYPE_ELS;
    // An accept is the exchange's last sequence, which ends it.
    r.firstSeq = false;
    r.lastSeq = true;
    r.xferSeqInit = true;
    return r;
}

} // namespace

FcExtendedLinkService::FcExtendedLinkService(const char* name, cModule* parent, unsigned stackSize)
    : Fc4Service(name, parent, stackSize, fcElsTexts)
{
}

void FcExtendedLinkService::activity()
{
    locate();
    // A node port's link services serve the port's logins and every peer's.
    long n = site_->defConCurrSeq();
    if (!site_->isSwitchPort())
        n *= site_->layer()->par("maxFcpPair").longValue() + 1;
    start_service(n);
    // activity() never returns; messages are handled one at a time in arrival order.
    for (;;)
        handle(receive());
}

bool FcExtendedLinkService::isInitiator() const
{
    cModule* port = site_->port();
    // A port without an fcpIni parameter counts as a target.
    return port->hasPar("fcpIni") && port->par("fcpIni").boolValue();
}

void FcExtendedLinkService::handle(cMessage* msg)
{
    EV << fullPath() << " --> " << msg->name() << "\n";
    switch (msg->kind()) {
    case FC_SEQ_PAYLOAD:
        // The current link epoch is recorded as the work starts, so work that finishes after the
        // link has dropped can be recognised as stale.
        costLink_ = link_.current();
        wrap_in_cost(msg, "FC_ELS_RECV_COST", FC_ELS_RECV_COST, timing_.recv);
        break;
    case REQ_FLOGI:
    case REQ_PLOGI:
    case REQ_PLOUT:
    case REQ_LOGO:
    case ISSUE_RSCN:
    case ABT_SIO_ACK_ESB:
        costLink_ = link_.current();
        // costMadeAt_ is the start time reported if the FLOGI is later dropped as stale.
        costMadeAt_ = simTime();
        wrap_in_cost(msg, "FC_ELS_SEND_COST", FC_ELS_SEND_COST, timing_.send);
        break;
    case OESB_FREE: free_block_of(msg); break;
    case INIT_FCELS:
        // The open requests are forgotten first, then the link epoch is ended so that cost
        // messages already queued compare as stale, and only then are the blocks reset.
        forget_open_requests();
        link_.end("link down");
        reset_service();
        delete msg;
        break;
    case PLOGI_TIME_OUT:
        proc_plogi_timeout(msg);
        delete msg;
        break;
    case ABTX_TIME_OUT:
        proc_abtx_timeout(msg);
        delete msg;
        break;
    case FC_ELS_RECV_COST: proc_recv_cost(msg); break;
    case FC_ELS_SEND_COST: proc_msg_send(msg); break;
    default: error("ERROR: No idea know how to handle message: %s !", msg->name());
    }
}

void FcExtendedLinkService::send_envelope(cMessage* packet, unsigned long key, const EnvelopeRoute& route)
{
    to_controller(new_envelope(packet, key, *site_, route));
}

// ---- Send processing ----------------------------------------------------------

void FcExtendedLinkService::proc_msg_send(cMessage* cost)
{
    // The cost message, and the request where no handler takes it, are
    // freed however the work ends, a stop of the run included.
    std::unique_ptr<cMessage> coat(cost);
    // The request is owned by `req` unless a handler takes it with release(); the handlers taking
    // it free it themselves.
    std::unique_ptr<cMessage> req(cost->decapsulate());
    if (!req)
        error("ERROR: FC_ELS_SEND_COST expected encapsulated message!");
    switch (req->kind()) {
    case REQ_FLOGI:
        // A fabric login begun before the link went down; the port's next
        // PORT_UP asks for a new one.
        if (drop_if_stale(this, link_, costLink_, OpenFailText::ERROR_BANG, [] { return StaleWork{"REQ_FLOGI"}; }))
            tell_processor_timing(this, site_->port(),
                                  opp_format("The fabric login whose send work began at %.3f ms was still under "
                                             "way when the link went down and came back, and is dropped",
                                             costMadeAt_ * 1000));
        else
            request_fabric_login();
        break;
    case REQ_PLOGI:
        // A target's PLOGI request is simply freed when `req` goes out of scope.
        if (isInitiator()) // a target port does not log in to anyone
            request_nport_login(req.release());
        break;
    // REQ_PLOUT needs no action here; the request is freed on return.
    case REQ_PLOUT: break;
    case REQ_LOGO: send_logout(req.release()); break;
    case ISSUE_RSCN: issue_rscn(req.release()); break;
    case ABT_SIO_ACK_ESB: request_abtx(req.release()); break;
    default: error("ERROR: No idea know how to handle message: %s !", req->name());
    }
    // The cost message is freed before release_resource() is called.
    coat.reset();
    release_resource();
}

void FcExtendedLinkService::request_fabric_login()
{
    EV << "Requesting Fabric Login ... \n";
    if (role_ != ROLE_NODE_PORT)
        error("ERROR: Switch Port can not request Fabric Login!");
    // A nonzero address is accepted only when addressFromForgottenFlogi_ is set. The flag is
    // cleared next, so a later FLOGI that finds an address stops the run.
    if (port_long("addressId") != 0) {
        // FC-2 took the address from the accept of a fabric login forgotten
        // when the link went down; this login asks for it anew.
        if (!addressFromForgottenFlogi_)
            error("ERROR: Address_ID has been assigned. Couldn't request Fabric Login!");
        warnings(LogKind::WARNING, "Address_ID came with the accept of a FLOGI forgotten when the link went down, "
                                   "the new FLOGI goes ahead!");
    }
    addressFromForgottenFlogi_ = false;
    auto* packet = new FcElsPacket("FC_ELS_FLOGI", FC_ELS_FLOGI);
    packet->setCmdCode(ELS_FLOGI);
    packet->setRecvBufSize(static_cast<std::uint32_t>(port_long("rxBufSize")));
    packet->setPortMode(N_PORT_MODE);
    packet->setMsgLen(ELS_PACKET_LENGTH);
    packet->setLength(ELS_PACKET_LENGTH);

    // The block's key is a fresh FC-4 memory address; the accept carries it back and find_an_sb
    // looks the block up by it.
    FcElsSb* sb = obtain_an_osb();
    sb->fc4MemAddr = static_cast<std::uint32_t>(obtain_fc4_addr());
    sb->cmdCode = ELS_FLOGI;
    sb->sentAt = simTime();
    sb->answerArrived = false;
    sb->peer = LOGIN_SERVER_ID;
    sb->sbOpen = true;
    sb->sbDone = false;
    // One concurrent-IU credit is held for each open request until its accept calls free_a_cciu.
    cost_a_cciu();
    EV << "Encapsulate FLOGI_PACKET into a FcSeqPayload and send out.\n";
    // The source is 0 because the port has no address before its fabric login.
    send_envelope(packet, sb->fc4MemAddr, requestRoute(0, LOGIN_SERVER_ID));
}

FcElsPacket* FcExtendedLinkService::new_plogi_packet(const char* name, unsigned long cmdCode)
{
    auto* packet = new FcElsPacket(name, FC_ELS_PLOGI);
    packet->setCmdCode(static_cast<std::uint32_t>(cmdCode));
    // The same builder makes the PLOGI and its accept, so both sides offer their own C3 sequence
    // count and receive time-out.
    packet->setC3ConCurrSeq(static_cast<std::uint32_t>(port_long("reqC3ConCurrSeq")));
    packet->setPortName(static_cast<std::uint32_t>(port_long("portName")));
    // reqRecTov is the port's E_D_TOV plus 1000: currEdTov 2000 gives 3000.
    packet->addPar("reqRecTov").setLongValue(port_long("currEdTov") + 1000);
    packet->setMsgLen(ELS_PACKET_LENGTH);
    packet->setLength(ELS_PACKET_LENGTH);
    return packet;
}

void FcExtendedLinkService::request_nport_login(cMessage* req)
{
    std::unique_ptr<cMessage> owned(req); // freed however the request ends
    EV << "Requesting NxPort Login ... \n";
    if (role_ != ROLE_NODE_PORT)
        error("ERROR: Switch Port can not request NxPort Login!");
    // A request made for an address that a link drop has since taken: the
    // port-down notice waits behind it and clears the login round, which
    // starts again once the port is back.
    const auto madeFor = static_cast<StateEpoch::Number>(req->par("addrEpoch").longValue());
    // The request carries the address epoch it was made for; any later epoch means the address it
    // was made for is gone.
    if (drop_if_stale(this, site_->address_epoch(), madeFor, OpenFailText::ERROR_BANG, [req] {
            return StaleWork{"REQ_PLOGI to N_Port " + std::to_string(req->par("tarAddrId").longValue())};
        }))
        return;
    const unsigned long own = static_cast<unsigned long>(port_long("addressId"));
    if (!is_nport_id(own))
        error("ERROR: No valid Address_ID has been assigned. Couldn't request NxPort Login!");
    if (!req->hasPar("tarAddrId"))
        error("ERROR: No Target Address_ID encapsulated in PLOGI request message!");
    if (!isInitiator())
        error("ERROR:Currently we do not support PLOGI initiated by Target!");
    const long target = req->par("tarAddrId").longValue();
    FcElsPacket* packet = new_plogi_packet("FC_ELS_PLOGI", ELS_PLOGI);

    FcElsSb* sb = obtain_an_osb();
    sb->fc4MemAddr = static_cast<std::uint32_t>(obtain_fc4_addr());
    sb->cmdCode = ELS_PLOGI;
    // The epoch is kept so that proc_plogi_acc can drop an accept that arrives after the address
    // changed.
    sb->addrEpoch = madeFor;
    sb->sentAt = simTime();
    sb->answerArrived = false;
    sb->peer = static_cast<unsigned long>(target);
    sb->sbOpen = true;
    sb->sbDone = false;
    cost_a_cciu();
    EV << "Encapsulate PLOGI_PACKET into a FcSeqPayload and send out.\n";
    FcSeqPayload* env =
        new_envelope(packet, sb->fc4MemAddr, *site_, requestRoute(own, static_cast<unsigned long>(target)));
    // FC-2 ends a login it still holds with the target as the PLOGI leaves.
    env->setOpensLogin(true);
    to_controller(env);

    cMessage* timeout = plain("PLOGI_TIME_OUT", PLOGI_TIME_OUT);
    timeout->addPar("tarAddrId").setLongValue(target);
    timeout->addPar("totalTry").setLongValue(req->par("totalTry").longValue() + 1);
    timeout->addPar("fc4MemAddr").setLongValue(sb->fc4MemAddr);
    // currEdTov is in milliseconds and scheduleAt takes seconds: 2000 becomes 2.0 s.
    scheduleAt(simTime() + port_long("currEdTov") / 1000.0, timeout);
}

void FcExtendedLinkService::request_abtx(cMessage* req)
{
    std::unique_ptr<cMessage> owned(req); // freed however the request ends
    EV << "Requesting Abort Exchange ... \n";
    const auto rxId = static_cast<std::uint16_t>(req->par("rxId").longValue());
    // An RX_ID of 0xFFFF only raises an alert; the ABTX is still sent.
    if (rxId == 0xFFFF)
        warnings(LogKind::ALERT, "ABTX find RX_ID 0xFFFF!");
    const auto sId = static_cast<std::uint32_t>(req->par("sId").longValue());
    const auto oxId = static_cast<std::uint16_t>(req->par("oxId").longValue());
    const long peer = req->par("peerAddrId").longValue();
    auto* packet = new FcElsPacket("FC_ELS_ABTX", FC_ELS_ABTX);
    packet->setCmdCode(ELS_ABTX);
    packet->setSId(sId);
    packet->setOxId(oxId);
    packet->setRxId(rxId);
    packet->setMsgLen(44);
    packet->setLength(44);

    FcElsSb* sb = obtain_an_osb();
    sb->fc4MemAddr = static_cast<std::uint32_t>(obtain_fc4_addr());
    sb->cmdCode = ELS_ABTX;
    sb->sentAt = simTime();
    sb->answerArrived = false;
    sb->peer = static_cast<unsigned long>(peer);
    sb->sbOpen = true;
    sb->sbDone = false;
    // The aborted I/O's initiator, target and sub-I/O are kept so that the accept, or a time-out,
    // can free its path slot.
    sb->initiator = static_cast<int>(req->par("initiator").longValue());
    sb->target = static_cast<int>(req->par("target").longValue());
    sb->ioId = req->par("ioId").longValue();
    cost_a_cciu();
    send_envelope(packet, sb->fc4MemAddr, requestRoute(sId, static_cast<unsigned long>(peer)));

    cMessage* timeout = plain("ABTX_TIME_OUT", ABTX_TIME_OUT);
    timeout->addPar("sId").setLongValue(sId);
    timeout->addPar("oxId").setLongValue(oxId);
    timeout->addPar("rxId").setLongValue(rxId);
    timeout->addPar("peerAddrId").setLongValue(peer);
    timeout->addPar("totalTry").setLongValue(req->par("totalTry").longValue() + 1);
    timeout->addPar("fc4MemAddr").setLongValue(sb->fc4MemAddr);
    timeout->addPar("initiator").setLongValue(sb->initiator);
    timeout->addPar("target").setLongValue(sb->target);
    timeout->addPar("ioId").setLongValue(sb->ioId);
    scheduleAt(simTime() + port_long("currEdTov") / 1000.0, timeout);
}

void FcExtendedLinkService::issue_rscn(cMessage* req)
{
    std::unique_ptr<cMessage> owned(req); // freed however the request ends
    EV << "Issuing RSCN ... \n";
    if (role_ != ROLE_SWITCH_PORT)
        error("ERROR: N_PORT can not issue RSCN!");
    FcElsSb* sb = obtain_an_osb();
    sb->fc4MemAddr = static_cast<std::uint32_t>(obtain_fc4_addr());
    sb->cmdCode = ELS_RSCN;
    sb->sbOpen = true;
    sb->sbDone = true; // no accept comes: FC-2's OESB_FREE frees the block
    cost_a_cciu();
    auto* packet = new FcElsPacket("FC_ELS_RSCN", FC_ELS_RSCN);
    packet->setCmdCode(ELS_RSCN);
    packet->setPortId(static_cast<std::uint32_t>(req->par("portId").longValue()));
    packet->setMsgLen(8);
    packet->setLength(8);
    EV << "Encapsulate RSCN into a FcSeqPayload and send out.\n";
    const auto dest = static_cast<unsigned long>(req->par("destAddrId").longValue());
    // An RSCN goes from the fabric controller as one sequence that ends the exchange and does not
    // pass the initiative.
    EnvelopeRoute route = requestRoute(FABRIC_CONTROLLER_ID, dest);
    route.lastSeq = true;
    route.xferSeqInit = false;
    send_envelope(packet, sb->fc4MemAddr, route.ssbSizes(1, 0, 0, 1));
}

// ---- Receive processing -------------------------------------------------------

void FcExtendedLinkService::proc_recv_cost(cMessage* cost)
{
    // Freed however the work ends, a stop of the run included.
    std::unique_ptr<cMessage> coat(cost);
    // The cost message wraps the received FcSeqPayload, whose context pointer holds the address of
    // the FcElsPacket it carries.
    std::unique_ptr<cMessage> inner(cost->decapsulate());
    if (!inner || inner->kind() != FC_SEQ_PAYLOAD)
        error("ERROR: FC_ELS_RECV_COST expected FC_SEQ_PAYLOAD!");
    auto* seq = static_cast<FcSeqPayload*>(inner.get());
    if (!seq->getHasCtxPtr())
        error("ERROR: FcSeqPayload expecting context ptr to FcElsPacket.");
    // The carried packet is owned here and freed after a duplicate goes to the handler; the
    // handler owns both that duplicate and `seq`.
    std::unique_ptr<FcElsPacket> original(object_at<FcElsPacket>(seq->getCtxPtr()));
    // Ownership of `seq` passes to the handler, which deletes it.
    inner.release();
    proc_recv_fcels(original->dup(), seq);
    original.reset();
    coat.reset();
    release_resource();
}

void FcExtendedLinkService::proc_recv_fcels(FcElsPacket* packet, FcSeqPayload* seq)
{
    // Every accept has the code ELS_LS_ACC; proc_els_acc tells them apart by the command code
    // stored in the matching block.
    switch (packet->getCmdCode()) {
    case ELS_ABTX: acc_abtx(packet, seq); break;
    case ELS_RSCN: proc_rscn(packet, seq); break;
    case ELS_LS_ACC: proc_els_acc(packet, seq); break;
    case ELS_PLOGI: acc_nport_login(packet, seq); break;
    case ELS_FLOGI: acc_fabric_login(packet, seq); break;
    case ELS_LOGO: proc_logout(packet, seq); break;
    default: error("ERROR: proc_recv_fcels does not know how to handle %s !", packet->name());
    }
}

void FcExtendedLinkService::acc_fabric_login(FcElsPacket* packet, FcSeqPayload* seq)
{
    EV << "ACC a Fabric Login ... \n";
    if (role_ != ROLE_SWITCH_PORT)
        error("ERROR: N_Port can not ACC Fabric Login!");
    // A block already keyed by this memory address means the same FLOGI arrived twice.
    if (find_an_sb(seq->getFc4MemAddr()))
        error("ERROR: Found duplicate fc4MemAddr for Fabric Login request!");
    if (packet->getPortMode() != N_PORT_MODE)
        error("ERROR: Fabric Login request came from wrong place!");
    // A responder block takes no concurrent-IU credit and is finished once the accept is sent.
    FcElsSb* sb = obtain_an_rsb();
    sb->sbOpen = true;
    sb->sbDone = false;
    sb->cmdCode = packet->getCmdCode();
    sb->fc4MemAddr = seq->getFc4MemAddr();

    cModule* swPort = site_->port();
    auto* accept = new FcElsPacket("FC_ELS_FLOGI_ACC", FC_ELS_FLOGI_ACC);
    accept->setCmdCode(ELS_LS_ACC);
    accept->setRecvBufSize(static_cast<std::uint32_t>(port_long("rxBufSize")));
    accept->setEdTov(static_cast<std::uint32_t>(port_long("reqEdTov")));
    accept->setRaTov(static_cast<std::uint32_t>(port_long("reqRaTov")));
    accept->setPortMode(F_PORT_MODE);
    accept->setMsgLen(ELS_PACKET_LENGTH);
    accept->setLength(ELS_PACKET_LENGTH);

    const long domain = swPort->parentModule()->par("domainId").longValue();
    const long portIndex = swPort->isVector() ? swPort->index() : 0;
    // The address is domain, area and port index, one byte each: domain 1, areaId 2 and index 3
    // give (1×256+2)×256+3 = 0x010203.
    const auto address = static_cast<unsigned long>((domain * 256 + port_long("areaId")) * 256 + portIndex);
    EV << "Encapsulate FLOGI_PACKET into a FcSeqPayload and send out.\n";
    send_envelope(accept, sb->fc4MemAddr, replyRoute(LOGIN_SERVER_ID, address));

    cMessage* found = plain("F_PORT_FOUND", F_PORT_FOUND);
    found->addPar("portId").setLongValue(static_cast<long>(address));
    found->addPar("portName").setLongValue(0);
    found->addPar("nodeName").setLongValue(0);
    // The credit the switch port gets is the N_Port's receive buffer size.
    found->addPar("newBbCredit").setLongValue(packet->getRecvBufSize());
    to_controller(found);
    delete packet;
    delete seq;
    sb->finish();
}

void FcExtendedLinkService::send_req_eepair(FcElsPacket* packet, unsigned long peer)
{
    // The new pair takes the smaller of the two C3 sequence counts and the larger receive
    // time-out. For example, own 3000 and peer 2500 give 3000; a packet without reqRecTov counts
    // as 0.
    const long ownRecTov = port_long("currEdTov") + 1000;
    const long peerRecTov = packet->hasPar("reqRecTov") ? packet->par("reqRecTov").longValue() : 0;
    cMessage* req = plain("REQ_EEPAIR", REQ_EEPAIR);
    req->addPar("newC3ConCurrSeq")
        .setLongValue(std::min(port_long("reqC3ConCurrSeq"), static_cast<long>(packet->getC3ConCurrSeq())));
    req->addPar("peerAddrId").setLongValue(static_cast<long>(peer));
    req->addPar("newRecTov").setLongValue(std::max(ownRecTov, peerRecTov));
    to_controller(req);
}

void FcExtendedLinkService::acc_nport_login(FcElsPacket* packet, FcSeqPayload* seq)
{
    EV << "ACC an NxPort Login ... \n";
    if (role_ != ROLE_NODE_PORT)
        error("ERROR: Switch Port can not accept NxPort Login!");
    // A login that came before a link drop took the address: the
    // initiator's PLOGI times out and it logs in again once the port is back.
    const auto madeFor = static_cast<StateEpoch::Number>(seq->par("addrEpoch").longValue());
    // The PLOGI's sequence carries the address epoch it arrived under.
    if (drop_if_stale(this, site_->address_epoch(), madeFor, OpenFailText::ERROR_BANG,
                      [seq] { return StaleWork{"PLOGI from N_Port " + std::to_string(seq->getSId())}; })) {
        delete packet;
        delete seq;
        return;
    }
    const auto own = static_cast<unsigned long>(port_long("addressId"));
    if (!is_nport_id(own))
        error("ERROR: Impossible! No valid Address_ID has been assigned. Couldn't acc NxPort Login!");
    if (seq->getDId() != own)
        error("ERROR: Impossible! PLOGI came into wrong NxPort!");
    // Only a target accepts a PLOGI.
    if (isInitiator())
        error("ERROR:Currently we do not support PLOGI accepted by Initiator!");
    FcElsSb* sb = obtain_an_rsb();
    sb->sbOpen = true;
    sb->sbDone = false;
    sb->cmdCode = packet->getCmdCode();
    sb->fc4MemAddr = seq->getFc4MemAddr();

    FcElsPacket* accept = new_plogi_packet("FC_ELS_PLOGI_ACC", ELS_LS_ACC);
    EV << "Encapsulate ACC PLOGI into a FcSeqPayload and send out.\n";
    send_envelope(accept, sb->fc4MemAddr, replyRoute(own, seq->getSId()));
    // The controller is asked for the end-to-end pair after the accept has been queued.
    send_req_eepair(packet, seq->getSId());
    delete packet;
    delete seq;
    sb->finish();
}

void FcExtendedLinkService::acc_abtx(FcElsPacket* packet, FcSeqPayload* seq)
{
    EV << "ACC an ABTX ... \n";
    // Only the originator of the aborted exchange may send its ABTX.
    if (packet->getSId() != seq->getSId())
        error("ERROR: ABTX Originator different from the aborted Exchange Originator!");
    FcElsSb* sb = obtain_an_rsb();
    sb->sbOpen = true;
    sb->sbDone = false;
    sb->cmdCode = packet->getCmdCode();
    sb->fc4MemAddr = seq->getFc4MemAddr();

    auto* accept = new FcElsPacket("FC_ELS_ABTX_ACC", FC_ELS_ABTX_ACC);
    accept->setCmdCode(ELS_LS_ACC);
    accept->setMsgLen(4);
    accept->setLength(4);
    EV << "Encapsulate ACC ABTX into a FcSeqPayload and send out.\n";
    cMessage* abort = plain("ABORT_EXCHANGE", ABORT_EXCHANGE);
    abort->addPar("peerAddrId").setLongValue(packet->getSId());
    abort->addPar("oxId").setLongValue(packet->getOxId());
    abort->addPar("rxId").setLongValue(packet->getRxId());
    // The peer's login is passed on only when the sequence carries it.
    if (seq->hasPar("peerLogin"))
        abort->addPar("login").setLongValue(seq->par("peerLogin").longValue());
    to_controller(abort);
    // The accept goes back with the request's source and destination swapped.
    send_envelope(accept, sb->fc4MemAddr, replyRoute(seq->getDId(), seq->getSId()));
    delete packet;
    delete seq;
    sb->finish();
}

void FcExtendedLinkService::proc_rscn(FcElsPacket* packet, FcSeqPayload* seq)
{
    EV << "Processing received RSCN ... \n";
    if (role_ != ROLE_NODE_PORT)
        error("ERROR: SW_PORT can not process RSCN!");
    // An RSCN gets no accept and no block here; the node only asks the name server about the port
    // it names.
    cMessage* req = plain("REQ_GFF_ID", REQ_GFF_ID);
    req->addPar("portId").setLongValue(packet->getPortId());
    to_controller(req);
    delete packet;
    delete seq;
}

void FcExtendedLinkService::proc_els_acc(FcElsPacket* packet, FcSeqPayload* seq)
{
    EV << "Received FC_ELS_ACC, checking CmdCode ... \n";
    std::unique_ptr<FcElsPacket> ownedPacket(packet); // freed however the accept ends
    std::unique_ptr<FcSeqPayload> ownedSeq(seq);
    FcElsSb* sb = find_an_sb(seq->getFc4MemAddr());
    if (!sb) {
        // A request that has been given up keeps its key in givenUp_. A late accept is dropped and
        // its entry erased, so a second accept for the same key stops the run.
        auto late = givenUp_.find(seq->getFc4MemAddr());
        if (late == givenUp_.end())
            error("ERROR: Found no requested OSB for FC_ELS_ACC!%s", edtov_place(this, site_->port()).c_str());
        // The entry is copied before erase() invalidates the iterator.
        const GivenUpRequest request = late->second;
        givenUp_.erase(late);
        drop_late_accept(request);
        return;
    }
    switch (sb->cmdCode) {
    case ELS_FLOGI: proc_flogi_acc(packet, seq, sb); break;
    case ELS_PLOGI: proc_plogi_acc(packet, seq, sb); break;
    case ELS_ABTX: proc_abtx_acc(packet, seq, sb); break;
    default: error("ERROR: Not know how to handle FC_ELS_ACC. ");
    }
}

void FcExtendedLinkService::proc_flogi_acc(FcElsPacket* packet, FcSeqPayload*, FcElsSb* sb)
{
    EV << "Fabric Login ACC received ... \n";
    if (role_ != ROLE_NODE_PORT)
        error("ERROR: Switch Port can not process FLOGI ACC!");
    if (packet->getPortMode() != F_PORT_MODE)
        error("ERROR: Fabric Login ACC came from wrong place!");
    // The block and its credit are freed before the controller learns the fabric's B-B credit and
    // time-outs.
    sb->finish();
    free_a_cciu();
    cMessage* done = plain("FLOGI_DONE", FLOGI_DONE);
    done->addPar("newBbCredit").setLongValue(packet->getRecvBufSize());
    done->addPar("newEdTov").setLongValue(packet->getEdTov());
    done->addPar("newRaTov").setLongValue(packet->getRaTov());
    to_controller(done);
}

void FcExtendedLinkService::proc_plogi_acc(FcElsPacket* packet, FcSeqPayload* seq, FcElsSb* sb)
{
    EV << "NxPort Login ACC received ... \n";
    if (role_ != ROLE_NODE_PORT)
        error("ERROR: Switch Port can not process PLOGI ACC!");
    // An accept to a login sent before a link drop took the address: the
    // exchange is over, but no pair is asked for the address it was for.
    if (drop_if_stale(this, site_->address_epoch(), sb->addrEpoch, OpenFailText::ERROR_BANG,
                      [seq] { return StaleWork{"PLOGI_ACC from N_Port " + std::to_string(seq->getSId())}; })) {
        // A stale accept still ends its exchange and gives back its credit.
        sb->finish();
        free_a_cciu();
        return;
    }
    const auto own = static_cast<unsigned long>(port_long("addressId"));
    if (!is_nport_id(own))
        error("ERROR: Impossible! No valid Address_ID has been assigned. Couldn't process PLOGI_ACC!");
    if (seq->getDId() != own)
        error("ERROR: Impossible! PLOGI_ACC came into wrong NxPort!");
    if (!isInitiator())
        error("ERROR:Currently we do not support PLOGI_ACC received Target!");
    sb->finish();
    free_a_cciu();
    send_req_eepair(packet, seq->getSId());
}

void FcExtendedLinkService::proc_abtx_acc(FcElsPacket*, FcSeqPayload*, FcElsSb* sb)
{
    EV << "ABTX ACC received ... \n";
    sb->finish();
    free_a_cciu();
    // The path slot named when the ABTX was sent is freed only once the accept arrives.
    free_lunpt_sio(sb->initiator, sb->target, sb->ioId);
}

void FcExtendedLinkService::free_lunpt_sio(long initiator, long target, long ioId)
{
    cMessage* free = plain("FREE_LUNPT_SIO", FREE_LUNPT_SIO);
    free->addPar("initiator").setLongValue(initiator);
    free->addPar("target").setLongValue(target);
    free->addPar("ioId").setLongValue(ioId);
    to_controller(free);
}

Define_Module_Interface(FcExtendedLinkService, fcElsItems);
// Registers the module with an 8192-byte stack for its activity() coroutine.
Define_Module(FcExtendedLinkService, 8192);
