#include "content/gameplay/minimap_content.h"

#include <algorithm>
#include <memory>

#include "content/gameplay/weather_lighting.h"
#include "content/shared/ui_builders.h"
#include "level/game_manager.h"
#include "platform/nav.h"
#include "world/cameras.h"

namespace tg::content {

namespace {

// Canvas units of the 1920 x 1080 reference; offsets from the bottom right corner. The small
// map sits left of the pedals and the cruise button, above the bottom banner and right of the
// big start button, a spot that stays free on screens from 4:3 to 20:9.
constexpr Vec2 kBottomRight{1, 0};
constexpr Vec2 kMapSize{240, 240};
constexpr float kMapFrame = 6;
constexpr Vec2 kSmallPlace{-525, 235};
// Over the middle of the screen, between the top banner (180) and the bottom one (100), low
// enough to clear the top banner on the widest phones.
constexpr Vec2 kHugePlace{-960, 443};
constexpr float kHugeScale = 2.7f;
// Sized for the big view, the only one that shows it.
constexpr Vec2 kCloseSize{40, 40};

// A picture small enough to cost little, sharp enough for a map of this size.
constexpr int kMapTexturePixels = 256;

// The minimap camera trails the truck this high and this far behind it, so that at the small
// view's tilt (46.5 degrees) the truck sits in the middle of the map; low and short-sighted
// enough to draw only the blocks around the truck (the map's pass costs about a fifth of a
// frame on software GL).
constexpr float kCameraHeight = 38;
constexpr float kCameraDistance = 36;
constexpr float kCameraFarClip = 170;
// The minimap shows the streets, the blocks and the route: its buildings need none of their
// balconies, awnings or signs, which in its small picture cost as much to draw as the rest.
constexpr float kCameraDetail = 1.0f / 3;

// The full-screen map fills the screen between the top banner (180) and the bottom one (100);
// its picture has the shape of that space, sharp enough on a 720-line screen.
constexpr float kTopBannerHeight = 180;
constexpr float kBottomBannerHeight = 100;
constexpr Vec2 kFullMapSize{1640, 1080 - kTopBannerHeight - kBottomBannerHeight - 40};
constexpr int kFullMapPixelsHigh = 512;
// Its camera looks straight down from this high over the point it shows.
constexpr float kFullMapLensHeight = 250;
constexpr float kFullMapButton = 110;
// The button that opens it, just over the small map's top right corner (the big start button
// reaches the left one on 4:3 screens).
constexpr float kOpenButton = 96;
constexpr Vec2 kOpenButtonPlace{kSmallPlace.x + (kMapSize.x - kOpenButton) / 2,
                                kSmallPlace.y + (kMapSize.y + kOpenButton) / 2 + 10};

// The route: wide enough to read on the map, lying just over the road (the path's corners are
// already a little above the ground), under the trucks rather than through them.
constexpr float kRouteWidth = 2.4f;
constexpr float kRouteLift = 0.05f;
// The route's mesh reaches a little over the kerbs, where the trailer waits and the pickup
// places the truck, and keeps this far inside its own edge.
constexpr float kRouteOverKerb = 1.0f;
constexpr float kRouteEdgeClearance = 0.5f;

MaterialPtr unlit(std::string name, Color colour) {
    auto m = std::make_shared<Material>(std::move(name));
    m->color = colour;
    m->unlit = true;
    return m;
}

void on_layer(Object& o, int layer) {
    o.set_layer(layer);
    for (std::size_t i = 0; i < o.child_count(); ++i) on_layer(o.child(i), layer);
}

Camera& build_minimap_camera(World& world, const TexturePtr& picture) {
    Object& o = world.create_object("MinimapCamera");
    o.transform().set_euler_angles(MiniMapController::kDefaultCameraAngles);
    auto& camera = o.add_component<Camera>();
    camera.set_field_of_view(MiniMapController::kDefaultFieldOfView);
    camera.set_far_clip(kCameraFarClip);
    camera.set_near_clip(1);
    camera.set_detail(kCameraDetail);
    camera.set_target_texture(picture);
    camera.set_clear(CameraClear::SolidColor);
    camera.set_background(Color::rgba8(120, 124, 118));
    camera.set_depth(-10);
    camera.set_enabled(false);  // the map panel switches it on while it shows
    auto& follow = o.add_component<FollowFromAbove>();
    follow.height = kCameraHeight;
    follow.distance = kCameraDistance;
    o.add_component<MinimapLayerKeeper>();
    return camera;
}

Object& build_truck_icon(World& world) {
    Object& icon = world.create_object("PlayerIcon");
    const float s = MiniMapController::kDefaultIconScale;
    icon.transform().set_local_scale({s, s, s});
    icon.add_component<FollowPlayerTruck>();
    Object& arrow = world.create_object("Arrow", &icon);
    arrow.transform().set_local_scale({0.22f, 1, 0.3f});
    arrow.transform().set_local_position({0, 0, -0.15f});  // centred on the truck
    auto& look = arrow.add_component<MeshRenderer>();
    look.set_primitive(PrimitiveKind::Arrow);
    look.set_material(unlit("PlayerIconLook", Color::rgba8(40, 150, 255)));
    look.set_cast_shadows(false);
    on_layer(icon, kMinimapLayer);
    return icon;
}

RectTransform& marker(World& world, const char* name, Object& hud, Vec2 place, float scale) {
    Object& o = make_rect(world, name, hud, {0, 0}, kMapSize);
    pin(o, kBottomRight, place);
    o.transform().set_local_scale({scale, scale, 1});
    return *o.get_component<RectTransform>();
}

// The streets of a leg as walkable ground, crossings included.
void add_leg_streets(NavMeshSurface& surface, const CityLayout& city,
                     const std::vector<Crossing>& route) {
    const float half = city.settings().road / 2 + kRouteOverKerb;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        const Vec3 a = city.crossing(route[i]), b = city.crossing(route[i + 1]);
        const Vec3 lo{std::min(a.x, b.x) - half, 0, std::min(a.z, b.z) - half};
        const Vec3 hi{std::max(a.x, b.x) + half, 0, std::max(a.z, b.z) + half};
        surface.add_ground_rect(lo, hi);
    }
}

}  // namespace

