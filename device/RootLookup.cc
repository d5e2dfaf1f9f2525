/*
 * Finds the nearest ancestor holding a rootFlag parameter, stopping the run when there is none.
 */
#include "device/RootLookup.h"

#include "sim/cModule.h"

cModule* find_root(const cModule* module)
{
    cModule* m = module->parentModule();
    while (m && m->findPar("rootFlag") < 0)
        m = m->parentModule();
    if (!m)
        module->error("No module above this one has the parameter rootFlag");
    return m;
}
