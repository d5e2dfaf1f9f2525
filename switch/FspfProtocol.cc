/*
 * Runs the switch's side of FSPF over its E_Ports. Hellos build two-way contact with each
 * neighbour, a whole-database LSU answered by an LSA makes the port adjacent, and later changes
 * are flooded as one-record LSUs. Records travel in temporary text files whose names ride in the
 * packets; write_lsr writes them and read_lsu_record reads them back. start() must size the
 * per-port Adjacency list, and read_link_costs() must set the costs, before any port event.
 */
#include "switch/FspfProtocol.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>

#include "device/FileNameString.h"
#include "device/InputFile.h"
#include "device/OutputStream.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "network/RootModule.h"
#include "network/TempFileRecycling.h"
#include "sim/Sim.h"
#include "switch/RoutingEngine.h"
#include "switch/SwitchCodes.h"
#include "switch/SwitchPortTable.h"

namespace {

constexpr unsigned CMD_HELLO = 0x14;
constexpr unsigned CMD_LSU = 0x15;
constexpr unsigned CMD_LSA = 0x16;
constexpr unsigned long HELLO_INTERVAL = 20;
constexpr unsigned long DEAD_INTERVAL = 80;
constexpr unsigned long HELLO_LENGTH = 40;
constexpr unsigned long MAX_LSU_LENGTH = 65536;
constexpr double FIRST_HELLO_DELAY = 0.02;

// Every number of a record file: unsigned decimal, left-aligned in ten
// columns.
void put_field(std::ostream& out, unsigned long value)
{
    // std::left persists on the stream but setw covers only the next value, so it is set for every
    // field; padding alone separates the numbers that >> reads back.
    out << std::left << std::setw(10) << value;
}

// The record's header line and one line per valid link descriptor; the
// number of descriptors written.
int write_lsr(std::ostream& out, const LinkStateRecord& r)
{
    // read_lsu_record reads this header as lsAg, lsId, adId, inst, ldNu and then reads ldNu
    // descriptor lines. So ldNu must equal the valid descriptors written here, which proc_an_lsa
    // and lose_e_port keep by setting it to valid_links().
    put_field(out, r.lsAg);
    put_field(out, r.domain);
    put_field(out, r.adId);
    put_field(out, r.inst);
    put_field(out, r.ldNu);
    out << "\n";
    int written = 0;
    for (const LinkDescriptor& ld : r.lds) {
        if (!ld.valid)
            continue;
        put_field(out, ld.lkId);
        put_field(out, static_cast<unsigned long>(ld.ouId));
        put_field(out, ld.nbId);
        put_field(out, ld.cost);
        out << "\n";
        ++written;
    }
    return written;
}

} // namespace

FspfProtocol::FspfProtocol(const cModule* owner, RoutingEngine& routes, const SwitchPortTable& ports)
    : owner_(owner), routes_(routes), ports_(ports)
{
}

void FspfProtocol::read_link_costs(cModule* root)
{
    link1GCost_ = static_cast<int>(root->par("link_1G_cost").longValue());
    link2GCost_ = static_cast<int>(root->par("link_2G_cost").longValue());
}

void FspfProtocol::start(std::uint32_t domain, int maxSwPortNum, cModule* root)
{
    domainId_ = domain;
    maxSwPortNum_ = maxSwPortNum;
    root_ = root;
    links_.assign(static_cast<size_t>(ports_.size()), Adjacency{});
}

// ---- Records and packets -------------------------------------------------------------------

LinkStateRecord& FspfProtocol::local_record(const char* missingText)
{
    LinkStateRecord* local = routes_.record(domainId_);
    if (!local)
        owner_->error("%s", missingText);
    return *local;
}

std::string FspfProtocol::create_lsu_file()
{
    return take_temp_file_name(root_, "lsuFileId", "Lsu");
}

FspfPacket* FspfProtocol::new_fspf_packet(const char* name, unsigned cmdCode) const
{
    auto* p = new FspfPacket(name, swils::FSPF_PACKET);
    p->setCmdCode(static_cast<unsigned char>(cmdCode));
    p->setArNum(1);
    p->setOrigDomId(domainId_);
    return p;
}

