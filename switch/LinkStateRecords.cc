/*
 * Fixed-size slot tables searched from the start: create or assign fills every slot as invalid,
 * add marks the lowest invalid slot valid, and find returns the first valid slot whose key
 * matches.
 */
#include "switch/LinkStateRecords.h"

void LsrTable::create(int slots, int ldSlots)
{
    ldSlots_ = static_cast<std::size_t>(ldSlots);
    // Every slot starts invalid with no descriptors. A record gets its ldSlots_ descriptors only
    // when add hands it to a domain.
    records_.assign(static_cast<std::size_t>(slots), LinkStateRecord{});
}

LinkStateRecord* LsrTable::find(std::uint32_t domain)
{
    for (LinkStateRecord& r : records_)
        if (r.valid && r.domain == domain)
            return &r;
    return nullptr;
}

const LinkStateRecord* LsrTable::find(std::uint32_t domain) const
{
    // The const overload reuses the non-const search, which only reads the slots.
    return const_cast<LsrTable*>(this)->find(domain);
}

LinkStateRecord* LsrTable::add(std::uint32_t domain)
{
    for (LinkStateRecord& r : records_)
        if (!r.valid) {
            r.valid = true;
            r.domain = domain;
            // The descriptors are reset on every take, so a reused slot carries no links from the
            // domain that held it before.
            r.lds.assign(ldSlots_, LinkDescriptor{});
            return &r;
        }
    return nullptr;
}

int LinkStateRecord::valid_links() const
{
    int n = 0;
    for (const LinkDescriptor& ld : lds)
        n += ld.valid ? 1 : 0;
    return n;
}

int LsrTable::count() const
{
    int n = 0;
    for (const LinkStateRecord& r : records_)
        n += r.valid ? 1 : 0;
    return n;
}

RoutingEntry* RoutingTable::add()
{
    for (RoutingEntry& e : entries_)
        if (!e.valid) {
            e.valid = true;
            return &e;
        }
    return nullptr;
}

const RoutingEntry* RoutingTable::find(std::uint32_t domain) const
{
    for (const RoutingEntry& e : entries_)
        if (e.valid && e.dest == domain)
            return &e;
    return nullptr;
}
