#pragma once

#include <map>
#include <string>
#include <vector>

class cModule;

// The soonest ways over the cables from one port to every port it reaches:
// a frame crosses each cable at the cable's delay and passes from one port
// of a switch to any other of the same switch. A login and its answer take
// at least the round trip of the way between the two N_Ports, whatever the
// fabric's routing chooses, and only over cables that are there.
class CableRoutes {
  public:
    explicit CableRoutes(cModule* from);

    bool reaches(cModule* port) const { return steps_.count(port) != 0; }
    // The seconds there and back along the soonest way; 0 when unreached.
    double round_trip(cModule* port) const;
    // The switches the way crosses, in order from the first port.
    std::vector<cModule*> switches_to(cModule* port) const;
    // The ports the way passes, in order, both ends included.
    std::vector<cModule*> ports_to(cModule* port) const;
    // Every port the search reached, the first one included, in the order
    // it found them.
    const std::vector<cModule*>& reached() const;

  private:
    struct Step {
        double roundTrip = 0;
        cModule* before = nullptr; // the port the way came from
    };
    std::map<cModule*, Step> steps_;
    std::vector<cModule*> found_;
};

// "; the round trip between Velmora.DataCtr1.Dev1.Chip[1].NxPort[2] and
// Velmora.DataCtr3.Dev3.Chip[0].NxPort[0] through Sw6, Sw11 is 6.671 ms at
// the soonest (1000 km of cable)", or empty when `peer` is null or unreached
// or the way has no length.
// The kilometres come from the root's light_speed.
std::string route_round_trip_text(cModule* root, const CableRoutes& routes, cModule* port, cModule* peer);
