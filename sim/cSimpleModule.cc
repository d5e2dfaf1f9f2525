/*
 * Runs a module's activity() as a coroutine and carries its sends and self-messages to the event
 * list. The constructor picks up a stack from the module's block, and makeCoroutine() builds the
 * coroutine that enters activity() through run(). waitForMessage() suspends the coroutine until
 * the kernel leaves a message in delivered_; receive() and wait() build on it with one reusable
 * time-out message, and wait() parks early arrivals in putAside_. Sends look up routes in two
 * small caches, by gate id (stamped with the topology version) and by gate name. When a cache
 * misses, out-of-line paths work out the route or report why the send is refused. Every accepted
 * send or schedule ends in post(), which stamps the message and inserts it into the event list;
 * the destructor unwinds a suspended activity() by resuming it with unwinding_ set.
 */
#include "sim/cSimpleModule.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

#include "sim/AddressSanitizer.h"
#include "sim/ModuleStackBlock.h"
#include "sim/StaticText.h"
#include "sim/cException.h"
#include "sim/cSimulation.h"

#ifdef VELMORA_ASAN
// The sanitizer keeps watching modules made on its own heap.
constexpr bool kModulesInStackBlocks = false;
#else
// The choice is fixed at compile time, so operator new and operator delete test the same constant
// and always pair the same allocator.
constexpr bool kModulesInStackBlocks = true;
#endif

cSimpleModule::cSimpleModule(const char* name, cModule* parent, unsigned stackSize)
    : cModule(name, parent), stackSize_(stackSize)
{
    // When stackOf() finds no block stack for this module, blockStack_ is set to null, and
    // makeCoroutine() then allocates a stack of its own.
    if (!ModuleStackBlock::stackOf(this, blockStack_, blockStackSize_, blockGuarded_))
        blockStack_ = nullptr;
}

void* cSimpleModule::operator new(size_t size)
{
    return kModulesInStackBlocks ? ModuleStackBlock::allocate(size) : ::operator new(size);
}

void cSimpleModule::operator delete(void* p)
{
    if (kModulesInStackBlocks)
        ModuleStackBlock::release(p);
    else
        ::operator delete(p);
}

cSimpleModule::~cSimpleModule()
{
    // A module that started but has not returned from activity() still has live frames on its
    // coroutine stack; releasing the coroutine without unwinding would skip the destructors of
    // those locals.
    if (started_ && !ended_) {
        // Unwind the suspended activity() so that its locals are destroyed.
        if (simulation.running_ == this)
            std::terminate(); // a module cannot delete itself from its own activity()
        // The deleter's coroutine is saved in unwinder_. When resumed with unwinding_ set,
        // waitForMessage() throws cStackCleanupException, run() catches it, sets ended_ and
        // switches back to unwinder_, and control returns here with running_ restored.
        cSimpleModule* wasRunning = simulation.running_;
        unwinder_ = Coroutine::current();
        unwinding_ = true;
        simulation.running_ = this;
        Coroutine::switchTo(&coroutine_);
        simulation.running_ = wasRunning;
    }
    // Released only after the unwinding above, since the switch back into activity() needs the
    // coroutine's stack.
    coroutine_.release();
    // delivered_ can still hold a message the kernel handed over but activity() never took.
    cMessage::dispose(delivered_);
    for (cMessage* msg : putAside_)
        cMessage::dispose(msg);
    // The time-out may still be on the event list from an unfinished receive() or wait(), so it is
    // taken off before it is freed.
    if (timeoutMsg_) {
        simulation.messageQueue().remove(timeoutMsg_);
        delete timeoutMsg_;
    }
}

void cSimpleModule::makeCoroutine()
{
    // A second call does nothing, so an existing coroutine is never rebuilt.
    if (coroutine_.made())
        return;
    // Example: a declared 16384 with a run minimum of 32768 gives needed = 32768; the block stack
    // is used only if it holds at least that much, otherwise a new stack of exactly 32768 bytes is
    // made.
    const size_t needed = std::max<size_t>(stackSize_, simulation.minStackSize());
    if (blockStack_ && blockStackSize_ >= needed)
        coroutine_.make(&cSimpleModule::run, this, blockStack_, blockStackSize_, blockGuarded_, fullPath());
    else
        coroutine_.make(&cSimpleModule::run, this, needed, fullPath());
}

