/*
 * Simulates one emitter on the CPU. Each update ages and moves the live particles, drops the
 * finished ones, then turns the elapsed time into a debt of births that spawn() pays off one by
 * one. Lightning has no particles: its spawn only raises a brightness, which update fades and
 * append_to turns into a screen flash. append_to leaves the field as it is, so fades are worked
 * out afresh from each particle's age.
 */
#include "engine/window/particle_field.h"

#include <algorithm>
#include <cmath>

namespace tg::gl {

ParticleField::ParticleField(ParticleSettings settings, std::uint32_t seed)
    : settings_(settings), rng_(seed) {}

void ParticleField::spawn() {
    const ParticleSettings& s = settings_;
    Live live;
    const Vec3 half = s.extent * 0.5f;
    switch (s.effect) {
        case ParticleEffect::rain:
            live.p.position = s.centre + Vec3{random(-half.x, half.x), random(-half.y, half.y),
                                              random(-half.z, half.z)};
            live.p.velocity = {random(-0.6f, 0.6f), random(-15, -11), random(-0.6f, 0.6f)};
            live.p.size = s.size * random(0.8f, 1.2f);
            live.p.color = s.color;
            live.life = 3;
            break;
        case ParticleEffect::snow:
            live.p.position = s.centre + Vec3{random(-half.x, half.x), random(-half.y, half.y),
                                              random(-half.z, half.z)};
            live.p.velocity = {random(-0.3f, 0.3f), random(-1.6f, -0.9f), random(-0.3f, 0.3f)};
            live.p.size = s.size * random(0.6f, 1.4f);
            live.p.color = s.color;
            live.life = 14;
            // A random start within one full turn (about two pi), so that flakes born together
            // don't sway in step.
            live.phase = random(0, 6.283f);
            break;
        case ParticleEffect::confetti: {
            static constexpr Color kColours[] = {{0.95f, 0.25f, 0.3f, 1},
                                                 {0.2f, 0.6f, 0.95f, 1},
                                                 {0.98f, 0.8f, 0.15f, 1},
                                                 {0.3f, 0.85f, 0.4f, 1},
                                                 {0.8f, 0.35f, 0.9f, 1}};
            live.p.position = s.centre;
            float a = random(0, 6.283f), spread = random(1.0f, 4.0f);
            live.p.velocity = {std::cos(a) * spread, random(5, 9), std::sin(a) * spread};
            live.p.size = s.size * random(0.8f, 1.3f);
            live.p.color = kColours[std::uniform_int_distribution<int>(0, 4)(rng_)];
            live.p.rotation = random(0, 360);
            live.spin = random(-540, 540);
            live.life = random(2.5f, 4.0f);
            break;
        }
        case ParticleEffect::lightning:
            // Returning here skips the push below, so a flash never takes a place in the particle
            // list. A new flash replaces the old brightness and doesn't add to it.
            flash_ = random(0.7f, 1.0f);
            return;
    }
    particles_.push_back(live);
}

void ParticleField::update(float dt) {
    if (dt <= 0) return;
    const ParticleSettings& s = settings_;
    const Vec3 half = s.extent * 0.5f;
    for (Live& live : particles_) {
        live.age += dt;
        Particle& p = live.p;
        if (s.effect == ParticleEffect::confetti) {
            p.velocity.y -= 9.81f * dt;
            // The floor at zero matters on a long frame: with dt = 1 the factor would be -0.5 and
            // throw the paper backwards.
            p.velocity = p.velocity * std::max(0.0f, 1 - 1.5f * dt);  // the air slows paper
            p.rotation += live.spin * dt;
        } else if (s.effect == ParticleEffect::snow) {
            // Set, not accumulated, so the sideways speed stays within 0.35 however long the flake
            // lives.
            p.velocity.x = 0.35f * std::sin(live.age * 1.3f + live.phase);
        }
        p.position += p.velocity * dt;
        if (s.effect == ParticleEffect::rain || s.effect == ParticleEffect::snow) {
            // Fallen below the box, or left behind by the camera: the particle is done.
            Vec3 d = p.position - s.centre;
            // With the default extent a particle ends 9 below the centre or 15 to a side. Being
            // above the box doesn't end it. Setting the age to the life lets the erase below
            // remove it in this same update.
            if (d.y < -half.y || std::abs(d.x) > half.x || std::abs(d.z) > half.z)
                live.age = live.life;
        }
    }
    // Done before the births, so that the places freed now count towards max_particles.
    std::erase_if(particles_, [](const Live& l) { return l.age >= l.life; });
    // A flash of 1 is gone in a quarter of a second. Fading before spawning lets a new flash be
    // drawn once at its full brightness.
    flash_ = std::max(0.0f, flash_ - dt * 4);

    if (!playing_) {
        // Otherwise a part-paid birth would be left over for the next play().
        spawn_debt_ = 0;
        return;
    }
    // Fractions carry over between frames: 30 a second at dt = 0.02 adds 0.6, so the first birth
    // comes on the second frame and leaves 0.2.
    spawn_debt_ += s.emission_rate * dt;
    while (spawn_debt_ >= 1) {
        spawn_debt_ -= 1;
        if (s.effect != ParticleEffect::lightning &&
            static_cast<int>(particles_.size()) >= s.max_particles) {
            // A full field forgets what it owes. If the debt were kept, it would grow while the
            // field is full and come out as a burst later.
            spawn_debt_ = 0;
            break;
        }
        spawn();
    }
}

void ParticleField::append_to(DrawList& list) const {
    // Taking the larger of each channel lets several fields share one flash without one dimming
    // another. Full brightness gives an alpha of 0.75.
    if (flash_ > 0) {
        Color& f = list.screen_flash;
        f = {std::max(f.r, 0.85f), std::max(f.g, 0.88f), std::max(f.b, 1.0f),
             std::max(f.a, flash_ * 0.75f)};
    }
    if (particles_.empty()) return;
    ParticleBatch batch;
    batch.shape = settings_.effect == ParticleEffect::rain   ? ParticleShape::streak
                  : settings_.effect == ParticleEffect::snow ? ParticleShape::soft_dot
                                                             : ParticleShape::flake;
    batch.particles.reserve(particles_.size());
    for (const Live& live : particles_) {
        Particle p = live.p;
        // Fades in over the first quarter second and out over the last half second; the smaller
        // wins. At age 0.1 of a life of 3 the alpha is scaled by 0.4.
        float fade_in = std::min(1.0f, live.age * 4);
        float fade_out = std::min(1.0f, (live.life - live.age) * 2);
        p.color.a *= std::min(fade_in, fade_out);
        batch.particles.push_back(p);
    }
    list.particles.push_back(std::move(batch));
}

}  // namespace tg::gl
