// Trailers and their attach points.
#include <string>

#include "engine/physics/components/body_provider.h"
#include "engine/physics/trailer_dynamics.h"
#include "engine/physics/truck_dynamics.h"
#include "engine/vehicle/chassis.h"
#include "platform/vehicle.h"

namespace tg {

// Builds and frees the trailer's physics on behalf of its Rigidbody. The trailer pointer is null
// whenever no body exists, and the controller's methods take that to mean it is not in the world
// yet.
struct TrailerController::Impl : BodyProvider {
    explicit Impl(TrailerController& o) : owner(o) {}

    phys::BodyId make_body(phys::PhysicsWorld& world, const phys::BodyDesc& desc) override {
        phys::TrailerParams params;
        // Mass, layer and colliders come from the Rigidbody's description; the remaining
        // parameters, such as the wheels and the kingpin, keep their defaults.
        params.mass = desc.mass;
        params.layer = desc.layer;
        params.colliders = desc.colliders;
        std::string error;
        trailer = phys::TrailerDynamics::create(world, params, desc.pose, &error);
        if (!trailer) {
            owner.world().log().error("TrailerController " + owner.name() + ": " + error);
            return phys::kNoBody;
        }
        // Drag and the kinematic state are not among the parameters copied above, so they are set
        // once the body exists.
        apply_chassis_settings(world, trailer->body(), desc);
        return trailer->body();
    }

    // Dropping the dynamics ends the coupling too. vehicle_ is left set, which lets fixed_update
    // couple again after a rebuild.
    void release_body(phys::PhysicsWorld&, phys::BodyId) override { trailer.reset(); }

    TrailerController& owner;
    std::unique_ptr<phys::TrailerDynamics> trailer;
};

TrailerController::TrailerController() : impl_(std::make_unique<Impl>(*this)) {}

TrailerController::~TrailerController() = default;

void TrailerController::awake() {
    Rigidbody& body = chassis_rigidbody(object(), spec.mass, spec.ride_height);
    rigidbody_ = body;
    set_body_provider(body, impl_.get());
    on_message("AttachTrailer", [this](const std::any& argument) { on_attach_message(argument); });
    // Only noted here, as either body may still be missing; fixed_update does the coupling.
    if (attach_on_start) vehicle_ = attach_on_start;
}

void TrailerController::on_destroy() {
    // The body holds a bare pointer to impl_, so it has to be cleared before this controller goes
    // away.
    if (Rigidbody* body = rigidbody_.get()) set_body_provider(*body, nullptr);
    impl_->trailer.reset();
}

phys::TrailerDynamics* TrailerController::dynamics() const {
    return impl_->trailer.get();
}

void TrailerController::on_attach_message(const std::any& argument) {
    VehicleController* vehicle = nullptr;
    // any_cast matches exact types only: a plain VehicleController pointer or a Ref to one is
    // accepted, and anything else ends in the error below.
    if (const auto* p = std::any_cast<VehicleController*>(&argument)) {
        vehicle = *p;
    } else if (const auto* r = std::any_cast<Ref<VehicleController>>(&argument)) {
        vehicle = r->get();
    }
    if (!vehicle) {
        log().error("TrailerController " + name() + ": \"AttachTrailer\" needs a vehicle");
        return;
    }
    attach_to(*vehicle);
}

bool TrailerController::attach_to(VehicleController& vehicle) {
    phys::TruckDynamics* truck = vehicle.dynamics();
    phys::TrailerDynamics* trailer = impl_->trailer.get();
    // Already coupled to this truck, so there is nothing to do. The last test keeps two null
    // trucks from passing as a match.
    if (trailer && trailer->truck() == truck && truck) return true;
    if (!truck || !trailer) {
        // Not in the world yet: couple as soon as both are.
        vehicle_ = vehicle;
        // True here means the request was taken, not that the two are coupled yet; attached()
        // tells that.
        return true;
    }
    if (!trailer->couple(*truck)) {
        log().error("TrailerController " + name() + ": " + trailer->last_error());
        return false;
    }
    vehicle_ = vehicle;
    return true;
}

void TrailerController::detach() {
    // The vehicle must be forgotten as well, or the next fixed_update would couple the two again.
    vehicle_.reset();
    if (impl_->trailer) impl_->trailer->decouple();
}

bool TrailerController::attached() const {
    const phys::TrailerDynamics* trailer = impl_->trailer.get();
    VehicleController* vehicle = vehicle_.get();
    return trailer && vehicle && vehicle->dynamics() && trailer->truck() == vehicle->dynamics();
}

std::optional<float> TrailerController::hitch_error() const {
    return attached() ? impl_->trailer->hitch_error() : std::nullopt;
}

// A coupling that a rebuild of either body undid (or one waiting for the bodies) is made
// again where the two stand.
void TrailerController::fixed_update() {
    VehicleController* vehicle = vehicle_.get();
    if (!vehicle || attached() || !impl_->trailer || !vehicle->dynamics()) return;
    // If either side is already coupled, nothing is forced; the request waits and is tried again
    // at each step until both are free.
    if (vehicle->dynamics()->trailer() || impl_->trailer->coupled()) return;
    attach_to(*vehicle);
}

void TrailerController::late_update() {
    if (const phys::TrailerDynamics* trailer = impl_->trailer.get()) {
        place_wheel_objects(*trailer, wheel_objects);
    }
}

// ---- attach points ------------------------------------------------------------------------

void TrailerAttachPoint::on_trigger_enter(Collider& other) {
    auto* point = other.object().get_component<TrailerAttachPoint>();
    if (!point || point == this) return;
    // Only a point with a vehicle above it counts. When a truck's point meets a trailer's, the
    // trailer's side goes on, while the truck's side finds no vehicle and stops.
    auto* vehicle = point->object().get_component_in_parent<VehicleController>();
    if (!vehicle) return;
    on_attach_point(*point, *vehicle);
}

void TrailerAttachPoint::on_attach_point(TrailerAttachPoint&, VehicleController& other_vehicle) {
    if (attach_on_contact) attach_trailer(other_vehicle);
}

void TrailerAttachPoint::attach_trailer(VehicleController& vehicle) {
    // Climbs to the nearest object with a TrailerController and hands it the vehicle as a plain
    // pointer, one of the two types on_attach_message accepts. A point with no trailer above it
    // does nothing.
    for (Object* o = &object(); o; o = o->parent()) {
        if (o->get_component<TrailerController>()) {
            o->send_message("AttachTrailer", std::any(&vehicle));
            return;
        }
    }
}

}  // namespace tg
