/*
 * Builds the walking figures of the city and the ground they walk on. The template's build
 * function assembles one figure: a kinematic trigger body, a navigation agent, a stroll that feeds
 * the agent goals, and several alternative bodies that share one walk cycle. A registry object
 * receives that template, and spawn points are placed at crossings beside it. The walkable ground
 * is added separately, as a sidewalk ring round each block with the buildings as obstacles, and
 * the stroll can only choose goals that lie on such a mesh.
 */
#include "content/gameplay/pedestrian_content.h"

#include <memory>
#include <random>
#include <string>

#include "platform/animation.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "world/pedestrians.h"

namespace tg::content {

namespace {

constexpr float kWalkingSpeed = 1.4f;
// Centre and half extents: the figure stands from 0 to 1.8 m, the same space as its capsule.
constexpr Bounds kFigureBounds{{0, 0.9f, 0}, {0.35f, 0.9f, 0.35f}};
constexpr int kWalkPoses = 16;  // pedestrian_walk_0 ... _15: two strides
// The ground one cycle of the walk covers, as the figure's script makes its legs: showing a pose
// every kWalkCycle / kWalkPoses metres keeps the planted foot in its place.
constexpr float kWalkCycle = 1.4373f;
constexpr float kStrollReach = 40;  // how far a pedestrian's next goal may be

// Walks from one place to another on the navigation mesh, picking a new goal on arrival.
class PedestrianStroll : public Component {
  protected:
    void start() override {
        random_.seed(world().seed() ^ static_cast<std::uint64_t>(world().time().frame_count()) ^
                     static_cast<std::uint64_t>(transform().position().x * 1000));
        if (auto* animator = get_component<Animator>()) animator->set_trigger("Walk");
        // Fetched before the first goal is picked, because pick_goal returns at once without an
        // agent.
        agent_ = get_component<NavMeshAgent>();
        pick_goal();
    }
    void update() override {
        NavMeshAgent* agent = agent_.get();
        // A new goal is taken 1.5 m short of the old one; off the mesh, none is picked.
        if (agent && agent->on_mesh() && agent->remaining_distance() < 1.5f) pick_goal();
    }

  private:
    void pick_goal() {
        NavMeshAgent* agent = agent_.get();
        if (!agent) return;
        std::uniform_real_distribution<float> offset(-kStrollReach, kStrollReach);
        // The reach applies to x and z separately, so from (100, 0, 50) offsets of 40 and -40 wish
        // for (140, 0, 10), about 57 m away. When no mesh is found near the wish, the old
        // destination stays.
        Vec3 wish = transform().position() + Vec3{offset(random_), 0, offset(random_)};
        if (auto goal = Navigation::sample_position(world(), wish, 10))
            agent->set_destination(*goal);
    }

