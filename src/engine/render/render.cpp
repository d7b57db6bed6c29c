/*
 * Tests boxes and points against camera frustums, keeps world boxes for renderers, moves particles
 * and tracks which renderers are in view. Cameras, lights, renderers and particle systems join the
 * world's RenderSystem from awake(), and that system drops dead references when it walks its
 * lists. At the end of a frame the particles move first, then the views of the enabled cameras are
 * stored and the renderers are measured against them. A later is_visible() reads that result, or
 * works it out from the same stored views if the pass skipped the renderer.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tg {

namespace {

// Picks the corner of a box that lies farthest along n, as an offset from its center: n (1, -1, 0)
// with extents (2, 3, 4) gives (2, -3, 4). A zero component may take either sign, since it adds
// nothing to the distance.
Vec3 sign_scaled(Vec3 n, Vec3 extents) {
    return {n.x >= 0 ? extents.x : -extents.x, n.y >= 0 ? extents.y : -extents.y,
            n.z >= 0 ? extents.z : -extents.z};
}

// The offset is chosen so that the point itself has distance 0 and the side the normal points to
// is positive. Normal (0, 0, 2) through (0, 0, 5) becomes (0, 0, 1) with offset -5, which puts z =
// 7 at distance 2.
Plane plane_through(Vec3 normal, Vec3 point) {
    Vec3 n = normal.normalized();
    return {n, -dot(n, point)};
}

bool finite_positive(float v) {
    return std::isfinite(v) && v > 0;
}

// The floor for a camera's detail: a share of 0.001 is raised to 0.01, while zero, negative and
// non-finite shares leave the old value.
constexpr float kLeastDetail = 0.01f;

}  // namespace

// ---- Bounds -----------------------------------------------------------------------------

bool Bounds::contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::intersects(const Bounds& o) const {
    Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    // Two boxes overlap when their ranges overlap on all three axes; boxes that only touch at a
    // face count as overlapping.
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
}

// Grows the box just enough to hold p. A default box already holds the origin, so callers
// gathering points start from a box of zero extents at the first point instead.
void Bounds::encapsulate(Vec3 p) {
    Vec3 lo = min(), hi = max();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    *this = from_min_max(lo, hi);
}

// ---- settings and lights ----------------------------------------------------------------

RenderSettings& RenderSettings::of(World& world) {
    return RenderSystem::of(world).settings();
}

void Light::set_intensity(float intensity) {
    // NaN and infinity keep the old value, a negative one becomes 0; the range below follows the
    // same rule.
    if (std::isfinite(intensity)) intensity_ = std::max(0.0f, intensity);
}

void Light::set_range(float range) {
    if (std::isfinite(range)) range_ = std::max(0.0f, range);
}

void Light::set_spot_angle(float degrees) {
    if (std::isfinite(degrees)) spot_angle_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Light::awake() {
    RenderSystem::of(world()).add(*this);
}

// ---- cameras ----------------------------------------------------------------------------

void Camera::set_field_of_view(float degrees) {
    // Has to come before the clamp, which would pass NaN through. The limit of 179 degrees keeps
    // the tangent of the half angle in frustum() finite and positive.
    if (!std::isfinite(degrees)) return;
    field_of_view_ = std::clamp(degrees, 1.0f, 179.0f);
}

// Not compared with the far distance, so the two can be set in either order; frustum() copes with
// a near distance beyond the far one.
void Camera::set_near_clip(float distance) {
    if (finite_positive(distance)) near_clip_ = distance;
}

void Camera::set_far_clip(float distance) {
    if (finite_positive(distance)) far_clip_ = distance;
}

void Camera::set_detail(float share) {
    if (finite_positive(share)) detail_ = std::max(share, kLeastDetail);
}

// Width over height of the area drawn to: the target texture if both its sides are positive, else
// the screen, cut down by the viewport. A 1920x1080 screen with a viewport half as wide and of
// full height gives 960 / 1080, about 0.89. An empty area gives 1, which avoids a division by
// zero.
float Camera::aspect() const {
    float width = 0, height = 0;
    if (target_texture_ && target_texture_->width > 0 && target_texture_->height > 0) {
        width = static_cast<float>(target_texture_->width);
        height = static_cast<float>(target_texture_->height);
    } else {
        Vec2 screen = RenderSystem::of(world()).screen_size();
        width = screen.x, height = screen.y;
    }
    width *= viewport_.width;
    height *= viewport_.height;
    return height > 0 && width > 0 ? width / height : 1.0f;
}

// Builds six planes whose normals point inward, so a point inside has a distance of at least 0 to
// each of them. The order is near, far, left, right, bottom, top.
Frustum Camera::frustum() const {
    const Transform& t = transform();
    const Vec3 p = t.position();
    const Vec3 f = t.forward().normalized();
    const Vec3 u = t.up().normalized();
    const Vec3 r = t.right().normalized();
    const float a = aspect();
    const float near = std::min(near_clip_, far_clip_);
    Frustum fr;
    fr.planes[0] = plane_through(f, p + f * near);
    fr.planes[1] = plane_through(-f, p + f * far_clip_);
    if (orthographic_) {
        const float hh = orthographic_size_, hw = orthographic_size_ * a;
        fr.planes[2] = plane_through(r, p - r * hw);
        fr.planes[3] = plane_through(-r, p + r * hw);
        fr.planes[4] = plane_through(u, p - u * hh);
        fr.planes[5] = plane_through(-u, p + u * hh);
    } else {
        // These are half sizes at distance 1 from the eye: 60 degrees gives hv of about 0.577, and
        // an aspect of 2 gives hh of about 1.155. Here hh is the horizontal half, whereas in the
        // orthographic branch it is the vertical one.
        const float hv = std::tan(field_of_view_ * 0.5f * kDegToRad), hh = hv * a;
        // The side planes all meet at the eye, hence p in each. The order of the cross operands
        // turns the normals inward: with r, u, f along x, y, z this one is (1, 0, hh), which is 0
        // on the left edge (-hh, 0, 1).
        fr.planes[2] = plane_through(cross(u, f - r * hh), p);
        fr.planes[3] = plane_through(cross(f + r * hh, u), p);
        fr.planes[4] = plane_through(cross(f - u * hv, r), p);
        fr.planes[5] = plane_through(cross(r, f + u * hv), p);
    }
    return fr;
}

// Tests only the corner farthest along each normal: if even that one is behind a plane, the whole
// box is. With a plane at x = 0 facing +x, a box centered at x = -3 fails with extent 2 and passes
// with extent 3. A box near an edge of the frustum can pass while lying outside, so true means
// "may be visible".
bool Frustum::intersects(const Bounds& b) const {
    for (const Plane& plane : planes) {
        if (plane.distance(b.center + sign_scaled(plane.normal, b.extents)) < 0) return false;
    }
    return true;
}

bool Frustum::contains(Vec3 point) const {
    for (const Plane& plane : planes) {
        if (plane.distance(point) < 0) return false;
    }
    return true;
}

bool Camera::sees(const Bounds& world_bounds, int layer) const {
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined.
    if (layer < 0 || layer > 31 || !(culling_mask_ & (1u << layer))) return false;
    return frustum().intersects(world_bounds);
}

void Camera::awake() {
    RenderSystem::of(world()).add(*this);
}

// ---- renderers --------------------------------------------------------------------------

bool Renderer::is_visible() const {
    // The first read marks the renderer as watched, so later passes of update_visibility() measure
    // it. If the last pass skipped it, the answer is worked out here from the views that pass
    // stored; otherwise the stored flag is current.
    if (!visibility_read_) {
        visibility_read_ = true;
        if (visibility_tracked_ && !visibility_measured_) {
            visible_ = RenderSystem::of(world()).seen_by_last_views(*this);
        }
    }
    return visible_;
}

Bounds Renderer::bounds() const {
    const Bounds local = local_bounds();
    const std::uint64_t revision = transform().pose_revision();
    // The kept box depends on both the pose and the local box, so a change in either rebuilds it.
    // A renderer that stays put pays for the eight corners once.
    if (!box_kept_ || revision != box_pose_revision_ || !(local == box_local_)) {
        box_world_ = world_box(local);
        box_local_ = local;
        box_pose_revision_ = revision;
        box_kept_ = true;
    }
    return box_world_;
}

// Transforms the eight corners and wraps them in an axis-aligned box, which can be larger than the
// turned shape: a unit cube turned 45 degrees about y gets x and z extents of about 0.707 instead
// of 0.5.
Bounds Renderer::world_box(const Bounds& local) const {
    const Transform& t = transform();
    // The world pose once, not once per corner (each reading walks the parents).
    const Vec3 position = t.position();
    const Quat rotation = t.rotation();
    const Vec3 size = t.lossy_scale();
    auto to_world = [&](Vec3 p) { return position + rotation * scale(size, p); };
    Bounds out{to_world(local.center), {}};
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the counter choose the sign on x, y and z: corner 5 (binary 101) is
        // +x, -y, +z.
        Vec3 offset{corner & 1 ? local.extents.x : -local.extents.x,
                    corner & 2 ? local.extents.y : -local.extents.y,
                    corner & 4 ? local.extents.z : -local.extents.z};
        out.encapsulate(to_world(local.center + offset));
    }
    return out;
}

void Renderer::awake() {
    RenderSystem::of(world()).add(*this);
}

const char* to_string(PrimitiveKind kind) {
    switch (kind) {
        case PrimitiveKind::Box:
            return "box";
        case PrimitiveKind::Cylinder:
            return "cylinder";
        case PrimitiveKind::Sphere:
            return "sphere";
        case PrimitiveKind::Capsule:
            return "capsule";
        case PrimitiveKind::Plane:
            return "plane";
        case PrimitiveKind::Quad:
            return "quad";
        case PrimitiveKind::Arrow:
            return "arrow";
        case PrimitiveKind::Model:
            return "model";
    }
    return "?";
}

void MeshRenderer::set_model(const std::string& name, Bounds local_bounds) {
    kind_ = PrimitiveKind::Model;
    model_ = name;  // into the room the last name had: a walk cycle swaps names every step
    set_local_bounds(local_bounds);
}

// Bounds set here win over the built-in ones of every kind, and stay in force until they are set
// again.
void MeshRenderer::set_local_bounds(Bounds bounds) {
    bounds_ = bounds;
    has_bounds_ = true;
}

// The fallback boxes give a center and half sizes: a cylinder is 1 wide and 2 high, a plane 10 by
// 10 and flat. A model without bounds of its own is taken to stand on its origin, from y = 0 to y
// = 2.
Bounds MeshRenderer::local_bounds() const {
    if (has_bounds_) return bounds_;
    switch (kind_) {
        case PrimitiveKind::Box:
            return {{}, {0.5f, 0.5f, 0.5f}};
        case PrimitiveKind::Cylinder:
        case PrimitiveKind::Capsule:
            return {{}, {0.5f, 1, 0.5f}};
        case PrimitiveKind::Sphere:
            return {{}, {0.5f, 0.5f, 0.5f}};
        case PrimitiveKind::Plane:
            return {{}, {5, 0, 5}};
        case PrimitiveKind::Quad:
            return {{}, {0.5f, 0.5f, 0}};
        case PrimitiveKind::Arrow:
            return {{}, {0.3f, 0.05f, 0.5f}};
        case PrimitiveKind::Model:
            return {{0, 1, 0}, {1, 1, 2}};
    }
    return {{}, {0.5f, 0.5f, 0.5f}};
}

void LineRenderer::set_position_count(int count) {
    // A negative count would turn into a huge size in the cast below. Growing adds points at zero
    // and shrinking drops them from the end.
    if (count < 0) {
        log().error("LineRenderer: a point count cannot be negative (" + std::to_string(count) +
                    "); kept at " + std::to_string(position_count()));
        return;
    }
    positions_.resize(static_cast<std::size_t>(count));
}

// A bad index reads as the zero point without a message, while set_position() logs it.
Vec3 LineRenderer::position(int index) const {
    if (index < 0 || index >= position_count()) return {};
    return positions_[static_cast<std::size_t>(index)];
}

void LineRenderer::set_position(int index, Vec3 point) {
    if (index < 0 || index >= position_count()) {
        log().error("LineRenderer: point " + std::to_string(index) + " of a line of " +
                    std::to_string(position_count()) + " points; ignored");
        return;
    }
    positions_[static_cast<std::size_t>(index)] = point;
}

void LineRenderer::set_width(float start, float end) {
    // Each end is judged by itself: a NaN start keeps the old start width while a valid end still
    // takes effect.
    if (std::isfinite(start)) start_width_ = std::max(0.0f, start);
    if (std::isfinite(end)) end_width_ = std::max(0.0f, end);
}

void LineRenderer::set_colors(Color start, Color end) {
    start_color_ = start;
    end_color_ = end;
}

std::vector<Vec3> LineRenderer::world_positions() const {
    if (use_world_space_) return positions_;
    std::vector<Vec3> out;
    out.reserve(positions_.size());
    for (Vec3 p : positions_) out.push_back(transform().transform_point(p));
    return out;
}

Bounds LineRenderer::local_bounds() const {
    if (positions_.empty()) return {};
    Bounds b{positions_.front(), {}};
    for (Vec3 p : positions_) b.encapsulate(p);
    return b;
}

// Wraps the points after moving them to world space, and is computed afresh on each call. A line
// without points gives an empty box at the object's position.
Bounds LineRenderer::bounds() const {
    if (positions_.empty()) return {transform().position(), {}};
    auto world_point = [&](Vec3 p) {
        return use_world_space_ ? p : transform().transform_point(p);
    };
    Bounds b{world_point(positions_.front()), {}};
    for (Vec3 p : positions_) b.encapsulate(world_point(p));
    // Widens the box by half the larger width on every axis, whichever way the line runs: widths
    // 0.2 and 0.6 add 0.3.
    const float half_width = std::max(start_width_, end_width_) * 0.5f;
    b.extents += Vec3{half_width, half_width, half_width};
    return b;
}

// ---- particles --------------------------------------------------------------------------

void ParticleSystem::play() {
    playing_ = true;
}

void ParticleSystem::stop() {
    playing_ = false;
    particles_.clear();
    // Without this, a fraction of a particle owed from before would carry over into the next
    // play().
    emit_debt_ = 0;
}

void ParticleSystem::set_max_particles(int count) {
    max_particles_ = std::max(0, count);
    if (particles_.size() > static_cast<std::size_t>(max_particles_)) {
        // Particles are appended as they are born, so the cut removes the youngest.
        particles_.resize(static_cast<std::size_t>(max_particles_));
    }
}

void ParticleSystem::set_start_lifetime(float seconds) {
    if (finite_positive(seconds)) start_lifetime_ = seconds;
}

void ParticleSystem::awake() {
    RenderSystem::of(world()).add(*this);
}

void ParticleSystem::on_enable() {
    if (play_on_awake_) play();
}

void ParticleSystem::on_disable() {
    stop();
}

// Advances by dt in a fixed order: age and remove, move, then emit, so a new particle stays at its
// birthplace until the next step. Turning emission off stops births only; those alive go on until
// their lifetime is over.
void ParticleSystem::simulate(float dt, std::mt19937& random) {
    if (dt <= 0) return;
    // The predicate also does the aging; that works because erase_if applies it exactly once to
    // each element.
    std::erase_if(particles_, [dt](Particle& p) {
        p.age += dt;
        return p.age >= p.lifetime;
    });
    for (Particle& p : particles_) {
        // Velocity changes before position, so the step already moves with the new velocity.
        p.velocity += gravity_ * dt;
        p.position += p.velocity * dt;
        if (shape_ == ParticleShape::Flake) p.rotation += 180 * dt;
    }
    if (!playing_ || !emission_.enabled) return;
    // Carries fractions of a particle between steps: 30 per second at a dt of 1/60 adds 0.5, so
    // one is born every second step.
    emit_debt_ += std::max(0.0f, emission_.rate_over_time) * dt;
    std::uniform_real_distribution<float> unit(-0.5f, 0.5f);
    const Vec3 origin = transform().position();
    const Quat rotation = transform().rotation();
    while (emit_debt_ >= 1) {
        emit_debt_ -= 1;
        // At the limit the debt is still paid off, so no burst follows when room appears.
        if (particles_.size() >= static_cast<std::size_t>(max_particles_)) continue;
        Vec3 offset{unit(random) * emitter_size_.x, unit(random) * emitter_size_.y,
                    unit(random) * emitter_size_.z};
        // Position is stored in world space, so a particle does not follow the emitter after
        // birth. The start angle falls between -180 and 180 degrees.
        particles_.push_back({origin + rotation * offset, start_velocity_, 0, start_lifetime_,
                              start_size_, unit(random) * 360});
    }
}

// ---- the render system ------------------------------------------------------------------

RenderSystem& RenderSystem::of(World& world) {
    // One system per world, created by whoever asks first.
    if (auto* existing = world.system<RenderSystem>()) return *existing;
    return world.add_system<RenderSystem>(world);
}

RenderSystem::RenderSystem(World& world)
    : random_(static_cast<std::mt19937::result_type>(world.seed())) {}

void RenderSystem::set_screen_size(Vec2 size) {
    if (finite_positive(size.x) && finite_positive(size.y)) screen_size_ = size;
}

// Removes dead references from the registry itself, then hands out plain pointers. Those are good
// only while their components live, so callers should not keep them.
template <typename T>
std::vector<T*> RenderSystem::live(std::vector<Ref<T>>& list) {
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
    std::vector<T*> out;
    out.reserve(list.size());
    for (const Ref<T>& r : list) out.push_back(r.get());
    return out;
}

std::vector<Camera*> RenderSystem::cameras() const {
    return live(cameras_);
}
// Does the same as the version above but fills the caller's vector, whose memory can be reused
// from call to call.
void RenderSystem::cameras(std::vector<Camera*>& out) const {
    std::erase_if(cameras_, [](const Ref<Camera>& r) { return !r; });
    out.clear();
    for (const Ref<Camera>& r : cameras_) out.push_back(r.get());
}
std::vector<Renderer*> RenderSystem::renderers() const {
    return live(renderers_);
}
std::vector<Light*> RenderSystem::lights() const {
    return live(lights_);
}
std::vector<ParticleSystem*> RenderSystem::particle_systems() const {
    return live(particle_systems_);
}

std::vector<Camera*> RenderSystem::drawing_cameras() const {
    std::vector<Camera*> out;
    for (Camera* c : cameras()) {
        if (c->is_active_and_enabled()) out.push_back(c);
    }
    // Lower depth comes first; the stable sort leaves cameras of equal depth in the order of the
    // registry.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    return out;
}

void RenderSystem::update_visibility() {
    // Every enabled camera in an active object; the order of the views does not matter.
    visibility_views_.clear();
    for (const Ref<Camera>& ref : cameras_) {
        const Camera* c = ref.get();
        if (c && c->is_active_and_enabled())
            visibility_views_.push_back({c->frustum(), c->culling_mask()});
    }
    std::erase_if(renderers_, [](const Ref<Renderer>& r) { return !r; });
    // By index: a visibility call may wake new renderers, which join the end of the list.
    const std::size_t count = renderers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Renderer* r = renderers_[i].get();
        if (!r) continue;
        // An untracked renderer reads as not visible and gets no visibility calls.
        if (!r->visibility_tracked_) {
            r->visible_ = false;
            continue;
        }
        // Nobody has read the flag and nobody listens, so the box test is saved. Clearing the
        // measured mark tells is_visible() to work the answer out if it is asked.
        if (!r->visibility_read_ && !r->object().hears_visibility()) {
            r->visibility_measured_ = false;
            continue;
        }
        r->visibility_measured_ = true;
        const bool seen = seen_by_last_views(*r);
        if (seen == r->visible_) continue;
        // Stored before the calls go out, so a component that asks is_visible() inside one gets
        // the new state.
        r->visible_ = seen;
        // A call may destroy the renderer; the reference notices and the loop stops.
        Ref<Renderer> alive(r);
        for (Component* c : r->object().get_components<Component>()) {
            if (!alive) break;
            seen ? c->on_became_visible() : c->on_became_invisible();
        }
    }
}

// Uses the views stored by the last update_visibility() but the renderer's present bounds. A
// disabled renderer is not seen, and neither is any when no view was stored.
bool RenderSystem::seen_by_last_views(const Renderer& r) const {
    if (!r.is_active_and_enabled()) return false;
    const int layer = r.object().layer();
    // A layer outside 0 to 31 gets no bit and so matches no camera mask.
    const std::uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    const Bounds b = r.bounds();
    for (const VisibilityView& v : visibility_views_) {
        if ((v.mask & bit) && v.frustum.intersects(b)) return true;
    }
    return false;
}

void RenderSystem::end_frame(World& world) {
    const float dt = world.time().delta_time();
    std::erase_if(particle_systems_, [](const Ref<ParticleSystem>& r) { return !r; });
    for (std::size_t i = 0; i < particle_systems_.size(); ++i) {
        ParticleSystem* p = particle_systems_[i].get();
        if (p && p->is_active_and_enabled()) p->simulate(dt, random_);
    }
    // Comes after the simulation, and stores the views that is_visible() relies on until the next
    // frame ends.
    update_visibility();
}

}  // namespace tg
