#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/OutputGates.h"
#include "device/RunLog.h"
#include "device/StateEpoch.h"
#include "fc4/EePairPeers.h"
#include "fc4/Fc4Site.h"
#include "fc4/FcpPairTable.h"
#include "fc4/PeerList.h"
#include "messages/MsgSubclass_m.h"
#include "sim/Sim.h"

class FcExtendedLinkService;

// The FC-4 controller of a node port (`Fc4Ctrl` in `Fc4Layer`): the single
// door between FC-2 (through the device's bus), the device's processor (on
// the ulp gates) and the port's FC-4 services: the extended link services,
// the generic services and one SCSI-FCP engine per initiator-target pair.
//
// It asks the processor for time before every piece of FC-4 work and hands
// the work on only under the grant, from one of two queues: the annex queue
// for link-service work, held back while the link services have as many
// exchanges open as the port may have, and the normal queue for everything
// else. Every grant ends with exactly one COMP_CPU_PROC.
//
// It also drives the port's bring-up (fabric login, link reset, name-server
// registration and queries, port login to every target found) and keeps the
// table of FCP pairs and the list of peer N_Ports.
class Fc4Controller : public cSimpleModule {
  public:
    Fc4Controller(const char* name, cModule* parent, unsigned stackSize);
    ~Fc4Controller() override;

    void initialize() override;
    void activity() override;
    void finish() override {}

    // For inspection: the queues and tables.
    const cQueue& normalQueue() const { return normalQue_; }
    const cQueue& annexQueue() const { return annexQue_; }
    const cQueue& heldQueue() const { return heldQue_; }

  protected:
    virtual void proc_request(bool anx);
    virtual void delete_message(cMessage* msg);
    virtual void delete_scsi_msg(SendScsiCmd* cmd);
    virtual void initFcpPairTbl();
    virtual void alloc_fcppair(cMessage* msg);
    virtual void remove_fcppair(cMessage* msg);
    virtual FcpPair* query_fcppair(unsigned long id);
    virtual int get_fcpindex_by_eeindex(int eeIndex);
    virtual bool lookup_fcp_index(int k);
    virtual FcpPair* query_fcppair_by_fcpidx(int k);
    virtual void proc_recv_seq(FcSeqPayload* seq);
    virtual bool isin_local_pf(cModule* device, unsigned long id);
    virtual bool is_local_nport(unsigned long id);
    virtual void proc_target_found(unsigned long id);
    virtual void proc_initiator_found(unsigned long id);
    virtual void proc_nport_lost(unsigned long id);
    virtual void recv_pid_list(FcGsPacket* packet);
    virtual void clear_fc4_resource();
    virtual void release_resource();
    virtual void req_cpu_proc(cMessage* msg, bool anx);
    virtual void comp_cpu_proc();
    virtual void warnings(LogKind kind, const char* text);
    virtual void load_fc4_params();

