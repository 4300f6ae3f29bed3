// Fights in one walled 78 × 58 field (tests/game/fixtures/Enemies2Bench.json) around a player who
// outlives the run:
//   - the busy room a real level has: 10 turrets, 10 snipers and 4 bomb spawners (a bug a second
//     each, so about 30 live bugs walk in and blow up), reported as simulated seconds per second,
//     beside the floor: the same bodies, colliders and agents stepped by bare Box2D and Detour
//     without the engine, in the same run. The floor is a fixed reference: the crowd settings
//     and the Box2D use (every bullet pair swept for its time of impact) the engine once had;
//   - 30 turrets and 30 snipers with 250 … 4,000 enemy bullets in flight, topped up inside the
//     timed frame as walls and contacts end them: a table whose cost per bullet should not grow;
//   - 50 … 1,600 bomb bugs: the same table, per bug.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/enemies/Bombspawner.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/enemies/SniperEnemy.h"
#include "game/enemies/Static_Turret_Enemy.h"
#include "game/enemies/Turret_Rotator.h"
#include "game/enemies/turretBullet.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"

namespace {

using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

struct FightSetup {
    int turrets = 0;
    int snipers = 0;
    int spawners = 0;
    int bullets = 0;  // kept in flight, topped up each frame
    int bugs = 0;     // bomb bugs kept chasing, topped up each frame as they blow up
};

// Walks the player round the field at about a player's speed, so the bugs chase a moving target.
class BenchPlayerLoop : public engine::Component {
public:
    float t = 0;
    void Update() override {
        t += engine::Time::deltaTime;
        transform().SetPosition({24 * std::cos(t * 0.12f), 16 * std::sin(t * 0.24f)});
    }
    static void Reflect(engine::Type<BenchPlayerLoop>& t) { t.field("t", &BenchPlayerLoop::t); }
};
SCHILDWACHT_COMPONENT(BenchPlayerLoop);

class Fight {
public:
    explicit Fight(const FightSetup& s) : setup_(s), rng_(20240611) {
        engine::log::SetConsole(false);
        engine::PlayerPrefs::OpenInMemory();
        engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
        world_ = std::make_unique<engine::World>(bench::SourceRoot() + "/assets");
        world_->LoadSceneFileNow(bench::SourceRoot() + "/tests/game/fixtures/Enemies2Bench.json");
        engine::GameObject* player = world_->FindPath("Player");
        auto* lives = player->GetComponent<game::LivesManager>();
        lives->startLives = lives->currentLives = 1e9f;  // the player outlives the run
        shield_ = player->GetComponent<game::BulletManager>();

        engine::GameObject* holder = world_->CreateObject("Enemies");
        holder->SetActive(false);
        for (int i = 0; i < s.turrets; ++i) {
            const Vec2 at{-33.0f + 11.0f * static_cast<float>(i % 7), -24.0f + 11.0f * static_cast<float>(i / 7)};
            engine::GameObject* t = world_->Instantiate("Turret", at, holder);
            auto* turret = t->GetComponent<game::Static_Turret_Enemy>();
            turret->inactiveTime = 0;
            turret->shootCooldown = 0.5f;
            if (i % 2) t->AddComponent<game::Turret_Rotator>()->speedRotate = 60;
        }
        for (int i = 0; i < s.snipers; ++i) {
            const Vec2 at{-27.5f + 11.0f * static_cast<float>(i % 6), -19.0f + 9.5f * static_cast<float>(i / 6)};
            engine::GameObject* o = world_->Instantiate("Sniper", at, holder);
            auto* sniper = o->GetComponent<game::SniperEnemy>();
            sniper->inactiveTime = 0;
            for (Vec2 d : {Vec2{0, 0}, Vec2{2.5f, 0}, Vec2{1.2f, 2.5f}}) {
                engine::GameObject* wp = world_->CreateObject("WP");
                wp->transform().SetPosition(at + d);
                sniper->wayPoints.push_back(&wp->transform());
            }
        }
        const Vec2 corners[] = {{-34, -24}, {34, -24}, {-34, 24}, {34, 24}};
        for (int i = 0; i < s.spawners; ++i) {
            engine::GameObject* o = world_->CreateObject("BombSpawner" + std::to_string(i), holder);
            o->transform().SetPosition(corners[i % 4]);
            auto* sp = o->AddComponent<game::Bombspawner>();
            sp->spawnTime = sp->simpleSpawnTime = sp->normalSpawnTime = sp->nighmareSpawnTime = 1.0f;
            sp->inactiveTime = 0.1f;
            sp->bombEnemyPrefab.name = "BombBug";
            sp->Player = &player->transform();
        }
        holder->SetActive(true);
        if (s.bugs > 0) player->AddComponent<BenchPlayerLoop>();
        TopUp();
        TopUpBugs(true);
    }

