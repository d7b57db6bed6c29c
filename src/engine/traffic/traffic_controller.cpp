#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "engine/traffic/junction_book.h"
#include "engine/traffic/lane_route.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"

namespace tg {

using traffic::flat;
using traffic::lane_direction;
using traffic::lane_length;
using traffic::LaneRoute;
using traffic::safe_speed;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kCandidatesPerSpawn = 12;
constexpr float kStopLineGap = 0.5f;    // how close to the junction's edge a waiting car stands
constexpr int kStepsBetweenProbes = 5;  // 0.1 s: at most a metre of staleness at cruise
constexpr float kProbeRadius = 2.5f;    // the sphere just ahead of the nose: the car's own lane
constexpr float kBesideMargin = 0.8f;   // beyond the car's side: a person's girth and a little

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const Color kCarColors[] = {
    Color::rgba8(200, 40, 40), Color::rgba8(230, 230, 235), Color::rgba8(30, 30, 35),
    Color::rgba8(40, 80, 170), Color::rgba8(150, 155, 160), Color::rgba8(225, 190, 40),
    Color::rgba8(40, 120, 70),
};

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    std::uint64_t z = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool is_traffic(const Collider& c) {
    return c.object().get_component_in_parent<TrafficCar>(true) != nullptr;
}

// What stands in a car's way right ahead: anything solid that moves, and of the triggers only
// people. A sensor zone (round a pole the truck may knock over, say) blocks nobody: a car
// stopped at one waited for ever, and so did the truck behind it.
bool blocks_the_way(const Collider& c) {
    if (is_traffic(c)) return false;
    if (!c.is_trigger()) return true;
    const Rigidbody* body = c.attached_rigidbody();
    return (body ? body->object() : c.object()).compare_tag("Human");
}

}  // namespace

std::string TrafficLaneGraph::problem() const {
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const TrafficLane& l = lanes[i];
        const std::string which = "lane " + std::to_string(i);
        if (!finite(l.start) || !finite(l.end)) return which + " has a point that is not a number";
        if (lane_length(l) < 0.5f) return which + " is shorter than half a metre";
        for (int n : l.next) {
            if (n < 0 || static_cast<std::size_t>(n) >= lanes.size()) {
                return which + " continues into lane " + std::to_string(n) +
                       ", which does not exist";
            }
        }
    }
    return {};
}

// ---- the controller's private state -------------------------------------------------------

struct TrafficController::Impl {
    // Where every car stands this step, read once for all the cars that look at each other.
    struct CarView {
        TrafficCar* car;
        Vec3 position;
        Vec3 forward;
    };
    // A car's place on a square grid of the ground, cells as wide as a car looks ahead, so the
    // cars near one are those in the nine cells round its own.
    struct CellEntry {
        std::int64_t key;
        int view;
        bool operator<(const CellEntry& o) const {
            return key < o.key || (key == o.key && view < o.view);
        }
    };
    std::vector<CarView> views;
    std::vector<CellEntry> cells;  // sorted by key
    std::vector<int> strays;       // views at no finite place: near every car
    float cell_size = 1;
    // Views by the lane each car's way is on now, kept current as each car drives on; the
    // last list holds cars on no lane of the graph.
    std::vector<std::vector<int>> by_lane;
    std::vector<int> lane_of_view;