void ClearAirUnderMap::on_enable() {
    const GameManager* manager = GameManager::instance.get();
    Object* env = manager ? manager->EnvironmentObject.get() : nullptr;
    lighting_ = env ? env->get_component<WeatherLighting>() : nullptr;
    if (lighting_) RenderSettings::of(world()).fog = false;
}

void ClearAirUnderMap::on_disable() {
    // Once the city's lighting is gone (the scene is ending) it has put back the day's air.
    if (const WeatherLighting* lighting = lighting_.get())
        RenderSettings::of(world()).fog = lighting->current().fog;
    lighting_ = nullptr;
}

Camera& build_full_map_lens(World& world, Object& point, const TexturePtr& picture) {
    Object& o = world.create_object("MapLens", &point);
    o.transform().set_local_position({0, kFullMapLensHeight, 0});
    o.transform().set_euler_angles({90, 0, 0});
    auto& lens = o.add_component<Camera>();
    lens.set_orthographic(true);
    lens.set_orthographic_size(FullScreenMap::kDefaultZoom);
    lens.set_near_clip(1);
    lens.set_far_clip(kFullMapLensHeight + 60);
    lens.set_target_texture(picture);
    lens.set_clear(CameraClear::SolidColor);
    // Beyond the city's ground: the dark of the map's edge, not a colour that reads as land.
    lens.set_background(Color::rgba8(34, 40, 50));
    lens.set_depth(-9);
    lens.set_enabled(false);  // the map switches it on while it is open
    o.add_component<MinimapLayerKeeper>();
    return lens;
}

Button& full_map_button(World& world, const char* name, Object& parent,
                        Vec2 offset_from_top_right) {
    Button& b = make_button(world, name, parent, {0, 0}, {kFullMapButton, kFullMapButton}, "",
                            Color::white());
    pin(b.object(), {1, 1}, offset_from_top_right);
    b.set_sprite(sprite(name));
    return b;
}

