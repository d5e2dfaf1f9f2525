#pragma once

#include <cstdint>
#include <string>

#include "device/RequestServer.h"
#include "device/RunLog.h"
#include "device/StateEpoch.h"
#include "sim/Sim.h"
#include "switch/SwitchPortGates.h"

// The FC-4 dispatcher of a switch port (`Fc4Ctrl`), between the port's FC-2
// layer, its three FC-4 services (`FcGs`, `FcEls`, `SwIls`) and the switch
// control centre.
//
// It hands the services one request at a time, each held until the service
// answers NEXT_MSG, and holds back the requests that would open an exchange
// while the services together have `defConCurrSeq` exchanges open. It brings
// the port up: on the first PORT_UP it resets the services and asks for link
// parameters a little later; once a fabric login (F_PORT_FOUND) or the link
// parameters (E_PORT_FOUND) fix the port's role, the PORT_UP after the link
// reset makes it report F_PORT_UP or E_PORT_UP to the centre. A switch port
// has no processor model: the services charge their own time, and this
// controller only adds up how long it stays busy in `asicUtilDelta`.
//
// Work is made for the port's link as its state machine numbers it
// (`PortStateMachine::link_epoch`): each PORT_UP is stamped with the link as
// it arrives, and what is queued behind it was made for that link. Work
// taken up after its link ended, and the outcome of such work, is dropped by
// the one rule, so that a slow port comes up on the link it has now; a
// PORT_UP of a link other than the last one taken starts the bring-up afresh.
class SwitchFc4Controller : public cSimpleModule {
  public:
    SwitchFc4Controller(const char* name, cModule* parent, unsigned stackSize);
    ~SwitchFc4Controller() override;
    void activity() override;

  protected:
    virtual void proc_request();
    virtual void delete_message(cMessage* msg);
    virtual void proc_recv_seq(cMessage* msg);
    virtual void clear_fc4_resource();
    virtual void release_resource();
    virtual void warnings(LogKind kind, const char* text);

  private:
    void start();
    void handle(cMessage* msg);
    void queue(cMessage* msg);
    void end_of_request(cMessage* msg);
    void seq_from_fc2(cMessage* msg);
    void seq_from_service(cMessage* msg);
    void oesb_free(cMessage* msg);
    void fspf_packet(cMessage* msg);
    void port_down(cMessage* msg);
    void service_result(cMessage* msg);
    void centre_request(cMessage* msg);
    void dispatch(cMessage* msg);
    void dispatch_oesb_free(cMessage* msg);
    void open_exchange(cMessage* msg);
    void proc_port_up(cMessage* msg);
    void proc_port_down(cMessage* msg);
    void fabric_login(cMessage* msg);
    void elp_outcome(cMessage* msg);
    void port_up(cMessage* msg);
    // False, with the work dropped and its row written, when the link it
    // was made for (by default that of the last PORT_UP taken) has ended.
    bool current(cMessage* msg);
    bool current(cMessage* msg, StateEpoch::Number madeFor);
    void release_held_fspf();
    void drop_ended_work();
    void drop_ended_held();
    bool port_up_waiting() const;
    // The link a PORT_UP or a centre's request was stamped with.
    static StateEpoch::Number link_of(const cMessage* up);
    static bool from_centre(const cMessage* msg);
    void e_port_up();
    void f_port_up();
    long open_exchanges() const;
    cMessage* plain(const char* name, int kind) const;
    static void empty_into(cQueue& queue, SwitchFc4Controller& owner);

    cQueue heldQue_;
    StateEpoch::Number heldFor_ = StateEpoch::NONE;
    // FSPF packets the far end sent before this port came up; the centre
    // gets them once it is up.
    cQueue fspfHeld_;
    StateEpoch::Number fspfHeldFor_ = StateEpoch::NONE;
    // Held requests count as work: a release looks whether one may now open.
    RequestServer server_{"REQ_PROC_QUE", [this] { proc_request(); },
                          [this] { return !server_.empty() || !heldQue_.empty(); }};
    // `link_` in another form for what the centre asks: while the port is
    // down no link holds, so a request of the centre was made for one that
    // has ended, or for none, and is dropped with its row.
    bool devDown_ = true;
    simtime_t startTime_ = 0;
    long defConCurrSeq_ = 0;
    std::string requestName_;

    std::uint32_t portId_ = 0;
    std::uint32_t nodeName_ = 0;
    std::uint32_t portName_ = 0;
    std::uint32_t newBbCredit_ = 0;
    std::uint32_t newEdTov_ = 0;
    std::uint32_t newRaTov_ = 0;
    std::uint32_t newConCurrSeq_ = 0;

    cModule* layer_ = nullptr;
    cModule* port_ = nullptr;
    cModule* root_ = nullptr;
    const StateEpoch* link_ = nullptr;
    // The link of the last PORT_UP taken up, for which the requests queued
    // behind it, up to the next PORT_UP, were made.
    StateEpoch::Number servedLink_ = StateEpoch::NONE;
    cPar* asicUtilDelta_ = nullptr;
    cPar* elpDone_ = nullptr;
    cPar* elpLrDone_ = nullptr;
    cPar* portMode_ = nullptr;
    const cPar* openCount_[3] = {nullptr, nullptr, nullptr};

    SwitchPortGates ends_;
    cGate* fromSwils_ = nullptr;
    cGate* toFcgs_ = nullptr;
    cGate* toFcels_ = nullptr;
    cGate* toSwils_ = nullptr;
};
