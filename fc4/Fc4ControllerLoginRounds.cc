// A login given up after its tries is not the end of the path: the target
// is still in the fabric, only slow to answer (a processor behind, a
// distant or busy switch). The initiator tries a new round of PLOGIs once
// R_A_TOV has passed, when whatever held the answers back has had time to
// clear, up to LOGIN_ROUNDS rounds, and at once when the target is found
// again. A link reset ends all of this with the port's other state.

#include "fc4/Fc4Controller.h"
#include "messages/MsgKinds.h"

namespace {
constexpr int LOGIN_ROUNDS = 3;
}

void Fc4Controller::note_login_given_up(std::uint32_t target)
{
    if (!fcpIni())
        return;
    givenUp_.insert(target);
    const int round = ++loginRounds_[target];
    if (round >= LOGIN_ROUNDS)
        return;
    cMessage* again = login_request(target);
    again->addPar("loginRound").setLongValue(round);
    schedule_self(again, simTime() + raTov_ / 1000.0);
}

// True when the login is to go ahead: a later round finds its target given
// up still, by the round it was made for, and starts the login over.
bool Fc4Controller::take_login_round(cMessage* msg)
{
    if (!msg->isSelfMessage() || !msg->hasPar("loginRound"))
        return true;
    const auto target = static_cast<std::uint32_t>(msg->par("tarAddrId").longValue());
    if (loginRounds_[target] != msg->par("loginRound").longValue() || !givenUp_.erase(target)) {
        delete msg; // found again meanwhile, and logged in to then
        return false;
    }
    count_login_steps(1);
    return true;
}

// A target found again whose login was given up is logged in to at once.
bool Fc4Controller::log_in_to_given_up(std::uint32_t target)
{
    if (!givenUp_.erase(target))
        return false;
    start_login(target);
    return true;
}

void Fc4Controller::forget_login_rounds()
{
    givenUp_.clear();
    loginRounds_.clear();
}
