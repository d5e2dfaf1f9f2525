/*
 * Keeps the registries of module interfaces, module types and networks, and creates modules from a
 * type. A module type finds its interface by name each time it creates a module. That interface's
 * parameters and gates are added only after the factory has constructed the module, so its
 * constructor sees none of them. While a ModuleTypeSubstitution lives, findModuleType returns the
 * type registered under its replacement name instead of the one asked for.
 */
#include "sim/cModuleType.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "sim/AllocationRescue.h"
#include "sim/StackArena.h"
#include "sim/cModule.h"
#include "sim/cSimulation.h"

cRegistry<cModuleInterface> modinterfaces("Module interface");
cRegistry<cModuleType> modtypes("Module type");
cRegistry<cNetworkType> networks("Network");

namespace {

// A function-local static is built on first use, so a substitution created during static
// initialization finds the list ready.
std::vector<std::pair<std::string, std::string>>& substitutions()
{
    static std::vector<std::pair<std::string, std::string>> list;
    return list;
}

} // namespace

ModuleTypeSubstitution::ModuleTypeSubstitution(const char* name, const char* by)
{
    substitutions().emplace_back(name, by);
}

ModuleTypeSubstitution::~ModuleTypeSubstitution()
{
    // Pops the last entry rather than its own, so substitutions must end in reverse order of their
    // creation, as nested scopes do.
    substitutions().pop_back();
}

cModuleType* findModuleType(const char* name)
{
    const auto& list = substitutions();
    // Searches newest first, so a later substitution for the same name overrides an earlier one.
    // The replacement name is looked up as it is, without being substituted again.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->first == name)
            return modtypes.find(it->second.c_str());
    return modtypes.find(name);
}

cNetworkType* findNetwork(const char* name)
{
    return networks.find(name);
}

cModuleInterface::cModuleInterface(const char* name, const sDescrItem* items) : cObject(name)
{
    // The item list ends with kind 'E'. A gate name ending in "[]" declares a vector, so "port[]"
    // becomes the vector "port", while a name of just "[]" stays scalar.
    for (const sDescrItem* it = items; it->kind != 'E'; ++it) {
        switch (it->kind) {
        case 'M': machines_.push_back(it->name); break;
        // A parameter with no types gets an empty type string.
        case 'P': params_.push_back(ParamDecl{it->name, it->types ? it->types : ""}); break;
        case 'G': {
            std::string gate = it->name;
            bool isVector = gate.size() > 2 && gate.compare(gate.size() - 2, 2, "[]") == 0;
            if (isVector)
                gate.resize(gate.size() - 2);
            gates_.push_back(GateDecl{gate, it->dir, isVector});
            break;
        }
        default: throwError("Bad item kind '%c' in module interface %s", it->kind, name);
        }
    }
}

void cModuleInterface::addParametersGatesTo(cModule* mod) const
{
    for (const ParamDecl& p : params_) {
        cPar& par = mod->addPar(p.name.c_str());
        par.setDeclaredType(p.types.c_str());
        // Every declared parameter starts as an input, to be read later by readInputParams().
        par.setInput(true);
    }
    for (const GateDecl& g : gates_)
        mod->addGate(g.name.c_str(), g.dir, g.isVector);
}

cModuleInterface* cModuleType::moduleInterface() const
{
    return modinterfaces.find(interfaceName_.c_str());
}

cModule* cModuleType::create(const char* name, cModule* parent) const
{
    cModuleInterface* iface = moduleInterface();
    if (!iface)
        throwError("Module interface %s not found", interfaceName_.c_str());
    // The module's constructor makes itself the module in set-up, so that its
    // members are known as its own; the one before is back once it is made.
    cModule::SetUpScope setUp(nullptr);
    cModule* mod = nullptr;
    try {
        // Any other exception from the factory passes through unchanged, and the set-up scope is
        // restored on the way out.
        mod = factory_(name, parent);
    } catch (const std::bad_alloc&) {
        // Mostly the stacks: every simple module maps one of min-stack-size.
        // The limit that refused the stack's mapping, where one did.
        std::string limit = StackArena::refusingLimit();
        // The stack arena's limit is preferred and AllocationRescue's is the fallback. When
        // neither reports one, the message leaves the limit out.
        if (limit.empty())
            limit = AllocationRescue::refusingLimit();
        throw cRuntimeError(
            opp_format("Not enough memory to create the module %s, module %d of the network, each module with a stack "
                       "of min-stack-size = %zu bytes (in [General]): %s%sa smaller min-stack-size, or fewer ports, "
                       "peer ports, LUNs or disks in the settings that count them, would fit",
                       name, simulation.lastModuleId() + 2, simulation.minStackSize(), limit.c_str(),
                       limit.empty() ? "" : "; "),
            parent ? parent->fullPath() : std::string());
    }
    mod->setModuleType(const_cast<cModuleType*>(this));
    // The type and the interface's parameters and gates are attached only once construction has
    // succeeded.
    iface->addParametersGatesTo(mod);
    return mod;
}

cModule* cModuleType::createScheduleInit(const char* name, cModule* parent) const
{
    // buildInside() runs only after create() has added the parameters and gates. The new subtree
    // is then handed to the simulation to be started.
    cModule* mod = create(name, parent);
    mod->buildInside();
    simulation.startCreatedModules(mod);
    return mod;
}
