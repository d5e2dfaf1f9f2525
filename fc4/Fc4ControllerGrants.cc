// The controller's side of the processor handshake: it queues each piece of
// FC-4 work, asks the processor for time, and under the grant hands the work
// to the FC-4 service that does it.

#include "device/WarningsLog.h"
#include "fc4/Fc4Controller.h"
#include "fc4/FcCodes.h"
#include "messages/MsgKinds.h"

namespace {

// The FCP pair a SCSI-FCP primitive names.
int primitiveFcpIndex(cMessage* msg)
{
    // Each primitive carries its FCP index in its own message class; any other kind gives -1.
    switch (msg->kind()) {
    case SEND_SCSI_CMD: return static_cast<SendScsiCmd*>(msg)->getFcpIndex();
    case SEND_DATA_IN: return static_cast<SendDataIn*>(msg)->getFcpIndex();
    case RECV_DATA_OUT: return static_cast<RecvDataOut*>(msg)->getFcpIndex();
    case SEND_CMD_COMP: return static_cast<SendCmdComp*>(msg)->getFcpIndex();
    case CMD_COMP_CONF: return static_cast<CmdCompConf*>(msg)->getFcpIndex();
    case FCP_REQ_DATA_OUT: return static_cast<FcpReqDataOut*>(msg)->getFcpIndex();
    default: return -1;
    }
}

const char* missingPairText(int kind)
{
    switch (kind) {
    case SEND_SCSI_CMD: return "SEND_SCSI_CMD detected missing FCP Pair!";
    case SEND_DATA_IN: return "SEND_DATA_IN detected missing FCP Pair!";
    case RECV_DATA_OUT: return "RECV_DATA_OUT detected missing FCP Pair!";
    case FCP_REQ_DATA_OUT: return "FCP_REQ_DATA_OUT detected missing FCP Pair!";
    default: return "SEND_CMD_COMP detected missing FCP Pair!"; // SEND_CMD_COMP and CMD_COMP_CONF
    }
}

} // namespace

// Each queued message gets exactly one REQ_CPU_PROC telling which queue it is in. The grant that
// answers comes back as ACK_PROC_REQ, and proc_request pops that queue's head, so each queue is
// served first in, first out.
void Fc4Controller::req_cpu_proc(cMessage* msg, bool anx)
{
    (anx ? annexQue_ : normalQue_).insert(msg);
    cMessage* req = plain("REQ_CPU_PROC", REQ_CPU_PROC);
    req->addPar("fc4Anx").setBoolValue(anx);
    send(req, toUlp_);
}

// Sent for each NEXT_MSG, so the processor counts the grant as used up.
void Fc4Controller::comp_cpu_proc()
{
    send(plain("COMP_CPU_PROC", COMP_CPU_PROC), toUlp_);
}

void Fc4Controller::release_resource()
{
    // The grant ends through a NEXT_MSG self message at the same simulation time, which handle
    // turns into COMP_CPU_PROC. Paths that hand no work on call this.
    scheduleAt(simTime(), plain("NEXT_MSG", NEXT_MSG));
}

void Fc4Controller::proc_request(bool anx)
{
    // A grant finding both queues empty, for example after clear_fc4_resource emptied them, is
    // simply given back.
    if (normalQue_.empty() && annexQue_.empty()) {
        release_resource();
        return;
    }
    cQueue* queue = nullptr;
    if (anx) {
        if (annexQue_.empty()) {
            // A grant for a request whose message was cleared with the
            // queues; the normal queue's own requests will find it empty.
            queue = &normalQue_;
        } else {
            // For example, with defConCurrSeq_ 4 and FcGs 3 plus FcEls 1 exchanges open, the sum
            // is 4, so the message stays queued. A new annex request follows 0.005 s later.
            if (link_service_exchanges() >= defConCurrSeq_) {
                // The link services have every exchange open that the port
                // may have: ask again later and leave the request queued.
                cMessage* req = plain("REQ_CPU_PROC", REQ_CPU_PROC);
                req->addPar("fc4Anx").setBoolValue(true);
                sendDelayed(req, 0.005, toUlp_);
                release_resource();
                return;
            }
            queue = &annexQue_;
        }
    } else {
        if (normalQue_.empty()) {
            // Its message went to an earlier annex grant that found the annex
            // queue empty.
            release_resource();
            return;
        }
        queue = &normalQue_;
    }
    serve(static_cast<cMessage*>(queue->pop()));
}

// Both parameter pointers are cached together on the first call, so checking fcgsOpen_ alone tells
// whether they are set. The open exchanges of the two services are summed.
long Fc4Controller::link_service_exchanges()
{
    if (!fcgsOpen_) {
        fcgsOpen_ = &fcgs_->par("currConCurrIu");
        fcelsOpen_ = &fcels_->par("currConCurrIu");
    }
    return fcgsOpen_->longValue() + fcelsOpen_->longValue();
}

