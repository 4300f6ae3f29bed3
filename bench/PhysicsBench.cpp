// Cost of the physics bridge over bare Box2D: 1,000 dynamic balls bouncing in a walled box
// (seeded positions, some overlapping at the start), one fixed step per frame.
// Budget: a frame through engine::World at most 1.10 x the same b2World::Step.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody2D.h"

namespace {

// Ball count for both scenes. The benchmark labels spell out "1,000 balls" as text, so they have
// to be changed along with it.
constexpr int kBalls = 1000;
constexpr float kRadius = 0.5f;
constexpr float kHalfBox = 30;
constexpr float kWall = 1;
constexpr float kStep = 0.02f;
// Untimed steps before measuring: 100 at 0.02 s are 2 s of simulated time, in which balls that
// start overlapped are pushed apart.
constexpr int kWarmup = 100;
constexpr int kFrames = 1000;

struct BallStart {
    b2Vec2 position;
    b2Vec2 velocity;
};

// Seeds its generator anew on each call, so BareWorld() and BuildBridgeScene() get the same balls
// in the same order. Sharing one generator between the calls would give the two scenes different
// starts and make their times incomparable.
std::vector<BallStart> Starts() {
    std::mt19937 rng(20240611);
    // Centres stay within 29.5 of the middle, so a ball of radius 0.5 reaches at most the inner
    // wall faces at 30.
    std::uniform_real_distribution<float> pos(-kHalfBox + kRadius, kHalfBox - kRadius);
    std::uniform_real_distribution<float> vel(-5, 5);
    std::vector<BallStart> s(kBalls);
    for (BallStart& b : s) {
        // Braces evaluate from left to right, so x is drawn before y with any compiler.
        b.position = {pos(rng), pos(rng)};
        b.velocity = {vel(rng), vel(rng)};
    }
    return s;
}

struct WallSpec {
    b2Vec2 center;
    b2Vec2 half;
};
// The walls close the box without overlapping. The top one is centred at y = 31 with half height
// 1, so it spans y 30 to 32 and x -32 to 32, corners included; the side walls fill y -30 to 30
// between top and bottom.
const WallSpec kWalls[] = {{{0, kHalfBox + kWall}, {kHalfBox + 2 * kWall, kWall}},
                           {{0, -kHalfBox - kWall}, {kHalfBox + 2 * kWall, kWall}},
                           {{kHalfBox + kWall, 0}, {kWall, kHalfBox}},
                           {{-kHalfBox - kWall, 0}, {kWall, kHalfBox}}};

// The same scene straight on Box2D: mass 1 per ball through the density.
std::unique_ptr<b2World> BareWorld() {
    // No gravity: the balls move only by their start velocity and their collisions.
    auto w = std::make_unique<b2World>(b2Vec2(0, 0));
    for (const WallSpec& spec : kWalls) {
        // A b2BodyDef is static unless its type is set, which is what a wall needs.
        b2BodyDef def;
        def.position = spec.center;
        b2PolygonShape box;
        box.SetAsBox(spec.half.x, spec.half.y);
        b2FixtureDef fd;  // our colliders' defaults: no friction, no bounce of their own
        fd.shape = &box;
        fd.friction = 0;
        w->CreateBody(&def)->CreateFixture(&fd);
    }
    for (const BallStart& s : Starts()) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = s.position;
        def.linearVelocity = s.velocity;
        def.angularDamping = 0.05f;
        b2CircleShape circle;
        circle.m_radius = kRadius;
        b2FixtureDef fd;
        fd.shape = &circle;
        // Box2D takes a circle's mass as density times area: with radius 0.5 the area is about
        // 0.785, so a density of about 1.273 gives mass 1, the value the bridge scene sets
        // directly.
        fd.density = 1.0f / (b2_pi * kRadius * kRadius);
        fd.friction = 0;
        // Box2D uses the larger restitution of the two fixtures in a contact, so the ball's 1 also
        // holds against a wall's 0.
        fd.restitution = 1;
        w->CreateBody(&def)->CreateFixture(&fd);
    }
    return w;
}