// ---- components ---------------------------------------------------------------------------

void MinimapCameraSwitch::on_enable() {
    if (minimapCamera) minimapCamera->set_enabled(true);
}

void MinimapCameraSwitch::on_disable() {
    if (minimapCamera) minimapCamera->set_enabled(false);
}

void MinimapLayerKeeper::late_update() {
    const std::uint32_t map_only = 1u << kMinimapLayer;
    RenderSystem::of(world()).cameras(cameras_);
    for (Camera* camera : cameras_) {
        if (!camera->get_component<MinimapLayerKeeper>() && (camera->culling_mask() & map_only))
            camera->set_culling_mask(camera->culling_mask() & ~map_only);
    }
}

void FollowPlayerTruck::late_update() {
    GameManager* manager = GameManager::instance.get();
    Object* truck = manager ? manager->SelectedPlayerTruck.get() : nullptr;
    if (!truck) return;
    const Transform& t = truck->transform();
    transform().set_position(t.position() + Vec3::up() * height);
    transform().set_euler_angles({0, t.euler_angles().y, 0});
}

void RouteFromPlayerTruck::on_enable() {
    GameManager* manager = GameManager::instance.get();
    if (gps && manager) gps->From = manager->SelectedPlayerTruck;
}

// ---- builders -----------------------------------------------------------------------------

MiniMapController& build_minimap(World& world, Object& hud) {
    auto picture =
        std::make_shared<Texture>(Texture{"MinimapTexture", kMapTexturePixels, kMapTexturePixels});
    Camera& camera = build_minimap_camera(world, picture);

    Object& controller_object = world.create_object("MiniMapController", &hud);
    auto& map = controller_object.add_component<MiniMapController>();
    map.MinimapCamera = camera.object();
    map.PlayerIcon.emplace_back(build_truck_icon(world));

    map.DefaultPositionOfMinimap = marker(world, "DefaultPositionOfMinimap", hud, kSmallPlace, 1);
    map.HugePositionOfMinimap = marker(world, "HugePositionOfMinimap", hud, kHugePlace, kHugeScale);

    Object& panel = make_rect(world, "MainMinimapObject", hud, {0, 0}, kMapSize);
    pin(panel, kBottomRight, kSmallPlace);
    Image& frame = panel.add_component<Image>();
    frame.set_color(Color::rgba8(24, 28, 36, 230));
    frame.set_raycast_target(false);
    panel.add_component<MinimapCameraSwitch>().minimapCamera = camera;
    map.MainMinimapObject = *panel.get_component<RectTransform>();

    const Vec2 inner = kMapSize - Vec2{2 * kMapFrame, 2 * kMapFrame};
    Object& image = make_rect(world, "MinimapRawImage", panel, {0, 0}, inner);
    auto& raw = image.add_component<RawImage>();
    raw.set_texture(picture);
    raw.set_raycast_target(false);
    map.MinimapRawImage = raw;

    // The whole map is the button that enlarges it.
    map.MiniMapButton =
        make_button(world, "MiniMapButton", panel, {0, 0}, kMapSize, "", Color::clear());
    Button& close =
        make_button(world, "CloseButton", panel, (kMapSize - kCloseSize) * 0.5f - Vec2{4, 4},
                    kCloseSize, "", Color::white());
    close.set_sprite(sprite("CloseButton"));
    close.object().set_active(false);
    map.CloseButton = close;
    return map;
}

