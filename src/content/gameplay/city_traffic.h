#pragma once
// The city's lanes as the traffic package drives them.
#include "content/gameplay/city.h"
#include "platform/object.h"
#include "platform/traffic.h"

namespace tg::content {

// One traffic lane per city lane, in the same order; lanes entering a crossing share its
// junction number.
TrafficLaneGraph traffic_lanes(const CityLayout& city);

// On the traffic's object: every car the traffic puts on the road carries CollissionDetection,
// so that the truck running into a car brings the angry voice as a wall does. The traffic
// package builds its cars itself; each new one is fitted in the frame it appears.
class TrafficCarCollisions : public Component {
  protected:
    void update() override;

  private:
    int fitted_up_to_ = 0;  // the traffic's spawn count when every car last had one
};

}  // namespace tg::content