void FspfProtocol::send_lsu(int port, unsigned long lsrNum, const std::string& path, unsigned long msgLen)
{
    FspfPacket* lsu = new_fspf_packet("FSPF_LSU", CMD_LSU);
    lsu->setLsrNum(lsrNum);
    // The receiver takes the file's name back with take_file_name_string; msgLen also sets the
    // packet length.
    lsu->setLsuFileNamePtr(new_file_name_string(path));
    lsu->setMsgLen(msgLen);
    lsu->setLength(static_cast<long>(msgLen));
    out_.to_port(lsu, port);
}

bool FspfProtocol::adjacent_e_port(int port) const
{
    // A port goes through three stages: a Hello naming us makes it twoWay, it then sends its
    // database, and the neighbour's LSA makes it adjacent. Only adjacent E_Ports get floods.
    const Adjacency& a = adjacency(port);
    return ports_.e_port(port) && a.twoWay && a.adjacent;
}

// Two-way with the whole database sent, waiting for the neighbour's LSA.
bool FspfProtocol::awaiting_adjacency(int port) const
{
    // Such a port has already been sent the database, so records accepted now are queued for it
    // rather than flooded.
    const Adjacency& a = adjacency(port);
    return ports_.e_port(port) && a.twoWay && !a.adjacent;
}

void FspfProtocol::flood_local_lsr(int skipPort)
{
    LinkStateRecord* local = routes_.record(domainId_);
    for (int j = 0; j < ports_.size(); ++j)
        if (j != skipPort && adjacent_e_port(j))
            update_an_lsr(*local, j);
}

bool FspfProtocol::neighbour_known(int port) const
{
    // Before adjacency, a two-way port with a domain named by a Hello also counts as knowing its
    // neighbour.
    const LinkStateRecord* local = routes_.record(domainId_);
    if (local && local->lds[static_cast<size_t>(port)].valid)
        return true;
    const Adjacency& a = adjacency(port);
    return ports_.e_port(port) && a.twoWay && a.neighbourDomain != UNKNOWN_DOMAIN;
}

int FspfProtocol::get_dest_dom(int port) const
{
    const LinkStateRecord* local = routes_.record(domainId_);
    if (!local)
        owner_->error("---> get_dest_dom : couldn't find a local LSR");
    const LinkDescriptor& ld = local->lds[static_cast<size_t>(port)];
    if (ld.valid)
        return static_cast<int>(ld.lkId);
    // Between the neighbour's adjacency and ours the link is not yet in the
    // local record, but the neighbour's Hello has named its domain.
    const Adjacency& a = adjacency(port);
    if (ports_.e_port(port) && a.twoWay && a.neighbourDomain != UNKNOWN_DOMAIN)
        return static_cast<int>(a.neighbourDomain);
    owner_->error("---> get_dest_dom : couldn't get a requested LD for SwPort[%d]", port);
}

// ---- Hello -------------------------------------------------------------------------------

void FspfProtocol::e_port_up(int port)
{
    // A port that comes up starts the handshake afresh, with its neighbour unknown.
    Adjacency& a = link(port);
    a.twoWay = a.adjacent = false;
    a.neighbourDomain = UNKNOWN_DOMAIN;
    schedule_hello(port, FIRST_HELLO_DELAY);
}

void FspfProtocol::schedule_hello(int port, double delay)
{
    auto* hello = new cMessage("ISSUE_HELLO", ISSUE_HELLO, 0);
    hello->addPar("origOutPortIndex").setLongValue(port);
    out_.to_self(hello, delay);
}

void FspfProtocol::issue_hello(cMessage& msg)
{
    const int port = static_cast<int>(msg.par("origOutPortIndex").longValue());
    EV << "About to issue a new Hello packet.\n";
    Adjacency& a = link(port);
    FspfPacket* hello = new_fspf_packet("FSPF_HELLO", CMD_HELLO);
    hello->setHelloInt(HELLO_INTERVAL);
    hello->setDeadInt(DEAD_INTERVAL);
    // This is UNKNOWN_DOMAIN until a Hello has named the neighbour; the far side's proc_hello
    // tests this field to see whether it has been heard.
    hello->setRecpDomId(a.neighbourDomain);
    hello->setOrigPortIndex(static_cast<unsigned long>(port));
    hello->setMsgLen(HELLO_LENGTH);
    hello->setLength(static_cast<long>(HELLO_LENGTH));
    // The port may have stopped being an E_Port since the Hello was scheduled; the Hello is then
    // dropped and lastHelloSent is left as it was.
    if (!ports_.e_port(port)) {
        delete hello;
        return;
    }
    out_.to_port(hello, port);
    a.lastHelloSent = simTime();
}