    static std::int64_t cell_key(std::int64_t cx, std::int64_t cz) {
        return (cx << 32) ^ static_cast<std::uint32_t>(cz);
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> cell_of(Vec3 p) const {
        const float x = std::floor(p.x / cell_size), z = std::floor(p.z / cell_size);
        if (!(std::abs(x) < 1e9f && std::abs(z) < 1e9f)) return std::nullopt;
        return std::pair{static_cast<std::int64_t>(x), static_cast<std::int64_t>(z)};
    }
    std::size_t lane_slot(int lane) const {
        const std::size_t none = by_lane.size() - 1;
        return lane >= 0 && static_cast<std::size_t>(lane) < none ? static_cast<std::size_t>(lane)
                                                                  : none;
    }

    void index_views(float reach, std::size_t lane_count) {
        // A little wider than the reach, so rounding never hides a car one cell further.
        cell_size = reach * 1.01f + 1;
        cells.clear();
        strays.clear();
        by_lane.resize(lane_count + 1);
        for (auto& list : by_lane) list.clear();
        lane_of_view.clear();
        for (std::size_t i = 0; i < views.size(); ++i) {
            const int index = static_cast<int>(i);
            if (auto c = cell_of(views[i].position)) {
                cells.push_back({cell_key(c->first, c->second), index});
            } else {
                strays.push_back(index);
            }
            const int lane = views[i].car->lane();
            lane_of_view.push_back(lane);
            by_lane[lane_slot(lane)].push_back(index);
        }
        std::sort(cells.begin(), cells.end());
    }

    // Calls `visit(view)` for every car in the cells round `p` (and every stray).
    template <typename Visit>
    void for_each_near(Vec3 p, Visit visit) const {
        for (int i : strays) visit(views[static_cast<std::size_t>(i)]);
        const auto c = cell_of(p);
        if (!c) {
            for (const CellEntry& e : cells) visit(views[static_cast<std::size_t>(e.view)]);
            return;
        }
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                const std::int64_t key = cell_key(c->first + dx, c->second + dz);
                auto it = std::lower_bound(cells.begin(), cells.end(), CellEntry{key, -1});
                for (; it != cells.end() && it->key == key; ++it) {
                    visit(views[static_cast<std::size_t>(it->view)]);
                }
            }
        }
    }

    // A car's way moved on to another lane: it is found under its new one from now on.
    void lane_changed(int view, int lane) {
        const std::size_t v = static_cast<std::size_t>(view);
        if (lane_of_view[v] == lane) return;
        std::erase(by_lane[lane_slot(lane_of_view[v])], view);
        lane_of_view[v] = lane;
        by_lane[lane_slot(lane)].push_back(view);
    }
    int driving = -1;              // the view whose car drives now
    std::vector<Collider*> found;  // what a probe ahead found, kept for its room
    std::vector<Camera*> cameras;  // the player's view when placing a car, kept for its room
    traffic::JunctionBook junctions;
    std::mt19937_64 random;
    double next_spawn_time = 0;
    std::uint64_t next_serial = 1;
};

struct TrafficCar::Route {
    LaneRoute way;
    Ref<Rigidbody> body;
    int holding = -1;     // the junction it may cross
    int holding_to = -1;  // the lane it leaves that junction by
    int probe_countdown = 0;
    float probe_gap = kInfinity;  // to what the last probe found ahead of the nose
    Vec3 probed_at;
};

TrafficCar::Route& TrafficCar::route() {
    return *route_;
}

int TrafficCar::lane() const {
    return route_ ? route_->way.lane() : -1;
}

bool TrafficCar::in_junction() const {
    return route_ && route_->way.in_junction();
}

void TrafficCar::on_destroy() {
    if (auto* c = controller_.get()) c->impl_->junctions.release_all(serial_);
}

// ---- set-up ---------------------------------------------------------------------------------

void TrafficController::awake() {
    if (!impl_) impl_ = std::make_shared<Impl>();
    impl_->random.seed(mix(world().seed(), 0x7452414646494321ull));
}

void TrafficController::on_destroy() {
    for (auto& car : cars_) {
        if (car) world().destroy(car->object());
    }
    cars_.clear();
}

bool TrafficController::set_lanes(TrafficLaneGraph graph) {
    if (std::string problem = graph.problem(); !problem.empty()) {
        log().error("Traffic lanes refused: " + problem);
        return false;
    }
    for (auto& car : cars_) {
        if (car) remove_car(*car);  // their ways ran on the old lanes
    }
    graph_ = std::move(graph);
    return true;
}

void TrafficController::set_player(Transform* player) {
    player_ = player ? player->object().ref() : Ref<Object>();
}

Transform* TrafficController::player() const {
    Object* o = player_.get();
    return o ? &o->transform() : nullptr;
}

