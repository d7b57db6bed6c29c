#pragma once
// Effects: camera shake, the screen raindrop effect of a camera, and the shine of UI faces.
// Headless they are plain state (the shaker really moves its object, so what a camera shows
// shakes in both modes); the windowed backend draws raindrops and shine from that state.
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace tg {

// One shake: its strength rises over fade_in seconds and dies away over fade_out seconds.
struct Shake {
    float magnitude = 1;
    float roughness = 1;  // how fast it jitters
    float fade_in = 0;
    float fade_out = 1;
    float age = 0;
    float seed = 0;

    bool finished() const { return age >= fade_in + fade_out; }
    // 0..1: rising during fade_in, falling during fade_out.
    float strength() const;
};

// Shakes its object: each frame (scaled time) the sum of the running shakes offsets the
// object's local position and rotation; the offset of the previous frame is taken back first,
// so whatever else moves the object keeps control of where it rests. Disabling it takes the
// offset back and ends the shakes.
class CameraShaker : public Component {
  public:
    // A shake that starts now and ends on its own.
    void shake_once(float magnitude, float roughness, float fade_in, float fade_out);
    const std::vector<Shake>& shakes() const { return shakes_; }

    // How far a magnitude of 1 moves (units) and turns (degrees) along each axis.
    Vec3 position_influence() const { return position_influence_; }
    void set_position_influence(Vec3 v) { position_influence_ = v; }
    Vec3 rotation_influence() const { return rotation_influence_; }
    void set_rotation_influence(Vec3 v) { rotation_influence_ = v; }

    Vec3 position_offset() const { return position_offset_; }
    Vec3 rotation_offset() const { return rotation_offset_; }

  protected:
    void update() override;
    void on_disable() override;

  private:
    void apply(Vec3 position_offset, Vec3 rotation_offset);

    std::vector<Shake> shakes_;
    Vec3 position_influence_{0.15f, 0.15f, 0.15f};
    Vec3 rotation_influence_{1, 1, 1};
    Vec3 position_offset_{};
    Vec3 rotation_offset_{};
    float next_seed_ = 0;
};

// Raindrops on a camera's view. Enabled is the component's enabled flag.
class ScreenRaindrops : public Component {
  public:
    int quality() const { return quality_; }  // render quality level, higher is finer
    void set_quality(int level);              // 1..3
    float fade() const { return fade_; }      // 0 invisible .. 1 full
    void set_fade(float fade);
    float intensity() const { return intensity_; }  // amount of drops
    void set_intensity(float intensity);
    bool blur() const { return blur_; }  // blurs the view behind the drops
    void set_blur(bool on) { blur_ = on; }

  private:
    int quality_ = 1;
    float fade_ = 0;
    float intensity_ = 0;
    bool blur_ = false;
};

// A band of light sweeping across a UI face. On and off is the component's enabled flag.
class ShineEffect : public Component {
  public:
    Color color() const { return color_; }
    void set_color(Color color) { color_ = color; }
    float width() const { return width_; }  // fraction of the face
    void set_width(float width) { width_ = width; }
    float period() const { return period_; }  // seconds per sweep
    void set_period(float seconds) { period_ = seconds > 0 ? seconds : period_; }

  private:
    Color color_{1, 1, 1, 0.6f};
    float width_ = 0.25f;
    float period_ = 2;
};

}  // namespace tg
