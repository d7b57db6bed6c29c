#pragma once
// Road traffic: cars that drive a lane graph around the player, keep their distance from the
// car ahead and from the player, are tagged "Vehicle", and vanish far from the player.
//
//   auto& traffic = level.add_component<TrafficController>();
//   traffic.set_lanes(graph);             // plain data: lanes, their ends, what follows each
//   traffic.set_player(truck.transform());
//
// Cars appear on lanes between `near_radius` and `spawn_radius` of the player, never in the
// view of a camera that draws on the screen (a round that finds no such place tries again
// later), up to `budget` at once; they are removed beyond `despawn_radius`. At each crossing a car
// takes one of the lanes that continue from its own, chosen by a generator seeded from the world's
// seed, so a run replays the same way. A car enters a crossing only when no car on a crossing path
// is inside it, and it never closes to less than `stop_gap` behind a car or the player ahead of it
// (it looks along its own lane and the next one, and casts a ray ahead for anything else that is
// not a traffic car).
//
// Cars are dynamic bodies kept upright (they turn about the vertical only) whose velocity is
// set on every fixed step, so the player's truck can push them and feels them push back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/world.h"

namespace tg {

class TrafficCar;

// A directed lane: cars drive from `start` to `end`, then across the junction into one of the
// lanes listed in `next` (indices into the graph). Lanes that end in the same junction carry
// the same `junction` number (any number, -1 when the lane ends nowhere that others cross).
struct TrafficLane {
    Vec3 start;
    Vec3 end;
    std::vector<int> next;
    int junction = -1;
};

struct TrafficLaneGraph {
    std::vector<TrafficLane> lanes;
    // Empty when the graph is usable; otherwise what is wrong with it.
    std::string problem() const;
};

struct TrafficSettings {
    int budget = 30;               // most cars at once
    float near_radius = 60;        // no car appears closer to the player
    float spawn_radius = 180;      // nor further
    float despawn_radius = 240;    // cars further away are removed
    float spawn_interval = 0.25f;  // seconds between spawn rounds
    int spawns_per_round = 6;
    float cruise_speed = 11;         // metres per second (about 40 km/h)
    float turn_acceleration = 2.5f;  // sideways, in corners: sets the corner speed
    float acceleration = 2.5f;
    float braking = 5;                // what a car plans with
    float emergency_braking = 9;      // the most it ever brakes
    float stop_gap = 3;               // bumper to bumper, standing
    float time_gap = 1;               // extra seconds of gap at speed
    float look_ahead = 50;            // how far along its way a car watches
    Vec3 car_size{1.9f, 1.5f, 4.4f};  // width, height, length
    float car_mass = 1200;
    int car_layer = 0;
    Vec3 player_size{2.6f, 3.5f, 9.0f};    // the player's vehicle, for distances
    Vec3 trailer_size{2.6f, 4.0f, 13.0f};  // the player's trailer
};

// The traffic of a scene. Cars are children of its object: switching the object off hides
// and stops them all.
class TrafficController : public Component {
  public:
    TrafficSettings& settings() { return settings_; }
    const TrafficSettings& settings() const { return settings_; }

    // Refused with an error (keeping the lanes it had) when the graph has a problem.
    bool set_lanes(TrafficLaneGraph graph);
    const TrafficLaneGraph& lanes() const { return graph_; }

    // The player whose surroundings are filled with traffic; null stops spawning.
    void set_player(Transform* player);
    Transform* player() const;
    // The player's trailer: cars keep clear of it as of the truck, also when it swings
    // across their lane in a turn. Null when there is none.
    void set_player_trailer(Transform* trailer);

    std::vector<TrafficCar*> cars() const;
    void cars(std::vector<TrafficCar*>& out) const;  // into a list the caller keeps
    int car_count() const;
    int cars_spawned() const { return spawned_; }
    int cars_removed() const { return removed_; }

    // Places a car on a lane, `along` metres after its start, at rest (scene set-up and tests).
    // Null when the lane does not exist.
    TrafficCar* spawn_car(int lane, float along);
    void remove_car(TrafficCar& car);

  protected:
    void awake() override;
    void fixed_update() override;
    void on_destroy() override;

  private:
    friend class TrafficCar;
    struct Impl;
    void spawn_round();
    bool try_spawn_one();
    TrafficCar* make_car(int lane, float along);
    void drive(TrafficCar& car, float dt);
    float probe_ahead(Vec3 position, Vec3 forward);

    bool far_from_player(const TrafficCar& car) const;
    void prune();

    TrafficSettings settings_;
    TrafficLaneGraph graph_;
    Ref<Object> player_;
    Ref<Object> player_trailer_;
    std::vector<Ref<TrafficCar>> cars_;
    int spawned_ = 0;
    int removed_ = 0;
    std::shared_ptr<Impl> impl_;
};

// One car of the traffic (on each car's object).
class TrafficCar : public Component {
  public:
    // The lane it drives on, or is about to enter while inside a junction.
    int lane() const;
    bool in_junction() const;
    // Metres per second along its heading, as driven; and what it wants.
    float speed() const { return speed_; }
    float target_speed() const { return target_speed_; }
    // Waiting at a junction for a crossing car to clear.
    bool waiting() const { return waiting_; }
    // What it brakes for: the gap in metres to the nearest thing ahead (infinity if none).
    float gap_ahead() const { return gap_ahead_; }

    // A held car brakes to a stop and stays (a breakdown, a scripted hold).
    void set_held(bool held) { held_ = held; }
    bool held() const { return held_; }

  protected:
    void on_destroy() override;

  private:
    friend class TrafficController;
    struct Route;
    Route& route();

    Ref<TrafficController> controller_;
    std::shared_ptr<Route> route_;
    std::uint64_t serial_ = 0;
    float speed_ = 0;
    float target_speed_ = 0;
    float gap_ahead_ = 0;
    bool waiting_ = false;
    bool held_ = false;
};

}  // namespace tg
