#pragma once
// The traffic cars' head and tail lamps: glowing lenses over the lamps of the car models, lit
// in the dark weathers (the night, and the rain with its storm).
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/world.h"

namespace tg::content {

// Gives every traffic car its lit lamps while the level's weather is dark.
class TrafficCarLamps : public Component {
  public:
    static constexpr const char* kLampsName = "Lamps";

    Ref<TrafficController> traffic;
    bool lit = false;  // the level's weather is dark; read from the chosen weather at start
    MaterialPtr head_lamp;
    MaterialPtr tail_lamp;

    // Whether a weather (0 day, 1 night, 2 rain, 3 snow) has the cars drive with lamps on.
    static bool dark_weather(int weather);

  protected:
    void start() override;
    void late_update() override;

  private:
    void fit_lamps(Object& car);
};

// Puts the lamps on the scene's traffic (call after the traffic is built).
TrafficCarLamps& build_car_lamps(World& world, TrafficController& traffic);

}  // namespace tg::content