    void Frame() {
        if (setup_.bullets > 0) TopUp();
        if (setup_.bugs > 0) TopUpBugs(false);
        world_->Frame(kFrame);
    }

    // Brings the live bugs back to the set number: at the start anywhere in the field, later
    // at its edge, where a spawner would stand.
    void TopUpBugs(bool anywhere) {
        const int missing = setup_.bugs - static_cast<int>(world_->FindAll<game::EnemyAiMovement>().size());
        std::uniform_real_distribution<float> x(-37, 37), y(-27, 27), side(0, 4);
        engine::Transform* player = &world_->FindPath("Player")->transform();
        if (!anywhere && missing > 0) bugsReplaced += missing;
        for (int i = 0; i < missing; ++i) {
            Vec2 at{x(rng_), y(rng_)};
            if (!anywhere) {
                const int edge = static_cast<int>(side(rng_));
                if (edge == 0) at.x = -37;
                else if (edge == 1) at.x = 37;
                else if (edge == 2) at.y = -27;
                else at.y = 27;
            }
            engine::GameObject* bug = world_->Instantiate("BombBug", at);
            bug->GetComponent<game::EnemyAiMovement>()->Player = player;
        }
    }

    // Brings the bullets in flight back to the set number, each somewhere in the field going anywhere.
    void TopUp() {
        const int missing = setup_.bullets - static_cast<int>(world_->FindAll<game::turretBullet>().size());
        std::uniform_real_distribution<float> x(-38, 38), y(-28, 28), v(-8, 8);
        for (int i = 0; i < missing; ++i) {
            engine::GameObject* b = world_->Instantiate("TurretBullet", {x(rng_), y(rng_)});
            b->GetComponent<game::turretBullet>()->bulletManager = shield_;
            b->GetComponent<engine::Rigidbody2D>()->SetVelocity({v(rng_), v(rng_)});
        }
    }

