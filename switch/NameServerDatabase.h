#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimTime.h"

// The name-server database of a switch: the N_Ports of the fabric with
// their FCP role (0 target, 1 initiator, 255 not yet identified), and the
// count of registered entries (used, role 0 or 1).
//
// The switch that owns a port numbers the port's registrations for the
// whole run, from 1; every SW_RSCN about the port carries the number of the
// registration it tells of, and an entry keeps the newest number it was told
// and when it took it. An entry learned from a port list, and news of a
// domain's loss about one, have none (NO_REGISTRATION).
struct NsDbEntry {
    static constexpr std::uint32_t NO_REGISTRATION = 0;

    std::uint32_t portId = 0;
    std::uint8_t fcpFeature = 255;
    bool used = false;
    std::uint32_t registration = NO_REGISTRATION;
    simtime_t registeredAt = 0;
};

class NameServerDatabase {
  public:
    static constexpr std::uint8_t UNIDENTIFIED = 255;

    // Entries are made as N_Ports come, up to `size`; a freed one is taken
    // again first.
    void create(int size);
    // Takes the first unused entry with role 255; null when none is left.
    NsDbEntry* add(std::uint32_t portId);
    // The first used entry of `portId`, or null.
    NsDbEntry* find(std::uint32_t portId);
    const NsDbEntry* find(std::uint32_t portId) const;
    // Frees every used entry of `portId` whose role is known; returns how many.
    int drop_registered(std::uint32_t portId);
    // Frees the first used entry of `portId` whose role is known.
    bool drop_first_registered(std::uint32_t portId);
    void count_registration() { ++registered_; }

    const std::vector<NsDbEntry>& entries() const { return entries_; }
    int registered() const { return registered_; }
    int used_with(int feature) const;

  private:
    std::vector<NsDbEntry> entries_;
    int capacity_ = 0;
    int registered_ = 0;
};
