#pragma once
// Single-purpose scene components that spin, scroll or reset things: rotors, the turning sky,
// tyres, copied rotations, scrolling textures and a few scene helpers.
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace tg {

// Spins its object about its own axes; in spin-down mode it winds down like a landing rotor:
// 500 degrees a second, 400 after 6 s, 200 after 8 s, still and silent after 9 s.
class AutoRotater : public Component {
  public:
    float xspeed = 0;  // degrees per second
    float yspeed = 0;
    float zspeed = 0;
    bool krnahai = false;  // spin-down mode
    Ref<AudioSource> heliaudi;

    void InvokeSpeed1();
    void InvokeSpeed2();
    void InvokeSpeed3();

  protected:
    void start() override;
    void update() override;
};

// Turns the sky material slowly, and holds it still while it rains.
class MaterialRotator : public Component {
  public:
    static constexpr float kDegreesPerSecond = 0.5f;

    MaterialPtr targetMaterial;
    float currentRotation = 0;
    bool isRaining = false;

    void startRaining(bool value);

  protected:
    void on_enable() override;
    void on_disable() override;
    void update() override;
};

// Turns a tyre about its own X axis on every physics step.
class TyreRotator : public Component {
  public:
    float RotateValue = 0;  // degrees per physics step

  protected:
    void fixed_update() override;
};

// Takes the whole world rotation of another object every frame.
class CopyXRotation : public Component {
  public:
    Ref<Object> sourceObject;

  protected:
    void update() override;
};

// Scrolls the main texture of its object's renderer along U by the time since start.
class Offset : public Component {
  public:
    float scrollSpeed = -1;  // texture repeats per second
    Ref<Renderer> rend;

  protected:
    void start() override;
    void update() override;
};

// Switches an object on when it is created.
class StaticBTest : public Component {
  public:
    Ref<Object> G;

  protected:
    void awake() override;
};

// Puts a child back at its parent's origin the first time something enters the trigger.
class TestingPosition : public Component {
  public:
    Ref<Object> CHILSDA;
    bool Trigger = false;

  protected:
    void on_trigger_enter(Collider& other) override;
};

// Collects the first mesh renderer on its object or below it.
class Temporaryforfindingobjects : public Component {
  public:
    std::vector<Ref<MeshRenderer>> objects;

    void findmeshrenderer();
};

}  // namespace tg
