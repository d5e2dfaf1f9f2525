#include "switch/SwitchNameServer.h"

#include <cstdio>
#include <fstream>

#include "device/FileNameString.h"
#include "device/InputFile.h"
#include "device/OutputFile.h"
#include "device/SettingCatalogue.h"
#include "device/StateEpoch.h"
#include "device/WarningsLog.h"
#include "fcport/PortCodes.h"
#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"
#include "network/TempFileRecycling.h"
#include "sim/Sim.h"
#include "switch/FspfProtocol.h"
#include "switch/SwitchPortTable.h"

namespace {

constexpr unsigned RFF_ID_CODE = 0x021F;
constexpr long FC4_TYPE_SCSI_FCP = 8;

} // namespace

SwitchNameServer::SwitchNameServer(const cModule* owner, const SwitchPortTable& ports, const FspfProtocol& fspf)
    : owner_(owner), ports_(ports), fspf_(fspf)
{
}

void SwitchNameServer::initNsDb(cModule* root, std::uint32_t domain)
{
    root_ = root;
    domainId_ = domain;
    const long size = root_long_setting(owner_, root_, "maxNsDbEntry");
    if (size < 1)
        refuse_root_worded(owner_, root_, "maxNsDbEntry",
                           "---> maxNsDbEntry must >= 1. Please check the file \"omnetpp.ini\"");
    if (size < root_->par("realNxPortNum").longValue())
        refuse_out_of_range_at(
            owner_,
            opp_format("The network has %ld N_Ports; maxNsDbEntry is set as %s",
                       root_->par("realNxPortNum").longValue(), root_setting_place(root_, "maxNsDbEntry").c_str()),
            "---> Maximum %ld NxPorts can be installed. Please consider a larger value for \"maxNsDbEntry\" "
            "in the file \"omnetpp.ini\"",
            size);
    nsDb_.create(static_cast<int>(size));
}

NsDbEntry& SwitchNameServer::add_n_port(std::uint32_t portId)
{
    NsDbEntry* entry = nsDb_.add(portId);
    if (!entry)
        owner_->error("---> Couldn't get a free NsDB record");
    return *entry;
}

// ---- Registration and queries --------------------------------------------------------------

void SwitchNameServer::proc_rff_id(FcGsPacket* packet, int port)
{
    EV << "Received a new NS entry, checking and updating NsDb ... \n";
    if (packet->getCmdCode() != RFF_ID_CODE)
        owner_->error("---> proc_rff_id : currently we only support RFF_ID registration operation");
    const auto portId = static_cast<std::uint32_t>(packet->getPortId());
    NsDbEntry* entry = nsDb_.find(portId);
    if (!entry) {
        warnings(owner_, LogKind::WARNING, "Expecting an NsDb entry presented for RFF_ID", OpenFailText::QUOTED);
    } else if (entry->fcpFeature == NameServerDatabase::UNIDENTIFIED) {
        entry->fcpFeature = packet->getFcpIni() ? 1 : 0;
        nsDb_.count_registration();
        if (own_port(portId))
            take_registration(*entry, ++ownRegistrations_[portId]);
        flood_rscn(port, portId, true, entry->registration);
    } else {
        EV << "RFF_ID operation already done. Nothing to do here.\n";
    }
    discard_message(packet);
}

cMessage* SwitchNameServer::gs_answer(const char* name, int kind, cMessage* query) const
{
    auto* answer = new cMessage(name, kind, 0);
    answer->addPar("sId").setLongValue(query->par("dId").longValue());
    answer->addPar("dId").setLongValue(query->par("sId").longValue());
    answer->addPar("fc4MemAddr").setLongValue(query->par("fc4MemAddr").longValue());
    answer->addPar("linkEpoch").setLongValue(query->par("linkEpoch").longValue());
    return answer;
}

std::string SwitchNameServer::create_gidft_file()
{
    return take_temp_file_name(root_, "gidFtFileId", "GidFt");
}