void cSimpleModule::run(void* self)
{
    auto* mod = static_cast<cSimpleModule*>(self);
    // Every exception is caught here so that none leaves the coroutine; errors reach the main loop
    // through pendingError_, which cSimulation::run() rethrows after control is back on the main
    // stack.
    try {
        mod->activity();
    } catch (cEndModuleException&) {
    } catch (cStackCleanupException&) {
    } catch (cTerminationException& e) {
        // A termination request stops the whole run with END_SIMULATION rather than counting as an
        // error.
        simulation.stop(RunOutcome::END_SIMULATION, e.reason());
    } catch (cRuntimeError&) {
        simulation.pendingError_ = std::current_exception();
    } catch (std::bad_alloc&) {
        // Even the memory held back for the end was not enough: the run
        // ends at once, with what its modules hold.
        simulation.stopForRefusedMemory(mod);
    } catch (std::exception& e) {
        simulation.pendingError_ =
            std::make_exception_ptr(cRuntimeError(std::string("Unexpected exception: ") + e.what(), mod->fullPath()));
    }
    // Once ended_ is set, the kernel treats any later message for this module as an error.
    mod->ended_ = true;
    // The entry function never returns: it keeps switching away, to the deleter while unwinding or
    // to the main loop otherwise, so any later resume switches away again.
    for (;;) {
        if (mod->unwinding_) {
            Coroutine::switchTo(mod->unwinder_);
        } else {
            simulation.returnToMain();
        }
    }
}

cMessage* cSimpleModule::waitForMessage()
{
    // takeNextEvent() stores the next message in its target's delivered_. If that target is this
    // module, it keeps running with no switch at all; otherwise control moves straight to the
    // target's coroutine, or to main when null (the run stops).
    cSimpleModule* next = simulation.takeNextEvent();
    if (next != this) {
        if (next)
            simulation.transferTo(next);
        else
            simulation.returnToMain();
        // Resumed by whoever delivered us a message, or by our deleter.
        if (unwinding_)
            throw cStackCleanupException();
    }
    // Clearing delivered_ leaves the destructor to dispose only of messages that activity() never
    // received.
    cMessage* msg = delivered_;
    delivered_ = nullptr;
    return msg;
}

cMessage* cSimpleModule::takePutAside()
{
    cMessage* msg = putAside_.front();
    putAside_.pop_front();
    // putAsideCount_ must always equal putAside_'s length, because receive() tests only the count.
    --putAsideCount_;
    return msg;
}

cMessage* cSimpleModule::receive(simtime_t timeout)
{
    // Put-aside messages are returned before any time-out is scheduled, so taking one costs no
    // event.
    if (putAsideCount_ != 0)
        return takePutAside();
    // The negated comparison also rejects NaN, since NaN >= 0 is false.
    if (!(timeout >= 0) || !std::isfinite(timeout))
        error("receive(): time-out %g is negative or not finite", timeout);
    if (!timeoutMsg_)
        timeoutMsg_ = new cMessage("timeout");
    scheduleAt(simTime() + timeout, timeoutMsg_);
    cMessage* msg = waitForMessage();
    // The time-out fired and its delivery already took it off the event list, so it stays
    // allocated for reuse and null is returned.
    if (msg == timeoutMsg_)
        return nullptr;
    // Another message came first; without cancelling, the pending time-out would later arrive as
    // an unexpected message.
    cancelEvent(timeoutMsg_);
    return msg;
}

void cSimpleModule::wait(simtime_t t)
{
    // As in receive(), the negated test also rejects NaN.
    if (!(t >= 0) || !std::isfinite(t))
        error("wait(): delay %g is negative or not finite", t);
    if (!timeoutMsg_)
        timeoutMsg_ = new cMessage("timeout");
    scheduleAt(simTime() + t, timeoutMsg_);
    // Every message except the time-out is parked in arrival order. Example: if A then B arrive
    // during wait(5), the next two receive() calls return A, then B.
    for (;;) {
        cMessage* msg = waitForMessage();
        if (msg == timeoutMsg_)
            return;
        putAside_.push_back(msg);
        ++putAsideCount_;
    }
}

simtime_t cSimpleModule::simTime() const
{
    return simulation.simTime();
}

size_t cSimpleModule::stackSize() const
{
    // Before makeCoroutine() this is the size that would be asked for; afterwards it is the
    // coroutine's actual stack, which is larger when a bigger block stack was taken.
    return coroutine_.made() ? coroutine_.stackSize() : std::max<size_t>(stackSize_, simulation.minStackSize());
}

void cSimpleModule::end()
{
    // run() catches this exception and ends activity() as if it had returned.
    throw cEndModuleException();
}

void cSimpleModule::sendError(const char* what, cMessage* msg) const
{
    error("%s: message (%s)%s %s", what, msg->className(), msg->name(),
          msg->isScheduled() ? "is already scheduled or on its way" : "cannot be sent");
}

void cSimpleModule::refuse(cMessage* msg, const char* fmt, ...) const
{
    // The message was handed over; the run ends, so it is the kernel's to free.
    cMessage::dispose(msg);
    va_list ap;
    va_start(ap, fmt);
    std::string text = opp_vformat(fmt, ap);
    va_end(ap);
    // The error carries the module's path so that the report names the sending module.
    throw cRuntimeError(text, fullPath());
}