// The same scene as objects and components; nothing but physics components in it.
void BuildBridgeScene(engine::World& world) {
    for (const WallSpec& spec : kWalls) {
        engine::GameObject* o = world.CreateObject("Wall");
        // Inactive while it is put together, so the collider already has its size when the object
        // is switched on.
        o->SetActive(false);
        o->transform().SetLocalPosition({spec.center.x, spec.center.y});
        // The collider takes full sizes where SetAsBox takes halves: the top wall is 64 by 2 here
        // and 32 by 1 there.
        o->AddComponent<engine::BoxCollider>()->size = {2 * spec.half.x, 2 * spec.half.y};
        o->SetActive(true);
    }
    int i = 0;
    for (const BallStart& s : Starts()) {
        engine::GameObject* o = world.CreateObject("Ball" + std::to_string(i++));
        o->SetActive(false);
        o->transform().SetLocalPosition({s.position.x, s.position.y});
        auto* rb = o->AddComponent<engine::Rigidbody2D>();
        rb->mass = 1;
        rb->SetVelocity({s.velocity.x, s.velocity.y});
        auto* c = o->AddComponent<engine::CircleCollider>();
        c->radius = kRadius;
        c->restitution = 1;
        o->SetActive(true);
    }
}

void BM_PhysicsBareBox2D(benchmark::State& state) {
    auto w = BareWorld();
    for (int i = 0; i < kWarmup; ++i) w->Step(kStep, 8, 3);
    bench::FrameWindow window(state);
    window.Run([&] { w->Step(kStep, 8, 3); });
    window.Report();
    state.SetLabel("1,000 balls, one b2World::Step");
}
// A fixed iteration count makes each run time the same stretch of the simulation, steps 101 to
// 1,100.
BENCHMARK(BM_PhysicsBareBox2D)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PhysicsBridge(benchmark::State& state) {
    engine::World world;
    BuildBridgeScene(world);
    for (int i = 0; i < kWarmup; ++i) world.Frame(kStep);
    bench::FrameWindow window(state);
    window.Run([&] { world.Frame(kStep); });
    window.Report();
    state.SetLabel("1,000 balls, one engine::World frame with one fixed step");
}
BENCHMARK(BM_PhysicsBridge)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Both side by side, step for step, so the two scenes stay alike and share the machine's
// state; the ratio is the number to watch.
void BM_PhysicsBridgeOverBare(benchmark::State& state) {
    auto bare = BareWorld();
    engine::World world;
    BuildBridgeScene(world);
    for (int i = 0; i < kWarmup; ++i) {
        bare->Step(kStep, 8, 3);
        world.Frame(kStep);
    }
    bench::Stopwatch bareWatch, bridgeWatch;
    for (auto _ : state) {
        const double before = bridgeWatch.wall;
        bareWatch.Time([&] { bare->Step(kStep, 8, 3); });
        bridgeWatch.Time([&] { world.Frame(kStep); });
        state.SetIterationTime(bridgeWatch.wall - before);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_wall_us"] = bareWatch.wall / n * 1e6;
    state.counters["bare_cpu_us"] = bareWatch.cpu / n * 1e6;
    state.counters["bridge_wall_us"] = bridgeWatch.wall / n * 1e6;
    state.counters["bridge_cpu_us"] = bridgeWatch.cpu / n * 1e6;
    state.counters["wall_ratio"] = bareWatch.wall > 0 ? bridgeWatch.wall / bareWatch.wall : 0;
    const double ratio = bareWatch.cpu > 0 ? bridgeWatch.cpu / bareWatch.cpu : 0;
    state.counters["cpu_ratio"] = ratio;
    state.SetLabel(bench::Budget("bridge <= 1.10x bare Box2D", ratio <= 1.10));
}
BENCHMARK(BM_PhysicsBridgeOverBare)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