void TrafficController::prune() {
    std::erase_if(cars_,
                  [](const Ref<TrafficCar>& c) { return !c || c->object().destroy_pending(); });
}

std::vector<TrafficCar*> TrafficController::cars() const {
    std::vector<TrafficCar*> out;
    cars(out);
    return out;
}

void TrafficController::cars(std::vector<TrafficCar*>& out) const {
    out.clear();
    for (const auto& c : cars_) {
        if (c && !c->object().destroy_pending()) out.push_back(c.get());
    }
}

int TrafficController::car_count() const {
    return static_cast<int>(std::count_if(cars_.begin(), cars_.end(), [](const Ref<TrafficCar>& c) {
        return c && !c->object().destroy_pending();
    }));
}

// ---- cars -----------------------------------------------------------------------------------

TrafficCar* TrafficController::make_car(int lane, float along) {
    if (!impl_) impl_ = std::make_shared<Impl>();
    const TrafficLane& l = graph_.lanes[lane];
    const Vec3 dir = lane_direction(l);
    const Vec3 size = settings_.car_size;
    const std::uint64_t serial = impl_->next_serial++;

    World::BuildScope scope(world());
    Object& o = world().create_object("TrafficCar", &object());
    o.set_tag("Vehicle");
    o.set_layer(settings_.car_layer);
    o.transform().set_position(l.start + dir * along);
    o.transform().set_rotation(Quat::look_rotation(dir));

    auto& body = o.add_component<Rigidbody>();
    body.set_mass(settings_.car_mass);
    body.set_angular_factor({0, 1, 0});
    body.set_friction(0);  // its speed is set every step; friction would only fight it
    auto& box = o.add_component<BoxCollider>();
    box.set_size(size);
    box.set_center({0, size.y / 2, 0});
    auto& mesh = o.add_component<MeshRenderer>();
    // Four kinds of car take turns (data/models/car0.glb ... car3.glb).
    mesh.set_model("car" + std::to_string(serial % 4), Bounds{{0, size.y / 2, 0}, size / 2});
    auto paint = std::make_shared<Material>("TrafficCar");
    paint->color = kCarColors[serial % std::size(kCarColors)];
    mesh.set_material(paint);
    mesh.set_visibility_tracked(false);  // nothing listens: spawning asks the cameras itself

    auto& car = o.add_component<TrafficCar>();
    car.controller_ = this;
    car.serial_ = serial;
    car.route_ = std::make_shared<TrafficCar::Route>(
        TrafficCar::Route{LaneRoute(graph_, lane, mix(world().seed(), serial),
                                    settings_.cruise_speed, settings_.turn_acceleration),
                          body,
                          -1,
                          -1,
                          static_cast<int>(serial % kStepsBetweenProbes),
                          kInfinity,
                          {}});
    cars_.emplace_back(car);
    ++spawned_;
    return &car;
}

TrafficCar* TrafficController::spawn_car(int lane, float along) {
    if (lane < 0 || static_cast<std::size_t>(lane) >= graph_.lanes.size() ||
        !std::isfinite(along)) {
        log().error("Traffic: no lane " + std::to_string(lane) + " to place a car on");
        return nullptr;
    }
    along = std::clamp(along, 0.0f, lane_length(graph_.lanes[lane]));
    return make_car(lane, along);
}

void TrafficController::remove_car(TrafficCar& car) {
    if (car.object().destroy_pending()) return;
    if (impl_) impl_->junctions.release_all(car.serial_);
    world().destroy(car.object());
    ++removed_;
}

bool TrafficController::far_from_player(const TrafficCar& car) const {
    const Transform* p = player();
    if (!p) return false;
    return distance(flat(car.transform().position()), flat(p->position())) >
           settings_.despawn_radius;
}

// ---- spawning -------------------------------------------------------------------------------

