/*
 * Spawn points count down a timer, pick a random template and try to place it on the navigation
 * mesh, giving up when the spot is crowded or the population is full. The shared registry holds
 * the templates, the player and the living count: spawning raises the count and distant removal
 * lowers it, so both must stay in step. A new figure picks one body by weight at start and tells
 * its removal watcher which renderer to test for visibility.
 */
#include "world/pedestrians.h"

#include <algorithm>
#include <cmath>

#include "platform/bit_cast.h"
#include "platform/log.h"
#include "platform/nav.h"
#include "platform/physics.h"

namespace tg {

namespace {

constexpr float kSpawnReach = 200;  // how far around a spawn point a pedestrian may appear
constexpr float kCrowdRadius = 25;  // no pedestrian this close to another or to a vehicle
constexpr float kChildScale = 0.6f;
constexpr float kChildSpeed = 3;

// Each generator draws from the world's seed, mixed with where and when it woke, so a run
// replays the same way and two spawn points do not repeat each other.
std::uint64_t stream_seed(const Component& owner, std::uint64_t salt) {
    const Vec3 p = owner.transform().position();
    auto bits = [](float f) { return static_cast<std::uint64_t>(tg::bit_cast<std::uint32_t>(f)); };
    std::uint64_t z = owner.world().seed() * 0x9E3779B97F4A7C15ull + salt;
    for (std::uint64_t part : {bits(p.x), bits(p.y), bits(p.z),
                               static_cast<std::uint64_t>(owner.world().time().frame_count())}) {
        // The arithmetic wraps at 64 bits by design. Each part is mixed in turn, so the order of
        // the parts matters, and the differing salts give two components at the same place and
        // frame separate streams.
        z = (z ^ part) * 0xBF58476D1CE4E5B9ull;
        z ^= z >> 29;
    }
    return z;
}

bool crowding(const Collider& c) {
    auto tagged = [](const Object& o) {
        return o.compare_tag("Human") || o.compare_tag("Vehicle");
    };
    if (tagged(c.object())) return true;
    // A collider may sit on an untagged child of a vehicle or person, so the object carrying its
    // rigidbody is tested too.
    const Rigidbody* body = c.attached_rigidbody();
    return body && tagged(body->object());
}

}  // namespace

// ---- AIContoller ---------------------------------------------------------------------------

void AIContoller::awake() {
    manager = this;
}

void AIContoller::start() {
    DeviceMemory = static_cast<float>(device().system_memory_mb());
}

// ---- CreateAI ------------------------------------------------------------------------------

void CreateAI::awake() {
    // Read once, so the registry must have woken first or be assigned later; until then update
    // does nothing.
    AICScript = AIContoller::manager;
    random_.seed(stream_seed(*this, 0x437265617465ull));
}

void CreateAI::update() {
    AIContoller* registry = AICScript.get();
    if (!createHumans || !registry || registry->humanTemplates.empty()) return;
    // The exact comparison relies on the countdown stopping at 0 instead of stepping past it. A
    // failed attempt also restarts the wait: with an interval of 2, a crowded spot means no new
    // try for about two seconds.
    if (humanTimer == 0) {
        std::uniform_int_distribution<std::size_t> pick(0, registry->humanTemplates.size() - 1);
        CeateAIHuman(registry->humanTemplates[pick(random_)]);
        humanTimer = InstantiateTime;
    } else {
        humanTimer = move_towards(humanTimer, 0, time().delta_time());
    }
}

Vec3 CreateAI::random_inside_unit_sphere() {
    std::uniform_real_distribution<float> unit(-1, 1);
    for (;;) {
        // Draws points in the enclosing cube and rejects those outside the ball, which keeps the
        // spread even. The ball fills about 52% of the cube, so two tries are enough on average.
        Vec3 p{unit(random_), unit(random_), unit(random_)};
        if (p.sqr_length() <= 1) return p;
    }
}

void CreateAI::CeateAIHuman(const TemplatePtr& human) {
    AIContoller* registry = AICScript.get();
    if (!registry || !human) return;
    // The candidate may lie in the air or below ground, so it is then moved to a nearby point on
    // the navigation mesh.
    const Vec3 candidate = transform().position() + random_inside_unit_sphere() * kSpawnReach;
    const auto spot = Navigation::sample_position(world(), candidate, kSpawnReach);
    if (!spot) return;
    for (Collider* c : Physics::overlap_sphere(world(), *spot, kCrowdRadius)) {
        if (crowding(*c)) return;
    }
    if (registry->currentHumans >= registry->maxHumans) return;
    ++registry->currentHumans;
    world().instantiate(*human, *spot, Quat::identity());
}

// ---- DestroyFarObject ----------------------------------------------------------------------

void DestroyFarObject::update() {
    const AIContoller* registry = AIContoller::manager.get();
    if (!registry || !registry->player) return;
    // Nothing left to remove: the root is gone or already on its way out.
    Object* root = myRoot.get();
    if (!root || root->destroy_pending()) return;
    const float d = distance(transform().position(), registry->player->transform().position());
    // A missing body counts as unseen, leaving distance alone to decide. With a limit of 150, a
    // figure 160 away stays while its body is visible and goes once it is not.
    const bool seen = myBody && myBody->is_visible();
    if (d <= clearDistance || seen) return;
    world().destroy(*root);
    // The pending check above keeps later frames from lowering the count a second time for the
    // same figure.
    if (human) --AIContoller::manager->currentHumans;
}

// ---- LowpolyCharacterAIMeshAssigner --------------------------------------------------------

void LowpolyCharacterAIMeshAssigner::awake() {
    random_.seed(stream_seed(*this, 0x4d657368ull));
}

void LowpolyCharacterAIMeshAssigner::start() {
    ProbabilitySpawner();
}

void LowpolyCharacterAIMeshAssigner::ProbabilitySpawner() {
    std::int64_t total = 0;
    for (const Spawn& s : spawns) {
        if (s.skinMeshRenderer) s.skinMeshRenderer->object().set_active(false);
        total += std::max<std::int32_t>(s.ProbabilityRange, 0);  // a negative weight counts as 0
    }
    std::int64_t r = 0;
    if (total > 0) r = std::uniform_int_distribution<std::int64_t>(0, total - 1)(random_);
    for (const Spawn& s : spawns) {
        const std::int64_t weight = std::max<std::int32_t>(s.ProbabilityRange, 0);
        // Walks the weights until r falls inside one. For weights 3, 0, 2 the draw is 0 to 4: r =
        // 3 leaves 0 after the first, passes the zero weight and picks the third. When all weights
        // are 0, every entry is passed and the warning is reached.
        if (r >= weight) {
            r -= weight;
            continue;
        }
        if (s.skinMeshRenderer) s.skinMeshRenderer->object().set_active(true);
        // The watcher must test the body that was switched on, since the other bodies are hidden.
        if (DestroyFarObject* watcher = dGO.get()) watcher->myBody = s.skinMeshRenderer;
        if (s.isChild) {
            transform().set_local_scale({kChildScale, kChildScale, kChildScale});
            if (auto* agent = object().get_component_in_children<NavMeshAgent>(true)) {
                agent->set_speed(kChildSpeed);
            }
        }
        return;
    }
    log().warning("Failed to Enable random Skin Mesh.");
}

}  // namespace tg
