#pragma once

#include <map>

#include "device/StateEpoch.h"
#include "fc4/Fc4Service.h"
#include "fc4/FcElsSb.h"
#include "fc4/SequenceEnvelope.h"
#include "messages/MsgSubclass_m.h"
#include "sim/Sim.h"

// The extended link services of one port (`FcEls`): fabric login, N_Port
// login and logout, abort exchange and state-change notification.
//
// On a node port it sends FLOGI and PLOGI and takes their accepts, answers
// PLOGI on a target port, sends and answers ABTX, turns a received RSCN
// into a feature query, sends LOGO to a peer whose FCP frames come without a
// login and tells the controller of a LOGO it gets. On a switch port it accepts the attached N_Port's
// fabric login, giving it its address, and sends RSCN for the switch centre.
//
// Each piece of work costs processor time and ends with NEXT_MSG to the FC-4
// controller, which closes the processor grant; time-outs and the end of an
// originator exchange reported by FC-2 are handled at once.
class FcExtendedLinkService : public Fc4Service<FcElsSb> {
  public:
    FcExtendedLinkService(const char* name, cModule* parent, unsigned stackSize);
    ~FcExtendedLinkService() override = default;

    void activity() override;
    void finish() override {}
    // An accept has reached the node: its request's time-out no longer
    // gives it up while the node's processor works through what came first.
    void note_arrival(const FcSeqPayload& seq);

  protected:
    virtual void proc_recv_fcels(FcElsPacket* packet, FcSeqPayload* seq);
    virtual void proc_els_acc(FcElsPacket* packet, FcSeqPayload* seq);
    virtual void request_fabric_login();
    virtual void acc_fabric_login(FcElsPacket* packet, FcSeqPayload* seq);
    virtual void proc_flogi_acc(FcElsPacket* packet, FcSeqPayload* seq, FcElsSb* sb);
    virtual void request_nport_login(cMessage* req);
    virtual void acc_nport_login(FcElsPacket* packet, FcSeqPayload* seq);
    virtual void proc_plogi_acc(FcElsPacket* packet, FcSeqPayload* seq, FcElsSb* sb);
    virtual void issue_rscn(cMessage* req);
    virtual void proc_rscn(FcElsPacket* packet, FcSeqPayload* seq);
    virtual void proc_msg_send(cMessage* cost);
    virtual void proc_plogi_timeout(cMessage* msg);
    virtual void proc_abtx_timeout(cMessage* msg);
    virtual void request_abtx(cMessage* req);
    virtual void acc_abtx(FcElsPacket* packet, FcSeqPayload* seq);
    virtual void proc_abtx_acc(FcElsPacket* packet, FcSeqPayload* seq, FcElsSb* sb);
    // Logs out the peer that sent FCP frames while this port holds no login
    // with it; no accept is awaited.
    virtual void send_logout(cMessage* req);
    // A peer logged this port out: the controller ends this side of the
    // login, unless a PLOGI to the peer is under way, which makes a new one.
    virtual void proc_logout(FcElsPacket* packet, FcSeqPayload* seq);

  private:
    // A request whose block was freed before its answer came: given up at
    // its time-out, or forgotten when the link went down.
    struct GivenUpRequest {
        std::uint32_t cmdCode = 0;
        double sentAt = 0;
        unsigned long peer = 0;
        bool timedOut = true; // else forgotten when the link went down
        double givenUpAt = 0;
    };

    void handle(cMessage* msg);
    void forget_open_requests();
    FcElsSb* timed_out_request(cMessage* msg, const char* doneText);
    void give_up(const FcElsSb& sb, unsigned long peer);
    void drop_late_accept(const GivenUpRequest& request);
    void proc_recv_cost(cMessage* cost);
    void send_envelope(cMessage* packet, unsigned long key, const EnvelopeRoute& route);
    FcElsPacket* new_plogi_packet(const char* name, unsigned long cmdCode);
    void send_req_eepair(FcElsPacket* packet, unsigned long peer);
    // Gives the initiator's path slot of an aborted exchange back.
    void free_lunpt_sio(long initiator, long target, long ioId);
    long port_long(const char* name) const { return site_->port()->par(name).longValue(); }
    bool isInitiator() const;

    std::map<unsigned long, GivenUpRequest> givenUp_;
    // The port's link, ended by each INIT_FCELS, and the number the work now
    // waiting for its processor time was made for: one piece at a time,
    // under the port's grant.
    StateEpoch link_{"the link"};
    StateEpoch::Number costLink_ = 0;
    double costMadeAt_ = 0;
    // The port may hold the address that a forgotten FLOGI's accept gave it.
    bool addressFromForgottenFlogi_ = false;
};
