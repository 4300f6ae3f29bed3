#pragma once
// A world with one canvas, the UI system in the world's input and render hooks, and a probe
// component whose methods buttons and sliders can be bound to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace ui_test {

// Records the calls UI controls make.
class UiProbe : public engine::Component {
public:
    std::vector<std::string> calls;
    std::vector<float> values;
    engine::Ref<engine::GameObject> missing;  // never set: Boom() dereferences it

    void Hit() { calls.push_back("Hit"); }
    void Count(int n) { calls.push_back("Count" + std::to_string(n)); }
    void Value(float v) { values.push_back(v); }
    void Boom() { missing->SetActive(false); }

    static void Reflect(engine::Type<UiProbe>& t);
};

struct ErrorLines {
    std::vector<std::string> lines;
    int id;
    ErrorLines() {
        engine::log::SetConsole(false);
        id = engine::log::AddListener([this](engine::log::Level l, const std::string& text) {
            if (l == engine::log::Level::Error) lines.push_back(text);
        });
    }
    ~ErrorLines() { engine::log::RemoveListener(id); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
};

// An element's RectTransform values; the defaults anchor it to the parent's lower-left corner.
struct Place {
    engine::Vec2 anchorMin{0, 0};
    engine::Vec2 anchorMax{0, 0};
    engine::Vec2 pivot{0.5f, 0.5f};
    engine::Vec2 pos{};
    engine::Vec2 size{100, 100};
};

class UiFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        engine::Input::Reset();
        world = std::make_unique<engine::World>();
        world->hooks.input = [this] { ui.ProcessInput(*world, *renderer); };
        world->hooks.render = [this] { ui.Draw(*world, *renderer); };
        canvasObject = world->CreateObject("UI");
        canvas = canvasObject->AddComponent<engine::ui::Canvas>();
        canvas->referenceResolution = {800, 600};
    }
    void TearDown() override {
        world.reset();
        engine::Input::Reset();
    }

    engine::GameObject* Element(const std::string& name, engine::GameObject* parent, const Place& p) {
        engine::GameObject* o = world->CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<engine::ui::RectTransform>();
        rt->anchorMin = p.anchorMin;
        rt->anchorMax = p.anchorMax;
        rt->pivot = p.pivot;
        rt->anchoredPosition = p.pos;
        rt->sizeDelta = p.size;
        return o;
    }

    // Frames of the world; input edges are cleared after each, as the backend does before the
    // next frame's events.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world->Frame(kDt);
            engine::Input::BeginFrame();
        }
    }

    // A canvas point (y up) as an output pixel (y down); the fixture's canvas has scale 1.
    engine::Vec2 Px(engine::Vec2 canvasPoint) const {
        return {canvasPoint.x, renderer->OutputSize().y - canvasPoint.y};
    }

    std::unique_ptr<engine::Renderer> renderer = std::make_unique<engine::NullRenderer>(engine::Vec2{800, 600});
    std::unique_ptr<engine::World> world;
    engine::ui::UISystem ui;
    engine::GameObject* canvasObject = nullptr;
    engine::ui::Canvas* canvas = nullptr;
    ErrorLines errors;
};

}  // namespace ui_test
