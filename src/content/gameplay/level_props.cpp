// Props along the levels' routes and the parts of the trailer attach cutscene.
#include "content/gameplay/level_props.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tg::content {

namespace {

// The box reports what enters it without blocking it. Size and centre are in the object's own
// frame, so the box moves and turns with the object.
BoxCollider& add_trigger(Object& o, Vec3 size, Vec3 center) {
    auto& box = o.add_component<BoxCollider>();
    box.set_size(size);
    box.set_center(center);
    box.set_trigger(true);
    return box;
}

// A trigger standing on the ground at the object's origin.
BoxCollider& add_ground_trigger(Object& o, Vec3 size) {
    // Raised by half its height: a trigger 4 high is centred at 2 and spans 0 to 4.
    return add_trigger(o, size, {0, size.y * 0.5f, 0});
}

// The shape goes on a child so that its scale does not stretch the owner's colliders or other
// children. Each call makes its own material, named after the owner, so recolouring one look
// leaves the others alone.
void add_look(Object& o, PrimitiveKind kind, Color color, Vec3 scale, Vec3 position) {
    Object& look = o.world().create_object("Look", &o);
    look.transform().set_local_position(position);
    look.transform().set_local_scale(scale);
    auto& renderer = look.add_component<MeshRenderer>();
    renderer.set_primitive(kind);
    auto material = std::make_shared<Material>(o.name());
    material->color = color;
    renderer.set_material(std::move(material));
}

// Nothing is built here: `build` is kept and run on the root of each instance. It can run long
// after the caller has returned, which is why the builders below capture their arguments by value.
TemplatePtr make_template(std::string name, std::function<void(Object&)> build) {
    return std::make_shared<const ObjectTemplate>(
        ObjectTemplate{std::move(name), std::move(build)});
}

// The closed arm: pivot at the kerb on the right, the arm across the road.
constexpr Vec3 kBarrierClosed{0, 0, -180};

// Half a turn about z makes the arm's own +x point back across the road. On a road 8 wide the
// pivot is at x = 4 and the box's centre 4 along the arm, so it lands at x = 0 and covers -4 to 4.
// The post is added to the root and not to the arm, so it stays put when the arm swings.
Object& add_barrier_arm(Object& root, float road_width) {
    Object& arm = root.world().create_object("Barrier", &root);
    arm.transform().set_local_position({road_width * 0.5f, 1.1f, 0});
    arm.transform().set_local_euler_angles(kBarrierClosed);
    add_look(arm, PrimitiveKind::Box, Color::rgba8(230, 40, 40), {road_width, 0.15f, 0.15f},
             {road_width * 0.5f, 0, 0});
    add_look(root, PrimitiveKind::Box, Color::rgba8(90, 90, 90), {0.4f, 1.2f, 0.4f},
             {road_width * 0.5f + 0.3f, 0.6f, 0});
    return arm;
}

}  // namespace

// The offset is in the root's frame, so `posauto` follows the pickup point wherever an instance is
// placed and however it is turned.
TemplatePtr pickup_point_template(Vec3 trigger_size, Vec3 posauto_offset) {
    return make_template("DirectionDetectionCollider", [=](Object& root) {
        add_ground_trigger(root, trigger_size);
        Object& spot = root.world().create_object("posauto", &root);
        spot.transform().set_local_position(posauto_offset);
        root.add_component<DirectionDetector>().posauto = spot;
    });
}

TemplatePtr voice_prompt_template(DirectionVoType type, Vec3 trigger_size) {
    return make_template("DirectionVOHandler", [=](Object& root) {
        add_ground_trigger(root, trigger_size);
        root.add_component<DirectionVOHandler>().DirectionVoTypeObject = type;
    });
}

