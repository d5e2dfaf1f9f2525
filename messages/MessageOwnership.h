#pragma once

#include <memory>

class cMessage;
struct LocalFrameActive;

// Objects that ride on messages by address, and who frees them.
//
// Many message fields hold the address of an object rather than the object.
// Some of those objects belong to the message (whoever holds the message holds
// the object, and whoever discards the message frees it); the others belong to
// a module that outlives the message and are only borrowed. Which is which is
// declared once, in the table of MessageOwnership.cc, field by field:
//
// Owned by the message:
// - `ctxPtr` of a sequence envelope (FcSeqPayload), of a first frame head
//   (FcFrameHead) and of the frame record in a REQ_RX_PROC (LocFrmOk), when
//   `hasCtxPtr` is set: the FC-4 packet or information unit being carried. It
//   passes from the envelope to the first frame head, the receiving
//   controller's record, the REQ_RX_PROC, the pair's record, the recipient
//   sequence block and the envelope delivered to FC-4; whoever passes it on
//   clears its own reference, so that each holder in turn is the only one
//   that can free it.
// - `rtPathPtr` of a frame head and of a received frame's record: the route,
//   the Domain_IDs of the switches crossed (`hopId`, `hopNum` of them). Each
//   switch appends its own to the head's; the receiving controller's record
//   takes the route over from the head, and it is freed once the frame's
//   statistics are taken or where the frame is dropped.
// - `cdbPtr` of an FCP information unit: the copy of the command block that an
//   FCP_CMND takes to the target (the target's engine adopts it and clears the
//   unit's reference).
// - `gidFtFileNamePtr` of a name-server packet: the name of its id-list file.
// - `lsuFileNamePtr` of an FSPF LSU (cmdCode 0x15): the name of its link-state
//   record file. An LSA copies the address of the LSU's name and frees nothing.
// - `lunListPtr` and `lunWwnPtr` of a completion (SEND_CMD_COMP, the FCP_RSP
//   that carries it, CMD_COMP_RECVD): the completion's own copy of the names
//   of the REPORT LUNS and INQUIRY answer files, made by the LUN controller
//   that wrote the files (which frees its own names recTov after the
//   response). They pass from layer to layer with `pass_answer_names` and
//   live until the initiator has read the file, however slowly it gets to it.
// - The encapsulated message of any message.
//
// Borrowed (never freed with the message): `cdbPtr` of SEND_SCSI_CMD and
// SCSI_CMD_RECVD (the initiator's and the target engine's own block), sense
// and response addresses, and the records of a block request (state block,
// disk model).

// Hands the answer-file names of the completion `from` on to `to`, flags
// and all; `from` keeps none, so that only `to` frees them.
template <class From, class To>
void pass_answer_names(From& from, To& to)
{
    to.setHasLunListPtr(from.getHasLunListPtr());
    to.setLunListPtr(from.getLunListPtr());
    to.setHasLunWwnPtr(from.getHasLunWwnPtr());
    to.setLunWwnPtr(from.getLunWwnPtr());
    from.setLunListPtr(0);
    from.setLunWwnPtr(0);
}

// Frees `msg` with everything it owns, to the full depth: its encapsulated
// message, the objects its owning fields name (each discarded the same way in
// turn) and the strings and arrays they name. True when some object carried by
// address was freed with it, for the layers that put that on record.
bool discard_message(cMessage* msg);

// A message held by a module across a wait(): should the network be deleted
// (a time limit, an error elsewhere) while the module waits, the message goes
// with everything it owns as the coroutine unwinds.
struct MessageDiscard {
    void operator()(cMessage* msg) const { discard_message(msg); }
};
template <class T>
using HeldMessage = std::unique_ptr<T, MessageDiscard>;

// Discards the object at `ctxPtr` when `hasCtxPtr` is set and the address is
// not empty; true when something was freed. For holders that keep a carried
// object outside a message (exchange and sequence blocks).
bool delete_context(bool hasCtxPtr, long ctxPtr);

// Frees what a frame record owns (its carried object and its route array) and
// clears the references; true when a carried object was freed.
bool release_record(LocalFrameActive& record);

// A new route of `hopNum` entries, all 0, as the address for `rtPathPtr`
// (0 when there are no hops); the route at `rtPathPtr` (0 for none) with
// `domainId` appended, at the address it has now; the route's entries at an
// address (none for 0); and its release (0 is no route).
long new_route(int hopNum);
long extend_route(long rtPathPtr, long domainId);
long* route_at(long rtPathPtr);
void free_route(long rtPathPtr);