void SwitchNameServer::proc_gid_ft(cMessage* msg, int port)
{
    EV << "Received a new GID_FT query, checking ... \n";
    if (msg->par("fc4Type").longValue() != FC4_TYPE_SCSI_FCP)
        owner_->error("---> proc_gid_ft : we only support GID_FT for SCSI_FCP");
    const std::string path = create_gidft_file();
    OutputStream out = OutputStream::overwriting(owner_, path);
    if (!out)
        owner_->error("---> proc_gid_ft : couldn't open file \"%s\": %s", path.c_str(), out.openFailure().c_str());
    const auto asker = static_cast<std::uint32_t>(msg->par("sId").longValue());
    const bool fromNPort = is_nport_id(asker);
    long count = 0;
    for (const NsDbEntry& e : nsDb_.entries()) {
        if (!e.used || (fromNPort && !check_zone_conf(asker, e.portId)))
            continue;
        out << e.portId << "\n";
        ++count;
    }
    out.finish();
    cMessage* acc = gs_answer("ACC_GID_FT", ACC_GID_FT, msg);
    acc->addPar("entryNum").setLongValue(count);
    acc->addPar("gidFtFileName").setStringValue(path.c_str());
    out_.to_port(acc, port);
    delete msg;
}

void SwitchNameServer::proc_gff_id(FcGsPacket* packet, cMessage* msg, int port)
{
    EV << "Received a new GFF_ID query, checking ... \n";
    const auto portId = static_cast<std::uint32_t>(packet->getPortId());
    const NsDbEntry* entry = nsDb_.find(portId);
    bool accept = entry && entry->fcpFeature != NameServerDatabase::UNIDENTIFIED;
    // The asker's address, not its port's state, says whether zones apply: a
    // query can arrive after the link it came on was reset.
    const auto asker = static_cast<std::uint32_t>(msg->par("sId").longValue());
    if (accept && is_nport_id(asker))
        accept = check_zone_conf(asker, portId);
    cMessage* answer;
    if (accept) {
        answer = new cMessage("ACC_GFF_ID", ACC_GFF_ID, 0);
        answer->addPar("fcpFeature").setLongValue(entry->fcpFeature);
    } else {
        answer = new cMessage("RJT_GFF_ID", RJT_GFF_ID, 0);
    }
    answer->addPar("portId").setLongValue(static_cast<long>(portId));
    answer->addPar("sId").setLongValue(msg->par("dId").longValue());
    answer->addPar("dId").setLongValue(msg->par("sId").longValue());
    answer->addPar("fc4MemAddr").setLongValue(msg->par("fc4MemAddr").longValue());
    answer->addPar("linkEpoch").setLongValue(msg->par("linkEpoch").longValue());
    out_.to_port(answer, port);
    discard_message(packet);
    delete msg;
}

void SwitchNameServer::ask_features(std::uint32_t portId, int port)
{
    auto* req = new cMessage("REQ_GFF_ID", REQ_GFF_ID, 0);
    req->addPar("portId").setLongValue(static_cast<long>(portId));
    req->addPar("destDom").setLongValue(fspf_.get_dest_dom(port));
    out_.to_port(req, port);
}

// ---- What the neighbour switches tell and ask ----------------------------------------------

void SwitchNameServer::proc_sw_rscn(SwIlsPacket* packet, int port)
{
    EV << "Processing SW_RSCN received from port[" << port << "] ... \n";
    const auto portId = static_cast<std::uint32_t>(packet->getPortId());
    const auto registration = static_cast<std::uint32_t>(packet->getRegistration());
    if (!packet->getPortOnline()) {
        if (own_port_up(portId))
            warnings(owner_, LogKind::WARNING,
                     "SW_RSCN offline for a port of this switch that is up came late, its loss was told while the "
                     "domain was cut off, dropped!",
                     OpenFailText::QUOTED);
        else if (!offline_came_late(portId, registration) && nsDb_.drop_first_registered(portId))
            flood_rscn(port, portId, false, registration);
    } else if (NsDbEntry* entry = nsDb_.find(portId)) {
        take_registration(*entry, registration);
        if (entry->fcpFeature == NameServerDatabase::UNIDENTIFIED && neighbour_still_known("GOT_SW_RSCN", port))
            ask_features(portId, port);
        EV << "Not a new NS entry. Don't care.\n";
    } else if (neighbour_still_known("GOT_SW_RSCN", port)) {
        take_registration(add_n_port(portId), registration);
        ask_features(portId, port);
    }
    discard_message(packet);
}

