/*
 * Builds and tears down the module tree, and keeps each module's parameters, gates and submodules.
 * A module adds itself to its parent's submodule list and to the simulation's registry when it is
 * constructed. When it is destroyed it undoes both, after deleting its children. Parameters and
 * gate vectors each sit in a vector, with a NameIndex mapping names to positions. Gate ids pack
 * the vector slot and the element index, so gate(int) decodes them with no search. The static
 * set-up pointer, managed through SetUpScope, names the module whose constructor or initialize()
 * is running.
 */
#include "sim/cModule.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "sim/AllocationRescue.h"
#include "sim/cException.h"
#include "sim/cSimulation.h"

// SetUpScope saves and restores both statics. nextInSetUp_ is set by a scope opened with no
// module, so that the next cModule constructed takes the set-up role.
cModule* cModule::inSetUp_ = nullptr;
bool cModule::nextInSetUp_ = false;

cModule::cModule(const char* name, cModule* parent) : cObject(name), parent_(parent)
{
    // The flag is cleared at once, so a submodule constructed inside this module's constructor
    // does not take the set-up role from it.
    if (nextInSetUp_) {
        inSetUp_ = this; // the members made after this base belong to it
        nextInSetUp_ = false;
    }
    if (parent_)
        parent_->addSubmodule(this);
    id_ = simulation.registerModule(this);
}

cModule::~cModule()
{
    // A module destroyed while it is still in set-up must not remain the owner of objects made
    // later.
    if (inSetUp_ == this)
        inSetUp_ = nullptr;
    // Children go first, newest first, so that nothing points at a deleted parent.
    while (!submodules_.empty()) {
        // Each child's destructor calls removeSubmodule() on this module, which erases it, so the
        // list shrinks by one per pass. Taking the back makes that reverse search hit on its first
        // step.
        cModule* child = submodules_.back();
        delete child; // removes itself from submodules_
    }
    // Gates and parameters are owned here and are freed only after every child is gone.
    for (GateVector& v : gateVectors_)
        for (cGate* g : v.gates)
            delete g;
    for (cPar* p : params_)
        delete p;
    if (parent_)
        parent_->removeSubmodule(this);
    simulation.deregisterModule(this);
}

// Searches from the end, so a child removed by its parent's destructor is found at once. A module
// not in the list is ignored. std::next(it).base() turns the reverse iterator into a forward one
// at the same element.
void cModule::removeSubmodule(cModule* mod)
{
    // Children go last first when their parent goes.
    auto it = std::find(submodules_.rbegin(), submodules_.rend(), mod);
    if (it != submodules_.rend())
        submodules_.erase(std::next(it).base());
}

std::string cModule::fullName() const
{
    // Index -1 marks a module outside any vector: "host" stays "host", while index 3 gives
    // "host[3]".
    if (index_ < 0)
        return name();
    return std::string(name()) + "[" + std::to_string(index_) + "]";
}

std::string cModule::fullPath() const
{
    // Recurses up the parents: "c[2]" under "b" under "net" gives "net.b.c[2]".
    return parent_ ? parent_->fullPath() + "." + fullName() : fullName();
}

void cModule::setIndex(int index, int vectorSize)
{
    index_ = index;
    vectorSize_ = vectorSize;
}

cModule* cModule::submodule(const char* name, int index) const
{
    // A vector's modules are made one after another, so the one asked for
    // is first looked for as far past the first of its name as their
    // indices differ: a look-up in a vector of thousands costs no scan.
    const size_t n = submodules_.size();
    for (size_t i = 0; i < n; ++i) {
        const cModule* first = submodules_[i];
        if (std::strcmp(first->name(), name) != 0)
            continue;
        // Example: if the first "port" is at position 2 with index 0, index 5 is tried at position
        // 7. For a scalar, with -1 on both sides, the first match itself is tried.
        const size_t guess = i + static_cast<size_t>(index - first->index_);
        // The index >= first->index_ test keeps the guess from stepping below the first element.
        // The name test rejects a different module sitting at that position.
        if (index >= first->index_ && guess < n && submodules_[guess]->index_ == index &&
            std::strcmp(submodules_[guess]->name(), name) == 0)
            return submodules_[guess];
        // Only the first module with this name is used as the anchor; on a miss the full scan
        // below decides.
        break;
    }
    for (cModule* m : submodules_)
        if (m->index_ == index && std::strcmp(m->name(), name) == 0)
            return m;
    return nullptr;
}