// Each popped message goes to the FC-4 service, FC-2 gate or FCP pair that does its work. Branches
// that end the work here release the grant themselves.
void Fc4Controller::serve(cMessage* msg)
{
    switch (msg->kind()) {
    case FC_SEQ_PAYLOAD: proc_recv_seq(static_cast<FcSeqPayload*>(msg)); break;
    case OESB_FREE: {
        const long type = msg->par("type").longValue();
        if (type == static_cast<long>(TYPE_ELS))
            send(msg, toFcels_);
        else if (type == static_cast<long>(TYPE_GS))
            send(msg, toFcgs_);
        else
            error("---> OESB_FREE found no destination");
        break;
    }
    case REQ_FLOGI:
    case REQ_PLOGI:
    case ABT_SIO_ACK_ESB: send(msg, toFcels_); break;
    case REQ_LOGO: serve_logout_request(msg); break;
    case REQ_RFF_ID:
    case REQ_GFF_ID:
    case REQ_GID_FT: send(msg, toFcgs_); break;
    case KEEP_IU_INIT: serve_by_ee_index(msg, "eeIndex", "KEEP_IU_INIT detected missing FCP Pair!"); break;
    case PORT_UP: proc_port_up(msg); break;
    case PORT_DOWN: {
        // The PORT_DOWN was already popped, so clearing the queues leaves it alone, and it is
        // deleted only after DEV_DOWN is sent.
        clear_fc4_resource();
        cMessage* down = plain("DEV_DOWN", DEV_DOWN);
        down->addPar("fc4Index").setLongValue(site_->fc4Index());
        send(down, toUlp_);
        release_resource();
        delete msg;
        break;
    }
    case REQ_PLOUT:
        send(msg, toFc2_);
        release_resource();
        break;
    case ALLOC_FCPPAIR:
    // The fcpIndex parameter picks the output gate, which is the index of the FCP pair.
    case REMOVE_FCPPAIR: toFcp_.send(msg, static_cast<int>(msg->par("fcpIndex").longValue())); break;
    case SEND_SCSI_CMD:
    case SEND_DATA_IN:
    case RECV_DATA_OUT:
    case SEND_CMD_COMP:
    case CMD_COMP_CONF:
    case FCP_REQ_DATA_OUT: serve_primitive(msg); break;
    case REQ_ABT_SIO: {
        // Here target holds an FCP index. The pair's port index and EE index are added before the
        // message goes to that pair's gate.
        const int k = static_cast<int>(msg->par("target").longValue());
        FcpPair* pair = query_fcppair_by_fcpidx(k);
        if (!pair) {
            drop_unserved(msg, "REQ_ABT_SIO detected missing FCP Pair!");
            break;
        }
        msg->addPar("portIdx").setLongValue(pair->portIndex);
        msg->addPar("eeIdx").setLongValue(pair->eeIndex);
        toFcp_.send(msg, k);
        break;
    }
    case ABORT_FCPIO: serve_by_ee_index(msg, "eeIdx", "ABORT_FCPIO detected missing FCP Pair!"); break;
    default: error("ERROR: FC-4 Ctrl proc_request doesn't know how to handle message %s!", msg->name());
    }
}

// A primitive whose FCP pair no longer exists is dropped with its kind's warning, and the grant
// ends.
void Fc4Controller::serve_primitive(cMessage* msg)
{
    const int k = primitiveFcpIndex(msg);
    if (lookup_fcp_index(k)) {
        toFcp_.send(msg, k);
        return;
    }
    drop_unserved(msg, missingPairText(msg->kind()));
}

void Fc4Controller::serve_by_ee_index(cMessage* msg, const char* eePar, const char* missingText)
{
    // KEEP_IU_INIT names its EE index eeIndex and ABORT_FCPIO names it eeIdx, so the caller passes
    // the parameter name.
    const int k = get_fcpindex_by_eeindex(static_cast<int>(msg->par(eePar).longValue()));
    if (k < 0) {
        // The peer logged out while the message waited for the processor:
        // the pair's removal in FC-2 took the exchange with it.
        drop_unserved(msg, missingText);
        return;
    }
    toFcp_.send(msg, k);
}

void Fc4Controller::drop_unserved(cMessage* msg, const char* text)
{
    // Nothing downstream will end the grant for a dropped message, so it is released here.
    warnings(LogKind::WARNING, text);
    drop(msg);
    release_resource();
}

// ---- Received sequences -----------------------------------------------------

void Fc4Controller::proc_recv_seq(FcSeqPayload* seq)
{
    // Sequences are routed by their FC type. SCSI-FCP sequences go to the pair matched by their
    // source id, and ELS and GS sequences go to their services.
    switch (seq->getType()) {
    case TYPE_ELS: send(seq, toFcels_); break;
    case TYPE_SCSI_FCP:
        if (FcpPair* pair = query_fcppair(seq->getSId())) {
            toFcp_.send(seq, pair->fcpIdx);
        } else {
            ::warnings_as_written(this, LogKind::WARNING,
                                  "WARNINGS: FC-4/SCSI_FCP: FC_SEQ_PAYLOAD Break point ... for debugging",
                                  OpenFailText::ERROR_BANG);
            // A sequence from a source with no pair is deleted, and the grant ends here.
            delete_message(seq);
            release_resource();
        }
        break;
    case TYPE_GS: send(seq, toFcgs_); break;
    // Switch ILS sequences are not served by this port.
    case TYPE_SW_ILS: drop_unserved(seq, "Received FC_SW_ILS, drop it !"); break;
    default: error("ERROR: proc_recv_seq Unknown TYPE field - %d.", static_cast<int>(seq->getType()));
    }
}