// Work that waited in the processor queue while its inter-switch link went
// down finds no neighbour to ask once it runs, even when the link is up
// again but its Hello exchange has not yet named the neighbour: it is
// dropped. A neighbour that comes back sends its news again, and a domain
// reached again makes the switch ask for the port lists anew. The neighbour
// known now stands for the link's number: work of a lost ISL that finds its
// neighbour named again asks the neighbour of now, which answers for the
// fabric as it is.
bool SwitchNameServer::neighbour_still_known(const char* work, int port) const
{
    if (fspf_.neighbour_known(port))
        return true;
    const std::string text = std::string(work) + " from SwPort[" + std::to_string(port) +
                             "] came before its ISL went down, no neighbour known now, dropped!";
    warnings(owner_, LogKind::WARNING, text.c_str(), OpenFailText::QUOTED);
    return false;
}

// A neighbour that lost the way to this switch's domain told its neighbours
// that the domain's ports were gone. Around a loop of slow switches that
// news can come back here after the domain is reached again, and after the
// port has registered anew: the port is this switch's own, up as an F_Port,
// so the news is old. Taking it would drop a live port and tell the fabric it
// is gone, and the peers that had logged in with it would end their logins
// while it keeps its own. The port's F_Port state stands for the entry's
// number here; an entry of another switch's port keeps the number of the
// registration it was told of (offline_came_late).
bool SwitchNameServer::own_port_up(std::uint32_t portId) const
{
    if (!own_port(portId))
        return false;
    const int port = static_cast<int>(portId & 0xFF);
    return port < ports_.size() && ports_.f_port(port) &&
           static_cast<std::uint32_t>(ports_.area_of(port) & 0xFF) == ((portId >> 8) & 0xFF);
}

bool SwitchNameServer::own_port(std::uint32_t portId) const
{
    return (portId >> 16) == (domainId_ & 0xFF);
}

// An entry keeps the newest registration it was told of; an older one told
// late changes nothing.
void SwitchNameServer::take_registration(NsDbEntry& entry, std::uint32_t registration)
{
    if (registration <= entry.registration)
        return;
    entry.registration = registration;
    entry.registeredAt = simTime();
}

// The loss of a registration that a newer one has replaced, told late (the
// port went down, came back and registered again, and the news of that came
// first, around a loop of slow switch centres): dropping the entry would
// drop the live port and tell the fabric it is gone.
bool SwitchNameServer::offline_came_late(std::uint32_t portId, std::uint32_t registration) const
{
    const NsDbEntry* entry = nsDb_.find(portId);
    if (!entry || registration == NsDbEntry::NO_REGISTRATION || registration >= entry->registration)
        return false;
    warn_stale(owner_, StaleWork{"SW_RSCN offline"},
               ended_text(opp_format("the registration of N_Port 0x%06lx #%lu", static_cast<unsigned long>(portId),
                                     static_cast<unsigned long>(registration)),
                          "a new registration", entry->registeredAt) +
                   " (now #" + std::to_string(entry->registration) + ")");
    return true;
}

