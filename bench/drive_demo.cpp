// A headless drive: the player's truck laps a block of the city on the right-hand lane with
// road traffic and pedestrians around it, and prints its speed and position once a second.
//
//   drive_demo [--seconds N] [--trailer] [--no-traffic] [--no-pedestrians]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/gameplay/city.h"
#include "content/gameplay/city_traffic.h"
#include "content/gameplay/pedestrian_content.h"
#include "engine/install.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "world/pedestrians.h"

namespace tg {
namespace {

using content::CityLayout;
using content::Crossing;

// Builds a city world from the layout, sets the truck on the first point of a fixed route and
// steps the simulation in batches of 30 frames, printing one line after each batch. The arguments
// become Options, and run creates the objects in order: ground and buildings, truck, then the
// optional trailer, traffic and pedestrians. LaneDriver, a component on the truck, does the
// driving: on a fixed update it reads the pose and speed and sets steering, throttle and brake.
// With a path of fewer than two points it does nothing.
constexpr float kCruiseKmh = 30;
constexpr float kCornerKmh = 14;
constexpr float kLookAhead = 8;         // metres from the rear axles
constexpr float kRearAxleBack = 1.65f;  // behind the centre of mass
constexpr float kWheelbase = 3.85f;

struct Options {
    float seconds = 90;
    bool trailer = false;
    bool traffic = true;
    bool pedestrians = true;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            // Values below 1 are raised to 1, and so is text that isn't a number, since atof gives
            // 0 for it. As the last argument, --seconds has no value to read and ends in the usage
            // message.
            o.seconds = std::max(1.0f, static_cast<float>(std::atof(argv[++i])));
        } else if (a == "--trailer") {
            o.trailer = true;
        } else if (a == "--no-traffic") {
            o.traffic = false;
        } else if (a == "--no-pedestrians") {
            o.pedestrians = false;
        } else {
            std::fprintf(stderr,
                         "usage: drive_demo [--seconds N] [--trailer] [--no-traffic] "
                         "[--no-pedestrians]\n");
            std::exit(2);
        }
    }
    return o;
}

// The street level: one ground mesh over the whole city and a static box per building.
void build_city(World& world, const CityLayout& city) {
    Object& root = world.create_object("City");
    Object& ground = world.create_object("Ground", &root);
    Vec3 lo = city.min_corner() - Vec3{50, 0, 50};
    Vec3 hi = city.max_corner() + Vec3{50, 0, 50};
    auto mesh = std::make_shared<MeshData>();
    mesh->vertices = {{lo.x, 0, lo.z}, {hi.x, 0, lo.z}, {hi.x, 0, hi.z}, {lo.x, 0, hi.z}};
    // Both triangles are wound so that the cross product of their edges points up, along +y; a
    // change to the vertex order has to keep that.
    mesh->indices = {0, 2, 1, 0, 3, 2};
    ground.add_component<MeshCollider>().set_mesh(mesh);
    int i = 0;
    for (const content::Building& b : city.buildings()) {
        Object& o = world.create_object("Building[" + std::to_string(i++) + "]", &root);
        o.transform().set_position(b.center);
        o.add_component<BoxCollider>().set_size(b.half_extents * 2);
    }
}

// Where people walk: the city's ground without its buildings.
void build_walkways(World& world, const CityLayout& city) {
    World::BuildScope scope(world);
    auto& surface = world.create_object("NavMeshSurface").add_component<NavMeshSurface>();
    surface.settings().cell_size = 0.6f;
    surface.settings().cell_height = 0.3f;
    surface.add_ground_rect(city.min_corner(), city.max_corner());
    for (const content::Building& b : city.buildings()) {
        surface.add_obstacle(b.center - b.half_extents, b.center + b.half_extents);
    }
}

