/*
 * Runs the port transport's activity: it looks up its gates once, then loops forever, receiving
 * each message and sending it on by its kind. Frame parts and forwarding answers pass between FC-2
 * and the centre, routing packets pass between the centre and FC-4, and port and name-server
 * events always go to the centre. Kinds accepted as centre requests always go to FC-4, and any
 * other kind stops the run.
 */
#include "switch/SwitchTransport.h"

#include "messages/MsgKinds.h"
#include "switch/CentreRequestKinds.h"
#include "switch/SwitchCodes.h"

namespace {

// Declares the six gates that activity looks up by name, three inputs and three outputs.
const sDescrItem switchTransportItems[] = {{'M', "default", nullptr, 0},     {'G', "from_fc2", nullptr, 'I'},
                                           {'G', "to_fc2", nullptr, 'O'},    {'G', "from_fc4", nullptr, 'I'},
                                           {'G', "to_fc4", nullptr, 'O'},    {'G', "from_swctrl", nullptr, 'I'},
                                           {'G', "to_swctrl", nullptr, 'O'}, {'E', nullptr, nullptr, 0}};

} // namespace

SwitchTransport::SwitchTransport(const char* name, cModule* parent, unsigned stackSize)
    : cSimpleModule(name, parent, stackSize)
{
}

void SwitchTransport::activity()
{
    // The gates are resolved before the first receive, because every forwarding step tests arrival
    // against them.
    ends_ = SwitchPortGates(this);
    fromFc4_ = findGate("from_fc4");
    toFc4_ = gate("to_fc4");
    for (;;)
        pass_on(receive());
}

void SwitchTransport::pass_on(cMessage* msg)
{
    EV << fullPath() << " --> " << msg->name() << "\n";
    switch (msg->kind()) {
    case FC_FRAME_PAYLOAD:
    case FC_FRAME_TAIL:
    case REQ_FRM_FWD:
    case ACK_FRM_FWD:
    case RJT_FRM_FWD:
    case COM_FRM_FWD: pass_frame_part(msg); break;
    case swils::FSPF_PACKET: pass_fspf_packet(msg); break;
    case DEV_DOWN:
    case E_PORT_UP:
    case F_PORT_UP:
    case GOT_RFF_ID:
    case GOT_GFF_ID:
    case GOT_GID_FT:
    case GOT_SW_RSCN:
    case RECV_PID_LIST: send(msg, ends_.toSwctrl); break;
    default:
        // Centre requests flow one way only: they go to FC-4 whatever gate they came in on.
        if (!is_centre_request(msg->kind()))
            error("---> No idea know how to handle message: %s", msg->name());
        send(msg, toFc4_);
    }
}

// Frames and their forwarding answers run between FC-2 and the centre only.
void SwitchTransport::pass_frame_part(cMessage* msg)
{
    // The direction is taken from the arrival gate. A frame part arriving from FC-4 stops the run.
    if (msg->arrivedOn(ends_.fromSwctrl))
        send(msg, ends_.toFc2);
    else if (msg->arrivedOn(ends_.fromFc2))
        send(msg, ends_.toSwctrl);
    else
        error("---> %s came from wrong place", msg->name());
}

// Routing packets run between the centre and the port's FC-4 layer only.
void SwitchTransport::pass_fspf_packet(cMessage* msg)
{
    if (msg->arrivedOn(ends_.fromSwctrl))
        send(msg, toFc4_);
    else if (msg->arrivedOn(fromFc4_))
        send(msg, ends_.toSwctrl);
    else
        error("---> FSPF_PACKET came from wrong place");
}

Define_Module_Interface(SwitchTransport, switchTransportItems);
Define_Module(SwitchTransport, 8192);