// Swaps the trailer's own coupling behaviour for the game's on the same AttachPoint object. The
// existing components are disabled rather than removed, and before the new one is added, so the
// loop cannot switch that one off. Returns null, after logging, when the trailer has no such
// object; callers have to allow for that.
CustomTrailerAttachPoint* add_game_attach_point(Object& trailer, bool play_cutscene) {
    Object* point = trailer.find_descendant("AttachPoint");
    if (!point) {
        trailer.world().log().error("add_game_attach_point: " + trailer.name() +
                                    " has no AttachPoint");
        return nullptr;
    }
    for (TrailerAttachPoint* own : point->get_components<TrailerAttachPoint>()) {
        own->set_enabled(false);
    }
    auto& game_point = point->add_component<CustomTrailerAttachPoint>();
    game_point.DoPlayCutScene = play_cutscene;
    return &game_point;
}

// The trigger is as wide as the road, 4 high and 6 long, centred on the arm's line, so it reaches
// 3 units to either side of the arm.
TemplatePtr barrier_template(float road_width) {
    return make_template("BarrierController", [=](Object& root) {
        add_ground_trigger(root, {road_width, 4, 6});
        root.add_component<BarrierController>().Barrier = add_barrier_arm(root, road_width);
    });
}

// Same arm and trigger as the plain barrier, but opened by a clip. The clip finds the arm by the
// name "Barrier", so renaming the object in add_barrier_arm means changing the track here too. Its
// first key equals the closed pose, so the arm starts without a jump, then swings 90 degrees about
// y in 1.5 seconds.
TemplatePtr animated_barrier_template(float road_width) {
    return make_template("BarrierControllerAnim", [=](Object& root) {
        add_ground_trigger(root, {road_width, 4, 6});
        add_barrier_arm(root, road_width);
        auto open = std::make_shared<AnimationClip>("Open");
        open->add_euler(
            "Barrier", {{0, kBarrierClosed, Ease::Linear}, {1.5f, {0, 90, -180}, Ease::InOutSine}});
        auto& anim = root.add_component<Animator>();
        anim.add_state("Open", open);
        // Kept off so that the barrier stays closed when the instance appears; the clip runs only
        // once the animator is enabled.
        anim.set_enabled(false);
        root.add_component<BarrierControllerAnim>().anim = anim;
    });
}

// A 3 unit pole standing on the ground: the capsule is centred at 1.5 and so spans 0 to 3, and the
// look's width of 0.24 is twice its radius. The body is kinematic, so a hit does not move it for
// as long as that flag stays set.
TemplatePtr pole_template() {
    return make_template("PoleDetection", [](Object& root) {
        auto& body = root.add_component<Rigidbody>();
        body.set_mass(40);
        body.set_kinematic(true);
        auto& pole = root.add_component<CapsuleCollider>();
        pole.set_radius(0.12f);
        pole.set_height(3);
        pole.set_center({0, 1.5f, 0});
        add_look(root, PrimitiveKind::Cylinder, Color::rgba8(240, 200, 40), {0.24f, 1.5f, 0.24f},
                 {0, 1.5f, 0});
        // A little wider than the pole, so the truck is heard before it hits.
        Object& reach = root.world().create_object("PoleTrigger", &root);
        // The zone is 1.2 wide, so 0.6 from the centre against the pole's 0.12, which leaves 0.48
        // of warning on each side. It needs its own object only as a separate trigger volume; the
        // solid capsule stays on the root.
        add_trigger(reach, {1.2f, 3, 1.2f}, {0, 1.5f, 0});
        auto& detection = root.add_component<PoleDetection>();
        // Comes after the Rigidbody has been added to the root, and should stay after it.
        detection.AssignRigidBody();
    });
}

// Each instance gets an AudioSource of its own, while the clip is held by the template and shared
// between them.
TemplatePtr horn_trigger_template(AudioClipPtr clip, Vec3 trigger_size) {
    return make_template("CarHornController", [=](Object& root) {
        add_ground_trigger(root, trigger_size);
        auto& source = root.add_component<AudioSource>();
        auto& horn = root.add_component<CarHornController>();
        horn._audioSource = source;
        horn._audioClip = clip;
    });
}

TemplatePtr torque_zone_template(Vec3 trigger_size) {
    return make_template("PowerIncreasingJunction", [=](Object& root) {
        add_ground_trigger(root, trigger_size);
        root.add_component<PowerIncreasingJunction>();
    });
}

