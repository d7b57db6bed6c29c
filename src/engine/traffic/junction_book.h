#pragma once
// Who may cross which junction. A car asks before it enters; cars are let in first come,
// first served, and a car may join those already inside only when it follows them (the same
// lane in, the same lane out), so crossing paths never share the junction.
#include <cstdint>
#include <map>
#include <vector>

namespace tg::traffic {

using CarId = std::uint64_t;

class JunctionBook {
  public:
    // Whether the car may enter now. A car that may not is queued and keeps its place.
    bool request(int junction, CarId car, int from_lane, int to_lane);
    bool holds(int junction, CarId car) const;
    // The car leaves the junction (inside or queued).
    void release(int junction, CarId car);
    void release_all(CarId car);
    std::size_t inside(int junction) const;

  private:
    struct Entry {
        CarId car;
        int from;
        int to;
    };
    struct Junction {
        std::vector<Entry> inside;
        std::vector<Entry> queue;
    };
    static bool follows(const Entry& e, const std::vector<Entry>& inside);

    std::map<int, Junction> junctions_;
};

}  // namespace tg::traffic