    engine::World& world() { return *world_; }
    long long bugsReplaced = 0;  // bugs that blew up (or were shot) and were replaced

private:
    FightSetup setup_;
    std::unique_ptr<engine::World> world_;
    game::BulletManager* shield_ = nullptr;
    std::mt19937 rng_;
};

// The room's bodies and agents, copied out of a running fight into a bare b2World and dtCrowd:
// each frame the fixed steps the engine would run, one crowd update, and the agents' velocities
// handed to their bodies. No components, no callbacks, and Box2D and Detour used the plain way
// (every bullet pair through Box2D, the crowd's settings as the engine first had them): the
// floor a naive engine would stand on.
class Floor {
public:
    explicit Floor(engine::World& w) : b2_(b2Vec2(0, 0)) {
        std::unordered_map<const b2Body*, b2Body*> copies;
        for (const b2Body* body = w.physics().box2d().GetBodyList(); body; body = body->GetNext()) {
            b2BodyDef def;
            def.type = body->GetType();
            def.position = body->GetPosition();
            def.angle = body->GetAngle();
            def.linearVelocity = body->GetLinearVelocity();
            def.angularVelocity = body->GetAngularVelocity();
            def.linearDamping = body->GetLinearDamping();
            def.angularDamping = body->GetAngularDamping();
            def.fixedRotation = body->IsFixedRotation();
            def.bullet = body->IsBullet();
            def.enabled = body->IsEnabled();
            b2Body* copy = b2_.CreateBody(&def);
            for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
                b2FixtureDef fd;
                fd.shape = f->GetShape();
                fd.density = f->GetDensity();
                fd.friction = f->GetFriction();
                fd.restitution = f->GetRestitution();
                fd.isSensor = f->IsSensor();
                fd.filter = f->GetFilterData();
                copy->CreateFixture(&fd);
            }
            if (def.type == b2_dynamicBody) {
                b2MassData mass;
                body->GetMassData(&mass);
                copy->SetMassData(&mass);
            }
            copies[body] = copy;
        }
        const dtNavMesh* mesh = w.navigation().detourMesh();
        crowd_ = dtAllocCrowd();
        const auto agents = w.FindAll<engine::NavMeshAgent>();
        float maxRadius = std::max(w.navigation().settings().agentRadius, 0.5f);
        for (engine::NavMeshAgent* a : agents) maxRadius = std::max(maxRadius, a->radius);
        crowd_->init(static_cast<int>(agents.size()) + 1, maxRadius, const_cast<dtNavMesh*>(mesh));
        const dtQueryFilter* filter = crowd_->getFilter(0);
        const float extents[3] = {2, 1, 2};
        for (engine::NavMeshAgent* a : agents) {
            float pos[3], target[3], nearest[3];
            engine::ToRecast(a->transform().position(), pos);
            dtCrowdAgentParams p{};
            p.radius = a->radius;
            p.height = 1;
            p.maxAcceleration = a->acceleration;
            p.maxSpeed = a->speed;
            // The crowd settings the engine started from, kept as they were: a fixed reference.
            p.collisionQueryRange = p.radius * 8;
            p.pathOptimizationRange = p.radius * 30;
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                            DT_CROWD_SEPARATION;
            p.separationWeight = 2;
            const int idx = crowd_->addAgent(pos, &p);
            if (idx < 0) continue;
            engine::ToRecast(a->destination(), target);
            dtPolyRef ref = 0;
            crowd_->getNavMeshQuery()->findNearestPoly(target, extents, filter, &ref, nearest);
            if (ref) crowd_->requestMoveTarget(idx, ref, nearest);
            auto* rb = a->GetComponent<engine::Rigidbody2D>();
            auto it = rb ? copies.find(rb->body()) : copies.end();
            bodies_.push_back({idx, it == copies.end() ? nullptr : it->second});
        }
    }
    ~Floor() { dtFreeCrowd(crowd_); }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    void Frame(float dt) {
        accumulator_ += dt;
        while (accumulator_ >= engine::Time::fixedDeltaTime - 1e-9) {
            accumulator_ -= engine::Time::fixedDeltaTime;
            b2_.Step(engine::Time::fixedDeltaTime, 8, 3);
        }
        crowd_->update(dt, nullptr);
        for (const Pair& p : bodies_) {
            if (!p.body) continue;
            const dtCrowdAgent* ag = crowd_->getAgent(p.agent);
            p.body->SetLinearVelocity({ag->vel[0], ag->vel[2]});
        }
    }

    int bodies() const { return b2_.GetBodyCount(); }
    int agents() const { return static_cast<int>(bodies_.size()); }

private:
    struct Pair {
        int agent;
        b2Body* body;
    };
    b2World b2_;
    dtCrowd* crowd_ = nullptr;
    std::vector<Pair> bodies_;
    double accumulator_ = 0;
};

constexpr int kBusyWarmup = 600;  // ten seconds: the spawners' stream of bugs has filled the room
const int kBusyFrames = bench::Frames(1800);
const int kTableFrames = bench::Frames(300);

