#pragma once
// A world on the game's real assets with a fixture scene from tests/game/fixtures or one of the
// levels, stepped at a fixed frame time, plus helpers to read what the player would hear.
#include <gtest/gtest.h>

#include <string>

#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/UISystem.h"
#include "game/services/Audio_Manager.h"

namespace testing_support {

class GameFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // A fixture scene from tests/game/fixtures.
    void Load(const std::string& fixture, int buildIndex = -1) {
        NewWorld();
        world->LoadSceneFileNow(std::string(SCHILDWACHT_SOURCE_DIR) + "/tests/game/fixtures/" + fixture, buildIndex);
    }
    // A level of the game as it ships (assets/scenes/levelN.json at build index N).
    void LoadLevel(int level) {
        NewWorld();
        world->LoadSceneFileNow(LevelFile(level), level);
    }
    static std::string LevelFile(int level) {
        return std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/level" + std::to_string(level) + ".json";
    }
    // The world with nothing loaded yet, for a test that sets something up before its scene
    // wakes: in-memory preferences, services stopped, silent audio.
    void NewWorld() {
        engine::log::SetConsole(false);
        engine::PlayerPrefs::OpenInMemory();
        engine::platform::StopServices();  // fresh in-memory services on the real assets
        engine::Input::Reset();
        engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
        if (logId_ >= 0) engine::log::RemoveListener(logId_);  // a test that loads twice keeps one
        logId_ = engine::log::AddListener([this](engine::log::Level l, const std::string& t) {
            (l == engine::log::Level::Error ? errors : infos).push_back(t);
        });
        world = std::make_unique<engine::World>(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
        // The frame's input phase and cameras as the game runs them; keys set between frames are
        // seen by the next frame, and their edges last that one frame.
        world->hooks.input = [this] { ui_.ProcessInput(*world, renderer_); };
        world->hooks.cameras = [this] { engine::CameraDirector::UpdateAll(*world); };
        world->hooks.endOfFrame = [] { engine::Input::BeginFrame(); };
    }
    void TearDown() override {
        world.reset();
        engine::log::RemoveListener(logId_);
        logId_ = -1;
        engine::Time::timeScale = 1;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    engine::GameObject* Object(const std::string& path) const {
        engine::GameObject* o = world->FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    template <class T>
    T* Get(const std::string& path) const {
        engine::GameObject* o = Object(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    // How many times the named sound has been started.
    int Plays(const std::string& name) const {
        auto* manager = world->FindFirst<game::Audio_Manager>();
        if (!manager) return 0;
        for (const auto& s : manager->sounds) {
            if (s.name != name) continue;
            const auto* source = s.source.get();
            if (!source || source->voice() == engine::kNoVoice) return 0;
            auto& backend = static_cast<engine::SilentAudioBackend&>(engine::audio::Backend());
            return backend.PlayCount(source->voice());
        }
        return 0;
    }

    engine::ui::Joystick* Stick() const { return Get<engine::ui::Joystick>("PlayerUI/Joystick"); }

    std::unique_ptr<engine::World> world;
    std::vector<std::string> errors, infos;

private:
    int logId_ = -1;
    engine::ui::UISystem ui_;
    engine::NullRenderer renderer_{{1280, 720}};
};

}  // namespace testing_support
