// How the level's screens sit at output shapes from 4:3 to 21:9: the pause panel's controls
// keep apart and hide the field, and the level's title never covers the player.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraDirector.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"
#include "game/flow/PauseMenu.h"

namespace {

using engine::Rect;
using engine::Vec2;

constexpr Vec2 kOutputs[] = {{1280, 720}, {1600, 720}, {1024, 768}, {2520, 1080}};

class ScreenLayout : public ::testing::Test {
protected:
    void Open(int level, Vec2 output) {
        engine::log::SetConsole(false);
        engine::PlayerPrefs::OpenInMemory();
        engine::platform::StopServices();
        engine::Input::Reset();
        engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
        engine::Camera::SetOutputSize(output);
        world.reset();
        world = std::make_unique<engine::World>(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
        world->hooks.cameras = [this] { engine::CameraDirector::UpdateAll(*world); };
        world->LoadSceneFileNow(
            std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/level" + std::to_string(level) + ".json", level);
        this->output = output;
    }
    void TearDown() override {
        world.reset();
        engine::Camera::SetOutputSize({1280, 720});
        engine::Time::timeScale = 1;
    }
    std::vector<engine::ui::UISystem::Node> Nodes() const { return engine::ui::UISystem::Layout(*world, output); }

    std::unique_ptr<engine::World> world;
    Vec2 output{1280, 720};
};

bool Below(const engine::GameObject* o, const engine::GameObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

bool Near(const Rect& a, const Rect& b, float gap) {
    return a.x < b.x + b.w + gap && a.x + a.w + gap > b.x && a.y < b.y + b.h + gap && a.y + a.h + gap > b.y;
}

TEST_F(ScreenLayout, ThePausePanelKeepsItsControlsApartOnScreenAndHidesTheField) {
    for (const Vec2 out : kOutputs) {
        SCOPED_TRACE(testing::Message() << out.x << "x" << out.y);
        Open(2, out);
        world->Frame(1.0f / 60);
        world->FindFirst<game::PauseMenu>()->OpenPauseMenu();
        world->Frame(1.0f / 60);
        const engine::GameObject* panel = world->FindPath("PauseMenu/PauseUI");
        ASSERT_TRUE(panel && panel->activeInHierarchy());
        EXPECT_EQ(panel->GetComponent<engine::ui::Panel>()->color.a, 1.0f) << "nothing of the field shows through";

        std::vector<std::pair<std::string, Rect>> controls;
        for (const auto& n : Nodes()) {
            if (!Below(n.object, *panel)) continue;
            const bool control = n.object->GetComponent<engine::ui::Button>() || n.object->GetComponent<engine::ui::Slider>();
            if (!control || n.screen.w < 1) continue;  // a key binding without area
            controls.push_back({n.object->name(), n.screen});
            EXPECT_TRUE(n.screen.x >= 0 && n.screen.y >= 0 && n.screen.x + n.screen.w <= out.x &&
                        n.screen.y + n.screen.h <= out.y)
                << n.object->name() << " on screen";
        }
        ASSERT_GE(controls.size(), 7u);
        const float gap = 8 * out.y / 720;  // a finger's slip apart, at least
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(Near(controls[i].second, controls[j].second, gap))
                    << controls[i].first << " touches " << controls[j].first;
    }
}

TEST_F(ScreenLayout, TheLevelTitleNeverCoversThePlayer) {
    for (int level = 1; level <= 5; ++level)
        for (const Vec2 out : kOutputs) {
            SCOPED_TRACE(testing::Message() << "level " << level << " at " << out.x << "x" << out.y);
            Open(level, out);
            const engine::GameObject* title = world->FindPath("Hints/Title");
            ASSERT_NE(title, nullptr);
            int seen = 0;
            for (int frame = 0; frame < 4 * 60; ++frame) {
                world->Frame(1.0f / 60);
                if (frame % 6 != 0 || !title->activeInHierarchy()) continue;
                ++seen;
                engine::CameraView view = engine::Camera::main(*world)->view();
                view.pixels = out;
                const Vec2 at = view.WorldToScreen(world->FindPath("Player")->transform().position());
                const float r = 0.7f * view.PixelsPerUnit();
                for (const auto& n : Nodes()) {
                    if (Below(n.object, *title)) {
                        ASSERT_FALSE(Near(n.screen, {at.x - r, at.y - r, 2 * r, 2 * r}, 0))
                            << n.object->name() << " over the player at frame " << frame;
                    }
                }
            }
            EXPECT_GT(seen, 10) << "the title shows at the start";
        }
}

}  // namespace