FullScreenMap& build_full_screen_map(World& world, Object& hud, Object& canvas,
                                     const CityLayout& city) {
    const int high = kFullMapPixelsHigh;
    const int wide = static_cast<int>(high * kFullMapSize.x / kFullMapSize.y);
    auto picture = std::make_shared<Texture>(Texture{"FullMapTexture", wide, high});
    Object& point = world.create_object("PlayerMinimapCamera");
    Camera& lens = build_full_map_lens(world, point, picture);

    Object& root = world.create_object("FullScreenMap", &hud);
    auto& map = root.add_component<FullScreenMap>();
    map.player_minimap_camera = point;
    map.lens = lens;
    map.area = Bounds::from_min_max(city.min_corner(), city.max_corner());
    auto& focus = root.add_component<FullScreenMapFocus>();
    focus.map = map;
    focus.player_truck = selected_player_truck;

    Button& open = make_button(world, "open_button", hud, {0, 0}, {kOpenButton, kOpenButton}, "",
                               Color::white());
    pin(open.object(), kBottomRight, kOpenButtonPlace);
    open.set_sprite(sprite("open_button"));
    map.open_button = open;

    // A backdrop over the whole driving screen that takes every press, so the pedals and
    // buttons under the map do nothing while it is open.
    Object& panel = make_stretched(world, "map_panel", canvas);
    Image& shade = panel.add_component<Image>();
    shade.set_color(Color::rgba8(10, 14, 20, 235));
    map.map_panel = panel;
    panel.add_component<ClearAirUnderMap>();

    const float mid_y = (kBottomBannerHeight - kTopBannerHeight) / 2;
    Object& frame = make_rect(world, "map_frame", panel, {0, mid_y}, kFullMapSize + Vec2{12, 12});
    frame.add_component<Image>().set_color(Color::rgba8(230, 150, 40));
    Object& image = make_rect(world, "map_image", frame, {0, 0}, kFullMapSize);
    auto& raw = image.add_component<RawImage>();
    raw.set_texture(picture);
    map.map_image = raw;
    Ref<FullScreenMap> self(map);
    image.add_component<PointerEventTrigger>().add(PointerEventType::Drag,
                                                   [self](const PointerEventData& press) {
                                                       if (self) self->pan(press.delta);
                                                   });

    const float edge = kFullMapButton / 2 + 16;
    map.close_button = full_map_button(world, "close_button", image, {-edge, -edge});
    map.focus_button = full_map_button(world, "focus_button", image, {-edge, -edge - 150});
    map.zoom_in_button = full_map_button(world, "zoom_in_button", image, {-edge, -edge - 280});
    map.zoom_out_button = full_map_button(world, "zoom_out_button", image, {-edge, -edge - 400});
    panel.set_active(false);
    return map;
}

MaterialPtr route_line_material() {
    auto look = std::make_shared<Material>("RouteLine");
    look->main_texture = std::make_shared<Texture>(Texture{"RouteChevrons", 64, 64});
    look->unlit = true;
    return look;
}

Object& build_route_line(World& world, std::string name, Object& parent, const CityLayout& city,
                         const std::vector<Crossing>& route, Object* target, Color colour,
                         const MaterialPtr& restyle) {
    Object& o = world.create_object(std::move(name), &parent);
    auto& streets = o.add_component<NavMeshSurface>();
    streets.settings().agent_radius = kRouteEdgeClearance;
    streets.settings().cell_size = 0.5f;
    streets.settings().cell_height = 0.25f;
    streets.settings().max_agents = 1;
    add_leg_streets(streets, city, route);

    auto& line = o.add_component<LineRenderer>();
    line.set_width(kRouteWidth, kRouteWidth);
    line.set_colors(colour, colour);
    line.set_alignment(LineAlignment::Flat);
    line.set_texture_mode(LineTextureMode::Tile);
    line.set_cast_shadows(false);

    auto& from_truck = o.add_component<RouteFromPlayerTruck>();
    auto& gps = o.add_component<GpsHandler>();
    gps.lineRenderer = line;
    gps.target = target;
    gps.StartNavigation = true;
    gps._pathHeightOffset = kRouteLift;
    gps.navSurface = streets;
    from_truck.gps = gps;
    o.add_component<LineRendChange>().lineMat2 = restyle;
    o.set_active(false);
    return o;
}

void prepare_route_line(Object& route_line) {
    if (auto* streets = route_line.get_component<NavMeshSurface>()) streets->ensure_built();
}

}  // namespace tg::content
