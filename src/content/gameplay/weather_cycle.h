#pragma once
// The storm that comes with the rain weather. Choosing rain gives a grey sky at once; a few
// seconds after the weather sets in the first drops fall and the rain builds into a storm with
// lightning, which holds for a minute, eases off, leaves a dry minute under the clouds and
// comes back. The other weathers keep their sky as chosen: the cycle never starts there.
#include "platform/object.h"
#include "platform/ref.h"
#include "world/weather.h"

namespace tg {
class GameManager;
}

namespace tg::content {

struct CityLooks;

// Starts the weather cycle at its rain once the game has switched the rain weather on and the
// rain sky's look is on the streets.
class RainWeatherCycle : public Component {
  public:
    static constexpr int kFramesForTheLook = 2;  // the street look follows the sky a frame later

    Ref<Object> rainWeather;  // the rain the game switches on for the rain weather
    Ref<WeatherController> weather;

    bool started() const { return started_; }

  protected:
    void update() override;

  private:
    int frames_since_rain_ = 0;
    bool started_ = false;
};

void build_weather_cycle(World& world, GameManager& manager, const CityLooks& looks);

}  // namespace tg::content
