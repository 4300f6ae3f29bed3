// Cost of a crowded fight: 30 turrets firing and 30 snipers patrolling, aiming and shooting in one
// walled field, with 1,000 enemy bullets in flight (topped up between frames, outside the timing,
// as walls and contacts end them). Target: under 2 ms a frame on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/enemies/SniperEnemy.h"
#include "game/enemies/Static_Turret_Enemy.h"
#include "game/enemies/Turret_Rotator.h"
#include "game/enemies/turretBullet.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"

namespace {

using engine::Vec2;

// Turrets and snipers are laid out in grids whose row lengths, 7 and 6, are written into the
// constructor. Larger counts add rows upwards.
constexpr int kTurrets = 30;
constexpr int kSnipers = 30;
constexpr int kBullets = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// The game's assets beside this file's folder.
std::string SourceRoot() { return std::filesystem::path(__FILE__).parent_path().parent_path().string(); }

// Builds the whole scene in its constructor and runs it in. Afterwards the caller alternates
// TopUp() and Frame(), so each frame starts with at least kBullets bullets.
class Fight {
public:
    Fight() : rng_(20240611) {
        // Console, saves and sound are process-wide settings, made before the world exists so that
        // loading the scene already runs with them.
        engine::log::SetConsole(false);
        engine::PlayerPrefs::OpenInMemory();
        engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
        world_ = std::make_unique<engine::World>(SourceRoot() + "/assets");
        world_->LoadSceneFileNow(SourceRoot() + "/tests/game/fixtures/Enemies2Bench.json");
        auto* lives = world_->FindPath("Player")->GetComponent<game::LivesManager>();
        lives->startLives = lives->currentLives = 1e6f;  // the player outlives the run

        engine::GameObject* holder = world_->CreateObject("Enemies");
        // The enemies are created under an inactive holder, so their fields, rotators and
        // waypoints are in place before SetActive(true) below starts them together.
        holder->SetActive(false);
        for (int i = 0; i < kTurrets; ++i) {
            // Seven to a row, 11 apart: turret 0 is at (-33, -24), turret 6 at (33, -24), turret 7
            // starts the next row at (-33, -13), and turret 29 ends at (-22, 20).
            const Vec2 at{-33.0f + 11.0f * static_cast<float>(i % 7), -24.0f + 11.0f * static_cast<float>(i / 7)};
            engine::GameObject* t = world_->Instantiate("Turret", at, holder);
            auto* turret = t->GetComponent<game::Static_Turret_Enemy>();
            turret->inactiveTime = 0;
            turret->shootCooldown = 0.5f;
            // Odd indices rotate: 15 of the 30 turrets.
            if (i % 2) t->AddComponent<game::Turret_Rotator>()->speedRotate = 60;
        }
        for (int i = 0; i < kSnipers; ++i) {
            // Six to a row, shifted by 5.5 from the turret columns so that snipers stand between
            // them: sniper 0 is at (-27.5, -19), sniper 29 at (27.5, 19).
            const Vec2 at{-27.5f + 11.0f * static_cast<float>(i % 6), -19.0f + 9.5f * static_cast<float>(i / 6)};
            engine::GameObject* s = world_->Instantiate("Sniper", at, holder);
            auto* sniper = s->GetComponent<game::SniperEnemy>();
            sniper->inactiveTime = 0;
            // A small triangle as patrol route, its first corner on the sniper's own start.
            for (Vec2 d : {Vec2{0, 0}, Vec2{2.5f, 0}, Vec2{1.2f, 2.5f}}) {
                // Created without a parent, so the waypoints are not children of the sniper that
                // walks between them.
                engine::GameObject* wp = world_->CreateObject("WP");
                wp->transform().SetPosition(at + d);
                sniper->wayPoints.push_back(&wp->transform());
            }
        }
        holder->SetActive(true);
        TopUp();
        // 120 frames of 1/60 s: two seconds of game time before the first measurement.
        for (int i = 0; i < 120; ++i) Frame();  // paths found, fire under way
    }

    void Frame() { world_->Frame(kFrame); }

    // Brings the bullets in flight back to kBullets, each somewhere in the field going anywhere.
    void TopUp() {
        // Counts every turretBullet in the world, whoever made it. With more than kBullets in
        // flight the result is negative and the loop below adds nothing; surplus bullets are not
        // removed.
        const int missing = kBullets - static_cast<int>(world_->FindAll<game::turretBullet>().size());
        std::uniform_real_distribution<float> x(-38, 38), y(-28, 28), v(-8, 8);
        auto* shield = world_->FindPath("Player")->GetComponent<game::BulletManager>();
        for (int i = 0; i < missing; ++i) {
            engine::GameObject* b = world_->Instantiate("TurretBullet", {x(rng_), y(rng_)});
            b->GetComponent<game::turretBullet>()->bulletManager = shield;
            b->GetComponent<engine::Rigidbody2D>()->SetVelocity({v(rng_), v(rng_)});
        }
    }

    engine::World& world() { return *world_; }

private:
    std::unique_ptr<engine::World> world_;
    // Keeps its state between top-ups, so new bullets do not repeat earlier positions, while the
    // fixed seed makes the sequence the same for each Fight.
    std::mt19937 rng_;
};

void BM_TurretsSnipersAndThousandBullets(benchmark::State& state) {
    // The benchmark library chooses the iteration count and may call this function several times;
    // each call builds a new fight and counts its shots from zero.
    Fight fight;
    long long shots = 0;  // sniper shots fired while timed
    // Added after the constructor has run its 120 frames, so shots from the run-in are not
    // counted. A shot is recognised by its log line, which must be exactly "Shoot".
    const int listener = engine::log::AddListener([&shots](engine::log::Level, const std::string& text) {
        if (text == "Shoot") ++shots;
    });
    for (auto _ : state) {
        state.PauseTiming();
        fight.TopUp();
        state.ResumeTiming();
        fight.Frame();
    }
    // The listener holds a reference to the local shots, so it has to go before this function
    // returns.
    engine::log::RemoveListener(listener);
    state.counters["bullets"] = static_cast<double>(fight.world().FindAll<game::turretBullet>().size());
    state.counters["turrets"] = static_cast<double>(fight.world().FindAll<game::Static_Turret_Enemy>().size());
    state.counters["snipers"] = static_cast<double>(fight.world().FindAll<game::SniperEnemy>().size());
    state.counters["sniperShots"] = static_cast<double>(shots);
    state.SetLabel("one frame; target under 2 ms");
}
BENCHMARK(BM_TurretsSnipersAndThousandBullets)->Unit(benchmark::kMillisecond);

}  // namespace