cModule* cModule::moduleByRelativePath(const char* path) const
{
    const cModule* m = this;
    const char* p = path;
    // An empty path yields this module itself. The walk stops as soon as a step finds no
    // submodule, and the result is then null.
    while (m && *p) {
        const char* end = std::strchr(p, '.');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        std::string step(p, len);
        int index = -1;
        size_t bracket = step.find('[');
        // "Chip[0]" splits into the name "Chip" and index 0. A '[' without a closing ']' at the
        // end, or bracket text that readIndex() rejects, gives null. A step without brackets looks
        // for a scalar (index -1).
        if (bracket != std::string::npos) {
            if (step.back() != ']' || !readIndex(step.substr(bracket + 1, step.size() - bracket - 2), index))
                return nullptr;
            step.resize(bracket);
        }
        m = m->submodule(step.c_str(), index);
        p += len;
        if (*p == '.')
            ++p;
    }
    return const_cast<cModule*>(m);
}

bool cModule::readIndex(const std::string& text, int& index)
{
    // At most ten digits keep std::stoll from overflowing, and digits alone exclude signs and
    // spaces. "9999999999" passes this test but fails the next.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long value = std::stoll(text);
    if (value > std::numeric_limits<int>::max())
        return false;
    index = static_cast<int>(value);
    return true;
}

std::string cModule::ownIndexPath(const std::string& path)
{
    // Each run of decimal digits loses its leading zeros, but a run of zeros alone keeps one:
    // "DataCtr01.NxPort[007]" becomes "DataCtr1.NxPort[7]", and "[000]" becomes "[0]".
    std::string own;
    own.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        const size_t digits = std::min(path.find_first_not_of("0123456789", i), path.size());
        if (digits == i) {
            own += path[i++];
            continue;
        }
        size_t first = path.find_first_not_of('0', i);
        // For the run "00", no nonzero digit lies before the run's end, so first moves back to its
        // last zero.
        if (first >= digits)
            first = digits - 1;
        own.append(path, first, digits - first);
        i = digits;
    }
    return own;
}

cPar& cModule::par(int index)
{
    if (index < 0 || index >= params())
        error("Parameter index %d out of range", index);
    return *params_[index];
}

cPar& cModule::par(const char* name)
{
    int i = parIndex_.find(name);
    if (i < 0)
        error("Unknown parameter named %s", name);
    return *params_[i];
}

cPar& cModule::addPar(const char* name)
{
    // A name already present returns the existing parameter, so declaring it twice adds nothing.
    // The new name maps to the position the parameter takes in params_.
    int i = parIndex_.find(name);
    if (i >= 0)
        return *params_[i];
    cPar* p = new cPar(name);
    p->setOwner(this);
    parIndex_.insert(name, static_cast<int>(params_.size()));
    params_.push_back(p);
    return *p;
}

void cModule::readInputParams()
{
    for (cPar* p : params_)
        if (p->isInput())
            simulation.readInputParameter(*p);
}

int cModule::findGateVector(const char* name) const
{
    return gateIndex_.find(name);
}

void cModule::addGate(const char* name, char type, bool isVector)
{
    if (findGateVector(name) >= 0)
        error("Gate %s declared twice", name);
    int slot = static_cast<int>(gateVectors_.size());
    // gatesChanged() runs before the list grows. A scalar gate gets its single element at once,
    // with id slot << 16 and index 0. A vector starts empty until setGateSize() is called.
    gatesChanged();
    gateVectors_.push_back(GateVector{{}, name, type, isVector});
    gateIndex_.insert(name, slot);
    if (!isVector)
        gateVectors_.back().gates.push_back(new cGate(name, type, this, slot << 16, 0, false));
}

void cModule::setGateSize(const char* name, int size)
{
    int slot = findGateVector(name);
    if (slot < 0)
        error("Gate vector %s not found", name);
    GateVector& v = gateVectors_[slot];
    if (!v.isVector)
        error("Gate %s is not a vector", name);
    // The 0xFFFF cap keeps each element index within the low 16 bits of its id: slot 2, element 5
    // has id 0x20005 (131077).
    if (size < 0 || size > 0xFFFF)
        error("Gate vector size %d of %s out of range", size, name);
    gatesChanged();
    // Shrinking deletes from the end and growing appends, so the elements that remain keep their
    // ids.
    while (static_cast<int>(v.gates.size()) > size) {
        delete v.gates.back();
        v.gates.pop_back();
    }
    while (static_cast<int>(v.gates.size()) < size) {
        int i = static_cast<int>(v.gates.size());
        v.gates.push_back(new cGate(name, v.type, this, slot << 16 | i, i, true));
    }
    cGate::topologyChanged();
}

