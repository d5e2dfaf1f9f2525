// The name server driven by scripted queries and SW_RSCNs: zones limit what
// an N_Port hears of; a late loss of a registration replaced since is dropped.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "sim/Sim.h"
#include "switch/FspfProtocol.h"
#include "switch/LinkStateRecords.h"
#include "switch/RoutingEngine.h"
#include "switch/SwitchNameServer.h"
#include "switch/SwitchPortTable.h"
#include "tests/shared/ScratchDirectory.h"
#include "tests/shared/TestHelpers.h"

namespace {

constexpr std::uint32_t HOST = 0x0d0000, ZONED_TARGET = 0x0d0101, OTHER_TARGET = 0x150303;
constexpr std::uint32_t NEIGHBOUR_SWITCH = 0xfffc15;
constexpr unsigned RFF_ID_CODE = 0x021F;

class SwitchNameServerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ev.setDisabled(true);
        simulation.deleteNetwork();
        root = newVelmoraRoot();
        root->addPar("maxNsDbEntry").setLongValue(8);
        root->addPar("realNxPortNum").setLongValue(3);
        scratch.enter("nameserver-XXXXXX");
        root->addPar("progDataDir").setStringValue("");
        root->addPar("gidFtFileId").setLongValue(0);
        root->addPar("warningsFile").setStringValue("Warnings.txt");
        root->addPar("warnFileNew").setBoolValue(true);
        root->addPar("warningsCnt").setLongValue(0);
        for (int i = 0; i < 2; ++i)
            compound("SwPort", root, i, 2)->addPar("areaId").setLongValue(i);
        ports.create(root, 2);
        routes = std::make_unique<RoutingEngine>(root);
        fspf = std::make_unique<FspfProtocol>(root, *routes, ports);
        fspf->start(0x0d, 2, root);
        server = std::make_unique<SwitchNameServer>(compound("SwCtrlCtr", root), ports, *fspf);
        ns().initNsDb(root, 0x0d);
        ns().zone_set().create(1, 4);
        for (std::uint32_t id : {HOST, ZONED_TARGET})
            ns().zone_set().add_member("Z", "port" + std::to_string(id), id);
        for (std::uint32_t id : {ZONED_TARGET, OTHER_TARGET})
            register_target(id);
        ns().output().take();
    }
    void TearDown() override
    {
        for (auto& e : ns().output().take())
            discard_message(e.msg);
        server.reset();
        fspf.reset();
        routes.reset();
        scratch.leave();
        simulation.deleteNetwork();
        ev.setDisabled(false);
    }
    void register_target(std::uint32_t id)
    {
        ns().add_n_port(id);
        answer_features(id);
    }
    // The target's FCP role, registered on its F_Port or answered by the
    // neighbour on port 1 when the port is another switch's.
    void answer_features(std::uint32_t id)
    {
        auto* reg = new FcGsPacket("NS_REG", 0);
        reg->setCmdCode(RFF_ID_CODE);
        reg->setPortId(id);
        reg->setFcpIni(false);
        ns().proc_rff_id(reg, 1);
    }
    // The number of ports a GID_FT from `asker`, arriving on port 0 in
    // `state`, lists.
    long listed(std::uint32_t asker, int state)
    {
        ports[0].state = state;
        auto* msg = new cMessage("GOT_GID_FT", GOT_GID_FT);
        for (auto [name, value] : {std::pair<const char*, long>{"sId", asker},
                                   {"dId", 0xfffffc},
                                   {"fc4MemAddr", 0},
                                   {"linkEpoch", 1},
                                   {"fc4Type", 8}})
            msg->addPar(name).setLongValue(value);
        ns().proc_gid_ft(msg, 0);
        auto out = ns().output().take();
        EXPECT_EQ(out.size(), 1u);
        const long n = out.empty() ? -1 : out[0].msg->par("entryNum").longValue();
        for (auto& e : out)
            discard_message(e.msg);
        return n;
    }
    // The answer's kind to a GFF_ID query about `id` from `asker`, arriving
    // on port 0 in `state`.
    int ask(std::uint32_t asker, std::uint32_t id, int state)
    {
        ports[0].state = state;
        auto* query = new FcGsPacket("GFF_ID", 0);
        query->setPortId(id);
        auto* msg = new cMessage("GOT_GFF_ID", GOT_GFF_ID);
        for (auto [name, value] :
             {std::pair<const char*, long>{"sId", asker}, {"dId", 0xfffffc}, {"fc4MemAddr", 0}, {"linkEpoch", 1}})
            msg->addPar(name).setLongValue(value);
        ns().proc_gff_id(query, msg, 0);
        auto out = ns().output().take();
        EXPECT_EQ(out.size(), 1u);
        const int kind = out.empty() ? -1 : out[0].msg->kind();
        for (auto& e : out)
            discard_message(e.msg);
        return kind;
    }

    // A SW_RSCN from the neighbour on port 1 about `id`, telling of its
    // registration `number`; returns the kinds the name server sends.
    std::vector<int> told(std::uint32_t id, bool online, unsigned long number)
    {
        auto* packet = new SwIlsPacket("SW_ILS_SW_RSCN", 0);
        packet->setPortId(id);
        packet->setPortOnline(online);
        packet->setRegistration(number);
        ns().proc_sw_rscn(packet, 1);
        return sent_kinds();
    }
    std::vector<int> sent_kinds()
    {
        std::vector<int> kinds;
        for (auto& e : ns().output().take()) {
            kinds.push_back(e.msg->kind());
            discard_message(e.msg);
        }
        return kinds;
    }
    bool registered(std::uint32_t id)
    {
        const NsDbEntry* entry = ns().database().find(id);
        return entry && entry->fcpFeature != NameServerDatabase::UNIDENTIFIED;
    }

    ScratchDirectory scratch;
    cModule* root = nullptr;
    SwitchPortTable ports;
    std::unique_ptr<RoutingEngine> routes;
    std::unique_ptr<FspfProtocol> fspf;
    std::unique_ptr<SwitchNameServer> server;
    SwitchNameServer& ns() { return *server; }
};

