// N_Port logout: a port that gets FCP frames from a peer it holds no login
// with logs the peer out, so that a login left open on one side only, by a
// logout or a lost port the other side never heard of, ends there too.

#include <memory>

#include "fc4/ExchangeKeys.h"
#include "fc4/FcCodes.h"
#include "fc4/FcExtendedLinkService.h"
#include "messages/MsgKinds.h"

using namespace fc4;

namespace {

// LOGO's payload: command code, N_Port identifier and port name.
constexpr unsigned long LOGO_PACKET_LENGTH = 16;

} // namespace

void FcExtendedLinkService::send_logout(cMessage* req)
{
    std::unique_ptr<cMessage> owned(req); // freed however the request ends
    const auto peer = static_cast<unsigned long>(req->par("peerAddrId").longValue());
    const auto madeFor = static_cast<StateEpoch::Number>(req->par("addrEpoch").longValue());
    if (drop_if_stale(this, site_->address_epoch(), madeFor, OpenFailText::ERROR_BANG,
                      [peer] { return StaleWork{opp_format("REQ_LOGO to N_Port 0x%06lx", peer)}; }))
        return;
    const auto own = static_cast<unsigned long>(port_long("addressId"));
    auto* packet = new FcElsPacket("FC_ELS_LOGO", FC_ELS_LOGO);
    packet->setCmdCode(ELS_LOGO);
    packet->setPortId(static_cast<std::uint32_t>(own));
    packet->setPortName(static_cast<std::uint32_t>(port_long("portName")));
    packet->setMsgLen(LOGO_PACKET_LENGTH);
    packet->setLength(LOGO_PACKET_LENGTH);
    warnings(LogKind::NOTICE,
             opp_format("FCP frames came from N_Port 0x%06lx, which holds no login with this port: it is logged out "
                        "(LOGO)",
                        peer)
                 .c_str());
    // One sequence, no accept awaited: the exchange ends as it leaves, and
    // no block is kept for it.
    EnvelopeRoute route;
    route.sId = own;
    route.dId = peer;
    route.rCtl = RCTL_ELS_REQUEST;
    route.type = TYPE_ELS;
    route.firstSeq = true;
    route.lastSeq = true;
    route.xferSeqInit = false;
    FcSeqPayload* env = new_envelope(packet, obtain_fc4_addr(), *site_, route.ssbSizes(1, 0, 0, 1));
    env->setEndsLogin(true);
    to_controller(env);
}

void FcExtendedLinkService::proc_logout(FcElsPacket* packet, FcSeqPayload* seq)
{
    std::unique_ptr<FcElsPacket> ownedPacket(packet); // freed however the logout ends
    std::unique_ptr<FcSeqPayload> ownedSeq(seq);
    const unsigned long peer = seq->getSId();
    const auto madeFor = static_cast<StateEpoch::Number>(seq->par("addrEpoch").longValue());
    if (drop_if_stale(this, site_->address_epoch(), madeFor, OpenFailText::ERROR_BANG,
                      [peer] { return StaleWork{opp_format("LOGO from N_Port 0x%06lx", peer)}; }))
        return;
    for (const FcElsSb& sb : pools_.osbs())
        if (!sb.sbFree && !sb.sbDone && sb.cmdCode == ELS_PLOGI && sb.peer == peer) {
            EV << "LOGO from a peer that a PLOGI under way logs in to again\n";
            return;
        }
    cMessage* logout = plain("LOGO_RECVD", LOGO_RECVD);
    logout->addPar("peerAddrId").setLongValue(static_cast<long>(peer));
    to_controller(logout);
}