bool TrafficController::try_spawn_one() {
    const Transform* p = player();
    if (!p || graph_.lanes.empty()) return false;
    const Vec3 centre = flat(p->position());
    const Vec3 size = settings_.car_size;
    const float clearance = 2 * (size.z + settings_.stop_gap);
    // The player's view: cameras that draw on the screen (not into a texture, like a map's).
    std::vector<Camera*>& cameras = impl_->cameras;
    RenderSystem::of(world()).cameras(cameras);
    std::erase_if(cameras, [](Camera* c) {
        return !c->is_active_and_enabled() || c->target_texture() != nullptr;
    });
    std::uniform_int_distribution<std::size_t> pick_lane(0, graph_.lanes.size() - 1);
    std::uniform_real_distribution<float> pick_along(0, 1);

    for (int attempt = 0; attempt < kCandidatesPerSpawn; ++attempt) {
        const int lane = static_cast<int>(pick_lane(impl_->random));
        const TrafficLane& l = graph_.lanes[lane];
        const float length = lane_length(l);
        const float along = size.z + pick_along(impl_->random) * (length - 3 * size.z);
        if (length < 3 * size.z) continue;
        const Vec3 at = l.start + lane_direction(l) * along;
        const float d = distance(flat(at), centre);
        if (d < settings_.near_radius || d > settings_.spawn_radius) continue;
        bool crowded = std::any_of(cars_.begin(), cars_.end(), [&](const Ref<TrafficCar>& c) {
            return c && distance(c->transform().position(), at) < clearance;
        });
        if (crowded) continue;
        PhysicsSystem::of(world()).overlap_sphere(impl_->found, at + Vec3{0, size.y / 2, 0}, size.z,
                                                  PhysicsSystem::kAllLayers, false,
                                                  PhysicsSystem::QueryBodies::Moving);
        if (!impl_->found.empty()) continue;
        const float reach = std::max(size.x, size.z) / 2;
        Bounds bounds{at + Vec3{0, size.y / 2, 0}, {reach, size.y / 2, reach}};
        bool seen = std::any_of(cameras.begin(), cameras.end(), [&](Camera* cam) {
            return cam->sees(bounds, settings_.car_layer);
        });
        if (seen) continue;
        make_car(lane, along);
        return true;
    }
    return false;  // every free place was in view: the next round tries again
}

void TrafficController::spawn_round() {
    const double now = time().fixed_time();
    if (now < impl_->next_spawn_time) return;
    impl_->next_spawn_time = now + settings_.spawn_interval;
    for (int i = 0; i < settings_.spawns_per_round && car_count() < settings_.budget; ++i) {
        try_spawn_one();
    }
}

// ---- driving --------------------------------------------------------------------------------

void TrafficController::fixed_update() {
    if (!impl_) return;
    prune();
    for (std::size_t i = 0; i < cars_.size(); ++i) {
        TrafficCar* car = cars_[i].get();
        if (car && !car->object().destroy_pending() && far_from_player(*car)) remove_car(*car);
    }
    prune();
    if (player()) spawn_round();
    const float dt = time().delta_time();
    if (dt <= 0) return;
    impl_->views.clear();
    for (const Ref<TrafficCar>& ref : cars_) {
        TrafficCar* car = ref.get();
        if (!car || car->object().destroy_pending()) continue;
        const Transform& t = car->transform();
        impl_->views.push_back({car, t.position(), flat(t.forward()).normalized()});
    }
    impl_->index_views(settings_.look_ahead + settings_.car_size.z, graph_.lanes.size());
    for (std::size_t i = 0; i < impl_->views.size(); ++i) {
        impl_->driving = static_cast<int>(i);
        drive(*impl_->views[i].car, dt);
    }
    impl_->driving = -1;
}