// An N_Port's queries are held to its zones whatever its port's state when the
// query is served (the link may have been reset since it came); a
// neighbour switch's is not.
TEST_F(SwitchNameServerTest, AnNPortsQueriesAreHeldToItsZonesWhateverItsPortsState)
{
    for (int state : {SwitchPortTable::F_PORT_STATE, SwitchPortTable::PORT_DOWN_STATE}) {
        EXPECT_EQ(ask(HOST, ZONED_TARGET, state), ACC_GFF_ID) << state;
        EXPECT_EQ(ask(HOST, OTHER_TARGET, state), RJT_GFF_ID) << state;
        EXPECT_EQ(listed(HOST, state), 1) << state;
    }
    EXPECT_EQ(ask(NEIGHBOUR_SWITCH, OTHER_TARGET, SwitchPortTable::E_PORT_STATE), ACC_GFF_ID);
    EXPECT_EQ(listed(NEIGHBOUR_SWITCH, SwitchPortTable::E_PORT_STATE), 2);
}

// Another switch's port registers (#1), goes, and registers again (#2); the
// news of its first loss comes again after that, as it can around a loop of
// slow switch centres. It is dropped with its row: the live entry stays and
// the host on port 0 hears nothing. The loss of #2 still drops the entry.
TEST_F(SwitchNameServerTest, ALateLossOfAnotherSwitchsPortsEndedRegistrationKeepsTheLiveEntry)
{
    constexpr std::uint32_t REMOTE = 0x150404;
    routes->records().create(1, 2);
    routes->create_own_record(0x0d);
    LinkDescriptor& isl = routes->record(0x0d)->lds[1];
    isl.valid = true;
    isl.lkId = 0x15;
    ports[0].state = SwitchPortTable::F_PORT_STATE;
    ports[1].state = SwitchPortTable::E_PORT_STATE;
    const std::vector<int> asked{REQ_GFF_ID}, hostTold{ISSUE_RSCN}, nothing;
    for (unsigned long number : {1ul, 2ul}) {
        EXPECT_EQ(told(REMOTE, true, number), asked) << number;
        answer_features(REMOTE);
        EXPECT_EQ(sent_kinds(), hostTold) << number;
        if (number == 1) {
            EXPECT_EQ(told(REMOTE, false, 1), hostTold);
        }
    }
    EXPECT_EQ(told(REMOTE, false, 1), nothing);
    EXPECT_TRUE(registered(REMOTE));
    EXPECT_NE(readFile("Warnings.txt")
                  .find("WARNING: Late SW_RSCN offline dropped: made for the registration of N_Port 0x150404 #1, "
                        "which a new registration ended at 0.0000 ms (now #2)"),
              std::string::npos)
        << readFile("Warnings.txt");
    EXPECT_EQ(told(REMOTE, false, 2), hostTold);
    EXPECT_FALSE(registered(REMOTE));
}

} // namespace