bool FspfProtocol::proc_fspf_packet(FspfPacket& packet, int port)
{
    char line[64];
    std::snprintf(line, sizeof line, "Received a FSPF_PACKET with Command Code 0x%x - ", packet.getCmdCode());
    EV << line;
    // Returns true after any LSU and after an LSA that made the port adjacent; a Hello, any other
    // LSA and an unknown code return false.
    switch (packet.getCmdCode()) {
    case CMD_HELLO: proc_hello(packet, port); return false;
    case CMD_LSU: EV << "Got a LSU packet.\n"; return proc_an_lsu(packet, port);
    case CMD_LSA: EV << "Got a LSA packet.\n"; return proc_an_lsa(port);
    default: return false;
    }
}

void FspfProtocol::proc_hello(const FspfPacket& hello, int port)
{
    EV << "Got a HELLO packet.\n";
    Adjacency& a = link(port);
    // Trace: A sends a Hello naming UNKNOWN_DOMAIN. B is not named, so it records A and replies
    // naming A. A, now named, turns two-way, replies naming B and sends its database, and B does
    // the same. B's last Hello finds A already two-way and is ignored, so each side sends its
    // database once. A Hello that does not name us also drops an adjacency that was already built.
    if (hello.getRecpDomId() != domainId_) {
        EV << "Need to send Hello to create two-way communication.\n";
        a.neighbourDomain = static_cast<std::uint32_t>(hello.getOrigDomId());
        a.twoWay = a.adjacent = false;
        a.acceptedSinceDatabase.clear();
        schedule_hello(port, 0);
        return;
    }
    if (a.twoWay)
        return;
    EV << "Two-way communication is built.\n";
    EV << "Received Hello Packet is originated from domain " << hello.getOrigDomId() << ".\n";
    EV << "Received Hello Packet is targeted to domain " << hello.getRecpDomId() << ".\n";
    EV << "Recipient Domain_ID for port[" << port << "] is " << a.neighbourDomain << "\n";
    a.neighbourDomain = static_cast<std::uint32_t>(hello.getOrigDomId());
    a.twoWay = true;
    EV << "Send another Hello to enbale the other side to build the output link.\n";
    schedule_hello(port, 0);
    if (!a.adjacent)
        add_an_ld(hello, port);
}

// ---- Database exchange ----------------------------------------------------------------------

void FspfProtocol::add_an_ld(const FspfPacket& hello, int port)
{
    EV << "Adding a new Link Descriptor to local LSR ... \n";
    const int code = ports_[port].speedCode;
    int linkCost;
    if (code == SwitchPortTable::SPEED_CODE_1G)
        linkCost = link1GCost_;
    else if (code == SwitchPortTable::SPEED_CODE_2G)
        linkCost = link2GCost_;
    else
        owner_->error("---> add_an_ld : only 1G or 2G portSpeed is supported");
    // For example, a base cost of 500 and an sFact of 200 give 100000, which is stored as 34464.
    const long sFact = ports_.module(port)->par("sFact").longValue();
    // The record keeps 16 bits of the cost; a larger product wraps.
    const auto cost =
        static_cast<std::uint16_t>(static_cast<unsigned long>(linkCost) * static_cast<unsigned long>(sFact));
    LinkStateRecord& local = local_record("---> add_an_ld : local LSR should already exist");
    // lkId is the neighbour's domain, ouId our port and nbId the neighbour's port from its Hello.
    // valid is left unset, so this link is written out only once proc_an_lsa takes the LSA.
    LinkDescriptor& ld = local.lds[static_cast<size_t>(port)];
    ld.lkId = static_cast<std::uint32_t>(hello.getOrigDomId());
    ld.ouId = port;
    ld.nbId = static_cast<std::uint32_t>(hello.getOrigPortIndex());
    ld.cost = cost;

    const std::string path = create_lsu_file();
    OutputStream out = OutputStream::overwriting(owner_, path);
    if (!out)
        owner_->error("---> add_an_ld : couldn't open file \"%s\": %s", path.c_str(), out.openFailure().c_str());
    // The length is 28, plus 28 per record and 16 per descriptor written: records with 1 and 3
    // descriptors give 28 + 44 + 76 = 148, which is then capped at MAX_LSU_LENGTH.
    unsigned long msgLen = 28;
    for (LinkStateRecord& r : routes_.records().records()) {
        if (!r.valid)
            continue;
        // The stored record keeps this switch as its advertising domain after it is written.
        r.adId = domainId_;
        msgLen += 28 + 16 * static_cast<unsigned long>(write_lsr(out, r));
    }
    out.finish();
    // The list is cleared as the database goes out: whatever is accepted from now on is missing
    // from this database, so it is queued until adjacency.
    link(port).acceptedSinceDatabase.clear();
    send_lsu(port, static_cast<unsigned long>(routes_.records().count()), path, std::min(msgLen, MAX_LSU_LENGTH));
    EV << "Domain " << domainId_ << " issued out entire database to Domain " << link(port).neighbourDomain
       << " through Port[" << port << "].\n";
}