void cSimpleModule::refuseRoute(cMessage* msg, const cGate* from) const
{
    const cGate* last = from->destinationGate();
    // destinationGate() follows the connections; getting the same gate back means nothing is
    // connected to it.
    if (last == from)
        refuse(msg, "send(): gate %s is not connected", from->fullName().c_str());
    refuse(msg, "send(): the path from gate %s does not end at a simple module: it ends at gate %s of module %s",
           from->fullName().c_str(), last->fullName().c_str(), last->ownerModule()->fullPath().c_str());
}

cGate* cSimpleModule::namedGate(const char* gateName, int index)
{
    // The address bits above the lowest three pick one of the kNamedGates slots; two names that
    // land in the same slot simply replace each other.
    NamedGate& slot = namedGates_[(reinterpret_cast<uintptr_t>(gateName) >> 3) % kNamedGates];
    // A literal never changes; any other address may hold another name by
    // now, hence the text.
    if (slot.name == gateName && (slot.literal || std::strcmp(slot.text, gateName) == 0))
        return gateInVector(slot.vector, index);
    // On a miss the full look-up runs; an unknown name is not cached, so it is looked up again on
    // every call.
    const int vector = findGateVector(gateName);
    if (vector < 0)
        return nullptr;
    // For a literal only the address is kept (a length of 0 copies just the terminator). Other
    // names are stored as text so that a different string later at the same address is caught.
    // Names of kText characters or more are never cached.
    const bool literal = StaticText::contains(gateName);
    const size_t length = literal ? 0 : std::strlen(gateName);
    if (length < NamedGate::kText) {
        slot.name = gateName;
        slot.vector = vector;
        slot.literal = literal;
        std::memcpy(slot.text, literal ? "" : gateName, length + 1);
    }
    // The index is applied after the cache, so all elements of one vector share one slot.
    return gateInVector(vector, index);
}

void cSimpleModule::sendDelayed(cMessage* msg, simtime_t delay, const char* gateName, int index)
{
    cGate* g = namedGate(gateName, index);
    if (!g) {
        if (index >= 0)
            refuse(msg, "send(): no gate %s[%d]", gateName, index);
        refuse(msg, "send(): no gate %s", gateName);
    }
    sendDelayed(msg, delay, g);
}

void cSimpleModule::gatesChanged()
{
    // Clearing both caches sends the next send through a full look-up. The name cache carries no
    // version stamp, so clearing it here is what keeps it in step with the gates.
    for (GateById& slot : gatesById_)
        slot = GateById{};
    for (NamedGate& slot : namedGates_)
        slot = NamedGate{};
}

bool cSimpleModule::learnRoute(GateById& slot, int id)
{
    cGate* g = gate(id);
    if (!g || !g->isOutput())
        return false;
    double pathDelay = 0;
    // Only output gates whose route gives a finite, non-negative total delay are cached; the
    // comparison also rejects NaN.
    if (!g->route(pathDelay) || !(pathDelay >= 0 && pathDelay <= DBL_MAX))
        return false;
    // The slot keeps the destination ids and the current topology version, so a later send by id
    // checks two integers instead of following the path.
    slot = GateById{id, g->routeModuleId(), g->routeGateId(), GateById::current(), pathDelay, g};
    return true;
}

// The common send, on a route the module has used before, calls nothing but
// the event list, so that it saves no registers; the rest is out of line.
void cSimpleModule::sendDelayed(cMessage* msg, simtime_t delay, int gateId)
{
    const GateById& slot = gateSlot(gateId);
    // Any doubt (another gate in the slot, an older topology, a null or already scheduled message,
    // a negative, infinite or NaN delay) goes to sendByNewRoute(). Example: at time 10, a delay of
    // 0.5 and a cached path delay of 0.2 give an arrival at 10.7.
    if (slot.id != gateId || slot.version != GateById::current() || !msg || msg->isScheduled() ||
        !(delay >= 0 && delay <= DBL_MAX))
        return sendByNewRoute(msg, delay, gateId);
    post(msg, simulation.simTime() + delay + slot.delay, gateId, slot.routeModuleId, slot.routeGateId);
}

void cSimpleModule::sendByNewRoute(cMessage* msg, simtime_t delay, int gateId)
{
    GateById& slot = gateSlot(gateId);
    const bool known = slot.id == gateId && slot.version == GateById::current();
    // A route that is not cached and cannot be learned goes to the gate-pointer overload, whose
    // own checks end in the specific error.
    if (!known && !learnRoute(slot, gateId)) {
        cGate* g = gate(gateId);
        if (!g)
            refuse(msg, "send(): no gate with id %d", gateId);
        sendDelayed(msg, delay, g); // refuses, saying why
        return;
    }
    // With a valid slot, the only failures left concern the message or the delay.
    if (!msg || msg->isScheduled() || !(delay >= 0 && delay <= DBL_MAX))
        refuseSend(msg, delay, slot.gate);
    post(msg, simulation.simTime() + delay + slot.delay, gateId, slot.routeModuleId, slot.routeGateId);
}

