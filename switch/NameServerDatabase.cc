/*
 * Keeps the entries in a vector that grows on demand up to capacity_. A dropped entry is reset to
 * the default, unused with role 255, and add takes it again before growing. registered_ rises only
 * through count_registration and falls for each dropped entry with a known role.
 */
#include "switch/NameServerDatabase.h"

void NameServerDatabase::create(int size)
{
    // Nothing is reserved here. The limit takes effect in add, once no freed entry is left.
    capacity_ = size;
    entries_.clear();
    registered_ = 0;
}

NsDbEntry* NameServerDatabase::add(std::uint32_t portId)
{
    // With capacity 2 and entries [A used, B freed], add returns B's slot and the vector stays at
    // two entries.
    for (NsDbEntry& e : entries_)
        if (!e.used) {
            e = NsDbEntry{portId, UNIDENTIFIED, true};
            return &e;
        }
    if (static_cast<int>(entries_.size()) >= capacity_)
        return nullptr;
    // Growth may reallocate the vector, so pointers from earlier add or find calls do not outlive
    // it.
    entries_.push_back(NsDbEntry{portId, UNIDENTIFIED, true});
    return &entries_.back();
}

const NsDbEntry* NameServerDatabase::find(std::uint32_t portId) const
{
    for (const NsDbEntry& e : entries_)
        if (e.used && e.portId == portId)
            return &e;
    return nullptr;
}

NsDbEntry* NameServerDatabase::find(std::uint32_t portId)
{
    return const_cast<NsDbEntry*>(static_cast<const NameServerDatabase*>(this)->find(portId));
}

int NameServerDatabase::drop_registered(std::uint32_t portId)
{
    int n = 0;
    for (NsDbEntry& e : entries_)
        if (e.used && e.portId == portId && e.fcpFeature != UNIDENTIFIED) {
            e = NsDbEntry{};
            --registered_;
            ++n;
        }
    return n;
}

bool NameServerDatabase::drop_first_registered(std::uint32_t portId)
{
    for (NsDbEntry& e : entries_)
        if (e.used && e.portId == portId && e.fcpFeature != UNIDENTIFIED) {
            e = NsDbEntry{};
            --registered_;
            return true;
        }
    return false;
}

// With feature 255, this counts the used entries whose role is not yet identified.
int NameServerDatabase::used_with(int feature) const
{
    int n = 0;
    for (const NsDbEntry& e : entries_)
        n += e.used && e.fcpFeature == feature ? 1 : 0;
    return n;
}
