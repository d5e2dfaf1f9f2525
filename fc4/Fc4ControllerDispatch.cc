// How the controller takes what arrives: by message kind, at once or through
// the processor, and what it does with it while the device is down.

#include <algorithm>

#include "device/WarningsLog.h"
#include "fc4/DeviceDownKinds.h"
#include "fc4/Fc4Controller.h"
#include "fc4/FcExtendedLinkService.h"
#include "fcport/SequenceFrames.h"
#include "messages/MsgKinds.h"

void Fc4Controller::handle(cMessage* msg)
{
    EV << fullPath() << " --> " << msg->name() << "\n";
    // A delivered self message leaves pendingSelf_ here, so a later clear_fc4_resource does not
    // cancel and delete it a second time.
    if (msg->isSelfMessage())
        pendingSelf_.erase(std::remove(pendingSelf_.begin(), pendingSelf_.end(), msg), pendingSelf_.end());
    // While the device is down, admit_while_down may end the run or drop the message, and a
    // dropped message is not touched again.
    if (deviceDown_ && !admit_while_down(msg))
        return;

    switch (msg->kind()) {
    // NEXT_MSG comes from release_resource, and it is turned into COMP_CPU_PROC to end the current
    // grant.
    case NEXT_MSG:
        delete msg;
        comp_cpu_proc();
        break;
    case ACK_PROC_REQ: take_grant(msg); break;
    case FC_SEQ_PAYLOAD: pass_sequence(msg); break;
    case OESB_FREE: proc_oesb_free(msg); break;
    case RESB_FREE: pass_with_ee_index(msg, "RESB_FREE detected missing FCP Pair!"); break;
    case HOLD_INIT: pass_with_ee_index(msg, "HOLD_INIT detected missing FCP Pair!"); break;
    case PORT_DOWN:
        // The link ends first, so any work stamped with the old link number is seen as stale from
        // now on.
        link_.end("link down");
        if (deviceDown_)
            proc_port_down_while_down(msg);
        else
            req_cpu_proc(msg, false);
        break;
    case PORT_UP:
        // The link number stamped on arrival lets clear_fc4_resource keep only the PORT_UPs of the
        // current link. It also becomes loginLink_ in proc_port_up.
        msg->addPar("linkNumber").setLongValue(static_cast<long>(link_.current()));
        req_cpu_proc(msg, false);
        break;
    case KEEP_IU_INIT:
    case FCP_REQ_DATA_OUT:
    case ABORT_FCPIO:
    case REQ_PLOUT:
    case SEND_SCSI_CMD:
    case SEND_DATA_IN:
    case RECV_DATA_OUT:
    case SEND_CMD_COMP:
    case CMD_COMP_CONF:
    case REQ_ABT_SIO: req_cpu_proc(msg, false); break;
    case REQ_GFF_ID:
        // The queries of a name-server list are counted with the list; one
        // that a state-change notice asks for is counted here.
        if (!msg->isSelfMessage())
            count_login_steps(1);
        req_cpu_proc(msg, true);
        break;
    case REQ_PLOGI:
        // take_login_round has deleted a stale later-round retry, so the message must not be used.
        if (!take_login_round(msg))
            break;
        [[fallthrough]];
    case REQ_RFF_ID:
    case REQ_LOGO:
        stamp_address(msg);
        req_cpu_proc(msg, true);
        break;
    case REQ_FLOGI:
    case REQ_GID_FT:
    case ABT_SIO_ACK_ESB: req_cpu_proc(msg, true); break;
    case PLOGI_TO_RM_OESB:
        // A given-up login ends one step of the round. It also leaves newLogins_, so a later LOGO
        // can start a fresh login, and it may schedule a retry round. The message still goes on to
        // FC-2.
        if (msg->hasPar("loginGivenUp")) {
            count_login_steps(-1);
            const auto target = static_cast<std::uint32_t>(msg->par("tarAddrId").longValue());
            newLogins_.erase(target);
            note_login_given_up(target);
        }
        send(msg, toFc2_);
        break;
    case REQ_EEPAIR:
    case ABT_SIO_REQ_ESB:
    case ABORT_EXCHANGE:
    case ABTX_TO_RM_OESB: send(msg, toFc2_); break;
    case FREE_LUNPT_SIO:
        if (msg->par("initiator").longValue() < 0) {
            delete msg; // the abort of an exchange FC-4 closed on its own: no path slot waits for it
            break;
        }
        send(msg, toUlp_);
        break;
    case SCSI_CMD_RECVD:
    case DATA_OUT_RECVD:
    case REQ_CMD_COMP:
    case CMD_COMP_RECVD:
    case COMP_CONF_RECVD:
    case ABORT_LUNIO: send(msg, toUlp_); break;
    case CREATE_IT_PATH:
    case REMOVE_IT_PATH: pass_path_message(msg); break;
    case FLOGI_DONE: proc_flogi_done(msg); break;
    case PLOGI_SUCC: alloc_fcppair(msg); break;
    case PLOUT_SUCC: remove_fcppair(msg); break;
    case INITIATOR_FOUND:
    case TARGET_FOUND: take_found_port(msg); break;
    case NPORT_LOST: take_lost_port(msg); break;
    case RECV_PID_LIST: take_pid_list(msg); break;
    case LOGO_RECVD: take_logout(msg); break;
    default: error("ERROR: Fc4Ctrl does not know how to handle message: %s !", msg->name());
    }
}

