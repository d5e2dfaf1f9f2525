// Discovery: the name server's list of ports, the ports found and lost, and
// the port logins that follow.

#include <string>

#include "device/FileNameString.h"
#include "device/WarningsLog.h"
#include "fc4/Fc4Controller.h"
#include "fc4/GidFtListFile.h"
#include "messages/MsgKinds.h"

// The file name is taken out of the packet before the packet is deleted. Each port id read from
// the list becomes a REQ_GFF_ID scheduled for now, and the round's step count changes by the entry
// count minus one. For example, 4 ids add 3, and an empty list gives -1, which can end the round.
void Fc4Controller::recv_pid_list(FcGsPacket* packet)
{
    const std::string fileName = take_file_name_string(packet->getGidFtFileNamePtr());
    packet->setGidFtFileNamePtr(0);
    const int entryNum = packet->getEntryNum();
    delete packet;
    const std::vector<std::uint32_t> ids = read_gid_ft_list(this, fileName, entryNum);
    for (std::uint32_t id : ids) {
        cMessage* req = plain("REQ_GFF_ID", REQ_GFF_ID);
        req->addPar("portId").setLongValue(id);
        schedule_self(req, simTime());
    }
    // The list's queries replace the wait for the list.
    count_login_steps(static_cast<long>(ids.size()) - 1);
}

// A first try of a login to `target`.
cMessage* Fc4Controller::login_request(std::uint32_t target) const
{
    cMessage* req = plain("REQ_PLOGI", REQ_PLOGI);
    req->addPar("tarAddrId").setLongValue(static_cast<long>(target));
    req->addPar("totalTry").setLongValue(0);
    return req;
}

// The login, a step of the port's login round, goes to the processor now.
void Fc4Controller::start_login(std::uint32_t target)
{
    schedule_self(login_request(target), simTime());
    count_login_steps(1);
}

// A target already in peers_ is logged in to again only when its login was given up; otherwise
// only a notice is logged. A new target must get a slot in peers_ before its login starts, and
// that start counts one step.
void Fc4Controller::proc_target_found(unsigned long id)
{
    EV << "Processing newly found Target N_Port: " << id << "\n";
    const auto key = static_cast<std::uint32_t>(id);
    if (peers_.holds(key)) {
        if (!log_in_to_given_up(key))
            warnings(LogKind::NOTICE, "proc_target_found Target already been setup.");
        return;
    }
    // A full peer table ends the run, and the message names maxFcpPair_ as the limit.
    if (!peers_.take(key))
        error("---> proc_target_found : cannot allocate a tarList! Please enlarge MaxPeerPort (now %d), %s",
              maxFcpPair_, maxPeerPortPlace_.c_str());
    start_login(key);
}

// An initiator is only recorded in peers_, and no login is started from this side.
void Fc4Controller::proc_initiator_found(unsigned long id)
{
    EV << "Processing newly found Initiator N_Port: " << id << "\n";
    const auto key = static_cast<std::uint32_t>(id);
    if (peers_.holds(key)) {
        warnings(LogKind::NOTICE, "proc_initiator_found Initiator already been setup. ");
        return;
    }
    if (!peers_.take(key))
        error("---> proc_initiator_found : cannot allocate a iniList! Please enlarge maxFcpPair: MaxPeerPort (now %d), "
              "%s",
              maxFcpPair_, maxPeerPortPlace_.c_str());
}

// The lost port gives up its slot and any given-up mark. Its REQ_PLOUT goes through handle to the
// processor queue like other self messages.
void Fc4Controller::proc_nport_lost(unsigned long id)
{
    EV << "Processing newly lost Target N_Port: " << id << "\n";
    peers_.release(static_cast<std::uint32_t>(id));
    givenUp_.erase(static_cast<std::uint32_t>(id)); // no later round for a port that left
    cMessage* req = plain("REQ_PLOUT", REQ_PLOUT);
    req->addPar("peerAddrId").setLongValue(static_cast<long>(id));
    schedule_self(req, simTime());
}

// The device's NxPort submodules 0 to nxPortNum-1 are compared by addressId, and any index with no
// submodule is skipped.
bool Fc4Controller::isin_local_pf(cModule* device, unsigned long id)
{
    const long ports = device->par("nxPortNum").longValue();
    for (long j = 0; j < ports; ++j) {
        cModule* port = device->submodule("NxPort", static_cast<int>(j));
        if (port && static_cast<unsigned long>(port->par("addressId").longValue()) == id)
            return true;
    }
    return false;
}

// On a chip, every Chip submodule of the parent storage is searched, so a port on a sibling chip
// also counts as local.
bool Fc4Controller::is_local_nport(unsigned long id)
{
    cModule* device = site_->device();
    if (!site_->isChip())
        return isin_local_pf(device, id);
    cModule* storage = device->parentModule();
    const long chips = storage->par("chipNum").longValue();
    for (long c = 0; c < chips; ++c) {
        cModule* chip = storage->submodule("Chip", static_cast<int>(c));
        if (chip && isin_local_pf(chip, id))
            return true;
    }
    return false;
}