  private:
    void handle(cMessage* msg);
    // False when the message is dropped because the device is down; a kind
    // that cannot arrive then stops the run.
    bool admit_while_down(cMessage* msg);
    void take_grant(cMessage* msg);
    void pass_sequence(cMessage* msg);
    // Gives a login request, or an extended link service sequence from
    // FC-2, the number of the port's address it is made for.
    // An accept on its way to FcEls through this node's processor.
    cMessage* login_request(std::uint32_t target) const;
    void start_login(std::uint32_t target);
    void note_login_given_up(std::uint32_t target);
    bool take_login_round(cMessage* msg);
    bool log_in_to_given_up(std::uint32_t target);
    void forget_login_rounds();
    void note_els_arrival(const FcSeqPayload& seq);
    void stamp_address(cMessage* msg);
    void take_found_port(cMessage* msg);
    void take_lost_port(cMessage* msg);
    void take_pid_list(cMessage* msg);
    void serve(cMessage* msg);
    void proc_port_up(cMessage* msg);
    void proc_port_down_while_down(cMessage* msg);
    void proc_flogi_done(cMessage* msg);
    void proc_oesb_free(cMessage* msg);
    // Hands FC-2 a request of an FCP engine with its pair's exchange engine;
    // a pair slot left empty is `drop_unserved`'s case.
    void pass_with_ee_index(cMessage* msg, const char* missingText);
    void pass_path_message(cMessage* msg);
    // A LOGO that FC-2 asked for goes to the link services, unless this
    // initiator means to log in to the peer, which ends the peer's login.
    void serve_logout_request(cMessage* msg);
    // A peer logged this port out: its side of the login ends, and an
    // initiator that still wants the target logs in to it again.
    void take_logout(cMessage* msg);
    void log_in_again(std::uint32_t target);
    void serve_primitive(cMessage* msg);
    // Passes `msg` to the FCP pair of the exchange its parameter `eePar`
    // names, or drops it when the pair is gone.
    void serve_by_ee_index(cMessage* msg, const char* eePar, const char* missingText);
    void release_held_sequences();
    // The link a PORT_UP was made for, noted as it arrived.
    static StateEpoch::Number port_up_link(cMessage* up);
    // Deletes a message that never reached its service; the SCSI
    // initiator's command primitive goes without its command block.
    void drop(cMessage* msg);
    void drop_for_restart(cMessage* msg);
    // Drops a message its grant cannot serve, with a warning, and ends the
    // grant. The FCP pair went with its record, so no number is left to
    // compare: `warn_stale`'s case, its row in the model's own words. (A pair slot
    // taken again by a new login meanwhile is not told apart: the slot index
    // carries no number.)
    void drop_unserved(cMessage* msg, const char* text);
    void schedule_self(cMessage* msg, simtime_t at);
    bool fcpIni() const;
    unsigned long peer_of(const FcpPair& pair) const;
    cMessage* plain(const char* name, int kind) const;
    // The exchanges the link services have open.
    long link_service_exchanges();
    // Counts steps of the port's login round (Fc4Site::count_login_steps);
    // the last one tells the SCSI initiator, when it waits for it.
    void count_login_steps(long delta);

    std::unique_ptr<Fc4Site> site_;
    cModule* layer_ = nullptr;
    cModule* port_ = nullptr;
    cModule* fcgs_ = nullptr;
    cModule* fcels_ = nullptr;
    FcExtendedLinkService* elsService_ = nullptr; // none where a test plays the link services
    // The link services' `currConCurrIu`, found on first use.
    const cPar* fcgsOpen_ = nullptr;
    const cPar* fcelsOpen_ = nullptr;
    // The layer's login flags, read on every sequence that passes.
    cPar* flogiDone_ = nullptr;
    cPar* flogiLrDone_ = nullptr;
    // The gates every sequence takes, resolved once the gate vectors are sized.
    int fromFc2_ = -1;
    int toFc2_ = -1;
    int toUlp_ = -1;
    int toFcels_ = -1;
    int toFcgs_ = -1;
    OutputGates toFcp_;
    cQueue normalQue_;
    cQueue annexQue_;
    // Sequences that arrived between the fabric login and the link reset's
    // PORT_UP; they are served once the port is up.
    cQueue heldQue_;
    // Requests scheduled to this module and not yet arrived; a link drop
    // cancels them so that a stale login does not outlive it.
    std::vector<cMessage*> pendingSelf_;
    // `link_` in another form: while the device is down no login holds, and
    // what comes then is refused or dropped by kind (DeviceDownKinds.h).
    bool deviceDown_ = true;
    // The port's link, ended as a PORT_DOWN arrives, ahead of the work
    // queued for the processor before it. The layer's modules hand their
    // sequences on as they make them, so a sequence is made for the link the
    // layer's fabric login was made on, `loginLink_`: one that passes after
    // the link went down and before the processor came to the PORT_DOWN is
    // work for a login the port no longer has.
    std::string linkName_;
    StateEpoch link_;
    StateEpoch::Number loginLink_ = 0;
    long defConCurrSeq_ = 0;
    int maxFcpPair_ = 0;
    // Where this port's MaxPeerPort is set: "field 9 of line 14 in section
    // [2] of the file \"Host1.conf\"".
    std::string maxPeerPortPlace_;
    // The fabric's time-outs in ms, unsigned 32-bit as the login carries them.
    std::uint32_t edTov_ = 0;
    std::uint32_t raTov_ = 0;
    long bbCredit_ = 0;
    FcpPairTable pairs_;
    mutable EePairPeers eePeers_;
    PeerList peers_;
    // Targets that logged this port out and that it logs in to again, until
    // the new path is made or the login is given up.
    std::set<std::uint32_t> newLogins_;
    // Targets whose login was given up, and how many rounds each had.
    std::set<std::uint32_t> givenUp_;
    std::map<std::uint32_t, int> loginRounds_;
};