// The gap from a car's nose to the nearest thing ahead that moves and is no traffic car: a
// ray along its heading for solid things, a sphere just ahead for solid things and people
// (who are triggers). Infinity when there is nothing.
float TrafficController::probe_ahead(Vec3 position, Vec3 forward) {
    PhysicsSystem& physics = PhysicsSystem::of(world());
    const TrafficSettings& s = settings_;
    const Vec3 nose = position + forward * (s.car_size.z / 2 + 0.05f) + Vec3{0, 0.7f, 0};
    float gap = kInfinity;
    // Only the nearest solid counts, and only when it moves and is no traffic car. Moving
    // bodies alone are cheap to test; when the nearest of them is such a thing, the full ray
    // tells whether a wall or the ground stands in front of it.
    const float reach = s.look_ahead * 0.6f;
    auto counts = [](const std::optional<RaycastHit>& hit) {
        return hit && hit->collider && hit->collider->attached_rigidbody() &&
               !is_traffic(*hit->collider);
    };
    if (counts(physics.raycast(nose, forward, reach, PhysicsSystem::kAllLayers, false,
                               PhysicsSystem::QueryBodies::Moving))) {
        if (auto hit = physics.raycast(nose, forward, reach); counts(hit)) gap = hit->distance;
    }
    physics.overlap_sphere(impl_->found, nose + forward * (kProbeRadius + 0.5f), kProbeRadius,
                           PhysicsSystem::kAllLayers, true, PhysicsSystem::QueryBodies::Moving);
    // Only what stands before the car's own width counts: a pole or a person at the kerb
    // beside the lane does not stop it.
    const Vec3 side{forward.z, 0, -forward.x};
    const float within = s.car_size.x / 2 + kBesideMargin;
    for (Collider* c : impl_->found) {
        const float lateral = std::abs(dot(flat(c->transform().position() - nose), side));
        if (lateral <= within && blocks_the_way(*c)) gap = 0;  // right in front: stop
    }
    return gap;
}

