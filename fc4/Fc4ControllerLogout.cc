// Logins that one side has ended: the LOGO a port sends to a peer whose FCP
// frames come without a login, and what a port does with a LOGO it gets.

#include <string>

#include "device/WarningsLog.h"
#include "fc4/Fc4Controller.h"
#include "messages/MsgKinds.h"

void Fc4Controller::serve_logout_request(cMessage* msg)
{
    const auto peer = static_cast<std::uint32_t>(msg->par("peerAddrId").longValue());
    // An initiator that has the target among its peers is logged in to it or
    // logs in to it: that PLOGI ends whatever login the target still holds.
    if (fcpIni() && peers_.holds(peer)) {
        delete msg;
        release_resource();
        return;
    }
    send(msg, toFcels_);
}

void Fc4Controller::take_logout(cMessage* msg)
{
    const auto peer = static_cast<std::uint32_t>(msg->par("peerAddrId").longValue());
    delete msg;
    warnings(LogKind::NOTICE, opp_format("N_Port 0x%06lx holds no login with this port and logged it out (LOGO): "
                                         "this port ends its side of the login",
                                         static_cast<unsigned long>(peer))
                                  .c_str());
    // FC-2 takes the logout at once, ahead of the new login's PLOGI, which
    // waits for the processor.
    cMessage* logout = plain("REQ_PLOUT", REQ_PLOUT);
    logout->addPar("peerAddrId").setLongValue(static_cast<long>(peer));
    send(logout, toFc2_);
    if (fcpIni() && peers_.holds(peer))
        log_in_again(peer);
}

// Once at a time: the login under way answers a second LOGO.
void Fc4Controller::log_in_again(std::uint32_t target)
{
    if (!newLogins_.insert(target).second)
        return;
    givenUp_.erase(target); // this login replaces a later round
    cMessage* login = login_request(target);
    count_login_steps(1);
    stamp_address(login);
    req_cpu_proc(login, true);
}
