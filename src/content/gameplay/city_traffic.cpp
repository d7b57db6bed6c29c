#include "content/gameplay/city_traffic.h"

namespace tg::content {

TrafficLaneGraph traffic_lanes(const CityLayout& city) {
    TrafficLaneGraph graph;
    const int rows = city.settings().rows + 1;
    graph.lanes.reserve(city.lanes().size());
    for (const Lane& lane : city.lanes()) {
        graph.lanes.push_back({lane.start, lane.end, lane.next, lane.to.col * rows + lane.to.row});
    }
    return graph;
}

}  // namespace tg::content
