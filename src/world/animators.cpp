/*
 * Advances rotations and texture offsets on each frame or physics step, next to a few one-time
 * scene helpers. The components share no state, and only MaterialRotator listens to an event, that
 * of the rain. An unset reference just turns its part off.
 */
#include "world/animators.h"

#include "core/static_events.h"
#include "platform/time.h"

namespace tg {

// ---- AutoRotater --------------------------------------------------------------------------

void AutoRotater::start() {
    if (!krnahai) return;
    yspeed = 500;
    // All three delays count from start, so 400 holds for 2 s and 200 for 1 s: 500 * 6 + 400 * 2 +
    // 200 = 4000 degrees in all. Only yspeed winds down; xspeed and zspeed keep their values.
    invoke("InvokeSpeed1", 6, [this] { InvokeSpeed1(); });
    invoke("InvokeSpeed2", 8, [this] { InvokeSpeed2(); });
    invoke("InvokeSpeed3", 9, [this] { InvokeSpeed3(); });
}

void AutoRotater::update() {
    transform().rotate(Vec3{xspeed, yspeed, zspeed} * time().delta_time(), Space::Self);
}

void AutoRotater::InvokeSpeed1() {
    yspeed = 400;
}

void AutoRotater::InvokeSpeed2() {
    yspeed = 200;
}

void AutoRotater::InvokeSpeed3() {
    yspeed = 0;
    if (heliaudi) heliaudi->set_enabled(false);
}

// ---- MaterialRotator ----------------------------------------------------------------------

void MaterialRotator::on_enable() {
    StaticEventsHolder::RainStart.add(this, &MaterialRotator::startRaining);
}

void MaterialRotator::on_disable() {
    StaticEventsHolder::RainStart.remove(this, &MaterialRotator::startRaining);
}

void MaterialRotator::startRaining(bool value) {
    isRaining = value;
}

void MaterialRotator::update() {
    // Skipping the step keeps currentRotation, so the sky goes on from the same angle after the
    // rain.
    if (isRaining) return;
    currentRotation += kDegreesPerSecond * time().delta_time();
    if (targetMaterial) targetMaterial->set_float("_Rotation", currentRotation);
}

// ---- TyreRotator, CopyXRotation -----------------------------------------------------------

void TyreRotator::fixed_update() {
    transform().rotate(Vec3::right(), RotateValue, Space::Self);
}

void CopyXRotation::update() {
    if (Object* source = sourceObject.get())
        transform().set_rotation(source->transform().rotation());
}

// ---- Offset -------------------------------------------------------------------------------

void Offset::start() {
    rend = get_component<Renderer>();
}

void Offset::update() {
    Renderer* renderer = rend.get();
    if (!renderer || !renderer->material()) return;
    const auto since_start = static_cast<float>(time().time());
    // Set from the clock, not added up: at speed -1 the offset is -2.5 after 2.5 s, and changing
    // scrollSpeed makes the texture jump.
    renderer->material()->main_texture_offset = {since_start * scrollSpeed, 0};
}

// ---- scene helpers ------------------------------------------------------------------------

void StaticBTest::awake() {
    if (G) G->set_active(true);
}

void TestingPosition::on_trigger_enter(Collider&) {
    if (Trigger) return;
    if (CHILSDA) CHILSDA->transform().set_local_position(Vec3::zero());
    Trigger = true;
}

void Temporaryforfindingobjects::findmeshrenderer() {
    // Cleared first, so repeated calls leave at most one entry, and none if nothing is found.
    objects.clear();
    if (auto* found = object().get_component_in_children<MeshRenderer>())
        objects.emplace_back(found);
}

}  // namespace tg