void TrafficController::drive(TrafficCar& car, float dt) {
    TrafficCar::Route& r = car.route();
    Rigidbody* body = r.body.get();
    if (!body || !body->has_body()) return;
    const TrafficSettings& s = settings_;
    const float half_length = s.car_size.z / 2;
    const float half_width = s.car_size.x / 2;
    const Vec3 pos = car.transform().position();
    const Vec3 forward = flat(car.transform().forward()).normalized();
    r.way.update(pos, s.look_ahead + 2 * s.car_size.z);
    if (impl_->driving >= 0) impl_->lane_changed(impl_->driving, r.way.lane());
    const float v = std::max(0.0f, dot(body->velocity(), forward));

    // Leave a junction once the whole car is on its new lane.
    if (r.holding >= 0 && !r.way.in_junction() && r.way.lane() == r.holding_to &&
        r.way.along_lane(pos) > s.car_size.z) {
        impl_->junctions.release(r.holding, car.serial_);
        r.holding = -1;
    }

    float target = car.held_ ? 0.0f : s.cruise_speed;
    target = std::min(target, r.way.speed_allowed(pos, s.braking, s.look_ahead));
    float gap = kInfinity;
    auto brake_for = [&](float g, float leader_speed, float standstill) {
        gap = std::min(gap, g);
        target = std::min(target, safe_speed(g, leader_speed, s.braking, standstill));
    };

    // Cars ahead along its way: on its lane, in the junction, on the lane after. Only the
    // nearest wins, so the order they are looked at in does not matter.
    const float aligned_lateral = 2 * half_width + 0.6f;
    const float across_lateral = half_width + half_length + 0.3f;
    const traffic::GroundBox way_box = r.way.reach_box(pos, s.look_ahead);
    const float widest = std::max(aligned_lateral, across_lateral);
    impl_->for_each_near(pos, [&](const Impl::CarView& view) {
        TrafficCar* other = view.car;
        if (other == &car) return;
        const Vec3 op = view.position;
        if (!way_box.within(op, widest + 0.01f)) return;  // nowhere near its way
        if (distance(flat(op), flat(pos)) > s.look_ahead + s.car_size.z) return;
        const Vec3 of = view.forward;
        const bool aligned = std::abs(dot(of, forward)) > 0.7f;
        const float lateral = aligned ? aligned_lateral : across_lateral;
        if (auto d = r.way.distance_to(pos, op, lateral, s.look_ahead)) {
            const float leader = std::max(0.0f, other->speed_ * dot(of, forward));
            brake_for(*d - 2 * half_length, leader, s.stop_gap + s.time_gap * leader);
        }
    });

    // The player, by its size.
    if (const Transform* p = player()) {
        const float lateral = half_width + s.player_size.x / 2 + 0.5f;
        if (auto d = r.way.distance_to(pos, p->position(), lateral, s.look_ahead)) {
            brake_for(*d - half_length - s.player_size.z / 2, 0, s.stop_gap);
        }
    }

    // Anything else that moves right ahead: the player's trailer, people, pushed things. The
    // world is probed every few steps; in between, the gap shrinks by the way driven since. A
    // car already held to a standstill (queued behind a car that stands, say) cannot be held
    // more: it probes afresh on the first step it may move again.
    if (target <= 0) {
        r.probe_countdown = 0;
        r.probe_gap = kInfinity;
    } else if (r.probe_countdown-- <= 0) {
        r.probe_countdown = kStepsBetweenProbes - 1;
        r.probe_gap = probe_ahead(pos, forward);
        r.probed_at = pos;
    }
    if (std::isfinite(r.probe_gap)) {
        brake_for(std::max(0.0f, r.probe_gap - distance(flat(pos), flat(r.probed_at))), 0,
                  s.stop_gap);
    }

    // The junction ahead: wait at its edge until it may be entered.
    car.waiting_ = false;
    if (auto j = r.way.next_junction(pos); j && j->junction >= 0 && r.holding != j->junction) {
        const float to_line = j->distance - half_length;
        const float decide_at = v * v / (2 * s.braking) + s.stop_gap + 2;
        if (to_line < decide_at) {
            bool first = true, room = true;
            const float my_along = r.way.along_lane(pos);
            auto look_at = [&](int index) {
                const Impl::CarView& view = impl_->views[static_cast<std::size_t>(index)];
                TrafficCar* other = view.car;
                if (other == &car || !other->route_) return;
                const LaneRoute& ow = other->route_->way;
                const Vec3 op = view.position;
                if (!ow.in_junction() && ow.lane() == j->from_lane &&
                    ow.along_lane(op) > my_along) {
                    first = false;
                }
                if (ow.lane() == j->to_lane &&
                    (ow.in_junction() || ow.along_lane(op) < s.car_size.z * 1.5f + s.stop_gap)) {
                    room = false;
                }
            };
            // Only cars whose way is on one of the two lanes can matter.
            const std::size_t from_slot = impl_->lane_slot(j->from_lane);
            const std::size_t to_slot = impl_->lane_slot(j->to_lane);
            for (int index : impl_->by_lane[from_slot]) look_at(index);
            if (to_slot != from_slot) {
                for (int index : impl_->by_lane[to_slot]) look_at(index);
            }
            if (!car.held_ && first && room &&
                impl_->junctions.request(j->junction, car.serial_, j->from_lane, j->to_lane)) {
                r.holding = j->junction;
                r.holding_to = j->to_lane;
            } else {
                if (car.held_) impl_->junctions.release(j->junction, car.serial_);
                car.waiting_ = first;
                brake_for(std::max(0.0f, to_line), 0, kStopLineGap);
            }
        }
    }
    if (auto end = r.way.dead_end(pos, s.look_ahead))
        brake_for(*end - half_length, 0, kStopLineGap);

    const float commanded =
        std::max(0.0f, v + std::clamp(target - v, -s.emergency_braking * dt, s.acceleration * dt));

    // Steer for a point ahead on the way (pure pursuit: turn rate 2 v sin(a) / L).
    const float reach = std::clamp(3.0f + 0.5f * commanded, 4.0f, 10.0f);
    const Vec3 want = flat(r.way.point_ahead(pos, reach) - pos).normalized();
    const float angle = std::atan2(forward.z * want.x - forward.x * want.z, dot(forward, want));
    const float turn_rate = 2 * commanded * std::sin(angle) / reach;

    body->set_velocity(forward * commanded + Vec3{0, body->velocity().y, 0});
    body->set_angular_velocity({0, turn_rate, 0});
    car.speed_ = v;
    car.target_speed_ = target;
    car.gap_ahead_ = gap;
}

}  // namespace tg
