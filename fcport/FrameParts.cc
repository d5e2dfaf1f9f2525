/*
 * Holds the out-of-line halves of the frame-part checks. Each as_*_checked casts a message to its
 * frame class through exact_cast; a message that does not cast is discarded and stops the run with
 * an error naming the module. frame_gid_checked picks the class by message kind, so a head-kind
 * message of another class still fails.
 */
#include "fcport/FrameParts.h"

#include <string>

#include "messages/MessageOwnership.h"
#include "sim/ExactCast.h"
#include "sim/cModule.h"

namespace {

[[noreturn]] void refuse(const cModule* mod, cMessage* msg, const char* what)
{
    // The name is copied first so that the error text does not depend on the message once it has
    // gone to discard_message.
    const std::string name = msg->name();
    discard_message(msg);
    mod->error("ERROR: %s is not a %s", name.c_str(), what);
}

template <class Part>
Part* as_part(const cModule* mod, cMessage* msg, const char* className)
{
    if (auto* part = exact_cast<Part>(msg))
        return part;
    // refuse is [[noreturn]], so nothing needs to be returned after it.
    refuse(mod, msg, className);
}

} // namespace

FcFrameHead* as_head_checked(const cModule* mod, cMessage* msg)
{
    return as_part<FcFrameHead>(mod, msg, "FcFrameHead");
}

FcFramePayload* as_payload_checked(const cModule* mod, cMessage* msg)
{
    return as_part<FcFramePayload>(mod, msg, "FcFramePayload");
}

FcFrameTail* as_tail_checked(const cModule* mod, cMessage* msg)
{
    return as_part<FcFrameTail>(mod, msg, "FcFrameTail");
}

FrameAnswer* as_answer_checked(const cModule* mod, cMessage* msg)
{
    return as_part<FrameAnswer>(mod, msg, "FrameAnswer");
}

FrameAnswer* new_frame_answer(const char* name, int kind, unsigned long frmGid)
{
    auto* answer = new FrameAnswer(name, kind);
    answer->setLength(0);
    answer->setFrmGid(frmGid);
    return answer;
}

unsigned long frame_gid_checked(const cModule* mod, cMessage* part)
{
    switch (part->kind()) {
    case FC_FRAME_HEAD: return as_head_checked(mod, part)->getFrmGid();
    case FC_FRAME_PAYLOAD: return as_payload_checked(mod, part)->getFrmGid();
    case FC_FRAME_TAIL: return as_tail_checked(mod, part)->getFrmGid();
    // A kind other than the three frame kinds, such as a FrameAnswer passed here, is refused.
    default: refuse(mod, part, "frame part");
    }
}
