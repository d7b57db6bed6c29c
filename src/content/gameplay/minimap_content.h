#pragma once
// The minimap on the driving screen and the route line it shares with the driving view.
//
// The map is the picture of a camera that trails the truck from above, drawn into a small
// texture and shown by a raw image on the HUD. Tapping the map enlarges it over the middle of
// the screen; its close button shrinks it back. The truck shows on the map as an arrow that
// only the minimap camera sees. The route is a line found on a navigation mesh of the leg's own
// streets, from the truck to where the leg ends, redrawn on every physics step.
#include <string>
#include <vector>

#include "content/gameplay/city.h"
#include "platform/minimap.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "world/minimap.h"

namespace tg::content {

class WeatherLighting;

// What only the minimap camera draws: the icons on the map.
inline constexpr int kMinimapLayer = 30;

// Draws the minimap camera only while the map is on screen (hidden with the HUD during
// cutscenes and panels).
class MinimapCameraSwitch : public Component {
  public:
    Ref<Camera> minimapCamera;

  protected:
    void on_enable() override;
    void on_disable() override;
};

// Keeps the map's own layer out of the view of every camera but the maps' (those that carry a
// keeper), cameras that come with a truck included, so the map's icons never show in the
// driving, cab or cutscene views.
class MinimapLayerKeeper : public Component {
  protected:
    void late_update() override;

  private:
    std::vector<Camera*> cameras_;  // kept for its room
};

// Clears the air while the full-screen map's panel is open, and brings the weather's fog back
// when it closes. The fog is measured from each camera, so from the map's height the whole city
// would lie in the rain's or the snow's haze; the panel's shade hides the driving view.
class ClearAirUnderMap : public Component {
  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    Ref<WeatherLighting> lighting_;  // whose look holds the weather's fog
};

// Keeps a map icon over the player's truck, turned the way it heads.
class FollowPlayerTruck : public Component {
  public:
    float height = 6;  // above the truck's roof, below the minimap camera

  protected:
    void late_update() override;
};

// Starts a route at the player's truck each time the route is switched on (the truck is
// spawned while the level runs, after the scene is built).
class RouteFromPlayerTruck : public Component {
  public:
    Ref<GpsHandler> gps;

  protected:
    void on_enable() override;
};

// The small map, pinned bottom right beside the pedals, its markers, buttons and camera.
// Call while the scene is built, with the HUD's object.
MiniMapController& build_minimap(World& world, Object& hud);

// The full-screen map over the driving screen, opened by the map button beside the small map:
// the city seen from straight above, the route and the truck's arrow on it, with buttons to
// zoom, to come back over the truck and to close. Call while the scene is built, after
// build_minimap, with the HUD's object (the map closes with it) and the canvas the map's
// panel tops.
FullScreenMap& build_full_screen_map(World& world, Object& hud, Object& canvas,
                                     const CityLayout& city);

// The route line of one leg along `route` (the leg's crossings) to `target`, switched off until
// the level shows it. `restyle` is the scrolling look it takes a second after it appears.
Object& build_route_line(World& world, std::string name, Object& parent, const CityLayout& city,
                         const std::vector<Crossing>& route, Object* target, Color colour,
                         const MaterialPtr& restyle);

// Builds the streets a route line finds its way on now (while the scene loads), not in the
// frame the line first appears.
void prepare_route_line(Object& route_line);

// The look of the route lines once restyled: chevrons that flow towards the target.
MaterialPtr route_line_material();

}  // namespace tg::content