int cModule::gateSize(const char* name) const
{
    int slot = findGateVector(name);
    // An unknown name gives 0, and a scalar gate counts as 1.
    if (slot < 0)
        return 0;
    const GateVector& v = gateVectors_[slot];
    return v.isVector ? static_cast<int>(v.gates.size()) : 1;
}

int cModule::findGate(const char* name, int index) const
{
    const cGate* g = gateInVector(findGateVector(name), index);
    return g ? g->id() : -1;
}

cGate* cModule::gateInVector(int slot, int index) const
{
    if (slot < 0)
        return nullptr;
    const GateVector& v = gateVectors_[slot];
    // A scalar gate accepts index 0 or any negative index. A vector element needs an index within
    // the vector's current size.
    if (!v.isVector)
        return index <= 0 ? v.gates[0] : nullptr;
    if (index < 0 || index >= static_cast<int>(v.gates.size()))
        return nullptr;
    return v.gates[index];
}

cGate* cModule::gate(const char* name, int index) const
{
    int id = findGate(name, index);
    // Goes through the id, so the name look-up and gate(int) resolve to the same element.
    return id < 0 ? nullptr : gate(id);
}

std::vector<cGate*> cModule::allGates() const
{
    std::vector<cGate*> all;
    for (const GateVector& v : gateVectors_)
        all.insert(all.end(), v.gates.begin(), v.gates.end());
    return all;
}

void cModule::buildInside()
{
    doBuildInside();
}

void cModule::checkInternalConnections() const
{
    for (cGate* g : allGates()) {
        // For this module's own gates only the inner side is checked: an input must lead on inside
        // (toGate), and an output must be fed from inside (fromGate). For submodules only the
        // outer side is checked.
        bool inside = g->isInput() ? g->toGate() != nullptr : g->fromGate() != nullptr;
        if (!inside)
            error("Gate %s is not connected to any submodule", g->fullPath().c_str());
    }
    for (cModule* m : submodules_) {
        for (cGate* g : m->allGates()) {
            if (!g->isConnectedOutside())
                error("Gate %s is not connected", g->fullPath().c_str());
        }
    }
}

void cModule::callInitialize()
{
    if (initialized_)
        return;
    // initialized_ is set before initialize() runs, so a second call does nothing, even after
    // initialize() threw.
    initialized_ = true;
    // During initialize(), this module is the one in set-up. The previous owner comes back when
    // setUp goes out of scope, also on an exception.
    SetUpScope setUp(this);
    try {
        initialize();
    } catch (const std::bad_alloc&) {
        // An allocation failure becomes a cRuntimeError naming this module, the module count and
        // the minimum stack size. It adds the limit that AllocationRescue reports, when there is
        // one.
        const std::string limit = AllocationRescue::refusingLimit();
        throw cRuntimeError(opp_format("Not enough memory to set up the module, one of %d modules each with a stack of "
                                       "min-stack-size = %zu bytes (in [General]): %s%sa smaller min-stack-size, or "
                                       "a smaller setting that sizes its tables, would fit",
                                       simulation.lastModuleId() + 1, simulation.minStackSize(), limit.c_str(),
                                       limit.empty() ? "" : "; "),
                            fullPath());
    }
}

void cModule::callFinish()
{
    finish();
}

void cModule::error(const char* fmt, ...) const
{
    va_list ap;
    va_start(ap, fmt);
    // The message is formatted printf-style and thrown with this module's path, so the call never
    // returns.
    std::string text = opp_vformat(fmt, ap);
    va_end(ap);
    throw cRuntimeError(text, fullPath());
}

void cModule::endSimulation() const
{
    // A normal end is signalled by throwing, with the module's path in the text, so the caller's
    // code after this never runs.
    throw cTerminationException("endSimulation() called by " + fullPath());
}

void cModule::addWatch(const char* name, std::function<std::string()> text)
{
    // Watches stay in registration order; a repeated name keeps its first position.
    for (Watch& w : watches_)
        if (w.name == name) {
            w.text = std::move(text); // registered again: the newest stands
            return;
        }
    watches_.push_back({name, std::move(text)});
}
