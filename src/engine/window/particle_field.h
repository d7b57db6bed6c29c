#pragma once
// Moves the particles of one emitter between frames and hands them to the draw list: rain
// and snow fall in a box that follows the camera, confetti bursts and tumbles, lightning is
// a flash of the whole view.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/window/draw_list.h"

namespace tg::gl {

enum class ParticleEffect { rain, snow, confetti, lightning };

struct ParticleSettings {
    ParticleEffect effect = ParticleEffect::rain;
    Vec3 centre;                 // the emitter; rain and snow keep to a box around it
    Vec3 extent{30, 18, 30};     // that box's full size
    float emission_rate = 1500;  // particles (or flashes, for lightning) per second
    int max_particles = 3000;
    Color color{0.75f, 0.8f, 0.9f, 0.55f};
    float size = 0.12f;
};

class ParticleField {
  public:
    explicit ParticleField(ParticleSettings settings, std::uint32_t seed = 1);

    ParticleSettings& settings() { return settings_; }
    void play() { playing_ = true; }
    void stop() { playing_ = false; }  // live particles run out
    bool playing() const { return playing_; }
    bool alive() const { return !particles_.empty() || flash_ > 0; }
    std::size_t particle_count() const { return particles_.size(); }

    void update(float dt);
    // Adds its particles (and a lightning flash) to the list.
    void append_to(DrawList& list) const;

  private:
    struct Live {
        Particle p;
        float age = 0, life = 1;
        float spin = 0;
        float phase = 0;
    };
    void spawn();
    float random(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

    ParticleSettings settings_;
    std::minstd_rand rng_;
    std::vector<Live> particles_;
    bool playing_ = true;
    float spawn_debt_ = 0;
    float flash_ = 0;  // current lightning brightness, 0..1
};

}  // namespace tg::gl