// Points every metre along a polyline.
std::vector<Vec3> densify(const std::vector<Vec3>& points) {
    std::vector<Vec3> out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        float length = distance(points[i], points[i + 1]);
        // A 40.5 m segment gives 40 steps of 1.0125 m, and one shorter than 1 m still gives its
        // start point. The segment's end is left to the next segment, so joints aren't doubled;
        // only the last point is added separately, after the loop.
        int steps = std::max(1, static_cast<int>(length));
        for (int s = 0; s < steps; ++s)
            out.push_back(lerp(points[i], points[i + 1], s / float(steps)));
    }
    if (!points.empty()) out.push_back(points.back());
    return out;
}

// Steers the truck along a path by pure pursuit from its rear axles and holds a speed that
// drops before corners.
class LaneDriver : public Component {
  public:
    std::vector<Vec3> path;

    std::size_t progress() const { return next_; }

  protected:
    void start() override {
        auto* truck = get_component<VehicleController>();
        truck->player_input = false;
        truck->set_engine_on(true);
        truck->set_gear(Gear::Forward);
    }

    void fixed_update() override {
        auto* truck = get_component<VehicleController>();
        if (!truck || path.size() < 2) return;
        const Transform& t = transform();
        Vec3 rear = t.position() + t.rotation() * Vec3{0, 0, -kRearAxleBack};
        rear.y = 0;
        // Progress moves forward only, to the next point while that one is nearer. The laps lie on
        // top of each other, so a search of the whole path for the nearest point could jump to
        // another lap.
        while (next_ + 1 < path.size() &&
               distance(path[next_ + 1], rear) < distance(path[next_], rear))
            ++next_;
        std::size_t aim = next_;
        while (aim + 1 < path.size() && distance(path[aim], rear) < kLookAhead) ++aim;
        Vec3 to = path[aim] - rear;
        Vec3 f = t.forward();
        // Signed angle in the ground plane from the truck's heading to the aim point: facing +z, a
        // target at (1, 0, 1) from the rear axles gives +45 degrees.
        float alpha = std::atan2(f.z * to.x - f.x * to.z, f.x * to.x + f.z * to.z);
        // Wheel angle of the arc through the aim point, taking its distance as kLookAhead. For
        // alpha = 30 degrees: atan(2 * 3.85 * 0.5 / 8) is about 25.7 degrees.
        float wheel_deg = std::atan(2 * kWheelbase * std::sin(alpha) / kLookAhead) * kRadToDeg;
        truck->set_steering(wheel_deg / truck->spec.max_steer_deg);

        float wanted = corner_ahead() ? kCornerKmh : kCruiseKmh;
        // The truck stops on the last two points of the path. Adding 2 to next_ avoids subtracting
        // from an unsigned size.
        if (next_ + 2 >= path.size() || moving_thing_ahead(*truck)) wanted = 0;
        float v = truck->speed_kmh();
        // Full throttle from about 3.3 km/h below the wanted speed, braking from 2 km/h above it
        // and full at 7 above. Between 0 and 2 above neither acts, which keeps the two from
        // alternating.
        truck->set_throttle(std::clamp((wanted - v) * 0.3f, 0.0f, 1.0f));
        truck->set_brake(std::clamp((v - wanted - 2) * 0.2f, 0.0f, 1.0f));
    }

  private:
    // A car (anything with a rigid body) in the lane within stopping distance.
    bool moving_thing_ahead(const VehicleController& truck) const {
        const Transform& t = transform();
        Vec3 bumper = t.position() + t.rotation() * Vec3{0, 0.8f, 3.6f};
        // 6 m plus 1.5 seconds of travel: at 30 km/h that is 6 + 12.5 = 18.5 m. Reversing counts
        // as standing still.
        float reach = 6 + std::max(0.0f, truck.speed_kmh()) / 3.6f * 1.5f;
        auto hit = PhysicsSystem::of(world()).raycast(bumper, t.forward(), reach, ~(1u << 8));
        // Only the first hit counts. Buildings are given a collider but no rigid body in
        // build_city, so a wall ahead in a bend doesn't stop the truck.
        return hit && hit->collider->attached_rigidbody();
    }

