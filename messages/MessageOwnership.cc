#include "messages/MessageOwnership.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "messages/MsgSubclass_m.h"
#include "sim/MessagePool.h"
#include "sim/ObjectAddress.h"

namespace {

// What an owning field names.
enum class Carried {
    MESSAGE, // a message or record object, discarded with what it owns in turn
    STRING,  // a file name, a new char[]
    ROUTE    // a route, made by new_route or extend_route
};

// One field through which a message class owns an object. `take` returns the
// address the field holds when the message owns what it names (0 otherwise)
// and clears the field, so that nothing is freed twice.
struct OwnedField {
    const std::type_info& messageClass;
    Carried carried;
    long (*take)(cMessage* msg);
};

template <class T>
long take_context(cMessage* msg)
{
    auto* carrier = static_cast<T*>(msg);
    const long address = carrier->getHasCtxPtr() ? carrier->getCtxPtr() : 0;
    carrier->setHasCtxPtr(false);
    carrier->setCtxPtr(0);
    return address;
}

long take_record_context(cMessage* msg)
{
    LocalFrameActive& record = static_cast<LocFrmOk*>(msg)->getLocFrmActive();
    const long address = record.hasCtxPtr ? record.ctxPtr : 0;
    record.hasCtxPtr = false;
    record.ctxPtr = 0;
    return address;
}

long take_record_route(cMessage* msg)
{
    LocalFrameActive& record = static_cast<LocFrmOk*>(msg)->getLocFrmActive();
    const long address = record.rtPathPtr;
    record.rtPathPtr = 0;
    return address;
}

// A field that holds an address whenever the message owns what it names:
// its address, the field cleared.
template <class T, auto get, auto set>
long take_address(cMessage* msg)
{
    auto* carrier = static_cast<T*>(msg);
    const long address = (carrier->*get)();
    (carrier->*set)(0);
    return address;
}

constexpr unsigned char FSPF_LSU = 0x15;

long take_link_state_name(cMessage* msg)
{
    if (static_cast<FspfPacket*>(msg)->getCmdCode() != FSPF_LSU)
        return 0;
    return take_address<FspfPacket, &FspfPacket::getLsuFileNamePtr, &FspfPacket::setLsuFileNamePtr>(msg);
}

// The answer-file names of a completion (REPORT LUNS, INQUIRY): each
// completion carries its own copy of the names, whatever the LUN controller
// that wrote the files does with its own.
template <class T>
constexpr auto take_lun_list_name = take_address<T, &T::getLunListPtr, &T::setLunListPtr>;
template <class T>
constexpr auto take_lun_wwn_name = take_address<T, &T::getLunWwnPtr, &T::setLunWwnPtr>;

const OwnedField ownedFields[] = {
    {typeid(FcSeqPayload), Carried::MESSAGE, take_context<FcSeqPayload>},
    {typeid(FcFrameHead), Carried::MESSAGE, take_context<FcFrameHead>},
    {typeid(FcFrameHead), Carried::ROUTE,
     take_address<FcFrameHead, &FcFrameHead::getRtPathPtr, &FcFrameHead::setRtPathPtr>},
    {typeid(LocFrmOk), Carried::MESSAGE, take_record_context},
    {typeid(LocFrmOk), Carried::ROUTE, take_record_route},
    {typeid(FcpIu), Carried::MESSAGE, take_address<FcpIu, &FcpIu::getCdbPtr, &FcpIu::setCdbPtr>},
    {typeid(FcGsPacket), Carried::STRING,
     take_address<FcGsPacket, &FcGsPacket::getGidFtFileNamePtr, &FcGsPacket::setGidFtFileNamePtr>},
    {typeid(FspfPacket), Carried::STRING, take_link_state_name},
    {typeid(SendCmdComp), Carried::STRING, take_lun_list_name<SendCmdComp>},
    {typeid(SendCmdComp), Carried::STRING, take_lun_wwn_name<SendCmdComp>},
    {typeid(FcpIu), Carried::STRING, take_lun_list_name<FcpIu>},
    {typeid(FcpIu), Carried::STRING, take_lun_wwn_name<FcpIu>},
    {typeid(CmdCompRecvd), Carried::STRING, take_lun_list_name<CmdCompRecvd>},
    {typeid(CmdCompRecvd), Carried::STRING, take_lun_wwn_name<CmdCompRecvd>},
};

// Whatever the kernel frees on its own (the event list and the queues at the
// end of a run) goes the same way.
const bool kernelDisposesThroughTheTable = [] {
    cMessage::setDisposer([](cMessage* msg) { discard_message(msg); });
    return true;
}();

void free_carried(Carried carried, long address)
{
    switch (carried) {
    case Carried::MESSAGE: discard_message(object_at<cMessage>(address)); break;
    case Carried::STRING: delete[] object_at<char>(address); break;
    case Carried::ROUTE: free_route(address); break;
    }
}

constexpr size_t kOwnedFields = sizeof(ownedFields) / sizeof(ownedFields[0]);
using OwnedRows = std::uint16_t;
static_assert(kOwnedFields <= 16, "a class's owned fields are one bit each of a 16-bit word");

OwnedRows rows_of(const std::type_info& messageClass)
{
    OwnedRows rows = 0;
    for (size_t i = 0; i < kOwnedFields; ++i)
        if (ownedFields[i].messageClass == messageClass)
            rows = static_cast<OwnedRows>(rows | 1u << i);
    return rows;
}

// Which rows of the table a message class has, one bit a row. A message is
// discarded for nearly every event, and comparing type_info objects of
// different classes compares their names: the answer for each class is
// remembered by the address of its type_info, in a table that keeps every
// class once seen (a run discards messages of a few dozen classes), so that
// two busy classes never take each other's place.
OwnedRows owned_fields_of(const std::type_info& messageClass)
{
    struct Slot {
        const std::type_info* messageClass = nullptr;
        OwnedRows rows = 0;
    };
    constexpr size_t SLOTS = 128;
    static Slot slots[SLOTS];
    size_t i = (reinterpret_cast<std::uintptr_t>(&messageClass) >> 3) % SLOTS;
    for (size_t probes = 0; probes < SLOTS; ++probes, i = (i + 1) % SLOTS) {
        Slot& slot = slots[i];
        if (slot.messageClass == &messageClass)
            return slot.rows;
        if (!slot.messageClass) {
            slot = {&messageClass, rows_of(messageClass)};
            return slot.rows;
        }
    }
    return rows_of(messageClass);
}

} // namespace

