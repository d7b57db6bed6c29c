#pragma once
// Small trigger components of the levels, trucks and trailers: the trailer attach point's game
// behaviour, a snap-into-place helper, barriers, poles, the collision voice, horn zones, the
// torque-boost junction, cruise on the pedal buttons and two marker components.
//
// The player truck is recognised by its layer, 8; a second layer, 11, re-arms barriers and
// sounds horns.
#include <memory>
#include <string>

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/vehicle.h"

namespace tg {

class Animator;
class AudioSource;
class Rigidbody;

inline constexpr int kPlayerTruckLayer = 8;
inline constexpr int kBarrierAndHornLayer = 11;

// The game's trailer attach point, on the trailer: when the truck's attach point reaches it,
// it starts the attach cutscene (the truck waits) or has the trailer coupled at once.
class CustomTrailerAttachPoint : public TrailerAttachPoint {
  public:
    static constexpr double kReleaseDelay = 1.0;

    CustomTrailerAttachPoint() { attach_on_contact = false; }

    // The attach point that entered this one's trigger, and the vehicle that carries it.
    Ref<TrailerAttachPoint> otherAttacher;
    Ref<VehicleController> otherVehicle;
    // This attach plays the attach cutscene.
    bool DoPlayCutScene = false;
    // The cutscene has been started once.
    bool SingleTimeCaller = false;

    // Couples the trailer to `otherVehicle`; the truck drives again a second later.
    void AttachTheTrailer();

  protected:
    void on_attach_point(TrailerAttachPoint& other, VehicleController& other_vehicle) override;

  private:
    void Thoradelay();
};

// Moves its object so that `childToSnap` ends where the truck's tagged collider is.
class SnapOnTrigger : public Component {
  public:
    Ref<Object> childToSnap;
    std::string targetTag = "PAP";

    void on_trigger_enter(Collider& other) override;
};

// A barrier arm that swings open for the truck and closes when a layer-11 object leaves.
class BarrierController : public Component {
  public:
    static constexpr float kSwingTime = 1;

    Ref<Object> Barrier;
    // The barrier is open.
    bool SingleTimer = false;

    // Authoring action: the opening swing, unconditionally.
    void RRR();

    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

// A barrier whose opening animation starts when the truck arrives; it never closes.
class BarrierControllerAnim : public Component {
  public:
    Ref<Animator> anim;
    bool SingleTimer = false;

    void on_trigger_enter(Collider& other) override;
};

// A pole that stands still until the player's truck hits it, then falls and is gone 10 s later.
class PoleDetection : public Component {
  public:
    static constexpr double kRemoveDelay = 10.0;

    Ref<Rigidbody> rb;
    bool singleTimeCaller = false;

    // Authoring action: take the rigid body on this object.
    void AssignRigidBody();

    void on_trigger_enter(Collider& other) override;
};

// On things the truck can hit: the angry voice.
class CollissionDetection : public Component {
  public:
    void on_collision_enter(const Collision& collision) override;
};

// Sounds its horn when the truck or a layer-11 object drives in.
class CarHornController : public Component {
  public:
    Ref<AudioSource> _audioSource;
    AudioClipPtr _audioClip;

    void on_trigger_enter(Collider& other) override;
};

// A zone that raises the truck's maximum engine torque while the truck is inside.
class PowerIncreasingJunction : public Component {
  public:
    static constexpr float kBoostedTorque = 1200;

    bool limiter = false;
    float defaultTorque = 0;

    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

// Cruise on the vehicle package's on-screen pedals.
class CruiseHandler : public Component {
  public:
    Ref<PedalButton> BrakeButton;
    Ref<PedalButton> RaceButton;

    void CruiseActivator();
};

// Markers: no behaviour.
class TrainDetector : public Component {};
class DeathDetector : public Component {};

}  // namespace tg
