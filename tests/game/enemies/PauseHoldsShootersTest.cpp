// A paused game (time scale 0, as the pause menu holds it) holds every shooter: nothing is
// fired while it lasts, nothing saved up comes out at once when it ends, and the shooting then
// goes on at its own pace.
#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "engine/Time.h"
#include "game/boss/BossEnemy.h"
#include "game/enemies/SniperEnemy.h"
#include "game/enemies/Static_Turret_Enemy.h"
#include "game/enemies/turretBullet.h"
#include "game/player/LivesManager.h"
#include "support/GameFixture.h"

namespace {

enum class Kind { Turret, Boss, Sniper };

struct ShooterCase {
    const char* name;
    Kind kind;
};
void PrintTo(const ShooterCase& c, std::ostream* os) { *os << c.name; }

class PauseHoldsShooters : public testing_support::GameFixture, public ::testing::WithParamInterface<ShooterCase> {
protected:
    void SetUp() override {
        const Kind kind = GetParam().kind;
        Load(kind == Kind::Boss ? "BossField.json" : "Enemies2Field.json");
        auto* lives = Get<game::LivesManager>("Player");
        lives->startLives = lives->currentLives = 100000;  // the player outlasts every shot
        Frames(1);
        switch (kind) {
            case Kind::Turret: {
                auto* turret = Get<game::Static_Turret_Enemy>("Turret");
                turret->inactiveTime = 0.2f;
                turret->shootCooldown = 1;
                Object("Turret")->SetActive(true);
                break;
            }
            case Kind::Boss:
                Get<game::BossEnemy>("Boss")->shootCooldown = 1;  // the volleys only: no hit, no eyes
                Object("Boss")->SetActive(true);
                break;
            case Kind::Sniper: Object("Sniper")->SetActive(true); break;
        }
    }

    // Shots so far: bullets as they appear (bullets knock each other out, so each is noted
    // once by its handle), or the sniper's shot lines.
    int Shots() {
        if (GetParam().kind == Kind::Sniper) return static_cast<int>(std::count(infos.begin(), infos.end(), "Shoot"));
        for (const game::turretBullet* b : world->FindAll<game::turretBullet>())
            seen_.insert({b->gameObject().handle().index, b->gameObject().handle().generation});
        return static_cast<int>(seen_.size());
    }
    // Steps until the next shot; false when none comes within the limit.
    bool UntilAShot(float limit) {
        const int before = Shots();
        for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
            Frames(1);
            if (Shots() > before) return true;
        }
        return false;
    }

private:
    std::set<std::pair<uint32_t, uint32_t>> seen_;
};

TEST_P(PauseHoldsShooters, NothingIsFiredWhilePausedNorSavedUpForTheResume) {
    ASSERT_TRUE(UntilAShot(5)) << "shooting before the pause";
    const int atPause = Shots();

    engine::Time::timeScale = 0;
    for (int i = 0; i < static_cast<int>(10 / kFrame); ++i) {
        Frames(1);
        ASSERT_EQ(Shots(), atPause) << "fired " << i + 1 << " frames into the pause";
    }

    // Every shooter here waits a full second between shots, and the pause came right after one.
    engine::Time::timeScale = 1;
    Seconds(0.5f);
    EXPECT_EQ(Shots(), atPause) << "a shot saved up in the pause came out on the resume";
    EXPECT_TRUE(UntilAShot(3)) << "shooting goes on after the pause";
}

INSTANTIATE_TEST_SUITE_P(Shooters, PauseHoldsShooters,
                         ::testing::Values(ShooterCase{"Turret", Kind::Turret}, ShooterCase{"Boss", Kind::Boss},
                                           ShooterCase{"Sniper", Kind::Sniper}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