bool discard_message(cMessage* msg)
{
    if (!msg)
        return false;
    bool freed = false;
    if (msg->encapsulatedMsg())
        freed = discard_message(msg->decapsulate());
    const unsigned rows = owned_fields_of(typeid(*msg));
    for (size_t i = 0; rows >> i; ++i) {
        if (!(rows >> i & 1u))
            continue;
        const OwnedField& field = ownedFields[i];
        if (const long address = field.take(msg)) {
            free_carried(field.carried, address);
            freed = freed || field.carried == Carried::MESSAGE;
        }
    }
    delete msg;
    return freed;
}

bool delete_context(bool hasCtxPtr, long ctxPtr)
{
    if (!hasCtxPtr || ctxPtr == 0)
        return false;
    discard_message(object_at<cMessage>(ctxPtr));
    return true;
}

bool release_record(LocalFrameActive& record)
{
    const bool freed = delete_context(record.hasCtxPtr, record.ctxPtr);
    record.hasCtxPtr = false;
    record.ctxPtr = 0;
    free_route(record.rtPathPtr);
    record.rtPathPtr = 0;
    return freed;
}

namespace {

// A route: its Domain_IDs in order, after a header of its size and room, in
// one block of the message pool. A switch appends in place while there is
// room; a full route moves to a block of twice the room, so that a frame's
// cost per switch stays the same however far it has come.
struct Route {
    std::uint32_t size;
    std::uint32_t capacity;

    long* hops() { return reinterpret_cast<long*>(this + 1); }
    static size_t bytes(std::uint32_t capacity) { return sizeof(Route) + capacity * sizeof(long); }
};
static_assert(sizeof(Route) % alignof(long) == 0, "the hops follow the header aligned");

constexpr std::uint32_t FIRST_CAPACITY = 4;

Route* make_route(std::uint32_t size, std::uint32_t capacity)
{
    auto* route = static_cast<Route*>(MessagePool::allocate(Route::bytes(capacity)));
    route->size = size;
    route->capacity = capacity;
    return route;
}

} // namespace

long new_route(int hopNum)
{
    if (hopNum <= 0)
        return 0;
    const auto size = static_cast<std::uint32_t>(hopNum);
    Route* route = make_route(size, std::max(size, FIRST_CAPACITY));
    std::fill_n(route->hops(), size, 0L);
    return object_address(route);
}

long extend_route(long rtPathPtr, long domainId)
{
    Route* route = rtPathPtr ? object_at<Route>(rtPathPtr) : make_route(0, FIRST_CAPACITY);
    if (route->size == route->capacity) {
        Route* larger = make_route(route->size, route->capacity * 2);
        std::copy_n(route->hops(), route->size, larger->hops());
        free_route(rtPathPtr);
        route = larger;
    }
    route->hops()[route->size++] = domainId;
    return object_address(route);
}

long* route_at(long rtPathPtr)
{
    return rtPathPtr ? object_at<Route>(rtPathPtr)->hops() : nullptr;
}

void free_route(long rtPathPtr)
{
    if (Route* route = object_at<Route>(rtPathPtr))
        MessagePool::release(route, Route::bytes(route->capacity));
}