    Ref<NavMeshAgent> agent_;
    std::mt19937_64 random_;
};

// Makes a new material on each call, so figures share none.
MaterialPtr clothes(const char* name, Color colour) {
    auto m = std::make_shared<Material>(name);
    m->color = colour;
    return m;
}

void build_pedestrian(Object& root) {
    World& world = root.world();
    root.set_tag("Human");
    // Kinematic, so the agent moves the figure rather than forces; the trigger capsule reports
    // contacts without blocking.
    root.add_component<Rigidbody>().set_kinematic(true);
    auto& capsule = root.add_component<CapsuleCollider>();
    capsule.set_trigger(true);
    capsule.set_radius(0.35f);
    capsule.set_height(1.8f);
    capsule.set_center({0, 0.9f, 0});
    auto& agent = root.add_component<NavMeshAgent>();
    agent.set_speed(kWalkingSpeed);
    agent.set_radius(0.4f);
    root.add_component<Animator>();
    root.add_component<PedestrianStroll>();
    auto& far = root.add_component<DestroyFarObject>();
    far.human = true;
    far.myRoot = &root;
    auto& bodies = root.add_component<LowpolyCharacterAIMeshAssigner>();
    bodies.dGO = &far;
    struct Body {
        const char* name;
        Color colour;
        int weight;
        bool child;
    };
    const Body kBodies[] = {
        {"Body[0]", Color::rgba8(60, 90, 150), 4, false},
        {"Body[1]", Color::rgba8(150, 60, 60), 4, false},
        {"Body[2]", Color::rgba8(90, 130, 70), 2, true},
    };
    // Gathers every body's renderer, so that the one walk cycle can pose whichever is showing.
    std::vector<Ref<MeshRenderer>> walkers;
    for (const Body& b : kBodies) {
        Object& body = world.create_object(b.name, &root);
        auto& r = body.add_component<SkinnedMeshRenderer>();
        r.set_model("pedestrian", kFigureBounds);
        r.set_material(clothes(b.name, b.colour));
        bodies.spawns.push_back({&r, b.weight, b.child});
        walkers.emplace_back(r);
    }
    add_walk_cycle(root, std::move(walkers));
}

}  // namespace

WalkCycle& add_walk_cycle(Object& figure, std::vector<Ref<MeshRenderer>> bodies) {
    auto& walk = figure.add_component<WalkCycle>();
    for (int i = 0; i < kWalkPoses; ++i)
        walk.step_models.push_back("pedestrian_walk_" + std::to_string(i));
    // 1.4373 / 16 is about 0.09 m per pose, so at 1.4 m/s roughly 15.6 poses pass each second.
    walk.step_length = kWalkCycle / kWalkPoses;
    walk.bodies = std::move(bodies);
    return walk;
}

// Kinds without a pose of their own fall back to the plain standing model.
std::string standing_pose(Movement kind) {
    switch (kind) {
        case Movement::Sitting:
        case Movement::SittingIdle:
            return "pedestrian_sit";
        case Movement::Talking:
            return "pedestrian_talk";
        case Movement::Dance:
            return "pedestrian_wave";
        default:
            return "pedestrian";
    }
}

void add_city_walkways(NavMeshSurface& surface, const CityLayout& city) {
    // Fine enough that the 3 m sidewalks keep a way past the furniture near their kerbs.
    surface.settings().agent_radius = 0.375f;
    surface.settings().cell_size = 0.375f;
    surface.settings().max_edge_error = 0.5f;  // the way round a bench keeps its clearance
    surface.settings().cell_height = 0.25f;
    const CitySettings& s = city.settings();
    // A crossing is the middle of the road, so a block starts half a road further along x and z.
    // The roads themselves get no ground here.
    for (int col = 0; col < s.cols; ++col) {
        for (int row = 0; row < s.rows; ++row) {
            // The block's sidewalk ring only: leaving out the ground under the buildings spares
            // the mesh's build most of its work.
            const Vec3 lo = city.crossing({col, row}) + Vec3{s.road / 2, 0, s.road / 2};
            const Vec3 hi = lo + Vec3{s.block, 0, s.block};
            const float w = s.sidewalk;
            // The first two strips run the block's full width and take the corners; the other two
            // fit between them without overlap. With a block of 40 and a sidewalk of 3, they cover
            // z 0 to 3, z 37 to 40, then z 3 to 37 on either side.
            surface.add_ground_rect(lo, {hi.x, 0, lo.z + w});
            surface.add_ground_rect({lo.x, 0, hi.z - w}, hi);
            surface.add_ground_rect({lo.x, 0, lo.z + w}, {lo.x + w, 0, hi.z - w});
            surface.add_ground_rect({hi.x - w, 0, lo.z + w}, {hi.x, 0, hi.z - w});
        }
    }
    for (const Building& b : city.buildings()) {
        surface.add_obstacle(b.center - b.half_extents, b.center + b.half_extents);
    }
}

TemplatePtr pedestrian_template() {
    auto t = std::make_shared<ObjectTemplate>();
    t->name = "Pedestrian";
    t->build = build_pedestrian;
    return t;
}

void build_pedestrians(World& world, Object& parent, const CityLayout& city, Component* player) {
    Object& registry_object = world.create_object("AIContoller", &parent);
    auto& registry = registry_object.add_component<AIContoller>();
    registry.humanTemplates = {pedestrian_template()};
    registry.player = player;
    // The device's limit replaces the registry's default only when there is one; zero counts as a
    // limit.
    if (auto most = world.device().city_load().pedestrians) registry.maxHumans = *most;
    const Crossing kSpawnPoints[] = {{1, 1}, {1, 4}, {4, 1}, {4, 4}};
    int i = 0;
    for (Crossing c : kSpawnPoints) {
        // Skipped crossings use up no number, so the spawn points' names stay consecutive in a
        // small city.
        if (!city.valid(c)) continue;
        Object& point = world.create_object("SpawnPoint[" + std::to_string(i++) + "]", &parent);
        point.transform().set_position(city.crossing(c));
        point.add_component<CreateAI>();
    }
}

}  // namespace tg::content
