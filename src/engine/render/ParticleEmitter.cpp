/*
 * Simulates and draws particles kept packed at the front of a pool. Emit fills slots from live_
 * upwards, Step ages and moves them and closes gaps, and Draw derives colour and size from each
 * particle's age. Slots at or past live_ hold stale data and must not be read.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/Reflection.h"
#include "engine/Time.h"

namespace engine {

SCHILDWACHT_COMPONENT(ParticleEmitter);

float ParticleEmitter::Random01() {
    // Zero maps to itself under xorshift, so it can mark an unseeded state, and a seed of 0 is
    // replaced by 1. Changing seed after the first draw has no effect.
    if (state_ == 0) state_ = seed ? seed : 1;
    // xorshift32: cheap, and its own, so bursts never shift the game's random sequence.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1; using all 32 could round
    // up to 1.
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::Emit(Vec2 at, int count, float directionDeg) {
    const int cap = std::max(0, capacity);
    // A capacity changed at run time takes effect at the next Emit, and shrinking it cuts off the
    // live particles past the new end.
    if (static_cast<int>(pool_.size()) != cap) {
        pool_.resize(static_cast<size_t>(cap));
        live_ = std::min(live_, cap);
    }
    // With 250 of 256 slots live, a burst of 12 emits 6; a negative count emits none.
    const int n = std::min(std::max(0, count), cap - live_);
    for (int i = 0; i < n; ++i) {
        // Spread is the full angle: 30 gives up to 15 degrees either side. The order of the
        // Random01 calls here decides what a given seed produces.
        const float angle = (directionDeg + (Random01() - 0.5f) * spread) * kDeg2Rad;
        const float speed = Lerp(speedMin, speedMax, Random01());
        Particle& p = pool_[static_cast<size_t>(live_++)];
        p.position = at;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.age = 0;
        // The floor keeps Draw's age / life from dividing by zero.
        p.life = std::max(1e-3f, lifetime * (1 - Clamp01(lifetimeJitter) * Random01()));
    }
}

void ParticleEmitter::Step(float dt) {
    if (dt <= 0) return;
    // Drag 3 over 0.1 seconds keeps 0.7 of the speed. The clamp makes a long step stop particles
    // instead of reversing them.
    const float keep = std::max(0.0f, 1 - drag * dt);
    int i = 0;
    while (i < live_) {
        Particle& p = pool_[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            p = pool_[static_cast<size_t>(--live_)];  // order does not matter: swap the last in
            // The index stays put because the particle swapped in has not been aged yet.
            continue;
        }
        p.position = p.position + p.velocity * dt;
        p.velocity = p.velocity * keep;
        ++i;
    }
}

void ParticleEmitter::Update() { Step(Time::deltaTime); }

void ParticleEmitter::Draw(Renderer& r, const CameraView& view) {
    const float ppu = view.PixelsPerUnit();
    for (int i = 0; i < live_; ++i) {
        const Particle& p = pool_[static_cast<size_t>(i)];
        const float k = p.age / p.life;
        const Color c{Lerp(colorStart.r, colorEnd.r, k), Lerp(colorStart.g, colorEnd.g, k),
                      Lerp(colorStart.b, colorEnd.b, k), Lerp(colorStart.a, colorEnd.a, k)};
        if (c.a <= 0.003f) continue;
        const float size = Lerp(sizeStart, sizeEnd, k) * ppu;
        if (size <= 0.25f) continue;
        const Vec2 s = view.WorldToScreen(p.position);
        if (s.x < -size || s.y < -size || s.x > view.pixels.x + size || s.y > view.pixels.y + size) continue;
        if (square) r.FillRect({s.x - size * 0.5f, s.y - size * 0.5f, size, size}, c);
        else r.FillCircle(s, size * 0.5f, c);
    }
}

void ParticleEmitter::Reflect(Type<ParticleEmitter>& t) {
    t.field("capacity", &ParticleEmitter::capacity)
        .field("burstCount", &ParticleEmitter::burstCount)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("lifetimeJitter", &ParticleEmitter::lifetimeJitter)
        .field("speedMin", &ParticleEmitter::speedMin)
        .field("speedMax", &ParticleEmitter::speedMax)
        .field("spread", &ParticleEmitter::spread)
        .field("drag", &ParticleEmitter::drag)
        .field("sizeStart", &ParticleEmitter::sizeStart)
        .field("sizeEnd", &ParticleEmitter::sizeEnd)
        .field("colorStart", &ParticleEmitter::colorStart)
        .field("colorEnd", &ParticleEmitter::colorEnd)
        .field("square", &ParticleEmitter::square)
        .field("sortingOrder", &ParticleEmitter::sortingOrder)
        .field("enabled", &ParticleEmitter::enabled);
    t.method("Clear", &ParticleEmitter::Clear);
}

}  // namespace engine
