// One level in the city: its spawn markers, guide arrows, route lines, voice prompts and props;
// and the legs the autopilot drives.
#include "content/gameplay/scene_parts.h"

#include "content/gameplay/level_props.h"
#include "platform/audio.h"
#include "world/animators.h"
#include "world/minimap.h"

namespace tg::content {

namespace {

constexpr float kFinishMarkerHeight = 6.5f;  // over a truck's roof
constexpr float kFinishMarkerTurn = 90;      // degrees a second

// An empty object that only carries a placement. The placement is set in world space after
// parenting, so the parent's own transform does not shift it.
Object& marker(World& world, std::string name, Object& parent, const Placement& at) {
    Object& o = world.create_object(std::move(name), &parent);
    o.transform().set_position(at.position);
    o.transform().set_rotation(at.rotation);
    return o;
}

Object& build_arrows(World& world, std::string name, Object& parent, const std::vector<Vec3>& line,
                     const MaterialPtr& look) {
    Object& arrows = world.create_object(std::move(name), &parent);
    const float length = line_length(line);
    for (float d = 10; d < length - 4; d += 24) {
        Placement at = point_along(line, d);
        Object& arrow = world.create_object("Arrow", &arrows);
        // Lifted slightly off the line's height, so that the flat arrow does not share a plane
        // with a road surface there and flicker.
        arrow.transform().set_position(at.position + Vec3{0, 0.06f, 0});
        arrow.transform().set_rotation(at.rotation);
        arrow.transform().set_local_scale({2.4f, 1, 3.2f});
        auto& r = arrow.add_component<MeshRenderer>();
        r.set_primitive(PrimitiveKind::Arrow);
        r.set_material(look);
        r.set_cast_shadows(false);
    }
    return arrows;
}

// A null template is skipped, which lets a level be built without a prop whose kind was not
// recognised.
void place(World& world, Object& parent, const TemplatePtr& tmpl, const Placement& at) {
    if (tmpl) world.instantiate(*tmpl, at.position, at.rotation, &parent);
}

// Puts the opening prompt 12 units along the line, then one prompt at each turn of the route
// counted from `start_along`. A positive turn is a left one. With no route it returns before the
// line is sampled.
void build_prompts(World& world, Object& level, const CityLayout& city,
                   const std::vector<Crossing>& route, const std::vector<Vec3>& line,
                   float start_along, DirectionVoType opening) {
    if (route.empty()) return;
    place(world, level, voice_prompt_template(opening), point_along(line, 12));
    for (const TurnPoint& turn : turn_points(city, route, start_along)) {
        auto type = turn.turn > 0 ? DirectionVoType::TurnLeft : DirectionVoType::TurnRight;
        place(world, level, voice_prompt_template(type), turn.placement);
    }
}

// An unknown kind is logged and gives null, which place() ignores, so one bad entry in the level
// data costs that prop and not the level.
TemplatePtr prop_template(World& world, const std::string& kind) {
    if (kind == "barrier") return barrier_template();
    if (kind == "pole") return pole_template();
    if (kind == "horn") return horn_trigger_template(AudioSystem::of(world).clip("CarHorn", 1.0));
    if (kind == "torque") return torque_zone_template();
    if (kind == "fail") return fail_object_template();
    world.log().error("levels: no prop of the kind \"" + kind + "\"");
    return nullptr;
}

}  // namespace

// The glowing material is made once and captured, so every marker from this template shares it,
// and a change to it shows on all of them. The turning sits on the root and the downward tilt on
// the child, so the arrow keeps pointing down while it spins.
TemplatePtr finish_marker_template() {
    auto glow = make_material("FinishMarker", Color::rgba8(60, 230, 100));
    glow->emission_enabled = true;
    glow->set_color("_EmissionColor", Color::rgba8(30, 120, 50));
    return std::make_shared<const ObjectTemplate>(
        ObjectTemplate{"FinishMarker", [glow](Object& root) {
                           root.transform().set_local_position({0, kFinishMarkerHeight, 0});
                           root.add_component<AutoRotater>().yspeed = kFinishMarkerTurn;
                           Object& arrow = root.world().create_object("Arrow", &root);
                           arrow.transform().set_euler_angles({90, 0, 0});  // pointing down
                           arrow.transform().set_local_scale({3, 1, 4});
                           auto& look = arrow.add_component<MeshRenderer>();
                           look.set_primitive(PrimitiveKind::Arrow);
                           look.set_material(glow);
                           look.set_cast_shadows(false);
                       }});
}

// Appends exactly one entry to each of the manager's per-level lists, so it has to run once per
// level and in index order for entry `i` to belong to level `i`. With a pickup the first leg leads
// to the trailer and the second to the finish; without one the first leg goes straight to the
// finish.
void build_level(World& world, GameManager& manager, std::size_t i, const GameplayContent& c,
                 const LevelLooks& looks, Object& levels, Object& spawns) {
    const LevelSpec& spec = c.levels[i];
    const LevelGeometry& g = c.geometry[i];
    manager.truckPos.emplace_back(&marker(world, indexed("truckPos", i), spawns, g.truck));
    manager.trailerPosition.emplace_back(
        &marker(world, indexed("trailerPosition", i), spawns, g.trailer));
    manager.finishPointPosition.emplace_back(
        &marker(world, indexed("finishPointPosition", i), spawns, g.finish));

    Object& level = world.create_object(indexed("levelData", i), &levels);
    // The level's content starts switched off. The three markers above are parented to `spawns`
    // instead, so they stay active whichever level is on.
    level.set_active(false);
    manager.levelData.emplace_back(&level);
    const auto& first_line = spec.has_pickup() ? g.pickup_line : g.finish_line;
    manager.startArrow.emplace_back(
        &build_arrows(world, indexed("startArrow", i), level, first_line, looks.first_arrow));
    // The back of each list is this level's marker, because it was appended just above; the route
    // lines must therefore be built after the markers.
    Object* first_target = spec.has_pickup() ? manager.trailerPosition.back().get()
                                             : manager.finishPointPosition.back().get();
    manager.startPath.emplace_back(&build_route_line(world, indexed("startPath", i), level,
                                                     c.city(), g.first_route, first_target,
                                                     Color::rgba8(255, 196, 40), looks.route));
    // A named empty vector lets both arms of the conditional be lvalues, so `second_line` refers
    // to one of them without copying. A level without a pickup still gets an arrow object, with no
    // arrows in it, and the lists stay aligned.
    const std::vector<Vec3> no_line;
    const auto& second_line = spec.has_pickup() ? g.finish_line : no_line;
    Object& end_arrows =
        build_arrows(world, indexed("endarrow", i), level, second_line, looks.second_arrow);
    // Only the first leg's arrows are on when the level is activated; these wait to be switched on
    // for the second leg.
    end_arrows.set_active(false);
    manager.endarrow.emplace_back(&end_arrows);
    manager.endPath.emplace_back(&build_route_line(
        world, indexed("endPath", i), level, c.city(), g.second_route,
        manager.finishPointPosition.back().get(), Color::rgba8(60, 210, 90), looks.route));

    // The arrow over the finish, put in place by the level's content as it appears.
    Object& finish_arrow = marker(world, "FinishArrow", level, g.finish);
    finish_arrow.add_component<ArrowRuntime>().arrow = looks.finish_marker;

    build_prompts(world, level, c.city(), g.first_route, first_line, spec.spawn_along,
                  DirectionVoType::LetsGetStarted);
    if (spec.has_pickup()) {
        // The second leg's turns are counted from where the truck stands once coupled, which is
        // further along than the trailer by the kingpin and hitch distances together. Starting
        // from the trailer itself would measure from a point behind the truck.
        float start = spec.trailer_along + kTrailerKingpinAhead + kTruckHitchBehind;
        build_prompts(world, level, c.city(), g.second_route, g.finish_line, start,
                      DirectionVoType::DriveSafe);
    }
    for (const PropSpec& prop : spec.props) {
        place(world, level, prop_template(world, prop.kind), prop_placement(c.city(), g, prop));
    }
}

// Sorts the crossings by leg. With a pickup the first route's go with the pickup line and the
// second's with the finish line. Without one the pickup crossings stay empty, the first route
// serves the finish line, and the final distance is 0.
AutopilotRoute autopilot_route(const CityLayout& city, const LevelGeometry& g) {
    auto inner_crossings = [&](const std::vector<Crossing>& route) {
        std::vector<Vec3> centres;
        // Leaves out the route's two ends: five crossings give numbers 1, 2 and 3, and two or
        // fewer give none. Comparing `k + 1` with the size, and not `k` with the size minus one,
        // keeps an empty route from wrapping the unsigned count.
        for (std::size_t k = 1; k + 1 < route.size(); ++k)
            centres.push_back(city.crossing(route[k]));
        return centres;
    };
    const bool pickup = !g.second_route.empty();
    return {
        g.pickup_line, g.finish_line, pickup ? inner_crossings(g.first_route) : std::vector<Vec3>{},
        inner_crossings(pickup ? g.second_route : g.first_route), pickup ? kMergeRun + 2 : 0.0f};
}

}  // namespace tg::content
