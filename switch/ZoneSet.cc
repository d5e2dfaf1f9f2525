/*
 * Keeps zones in the order they are first named, creating a zone on its first mention and reusing
 * it afterwards, within the capacities set by create. The look-ups scan linearly and skip entries
 * not marked used: shared_zone matches addresses, and peers_of matches module paths.
 */
#include "switch/ZoneSet.h"

#include <algorithm>

void ZoneSet::create(int maxZoneNum, int maxZoneMem)
{
    maxZoneNum_ = maxZoneNum;
    maxZoneMem_ = maxZoneMem;
    // Clears any earlier zones, so a new read starts from an empty set.
    zones_.clear();
}

Zone* ZoneSet::zone_named(const std::string& name)
{
    for (Zone& z : zones_)
        if (z.name == name)
            return &z;
    // Existing names are matched first, so a zone already held is still found when the set is at
    // maxZoneNum; only a new name is refused.
    if (static_cast<int>(zones_.size()) >= maxZoneNum_)
        return nullptr;
    zones_.push_back(Zone{name, {}, true});
    return &zones_.back();
}

ZoneSet::AddResult ZoneSet::add_member(const std::string& zoneName, const std::string& modulePath, long portId)
{
    Zone* zone = zone_named(zoneName);
    if (!zone)
        return AddResult::NO_FREE_ZONE;
    // A path already in the zone keeps its slot and takes the new address, so a repeat never
    // counts against maxZoneMem.
    for (ZoneMember& m : zone->members)
        if (m.used && m.name == modulePath) {
            m.portId = portId;
            return AddResult::OVERWRITTEN;
        }
    if (static_cast<int>(zone->members.size()) >= maxZoneMem_)
        return AddResult::ZONE_FULL;
    zone->members.push_back({modulePath, portId, true});
    return AddResult::ADDED;
}

bool ZoneSet::shared_zone(std::uint32_t a, std::uint32_t b) const
{
    for (const Zone& z : zones_) {
        if (!z.used)
            continue;
        bool hasA = false, hasB = false;
        for (const ZoneMember& m : z.members) {
            if (!m.used)
                continue;
            // The flags build up over all members; when a equals b, one matching member sets both.
            hasA = hasA || static_cast<std::uint32_t>(m.portId) == a;
            hasB = hasB || static_cast<std::uint32_t>(m.portId) == b;
        }
        if (hasA && hasB)
            return true;
    }
    return false;
}

std::set<std::string> ZoneSet::peers_of(const std::string& member) const
{
    std::set<std::string> peers;
    for (const Zone& z : zones_) {
        if (!z.used)
            continue;
        const bool holds = std::any_of(z.members.begin(), z.members.end(),
                                       [&](const ZoneMember& m) { return m.used && m.name == member; });
        if (holds)
            for (const ZoneMember& m : z.members)
                if (m.used && m.name != member)
                    peers.insert(m.name);
    }
    return peers;
}
