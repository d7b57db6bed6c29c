#pragma once
// The city's lanes as the traffic package drives them.
#include "content/gameplay/city.h"
#include "platform/traffic.h"

namespace tg::content {

// One traffic lane per city lane, in the same order; lanes entering a crossing share its
// junction number.
TrafficLaneGraph traffic_lanes(const CityLayout& city);

}  // namespace tg::content
