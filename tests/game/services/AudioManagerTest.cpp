/*
 * Plays sounds by name through Audio_Manager and checks the outcome on a silent backend that
 * counts plays and voices. The fixture tests load one scene, run a frame and then read play counts
 * and the log lines gathered in errors. The two AudioManagerLoads tests build their own World,
 * because they move through several scenes; they install the backend before the world exists, so
 * that the first manager already plays on it.
 */
#include "support/GameFixture.h"
#include "support/TempAssets.h"

using game::Audio_Manager;

namespace {

class AudioManager : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("PlayerField.json");
        // This frame runs before every test body, so the theme has already started and counts
        // among the playing voices.
        Frames(1);
        manager = world->FindFirst<Audio_Manager>();
    }
    Audio_Manager* manager = nullptr;
};

}  // namespace

TEST_F(AudioManager, ThemeStartsOnceAndEveryGameSoundIsThere) {
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Plays("Theme"), 1);
    for (const char* name : {"Theme", "ButtonPress", "PlayerDash", "ShieldRegen", "PlayerDamage", "PickupSound",
                             "EnemySpawnSound", "RoomFinished", "BombExplosion", "SniperShot"}) {
        // Emptied for each name, so that a failure is blamed on the sound that caused it.
        errors.clear();
        manager->Play_(name);
        EXPECT_TRUE(errors.empty()) << name;
    }
}

TEST_F(AudioManager, UnknownOrMiscasedNameLogsAndPlaysNothing) {
    manager->Play_("playerdash");
    ASSERT_EQ(errors.size(), 1u);
    // The whole text is compared, with the name as it was passed in; "playerdash" must not fall
    // back to "PlayerDash".
    EXPECT_EQ(errors[0], "Der Sound: playerdash wurde nicht gefunden!!! :(:(:(");
    EXPECT_EQ(Plays("PlayerDash"), 0);
}

TEST_F(AudioManager, PlayingAPlayingSoundRestartsItOnItsOneSource) {
    manager->Play_("ButtonPress");
    manager->Play_("ButtonPress");
    EXPECT_EQ(Plays("ButtonPress"), 2);
    auto& backend = static_cast<engine::SilentAudioBackend&>(engine::audio::Backend());
    EXPECT_EQ(backend.PlayingCount(), 2) << "the theme and one button press, not two";
}

TEST_F(AudioManager, TheEarlierOfTwoEntriesWithOneNamePlays) {
    manager->sounds.push_back(manager->sounds[1]);  // a second "ButtonPress" entry
    // Without a source the copy cannot be what plays, so the one play counted below belongs to the
    // earlier entry.
    manager->sounds.back().source = nullptr;
    manager->Play_("ButtonPress");
    EXPECT_EQ(Plays("ButtonPress"), 1);
}

TEST(AudioManagerLoads, ASecondManagerInALaterSceneRemovesItselfAndTheMusicRunsOn) {
    testing_support::TempAssets assets;
    // The order of this list gives the build indexes: a.json is 0 and b.json is 1.
    assets.Write("scenes/build.json", R"({"scenes": ["a.json", "b.json"]})");
    const std::string scene = R"({"objects": [{"name": "AudioManager", "components": {"Audio_Manager": {"sounds": [
        {"name": "Theme", "clip": "Theme", "loop": true}]}}}]})";
    assets.Write("scenes/a.json", scene);
    assets.Write("scenes/b.json", scene);
    engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
    engine::World world(assets.root());
    world.LoadSceneNow(0);
    world.Frame(0.02f);
    world.LoadScene(1);
    world.Frame(0.02f);
    world.Frame(0.02f);
    auto managers = world.FindAll<Audio_Manager>();
    ASSERT_EQ(managers.size(), 1u);
    auto& backend = static_cast<engine::SilentAudioBackend&>(engine::audio::Backend());
    // Each scene lists one sound, so a second manager that set up its list before leaving would
    // bring the count to two.
    EXPECT_EQ(backend.VoiceCount(), 1) << "the copy made no sources";
    EXPECT_EQ(backend.PlayCount(managers[0]->sounds[0].source->voice()), 1) << "the theme was not restarted";
}

// The run's one manager carries the theme from the main menu through all five levels: each
// level's own manager removes itself, the theme is never restarted and keeps playing.
TEST(AudioManagerLoads, TheThemePlaysOnThroughEverySceneOfTheBuild) {
    engine::log::SetConsole(false);
    engine::PlayerPrefs::OpenInMemory();
    engine::platform::StopServices();
    engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
    auto& backend = static_cast<engine::SilentAudioBackend&>(engine::audio::Backend());
    engine::World world(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
    world.LoadSceneNow(0);
    world.Frame(1.0f / 60);
    Audio_Manager* first = world.FindFirst<Audio_Manager>();
    ASSERT_NE(first, nullptr);
    // Kept across the level loads, so that the checks below read the very source that started in
    // the first scene.
    const engine::AudioSource* theme = first->sounds[0].source.get();
    ASSERT_EQ(first->sounds[0].name, "Theme");
    for (int level = 1; level <= 5; ++level) {
        world.LoadSceneNow(level);
        // Gives the level's own manager time to start and remove itself before the managers are
        // counted.
        for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60);
        ASSERT_EQ(world.activeSceneIndex(), level);
        auto managers = world.FindAll<Audio_Manager>();
        ASSERT_EQ(managers.size(), 1u) << "level " << level;
        EXPECT_EQ(managers[0], first) << "level " << level;
        // A restart would raise this count to two, but a stopped theme would leave it at one,
        // hence the separate check for playing.
        EXPECT_EQ(backend.PlayCount(theme->voice()), 1) << "level " << level;
        EXPECT_TRUE(theme->isPlaying()) << "level " << level;
    }
}