void BM_BusyRoom(benchmark::State& state) {
    Fight fight({.turrets = 10, .snipers = 10, .spawners = 4});
    for (int i = 0; i < kBusyWarmup; ++i) fight.Frame();
    const int bugs = static_cast<int>(fight.world().FindAll<game::EnemyAiMovement>().size());
    bench::FrameWindow window(state);
    window.Run([&] { fight.Frame(); });
    window.Report();
    const double simPerCpu = kFrame / window.cpuMeanSeconds();
    state.counters["sim_s_per_wall_s"] = kFrame / window.meanSeconds();
    state.counters["sim_s_per_cpu_s"] = simPerCpu;
    state.counters["bugs"] = bugs;
    state.SetLabel(bench::Budget(">= 150x real time", simPerCpu >= 150));
}
BENCHMARK(BM_BusyRoom)->Iterations(kBusyFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The busy room frame beside its floor, frame for frame in the same run.
void BM_BusyRoomOverFloor(benchmark::State& state) {
    Fight fight({.turrets = 10, .snipers = 10, .spawners = 4});
    for (int i = 0; i < kBusyWarmup; ++i) fight.Frame();
    Floor floor(fight.world());
    bench::Stopwatch room, bare;
    for (auto _ : state) {
        const double before = room.wall;
        bare.Time([&] { floor.Frame(kFrame); });
        room.Time([&] { fight.Frame(); });
        state.SetIterationTime(room.wall - before);
    }
    const double n = static_cast<double>(state.iterations());
    const double ratio = bare.cpu > 0 ? room.cpu / bare.cpu : 0;
    state.counters["room_wall_ms"] = room.wall / n * 1e3;
    state.counters["room_cpu_ms"] = room.cpu / n * 1e3;
    state.counters["floor_wall_ms"] = bare.wall / n * 1e3;
    state.counters["floor_cpu_ms"] = bare.cpu / n * 1e3;
    state.counters["wall_ratio"] = bare.wall > 0 ? room.wall / bare.wall : 0;
    state.counters["cpu_ratio"] = ratio;
    state.counters["floor_bodies"] = floor.bodies();
    state.counters["floor_agents"] = floor.agents();
    state.SetLabel(bench::Budget("room <= 0.7x floor", ratio <= 0.7));
}
BENCHMARK(BM_BusyRoomOverFloor)->Iterations(kBusyFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TurretsSnipersBullets(benchmark::State& state) {
    const int bullets = static_cast<int>(state.range(0));
    Fight fight({.turrets = 30, .snipers = 30, .bullets = bullets});
    for (int i = 0; i < 120; ++i) fight.Frame();  // paths found, fire under way
    bench::FrameWindow window(state);
    window.Run([&] { fight.Frame(); });
    window.Report();
    state.SetComplexityN(bullets);
    state.counters["bullets"] = static_cast<double>(fight.world().FindAll<game::turretBullet>().size());
    state.counters["cpu_us_per_bullet"] = window.cpuMeanSeconds() * 1e6 / bullets;
    const double cpu = window.cpuMeanSeconds();
    if (bullets == 2000) state.SetLabel(bench::Budget("mean <= 2 ms", cpu <= 2e-3));
    if (bullets == 4000) state.SetLabel(bench::Budget("mean <= 4.5 ms", cpu <= 4.5e-3));
}
BENCHMARK(BM_TurretsSnipersBullets)
    ->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)
    ->Iterations(kTableFrames)->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Bomb bugs chasing the player round the field, those that catch up blowing up and new ones
// coming in from the edge, all inside the timed frame: the crowd step, the bugs' per-frame steps
// (destination, proximity test, turn), their animators and explosions, and the physics steps.
void BM_BombBugs(benchmark::State& state) {
    const int bugs = static_cast<int>(state.range(0));
    Fight fight({.bugs = bugs});
    for (int i = 0; i < 120; ++i) fight.Frame();  // spawned, walking, paths found
    bench::FrameWindow window(state);
    const long long before = fight.bugsReplaced;
    window.Run([&] { fight.Frame(); });
    window.Report();
    state.counters["bugs_replaced"] = static_cast<double>(fight.bugsReplaced - before);
    state.SetComplexityN(bugs);
    state.counters["bugs"] = static_cast<double>(fight.world().FindAll<game::EnemyAiMovement>().size());
    const double perBug = window.cpuMeanSeconds() / bugs;
    state.counters["cpu_us_per_bug"] = perBug * 1e6;
    std::string label = bench::Budget("<= 2.5 us a bug", perBug <= 2.5e-6);
    if (bugs == 400)
        label += "; " + bench::Budget("mean <= 2 ms, p99 <= 3 ms",
                                      window.cpuMeanSeconds() <= 2e-3 && window.cpuP99Seconds() <= 3e-3);
    state.SetLabel(label);
}
BENCHMARK(BM_BombBugs)
    ->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)
    ->Iterations(kTableFrames)->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