    // Does the path turn by more than 30 degrees within the next 25 m?
    bool corner_ahead() const {
        std::size_t a = next_, b = std::min(path.size() - 1, next_ + 5);
        std::size_t c = std::min(path.size() - 1, next_ + 25);
        // Near the path's end the clamped indices meet; leaving here avoids normalizing a zero
        // vector.
        if (b == a || c == b) return false;
        Vec3 d1 = (path[b] - path[a]).normalized();
        Vec3 d2 = (path[c] - path[b]).normalized();
        // A smaller cosine means a larger angle. With points 1 m apart, a sharp right-angled bend
        // 20 m ahead turns the second chord by only 18 degrees and doesn't count yet; at 10 m it
        // is 72 degrees.
        return dot(d1, d2) < std::cos(30 * kDegToRad);
    }

    std::size_t next_ = 0;
};

int run(const Options& options) {
    World world;
    install_engine(world);
    CityLayout city;
    build_city(world, city);

    // Anticlockwise round the block between crossings (1,1) and (2,2): left turns, the wide
    // ones on the right-hand lane.
    std::vector<Crossing> route;
    for (int lap = 0; lap < 6; ++lap) {
        for (Crossing c : {Crossing{1, 1}, Crossing{2, 1}, Crossing{2, 2}, Crossing{1, 2}})
            route.push_back(c);
    }
    // Closes the last lap, which would otherwise end at (1,2).
    route.push_back({1, 1});
    std::vector<Vec3> path = densify(city.lane_polyline(route));
    Quat heading = CityLayout::heading_rotation(CityLayout::heading_between(route[0], route[1]));

    Object& truck = world.instantiate(truck_template("PlayerTruck"), path.front(), heading);
    truck.add_component<LaneDriver>().path = path;
    auto& controller = *truck.get_component<VehicleController>();
    if (options.trailer) {
        // Local offset turned by the heading: 5.4 m behind the truck's start and 5 cm up, so the
        // trailer starts in line with it.
        Vec3 hitch = path.front() + heading * Vec3{0, 0.05f, -1.6f - 3.8f};
        Object& trailer = world.instantiate(trailer_template("Trailer"), hitch, heading);
        trailer.get_component<TrailerController>()->attach_on_start = controller;
    }
    TrafficController* traffic = nullptr;
    if (options.traffic) {
        Object& t = world.create_object("Traffic");
        traffic = &t.add_component<TrafficController>();
        traffic->set_lanes(content::traffic_lanes(city));
        traffic->set_player(&truck.transform());
    }
    if (options.pedestrians) {
        build_walkways(world, city);
        World::BuildScope scope(world);
        content::build_pedestrians(world, world.create_object("Pedestrians"), city, &controller);
    }

    std::printf("driving %.0f s round the block (1,1)-(2,2)%s%s%s\n", options.seconds,
                options.trailer ? " with a trailer" : "", traffic ? " in traffic" : "",
                options.pedestrians ? " among pedestrians" : "");
    const int frames_per_second = 30;
    // Fractions are dropped, so 90.7 runs 90 seconds. The printed time counts batches of steps and
    // isn't read from the world's clock.
    for (int second = 1; second <= static_cast<int>(options.seconds); ++second) {
        for (int f = 0; f < frames_per_second; ++f) world.step();
        Vec3 p = truck.transform().position();
        std::printf("t=%4d s  speed %5.1f km/h  position (%7.1f, %5.2f, %7.1f)", second,
                    controller.speed_kmh(), p.x, p.y, p.z);
        if (traffic) std::printf("  cars %2d", traffic->car_count());
        if (const AIContoller* people = AIContoller::manager.get()) {
            std::printf("  people %d", people->currentHumans);
        }
        if (options.trailer) {
            auto* t = world.find_object_of_type<TrailerController>();
            if (t && t->hitch_error()) std::printf("  hitch %.1f mm", *t->hitch_error() * 1000);
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace
}  // namespace tg

int main(int argc, char** argv) {
    return tg::run(tg::parse(argc, argv));
}