// A refusal text ends the run before any drop is considered. A kind with a drop warning is dropped
// with a warning, and every other kind goes on to the switch.
bool Fc4Controller::admit_while_down(cMessage* msg)
{
    if (const char* refusal = refusal_while_down(msg->kind()))
        error(refusal, msg->name());
    const char* dropWarning = drop_warning_while_down(msg->kind());
    if (!dropWarning)
        return true;
    warnings(LogKind::WARNING, dropWarning);
    drop(msg);
    return false;
}

// The grant names only the queue to serve, not the message; proc_request takes that queue's head.
void Fc4Controller::take_grant(cMessage* msg)
{
    if (!msg->hasPar("fc4Anx"))
        error("ERROR: ACK_PROC_REQ should have par fc4Anx!");
    const bool anx = msg->par("fc4Anx").boolValue();
    delete msg;
    proc_request(anx);
}

void Fc4Controller::pass_sequence(cMessage* msg)
{
    const bool flogiDone = flogiDone_->boolValue();
    // From FC-2, a sequence goes to the processor while the device is up or before the fabric
    // login. Between FLOGI_DONE and the link reset's PORT_UP it waits in heldQue_. proc_port_up
    // later releases it in arrival order.
    if (msg->arrivedOn(fromFc2_)) {
        auto* seq = static_cast<FcSeqPayload*>(msg);
        if (seq->getType() == TYPE_ELS)
            stamp_address(msg);
        if (!deviceDown_ || !flogiDone) {
            if (seq->getType() == TYPE_ELS)
                note_els_arrival(*seq);
            req_cpu_proc(msg, false);
        } else
            heldQue_.insert(msg); // between the fabric login and the link reset's PORT_UP
        return;
    }
    // From the FC-4 services, a sequence made for an earlier login's link is dropped.
    if (drop_if_stale(this, link_, loginLink_, OpenFailText::QUOTED, [msg] { return StaleWork{msg->name()}; })) {
        drop(msg);
        return;
    }
    if (deviceDown_ && flogiDone)
        error("ERROR: Can not receive FC_SEQ_PAYLOAD from FC-4 modules when device is down!");
    send(msg, toFc2_);
}

void Fc4Controller::note_els_arrival(const FcSeqPayload& seq)
{
    if (elsService_)
        elsService_->note_arrival(seq);
}

void Fc4Controller::stamp_address(cMessage* msg)
{
    // The address epoch lets later code tell requests made for an earlier address.
    msg->addPar("addrEpoch").setLongValue(static_cast<long>(site_->address_made_for()));
}

void Fc4Controller::take_found_port(cMessage* msg)
{
    // The step is counted down even when the found port is ignored below.
    count_login_steps(-1);
    const unsigned long id = static_cast<unsigned long>(msg->par("portId").longValue());
    const bool target = msg->kind() == TARGET_FOUND;
    delete msg; // first: a port the tables cannot take ends the run
    // An initiator port only logs in to targets, and a target port only records initiators. Ports
    // on this device, or on a sibling chip, are skipped.
    const bool wanted = target ? fcpIni() : !fcpIni();
    if (wanted && !is_local_nport(id)) {
        if (target)
            proc_target_found(id);
        else
            proc_initiator_found(id);
    }
}

void Fc4Controller::take_lost_port(cMessage* msg)
{
    // The step is counted down before the port's removal is scheduled.
    count_login_steps(-1);
    proc_nport_lost(static_cast<unsigned long>(msg->par("portId").longValue()));
    delete msg;
}

void Fc4Controller::take_pid_list(cMessage* msg)
{
    cMessage* inner = msg->decapsulate();
    auto* packet = dynamic_cast<FcGsPacket*>(inner);
    // An inner message of the wrong type is deleted before the error; the outer message is deleted
    // only once the packet has been checked.
    if (!packet) {
        delete inner;
        error("ERROR: RECV_PID_LIST should encapsulate FcGsPacket!");
    }
    delete msg;
    recv_pid_list(packet);
}
