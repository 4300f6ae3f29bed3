// The menus as authored: every panel and button of every menu screen wears the skin, and the
// main menu's motion (the drifting camera, the bugs, the buttons sliding in) stops altogether
// with screen shake off, while a tap on a button in the first frames still lands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SlideIn.h"
#include "engine/ui/UISystem.h"
#include "game/feel/FeelSettings.h"
#include "support/SourceAssets.h"

using namespace engine;

using testing_support::kAssets;

namespace {

class MenuLook : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetConsole(false);
        PlayerPrefs::OpenInMemory();
        game::FeelSettings::Reload();
        platform::StopServices();
        Input::Reset();
        audio::SetBackend(std::make_unique<SilentAudioBackend>());
        world = std::make_unique<World>(kAssets);
        world->hooks.input = [this] { ui.ProcessInput(*world, renderer); };
        world->hooks.endOfFrame = [] { Input::BeginFrame(); };
    }
    void TearDown() override {
        world.reset();
        Input::Reset();
        game::FeelSettings::Reload();
    }
    void LoadMenu() { world->LoadSceneFileNow(kAssets + "/scenes/MainMenu.json", 0); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1.0f / 60);
    }
    Vec2 At(const std::string& path) { return world->FindPath(path)->transform().position(); }
    std::vector<ui::SlideIn*> Slides() {
        std::vector<ui::SlideIn*> out;
        std::function<void(GameObject*)> walk = [&](GameObject* o) {
            if (auto* s = o->GetComponent<ui::SlideIn>()) out.push_back(s);
            for (GameObject* c : o->children()) walk(c);
        };
        walk(world->FindPath("MainMenu"));
        return out;
    }
    // A control's centre as laid out now, in output pixels.
    Vec2 Centre(const std::string& path) {
        for (const auto& n : ui::UISystem::Layout(*world, renderer.OutputSize()))
            if (n.object->Path() == path) return {n.screen.x + n.screen.w * 0.5f, n.screen.y + n.screen.h * 0.5f};
        ADD_FAILURE() << path << " is not laid out";
        return {};
    }

    NullRenderer renderer{{1600, 720}};
    ui::UISystem ui;
    std::unique_ptr<World> world;
};

// Every element of a menu tree, shown or not.
void Walk(GameObject* o, const std::function<void(GameObject*)>& f) {
    f(o);
    for (GameObject* c : o->children()) Walk(c, f);
}

TEST_F(MenuLook, EveryPanelAndButtonOfTheMenusWearsTheSkin) {
    struct Screen {
        const char* scene;     // loaded first; empty: the template on its own
        const char* root;      // the menu's canvas
    };
    const Screen screens[] = {
        {"scenes/MainMenu.json", "MainMenu"},   {"scenes/level1.json", "PauseMenu"},
        {"scenes/level1.json", "DiedMenu"},     {"scenes/level1.json", "FadeOverlay"},
        {"", "AdvertOverlay"},                  {"", "LeaderboardScreen"},
        {"", "OnlineLeaderboardScreen"},
    };
    int buttons = 0, panels = 0;
    for (const Screen& s : screens) {
        world = std::make_unique<World>(kAssets);
        GameObject* root = nullptr;
        if (*s.scene) {
            world->LoadSceneFileNow(kAssets + "/" + s.scene, -1);
            root = world->FindPath(s.root);
        } else {
            root = world->Instantiate(s.root, {0, 0});
        }
        ASSERT_NE(root, nullptr) << s.root;
        Walk(root, [&](GameObject* o) {
            const auto* img = o->GetComponent<ui::Image>();
            const auto* rt = o->GetComponent<ui::RectTransform>();
            if (!img || !rt || o == root) return;
            if (o->GetComponent<ui::Button>()) {
                ++buttons;
                EXPECT_EQ(img->style, ui::ImageStyle::Button) << o->Path() << " is a button without the skin";
                return;
            }
            // A dimmer over the whole screen or a band across it is no panel; a box is.
            const bool acrossX = rt->anchorMin.x == 0 && rt->anchorMax.x == 1 && rt->sizeDelta.x >= 0;
            const bool acrossY = rt->anchorMin.y == 0 && rt->anchorMax.y == 1 && rt->sizeDelta.y >= 0;
            if (acrossX || acrossY || img->color.a == 0 || !img->shape.empty() || !img->sprite.empty()) return;
            ++panels;
            EXPECT_EQ(img->style, ui::ImageStyle::Panel) << o->Path() << " is a panel without the skin";
        });
    }
    EXPECT_GT(buttons, 40);
    EXPECT_GE(panels, 9);
}

TEST_F(MenuLook, TheMenuMovesAndItsButtonsComeInOneAfterAnother) {
    game::FeelSettings::SetScreenShake(true);
    LoadMenu();
    const Vec2 camera = At("Main Camera"), bug = At("Field/Bug1");
    Frames(1);
    const auto slides = Slides();
    ASSERT_GE(slides.size(), 7u);
    EXPECT_LT(slides.front()->progress, 1);
    EXPECT_LT(slides.back()->progress, slides.front()->progress) << "the last comes in after the first";
    EXPECT_NE(slides.back()->offset().x + slides.back()->offset().y, 0);
    Frames(119);
    for (ui::SlideIn* s : slides) EXPECT_EQ(s->progress, 1) << s->gameObject().Path() << " is in place after 2 s";
    EXPECT_GT(Vec2::Distance(At("Main Camera"), camera), 0.1f);
    EXPECT_GT(Vec2::Distance(At("Field/Bug1"), bug), 0.1f);
}

TEST_F(MenuLook, WithScreenShakeOffNothingMovesFromTheFirstFrame) {
    game::FeelSettings::SetScreenShake(false);
    LoadMenu();
    const Vec2 camera = At("Main Camera"), bug = At("Field/Bug2");
    Frames(1);
    for (ui::SlideIn* s : Slides()) EXPECT_EQ(s->progress, 1) << s->gameObject().Path();
    Frames(180);
    EXPECT_EQ(At("Main Camera"), camera);
    EXPECT_EQ(At("Field/Bug2"), bug);
}

TEST_F(MenuLook, ATapOnAButtonInTheFirstFramesLandsWhileItSlidesIn) {
    game::FeelSettings::SetScreenShake(true);
    LoadMenu();
    // Where the button lands: laid out with every slide in place.
    std::vector<float> progress;
    for (ui::SlideIn* s : Slides()) progress.push_back(s->progress), s->progress = 1;
    const Vec2 levels = Centre("MainMenu/LevelsButton");
    for (size_t i = 0; i < progress.size(); ++i) Slides()[i]->progress = progress[i];
    Input::PointerDown(0, levels);
    Frames(1);
    ASSERT_LT(Slides().front()->progress, 1) << "still sliding";
    Input::PointerUp(0, levels);
    Frames(1);
    EXPECT_TRUE(world->FindPath("MainMenu/LVPanel")->activeSelf()) << "the tap opened the level select";
}

}  // namespace