void SwitchNameServer::recv_pid_list(FcGsPacket* packet, int port)
{
    const std::string path = take_file_name_string(packet->getGidFtFileNamePtr());
    packet->setGidFtFileNamePtr(0);
    if (!neighbour_still_known("RECV_PID_LIST", port)) {
        remove_temp_file(root_, path);
        discard_message(packet);
        return;
    }
    std::ifstream in = open_input_file(owner_, path, "---> recv_pid_list : couldn't open file \"%s\"");
    for (int k = 0; k < packet->getEntryNum(); ++k) {
        unsigned long id = 0;
        if (!(in >> id))
            break;
        const auto portId = static_cast<std::uint32_t>(id);
        NsDbEntry* entry = nsDb_.find(portId);
        if (!entry) {
            add_n_port(portId);
            ask_features(portId, port);
        } else if (entry->fcpFeature == NameServerDatabase::UNIDENTIFIED) {
            ask_features(portId, port);
        }
    }
    in.close();
    remove_temp_file(root_, path);
    discard_message(packet);
}

void SwitchNameServer::ask_port_lists()
{
    for (int i = 0; i < ports_.size(); ++i) {
        if (!fspf_.adjacent_e_port(i))
            continue;
        auto* req = new cMessage("REQ_GID_FT", REQ_GID_FT, 0);
        req->addPar("destDom").setLongValue(fspf_.get_dest_dom(i));
        out_.to_port(req, i);
    }
}

// ---- State-change notification ------------------------------------------------------------

void SwitchNameServer::flood_rscn(int skipPort, std::uint32_t portId, bool online, std::uint32_t registration)
{
    for (int j = 0; j < ports_.size(); ++j) {
        if (j == skipPort)
            continue;
        if (ports_.f_port(j)) {
            const auto dest =
                static_cast<std::uint32_t>((domainId_ & 0xFF) << 16 | (ports_.area_of(j) & 0xFF) << 8 | j);
            issue_rscn(j, portId, dest);
        } else if (fspf_.adjacent_e_port(j)) {
            issue_sw_rscn(j, portId, online, registration, fspf_.get_dest_dom(j));
        }
    }
}

void SwitchNameServer::issue_rscn(int port, std::uint32_t portId, std::uint32_t destAddrId)
{
    EV << "About to issue RSCN to port[" << port << "] ... \n";
    auto* rscn = new cMessage("ISSUE_RSCN", ISSUE_RSCN, 0);
    rscn->addPar("portId").setLongValue(static_cast<long>(portId));
    rscn->addPar("destAddrId").setLongValue(static_cast<long>(destAddrId));
    out_.to_port(rscn, port);
}

void SwitchNameServer::issue_sw_rscn(int port, std::uint32_t portId, bool online, std::uint32_t registration,
                                     int destDom)
{
    EV << "About to issue SW_RSCN to port[" << port << "] ... \n";
    auto* rscn = new cMessage("ISSUE_SW_RSCN", ISSUE_SW_RSCN, 0);
    rscn->addPar("portId").setLongValue(static_cast<long>(portId));
    rscn->addPar("portOnline").setBoolValue(online);
    rscn->addPar("registration").setLongValue(static_cast<long>(registration));
    rscn->addPar("destDom").setLongValue(destDom);
    out_.to_port(rscn, port);
}

void SwitchNameServer::lose_f_port(int port)
{
    const auto id = static_cast<std::uint32_t>(domainId_ << 16 | ports_.area_of(port) << 8 | port);
    nsDb_.drop_registered(id);
    const auto told = ownRegistrations_.find(id);
    flood_rscn(port, id, false, told == ownRegistrations_.end() ? NsDbEntry::NO_REGISTRATION : told->second);
}

void SwitchNameServer::drop_domain(std::uint32_t domain)
{
    for (const NsDbEntry& e : nsDb_.entries()) {
        if (!e.used || (e.portId >> 16) != domain || e.fcpFeature == NameServerDatabase::UNIDENTIFIED)
            continue;
        const std::uint32_t portId = e.portId;
        const std::uint32_t registration = e.registration;
        nsDb_.drop_first_registered(portId);
        flood_rscn(-1, portId, false, registration);
    }
}
