#include "content/gameplay/city_traffic.h"

#include "level/level_triggers.h"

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

void TrafficCarCollisions::update() {
    auto* traffic = get_component<TrafficController>();
    // Cars only come from spawning: with no new one since the last look, all are fitted.
    if (!traffic || traffic->cars_spawned() == fitted_up_to_) return;
    fitted_up_to_ = traffic->cars_spawned();
    for (TrafficCar* car : traffic->cars()) {
        if (!car->get_component<CollissionDetection>()) {
            car->object().add_component<CollissionDetection>();
        }
    }
}

}  // namespace tg::content
