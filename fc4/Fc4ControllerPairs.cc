// The controller's FCP pairs: one per logged-in peer, allocated and
// removed through the processor, and the primitives that name them.

#include "device/WarningsLog.h"
#include "fc4/Fc4Controller.h"
#include "fc4/FcCodes.h"
#include "messages/MsgKinds.h"

// Keeps the controller's FCP pairs in `pairs_` and mostly forwards lookups to it. `alloc_fcppair`
// takes a slot for a peer's login, stamps when that login began and reports the slot to the
// processor as ALLOC_FCPPAIR; `remove_fcppair` releases a slot and reports REMOVE_FCPPAIR.
// `peer_of` turns a pair's end-to-end index into the peer's address through the port's FC-2 pair
// entries, and `query_fcppair` matches pairs by that address. `proc_oesb_free` and
// `pass_with_ee_index` route messages by pair. The second drops engine work whose pair now holds a
// different login.
void Fc4Controller::initFcpPairTbl()
{
    pairs_.initFcpPairTbl();
}

FcpPair* Fc4Controller::query_fcppair_by_fcpidx(int k)
{
    return pairs_.query_fcppair_by_fcpidx(k);
}

bool Fc4Controller::lookup_fcp_index(int k)
{
    return pairs_.lookup_fcp_index(k);
}

int Fc4Controller::get_fcpindex_by_eeindex(int eeIndex)
{
    return pairs_.get_fcpindex_by_eeindex(eeIndex);
}

unsigned long Fc4Controller::peer_of(const FcpPair& pair) const
{
    const cPar* peer = eePeers_.find(port_, pair.eeIndex);
    // error() stops the run, so the cast below only runs on a found entry.
    if (!peer)
        error("---> Found no Fc2.EePair[%d] in %s", pair.eeIndex, port_->fullPath().c_str());
    return static_cast<unsigned long>(peer->longValue());
}

FcpPair* Fc4Controller::query_fcppair(unsigned long id)
{
    // The table gets `peer_of` as a callback, so it matches pairs by peer address without reading
    // FC-2 itself.
    return pairs_.query_fcppair(id, [this](const FcpPair& p) { return peer_of(p); });
}

void Fc4Controller::alloc_fcppair(cMessage* msg)
{
    const int eeIndex = static_cast<int>(msg->par("eeIndex").longValue());
    const int portIndex = static_cast<int>(msg->par("portIndex").longValue());
    const int maxConCurrIu = static_cast<int>(msg->par("maxConCurrIu").longValue());
    const int recTov = static_cast<int>(msg->par("newRecTov").longValue());
    const long login = msg->par("login").longValue();
    // take() returns null when no slot is free; the error text below ties that limit to
    // maxFcpPair.
    FcpPair* pair = pairs_.take(eeIndex, portIndex, maxConCurrIu, recTov, static_cast<unsigned long>(login));
    // Every parameter was copied out above, so the request can be freed before the pair is
    // checked.
    delete msg;
    if (!pair)
        error("ERROR: Couldn't allocate an FcpPair. Please enlarge maxFcpPair parameter!");
    // This is the time the stale-login warning in pass_with_ee_index reports as the start of the
    // login.
    pair->loginSince = simTime();
    cMessage* alloc = plain("ALLOC_FCPPAIR", ALLOC_FCPPAIR);
    alloc->addPar("maxConCurrIu").setLongValue(pair->maxConCurrIu);
    alloc->addPar("eeIndex").setLongValue(pair->eeIndex);
    alloc->addPar("portIndex").setLongValue(pair->portIndex);
    alloc->addPar("fcpIndex").setLongValue(pair->fcpIdx);
    alloc->addPar("recTov").setLongValue(pair->recTov);
    // The login number as received; pass_with_ee_index later compares a message's login with this
    // value to tell old work from new.
    alloc->addPar("login").setLongValue(login);
    req_cpu_proc(alloc, false);
}

