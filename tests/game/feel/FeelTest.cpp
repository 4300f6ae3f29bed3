/*
 * Checks the feedback around the game: hit flashes, death bursts, screen shake, the clock text,
 * the trailing bar and the stored settings. Scene tests change health, destroy enemies or play
 * sounds and then step frames, because the effects show up on a following frame. The later tests
 * need no scene: they build a bare World, call a function or use a settings file in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "support/GameFixture.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/FlashOverlay.h"
#include "engine/render/ParticleEmitter.h"
#include "game/enemies/EnemyLives.h"
#include "game/feel/FeelSettings.h"
#include "game/feel/GhostBar.h"
#include "game/feel/Hud.h"

namespace {

class Feel : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("FeelField.json");
        game::FeelSettings::Reload();
        Frames(2);
    }
    engine::ParticleEmitter* Emitter(const char* name) { return Get<engine::ParticleEmitter>(std::string("Feel/") + name); }
    game::EnemyLives* Lives(const char* path) { return Get<game::EnemyLives>(path); }
};

TEST_F(Feel, AHitFlashesTheEnemyAndADeathBurstsWhereItWasByKind) {
    auto* flash = Get<engine::FlashOverlay>("Feel/HitFlash");
    EXPECT_EQ(flash->activeCount(), 0);
    // The field is changed directly, not through DamageEnemy, so the flash must come from watching
    // the health value between frames.
    Lives("Sniper")->myLives -= 1;  // what a hit does to the health
    Frames(1);
    EXPECT_EQ(flash->activeCount(), 1);
    Seconds(0.3f);
    EXPECT_EQ(flash->activeCount(), 0) << "the flash is short";

    engine::Destroy(Object("Sniper"));
    Frames(2);
    EXPECT_GT(Emitter("EnemyBurst")->liveCount(), 0);
    // Checked before the bug is destroyed, so a burst from the wrong emitter would show.
    EXPECT_EQ(Emitter("BombBurst")->liveCount(), 0);

    engine::Destroy(Object("Bug"));
    Frames(2);
    EXPECT_GT(Emitter("BombBurst")->liveCount(), 0);
}

TEST_F(Feel, AnInactiveEnemyIsNotDeadAndAHealRaisesNoFlash) {
    Object("Sniper")->SetActive(false);
    Frames(2);
    EXPECT_EQ(Emitter("EnemyBurst")->liveCount(), 0);
    Object("Sniper")->SetActive(true);
    Lives("Sniper")->myLives += 5;
    Frames(1);
    EXPECT_EQ(Get<engine::FlashOverlay>("Feel/HitFlash")->activeCount(), 0);
}

TEST_F(Feel, ThePauseHoldsBurstsAndFlashes) {
    Lives("Sniper")->myLives -= 1;
    engine::Destroy(Object("Bug"));
    Frames(2);
    const int live = Emitter("BombBurst")->liveCount();
    ASSERT_GT(live, 0);
    engine::Time::timeScale = 0;
    // Frames go on but scaled time stands still; unpaused, the flash would be gone after 0.3 s.
    Seconds(2);
    EXPECT_EQ(Emitter("BombBurst")->liveCount(), live);
    EXPECT_EQ(Get<engine::FlashOverlay>("Feel/HitFlash")->activeCount(), 1);
    engine::Time::timeScale = 1;
    Seconds(2);
    EXPECT_EQ(Emitter("BombBurst")->liveCount(), 0);
}

TEST_F(Feel, TheDamageSoundShakesTheViewUnlessShakeIsOff) {
    auto* audio = world->FindFirst<game::Audio_Manager>();
    audio->Play_("PlayerDamage");
    Frames(1);
    EXPECT_GT(engine::CameraShake::Offset().Length(), 0);
    Seconds(1);
    EXPECT_EQ(engine::CameraShake::Offset().Length(), 0);

    game::FeelSettings::SetScreenShake(false);
    audio->Play_("PlayerDamage");
    Frames(1);
    EXPECT_EQ(engine::CameraShake::Offset().Length(), 0);
    // Switched back on first, so the ShieldRegen check below tests the choice of sound and not the
    // setting.
    game::FeelSettings::SetScreenShake(true);

    audio->Play_("ShieldRegen");  // the player's own shot is no hurt
    Frames(1);
    EXPECT_EQ(engine::CameraShake::Offset().Length(), 0);
}

TEST(ParticleEmitter, ThePoolCapsABurstAndParticlesExpire) {
    engine::World world;
    auto* e = world.CreateObject("E")->AddComponent<engine::ParticleEmitter>();
    e->capacity = 10;
    e->lifetime = 0.5f;
    // Without jitter the lifetimes are exactly 0.5 s: alive after 0.49 s, expired after 0.51 s.
    e->lifetimeJitter = 0;
    e->Emit({0, 0}, 8);
    // Two of these eight fit beside the first eight.
    e->Emit({0, 0}, 8);
    EXPECT_EQ(e->liveCount(), 10) << "a burst past the pool's room drops the rest";
    e->Step(0);
    EXPECT_EQ(e->liveCount(), 10);
    e->Step(0.49f);
    EXPECT_EQ(e->liveCount(), 10);
    e->Step(0.02f);
    EXPECT_EQ(e->liveCount(), 0);
    e->Emit({0, 0}, 3);
    EXPECT_EQ(e->liveCount(), 3) << "expired particles free their places";
}

TEST(HudClock, FormatsMinutesSecondsAndTenths) {
    // Rounding to tenths comes before the split into minutes: 59.96 becomes 600 tenths and so
    // 1:00.0, not 0:60.0. 61.25 rounds up to 1:01.3, and a negative time shows as zero.
    const std::pair<float, const char*> cases[] = {
        {0, "0:00.0"}, {5.04f, "0:05.0"}, {59.96f, "1:00.0"}, {61.25f, "1:01.3"}, {600, "10:00.0"}, {-3, "0:00.0"}};
    for (auto [s, text] : cases) EXPECT_EQ(game::Hud::FormatClock(s), text) << s;
}

TEST(GhostBar, HoldsThenFallsToTheBarAndFollowsARiseAtOnce) {
    engine::World world;
    engine::GameObject* bar = world.CreateObject("Bar");
    auto* ghost = world.CreateObject("Ghost")->AddComponent<game::GhostBar>();
    ghost->bar = bar;
    ghost->holdSeconds = 0.2f;
    ghost->fallPerSecond = 1;
    world.Frame(0.1f);
    bar->transform().SetLocalScale({0.5f, 1});
    world.Frame(0.1f);
    EXPECT_FLOAT_EQ(ghost->length(), 1) << "held";
    // The hold of 0.2 s ends during these frames, then the ghost falls by 0.1 per frame, so it is
    // caught on its way between 1 and 0.5.
    for (int i = 0; i < 3; ++i) world.Frame(0.1f);
    EXPECT_LT(ghost->length(), 1);
    EXPECT_GT(ghost->length(), 0.5f);
    for (int i = 0; i < 10; ++i) world.Frame(0.1f);
    EXPECT_FLOAT_EQ(ghost->length(), 0.5f) << "never below the bar";
    bar->transform().SetLocalScale({0.9f, 1});
    world.Frame(0.1f);
    EXPECT_FLOAT_EQ(ghost->length(), 0.9f);
}

TEST(FeelSettingsFile, KeptBesideThePreferencesAndADamagedOneIsMovedAside) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("feel-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    engine::log::SetConsole(false);
    engine::PlayerPrefs::Open(dir);
    game::FeelSettings::Reload();
    EXPECT_TRUE(game::FeelSettings::ScreenShake());
    EXPECT_TRUE(game::FeelSettings::Flashes());
    game::FeelSettings::SetFlashes(false);
    // Reads the settings again, so the value checked next has been through the disk.
    game::FeelSettings::Reload();
    EXPECT_FALSE(game::FeelSettings::Flashes());
    EXPECT_TRUE(game::FeelSettings::ScreenShake());
    EXPECT_EQ(engine::PlayerPrefs::Snapshot().size(), 0u) << "no preference key added";

    // Cut off without its closing brace. The stream is a temporary, closed at the end of the
    // statement, so Reload sees the whole damaged text on disk and falls back to the defaults.
    std::ofstream(dir / "settings.json") << "{\"flashes\": 7";
    game::FeelSettings::Reload();
    EXPECT_TRUE(game::FeelSettings::Flashes());
    EXPECT_TRUE(fs::exists(dir / "settings.json.damaged-1"));
    // Leaves the folder before deleting it and reloads, so later tests do not keep these settings.
    engine::PlayerPrefs::OpenInMemory();
    game::FeelSettings::Reload();
    fs::remove_all(dir);
}

}  // namespace
