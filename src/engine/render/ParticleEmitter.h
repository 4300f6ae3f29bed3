#pragma once
// Bursts of short-lived particles, all from one fixed pool: the pool holds `capacity`
// particles, made once when the emitter first emits; a burst past the pool's room drops the
// rest, so no particle ever allocates. Particles live `lifetime` scaled seconds (the pause
// holds them), fly out at a speed in [speedMin, speedMax] within `spread` degrees of the
// burst's direction, slow by `drag` per second, and shrink and fade from the start size and
// colour to the end ones. Emission never touches the game's random numbers: the emitter has
// its own generator, seeded by `seed`.
#include <cstdint>
#include <vector>

#include "engine/render/WorldRenderer.h"

namespace engine {

template <class T>
class Type;

class ParticleEmitter : public WorldRenderer {
public:
    int capacity = 256;
    int burstCount = 12;        // particles of Burst() without a count
    float lifetime = 0.4f;      // seconds
    float lifetimeJitter = 0.3f;  // fraction of lifetime taken off at random
    float speedMin = 1, speedMax = 4;  // world units per second
    float spread = 360;         // degrees around the burst's direction
    float drag = 3;             // fraction of speed lost per second
    float sizeStart = 0.18f, sizeEnd = 0.02f;  // world units (diameter)
    Color colorStart{1, 1, 1, 1};
    Color colorEnd{1, 1, 1, 0};
    bool square = false;        // squares instead of round dots
    uint32_t seed = 0x9e3779b9u;

    // `count` particles at a world point, centred on `directionDeg` (0 = +x, counter-clockwise).
    void Emit(Vec2 at, int count, float directionDeg = 0);
    void Burst(Vec2 at) { Emit(at, burstCount, 0); }
    // Ages and moves the particles by dt seconds; Update calls it with the scaled frame time.
    void Step(float dt);
    void Clear() { live_ = 0; }

    int liveCount() const { return live_; }

    void Update() override;
    void Draw(Renderer& r, const CameraView& view) override;
    static void Reflect(Type<ParticleEmitter>& t);

private:
    struct Particle {
        Vec2 position, velocity;
        float age, life;
    };
    float Random01();

    std::vector<Particle> pool_;  // sized to capacity once; [0, live_) are alive
    int live_ = 0;
    uint32_t state_ = 0;
};

}  // namespace engine
