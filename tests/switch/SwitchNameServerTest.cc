// The name server driven by scripted queries: zones limit what an N_Port
// hears of.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "messages/MessageOwnership.h"
#include "messages/MsgKinds.h"
#include "messages/MsgSubclass_m.h"
#include "sim/Sim.h"
#include "switch/FspfProtocol.h"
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
        ports.create(root, 2);
        routes = std::make_unique<RoutingEngine>(root);
        fspf = std::make_unique<FspfProtocol>(root, *routes, ports);
        fspf->start(0x0d, 2, root);
        server = std::make_unique<SwitchNameServer>(root, ports, *fspf);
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

} // namespace