void FspfProtocol::update_an_lsr(LinkStateRecord& lsr, int port)
{
    lsr.adId = domainId_;
    const std::string path = create_lsu_file();
    OutputStream out = OutputStream::overwriting(owner_, path);
    if (!out)
        owner_->error("---> update_an_lsr : couldn't open file \"%s\": %s", path.c_str(), out.openFailure().c_str());
    const int written = write_lsr(out, lsr);
    out.finish();
    // 56 + 16n is the database count for a single record: 28 + 28 + 16n.
    send_lsu(port, 1, path, 56 + 16 * static_cast<unsigned long>(written));
    EV << "Domain " << domainId_ << " flooded an LSR through Port[" << port << "].\n";
}

// Whatever the records held, the routes are rebuilt.
bool FspfProtocol::proc_an_lsu(FspfPacket& packet, int port)
{
    EV << "Processing LSU packet ... \n";
    // The LSA names the same file; the name itself is freed here.
    const long nameAddress = packet.getLsuFileNamePtr();
    const std::string path = take_file_name_string(nameAddress);
    packet.setLsuFileNamePtr(0);
    std::ifstream in = open_input_file(owner_, path, "---> proc_an_lsu : couldn't open file \"%s\"");
    bool acknowledged = false;
    // acknowledged ends true if any record was new, newer, or the same instance as the one stored.
    for (unsigned long k = 0; k < packet.getLsrNum(); ++k)
        read_lsu_record(in, path, acknowledged, port);
    in.close();
    remove_temp_file(root_, path);
    if (acknowledged) {
        FspfPacket* lsa = new_fspf_packet("FSPF_LSA", CMD_LSA);
        lsa->setLsrNum(packet.getLsrNum());
        lsa->setLsuFileNamePtr(nameAddress);
        // 28 plus 24 per record: an LSU of 3 records is answered with 100.
        lsa->setMsgLen(28 + 24 * packet.getLsrNum());
        lsa->setLength(static_cast<long>(lsa->getMsgLen()));
        out_.to_port(lsa, port);
        EV << "Domain " << domainId_ << " returned an LSA through Port[" << port << "].\n";
    }
    return true;
}