void Fc4Controller::remove_fcppair(cMessage* msg)
{
    FcpPair* pair = pairs_.find(static_cast<int>(msg->par("eeIndex").longValue()),
                                static_cast<int>(msg->par("portIndex").longValue()));
    delete msg;
    if (!pair) {
        warnings(LogKind::WARNING, "Couldn't remove an FcpPair!");
        return;
    }
    // The index is read before release() so that the notice names the slot just freed.
    const int k = pair->fcpIdx;
    pair->release();
    cMessage* remove = plain("REMOVE_FCPPAIR", REMOVE_FCPPAIR);
    remove->addPar("fcpIndex").setLongValue(k);
    req_cpu_proc(remove, false);
}

void Fc4Controller::proc_oesb_free(cMessage* msg)
{
    const int eeIndex = static_cast<int>(msg->par("eeIndex").longValue());
    // End-to-end index 0 is the link-service pair, which has no FCP pair in the table.
    if (eeIndex == 0) {
        // The link-service pair: the block belongs to one of the two link
        // services, and each looks for it.
        for (unsigned type : {TYPE_GS, TYPE_ELS}) {
            cMessage* copy = msg->dup();
            // Each copy carries one service type, so each of the two link services gets its own
            // copy; the original is freed once both are queued.
            copy->addPar("type").setLongValue(type);
            req_cpu_proc(copy, true);
        }
        delete msg;
        return;
    }
    FcpPair* pair = pairs_.find(eeIndex, static_cast<int>(msg->par("portIndex").longValue()));
    if (!pair)
        error("ERROR: Found no expected FCP for OESB_FREE!");
    cMessage* free = plain("FREE_LUNPT_SIO", FREE_LUNPT_SIO);
    // The layer's FC-4 index and the FCP index name the path slot that the upper layer frees.
    free->addPar("initiator").setLongValue(site_->fc4Index());
    free->addPar("target").setLongValue(pair->fcpIdx);
    send(free, toUlp_);
    delete msg;
}

void Fc4Controller::pass_with_ee_index(cMessage* msg, const char* missingText)
{
    FcpPair* pair = query_fcppair_by_fcpidx(static_cast<int>(msg->par("fcpIdx").longValue()));
    if (!pair) {
        // The peer logged out while the engine worked on the exchange; its
        // removal in FC-2 took the exchange with it.
        warnings(LogKind::WARNING, missingText);
        delete_message(msg);
        return;
    }
    const auto login = static_cast<unsigned long>(msg->par("login").longValue());
    // A slot reused by a new login: for example, the message says login #3 but the pair now holds
    // #4, so the message is warned about and dropped.
    if (login != pair->login) {
        // The engine's pair ended and its slot serves a new login: the
        // exchange went with the old one, and its index names another's.
        warn_stale(this, StaleWork{msg->name()},
                   ended_text(opp_format("the login #%lu of FCP pair %d", login, pair->fcpIdx), "a new login",
                              pair->loginSince) +
                       " (now #" + std::to_string(pair->login) + ")",
                   OpenFailText::ERROR_BANG);
        delete_message(msg);
        return;
    }
    // The engine's message names only the FCP index, while FC-2 works by end-to-end index.
    msg->addPar("eeIdx").setLongValue(pair->eeIndex);
    send(msg, toFc2_);
}

void Fc4Controller::pass_path_message(cMessage* msg)
{
    // The FC-4 index is added before the kind check, so every forwarded message carries it.
    msg->addPar("fc4Index").setLongValue(site_->fc4Index());
    if (msg->kind() == CREATE_IT_PATH && !fcpIni()) {
        delete msg; // only initiators build I-T paths
        return;
    }
    if (msg->kind() == CREATE_IT_PATH) {
        // count_login_steps never goes below zero, so an extra decrement cannot push the count
        // negative.
        count_login_steps(-1); // the login to its target is over
        const auto target = static_cast<std::uint32_t>(msg->par("tarAddrId").longValue());
        newLogins_.erase(target);
        loginRounds_.erase(target);
    }
    send(msg, toUlp_);
}