// Marked by its tag alone: no component of its own handles the contact, so the tag's spelling has
// to match whatever tests for it. The translucent box has the trigger's exact size and centre, so
// what the player sees is the area that counts.
TemplatePtr fail_object_template(Vec3 trigger_size) {
    return make_template("failobj", [=](Object& root) {
        root.set_tag("failobj");
        add_ground_trigger(root, trigger_size);
        add_look(root, PrimitiveKind::Box, Color::rgba8(255, 90, 0, 160), trigger_size,
                 {0, trigger_size.y * 0.5f, 0});
    });
}

// Unlike the ground triggers, this one is centred on the object's origin: a box 4 high reaches 2
// below it and 2 above.
TemplatePtr snap_on_trigger_template(Vec3 child_offset, Vec3 trigger_size) {
    return make_template("SnapOnTrigger", [=](Object& root) {
        add_trigger(root, trigger_size, {});
        Object& child = root.world().create_object("childToSnap", &root);
        child.transform().set_local_position(child_offset);
        root.add_component<SnapOnTrigger>().childToSnap = child;
    });
}

// The post's material is made once and captured, so all lamps from one template share it. The
// light sits on a child at the end of the arm, a little under the top, so it can be adjusted
// without touching the post.
TemplatePtr street_lamp_template() {
    auto post = std::make_shared<Material>("StreetLampPost");
    post->color = Color::rgba8(64, 68, 74);
    return make_template("StreetLamp", [post](Object& root) {
        World& world = root.world();
        auto& look = world.create_object("Post", &root).add_component<MeshRenderer>();
        // The bounds are given by hand and run from the foot to just past the lamp's height and
        // reach; they have to grow with those constants if the model does.
        look.set_model("street_lamp",
                       Bounds::from_min_max({-0.3f, 0, -0.3f}, {0.3f, kStreetLampHeight + 0.3f,
                                                                kStreetLampReach + 0.3f}));
        look.set_material(post);
        look.set_cast_shadows(false);        // a thin post: its shadow is not worth a draw
        look.set_visibility_tracked(false);  // nothing on it hears it come into view
        Object& lamp = world.create_object("Lamp", &root);
        lamp.transform().set_local_position({0, kStreetLampHeight - 0.35f, kStreetLampReach});
        auto& light = lamp.add_component<Light>();
        light.set_type(LightType::Point);
        light.set_color({1.0f, 0.84f, 0.6f, 1});
        light.set_range(18);
        // Starts dark: the lamp gives no light until its intensity is raised. It casts no shadows
        // even then, which keeps many lamps affordable.
        light.set_intensity(0);
        light.set_shadows(LightShadows::None);
    });
}

ParabolicMove& add_attach_cutscene_camera(Object& camera) {
    return camera.add_component<ParabolicMove>();
}

// The look is a child of the part, so moving the part carries it along. The component is returned
// so that the caller can wire it up.
MoveItUp& add_raised_part(World& world, Object& parent, Vec3 local_position, float value_of_y) {
    Object& part = world.create_object("RaisedPart", &parent);
    part.transform().set_local_position(local_position);
    add_look(part, PrimitiveKind::Box, Color::rgba8(120, 120, 130), {2.4f, 0.1f, 0.3f}, {});
    auto& rise = part.add_component<MoveItUp>();
    rise.ValueOfY = value_of_y;
    return rise;
}

// Only copies the references across and creates none of the objects, so the parts have to exist
// before this is called.
ObjectsInChildren& add_objects_in_children(Object& vehicle, const VehicleHookUp& parts) {
    auto& hook = vehicle.add_component<ObjectsInChildren>();
    hook.IsTrailer = parts.IsTrailer;
    hook.CameraDestination = parts.CameraDestination;
    hook.TrailerAttacher = parts.TrailerAttacher;
    hook.DirectionDetectionCollider = parts.DirectionDetectionCollider;
    hook.NavmeshPoint = parts.NavmeshPoint;
    hook.PlayerIcon = parts.PlayerIcon;
    // Switched on by the start cutscene when driving begins.
    hook.set_enabled(false);
    return hook;
}

}  // namespace tg::content