void cSimpleModule::sendDelayed(cMessage* msg, simtime_t delay, cGate* g)
{
    const double pathDelay = g->cachedRouteDelay();
    // The gate's own cached route is used; a route older than the current topology, one with no
    // destination, or a bad delay falls to sendOnStaleRoute().
    if (!msg || msg->isScheduled() || !g->isOutput() || !g->routeIsCurrent() || !g->cachedRouteDestination() ||
        !(delay >= 0 && delay <= DBL_MAX && pathDelay >= 0 && pathDelay <= DBL_MAX))
        return sendOnStaleRoute(msg, delay, g);
    post(msg, simulation.simTime() + delay + pathDelay, g->id(), g->routeModuleId(), g->routeGateId());
}

void cSimpleModule::sendOnStaleRoute(cMessage* msg, simtime_t delay, cGate* g)
{
    double pathDelay = 0;
    // route() is computed only when the message and the gate pass, so a send refused for those
    // reasons never walks the path.
    cGate* dest = msg && !msg->isScheduled() && g->isOutput() ? g->route(pathDelay) : nullptr;
    // One test for every way a send can be refused; refuseSend() tells which.
    if (!dest || !(delay >= 0 && delay <= DBL_MAX && pathDelay >= 0 && pathDelay <= DBL_MAX))
        refuseSend(msg, delay, g);
    post(msg, simulation.simTime() + delay + pathDelay, g->id(), g->routeModuleId(), g->routeGateId());
}

void cSimpleModule::refuseSend(cMessage* msg, simtime_t delay, cGate* g) const
{
    // A null or already scheduled message is reported through error() rather than refuse(), so
    // nothing is disposed; a scheduled message still belongs to the event list.
    if (!msg)
        error("send(): null message");
    if (msg->isScheduled())
        sendError("send()", msg);
    if (!g->isOutput())
        refuse(msg, "send(): %s is not an output gate", g->fullName().c_str());
    if (!(delay >= 0) || !std::isfinite(delay))
        refuse(msg, "sendDelayed(): delay %g is negative or not finite", delay);
    double pathDelay;
    if (!g->route(pathDelay))
        refuseRoute(msg, g);
    // Reaching this line means the route exists but its summed delay failed the range test, for
    // example by being infinite or NaN.
    refuse(msg, "send(): the connections from gate %s add up to a delay of %g", g->fullName().c_str(), pathDelay);
}

void cSimpleModule::scheduleAt(simtime_t t, cMessage* msg)
{
    const simtime_t now = simulation.simTime();
    // t >= now rejects past times and NaN; t <= DBL_MAX rejects +infinity.
    if (!msg || msg->isScheduled() || !(t >= now && t <= DBL_MAX))
        refuseSchedule(t, msg);
    // A self-message has no sending gate (-1), is addressed to this module, and has no arrival
    // gate.
    post(msg, t, -1, id(), -1);
}

void cSimpleModule::post(cMessage* msg, simtime_t arrival, int fromGateId, int toModuleId, int toGateId)
{
    msg->senderModuleId_ = id();
    msg->senderGateId_ = fromGateId;
    msg->sent_ = simulation.simTime();
    msg->arrival_ = arrival;
    msg->arrivalModuleId_ = toModuleId;
    msg->arrivalGateId_ = toGateId;
    // A message passed on at the current time is mostly the next event or
    // close to it: the line its delivery reads of the receiver is asked for
    // while this module goes on.
    if (arrival == msg->sent_)
        if (const cModule* to = simulation.module(toModuleId))
            __builtin_prefetch(&static_cast<const cSimpleModule*>(to)->delivered_);
    simulation.insertEvent(msg);
}

void cSimpleModule::refuseSchedule(simtime_t t, cMessage* msg) const
{
    if (!msg)
        error("scheduleAt(): null message");
    if (msg->isScheduled())
        sendError("scheduleAt()", msg);
    if (!std::isfinite(t))
        refuse(msg, "scheduleAt(): event time %g is not finite", t);
    // Only a finite time earlier than now gets this far.
    refuse(msg, "scheduleAt(): event time %g is in the past (now %g)", t, simulation.simTime());
}

cMessage* cSimpleModule::cancelEvent(cMessage* msg)
{
    // A null or unscheduled message is returned unchanged, so a second cancel has no further
    // effect.
    if (msg && msg->isScheduled())
        simulation.messageQueue().remove(msg);
    return msg;
}