void FspfProtocol::read_lsu_record(std::istream& in, const std::string& path, bool& acknowledged, int port)
{
    unsigned long lsAg = 0, lsId = 0, adId = 0, inst = 0, ldNu = 0;
    if (!(in >> lsAg >> lsId >> adId >> inst >> ldNu))
        owner_->error("---> proc_an_lsu : missing link state record in file \"%s\"", path.c_str());
    LinkStateRecord* r = routes_.record(static_cast<std::uint32_t>(lsId));
    bool accept = false;
    // An unknown domain or a higher instance is accepted and acknowledged. An equal instance is
    // only acknowledged. A lower instance gets neither, and the file's older copy is ignored.
    if (!r) {
        r = routes_.add_record(static_cast<std::uint32_t>(lsId));
        accept = acknowledged = true;
    } else if (r->inst < inst) {
        accept = acknowledged = true;
    } else if (r->inst == inst) {
        acknowledged = true;
    }
    if (accept) {
        r->lsAg = static_cast<std::uint16_t>(lsAg);
        r->adId = static_cast<std::uint32_t>(adId);
        r->inst = static_cast<std::uint32_t>(inst);
        r->ldNu = static_cast<std::uint16_t>(ldNu);
        // All descriptors are cleared first, so links absent from the new instance do not linger.
        for (LinkDescriptor& ld : r->lds)
            ld = LinkDescriptor{};
    }
    // A rejected record's descriptor lines are still read, which leaves the stream at the next
    // record's header.
    for (unsigned long k = 0; k < ldNu; ++k) {
        unsigned long lkId = 0, ouId = 0, nbId = 0, cost = 0;
        if (!(in >> lkId >> ouId >> nbId >> cost))
            owner_->error("---> proc_an_lsu : missing link descriptor in file \"%s\"", path.c_str());
        if (!accept)
            continue;
        // ouId indexes the record's descriptor slots, so a value at or beyond maxSwPortNum is
        // refused.
        if (ouId >= static_cast<unsigned long>(maxSwPortNum_))
            owner_->error("---> proc_an_lsu : link descriptor OuId %lu must be below maxSwPortNum %d. Please check "
                          "the file \"%s\"",
                          ouId, maxSwPortNum_, path.c_str());
        LinkDescriptor& ld = r->lds[ouId];
        ld = {true, static_cast<std::uint32_t>(lkId), static_cast<int>(ouId), static_cast<std::uint32_t>(nbId),
              static_cast<std::uint32_t>(cost)};
    }
    // The accepted record goes on to every adjacent port except its source; ports still waiting
    // for the neighbour's LSA queue its domain instead.
    if (accept)
        for (int j = 0; j < ports_.size(); ++j) {
            if (j == port)
                continue;
            if (adjacent_e_port(j))
                update_an_lsr(*r, j);
            else if (awaiting_adjacency(j))
                note_accepted_since_database(j, r->domain);
        }
}

void FspfProtocol::note_accepted_since_database(int port, std::uint32_t domain)
{
    std::vector<std::uint32_t>& pending = link(port).acceptedSinceDatabase;
    // Each domain is queued once, and it is sent with whatever record is stored when the port
    // turns adjacent.
    if (std::find(pending.begin(), pending.end(), domain) == pending.end())
        pending.push_back(domain);
}

// The records accepted between the database and adjacency follow it on the
// port, each as a flood; the local record is flooded on adjacency anyway.
void FspfProtocol::send_accepted_since_database(int port)
{
    std::vector<std::uint32_t> pending;
    pending.swap(link(port).acceptedSinceDatabase);
    for (std::uint32_t domain : pending)
        if (domain != domainId_)
            update_an_lsr(*routes_.record(domain), port);
}

// The LSA that makes the port adjacent changes the local record; any other
// is ignored.
bool FspfProtocol::proc_an_lsa(int port)
{
    EV << "Processing LSA packet ... \n";
    Adjacency& a = link(port);
    // Only the first LSA on a two-way, not yet adjacent E_Port counts; LSAs that answer later
    // floods are ignored here.
    if (!ports_.e_port(port) || !a.twoWay || a.adjacent)
        return false;
    EV << "Port[" << port << "] reaches adjacency with peer port.\n";
    a.adjacent = true;
    LinkStateRecord& local = local_record("---> proc_an_lsa : found no local LSR");
    // This validates the descriptor add_an_ld filled in and recounts ldNu to match. It then raises
    // the instance so that neighbours holding the old copy accept the new one in read_lsu_record.
    local.lds[static_cast<size_t>(port)].valid = true;
    local.ldNu = static_cast<std::uint16_t>(local.valid_links());
    ++local.inst;
    flood_local_lsr(-1);
    send_accepted_since_database(port);
    return true;
}

// ---- Link loss -------------------------------------------------------------------------------

void FspfProtocol::lose_e_port(int port)
{
    EV << "Switch output port[" << port << "] went down!\n";
    Adjacency& a = link(port);
    // The queued records are dropped, because add_an_ld sends a fresh database once the port is
    // two-way again.
    a.twoWay = a.adjacent = false;
    a.acceptedSinceDatabase.clear();
    LinkStateRecord& local = local_record("proc_link_down : found no requested local LSR");
    local.lds[static_cast<size_t>(port)].valid = false;
    local.ldNu = static_cast<std::uint16_t>(local.valid_links());
    ++local.inst;
    flood_local_lsr(port);
}
