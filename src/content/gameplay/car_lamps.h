#pragma once
// The vehicles' lamps: glowing lenses over the lamps of the car, truck and trailer models. The
// traffic cars' head and tail lamps and the player's tail and marker lamps are lit in the dark
// weathers (the night, and the rain with its storm); the player's head lamps and indicators
// glow when the truck switches them on.
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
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

// Shows a vehicle's night lamps (its `Lamps` child) only while the level's weather is dark.
class DarkWeatherLamps : public Component {
  public:
    Ref<Object> lamps;

  protected:
    void start() override;
};

// The trailer models' shapes, which put their marker lamps in different places.
enum class TrailerBody { BoxVan, Tanker, Flatbed };

// The player truck's lenses: head lamps and indicators lit by the truck's own switches (its
// controller's materials), tail lamps lit in the dark weathers.
void add_truck_lamps(Object& truck, VehicleController& controller);
// A trailer's tail lamps, side markers and (on a box van) top corner markers, lit in the dark
// weathers.
void add_trailer_lamps(Object& trailer, TrailerBody body);

}  // namespace tg::content
