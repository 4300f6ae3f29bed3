#include "game/flow/MenuMotion.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/SlideIn.h"
#include "game/feel/FeelSettings.h"

namespace game {
namespace {

void CollectSlides(engine::GameObject& o, std::vector<engine::ui::SlideIn*>& out) {
    if (auto* s = o.GetComponent<engine::ui::SlideIn>()) out.push_back(s);
    for (engine::GameObject* child : o.children()) CollectSlides(*child, out);
}

}  // namespace

bool MenuMotion::Moving() { return FeelSettings::ScreenShake(); }

std::vector<engine::ui::SlideIn*> MenuMotion::Slides() const {
    std::vector<engine::ui::SlideIn*> out;
    CollectSlides(gameObject(), out);
    return out;
}

void MenuMotion::OnEnable() {
    time_ = 0;
    if (camera) cameraHome_ = camera->position();
    bugHomes_.clear();
    for (const auto& b : bugs) bugHomes_.push_back(b ? b->position() : engine::Vec2{});
    Place();
}

void MenuMotion::Update() {
    time_ += engine::Time::unscaledDeltaTime;
    Place();
}

void MenuMotion::Place() {
    const bool moving = Moving();
    const float t = moving ? time_ : 0;
    const auto slides = Slides();
    for (size_t i = 0; i < slides.size(); ++i) {
        const float start = slideStagger * static_cast<float>(i);
        slides[i]->progress = !moving || slideTime <= 0 ? 1.0f : std::clamp((t - start) / slideTime, 0.0f, 1.0f);
    }
    constexpr float kTurn = 2 * engine::kPi;
    if (camera && driftPeriod > 0) {
        const float a = kTurn * t / driftPeriod;
        // A slow figure of eight about where the camera starts; still, it stays there.
        camera->SetPosition({cameraHome_.x + drift.x * std::sin(a), cameraHome_.y + drift.y * std::sin(2 * a)});
    }
    for (size_t i = 0; i < bugs.size() && i < bugHomes_.size(); ++i) {
        if (!bugs[i] || bugPeriod <= 0) continue;
        // Each bug on its own loop, every other one the other way round.
        const float dir = i % 2 ? -1.0f : 1.0f;
        const float a = dir * kTurn * t / bugPeriod + 2.1f * static_cast<float>(i);
        const engine::Vec2 home = bugHomes_[i];
        if (!moving) {
            bugs[i]->SetPosition(home);
            continue;
        }
        const engine::Vec2 at{home.x + bugRadius * (std::cos(a) - std::cos(2.1f * i)),
                              home.y + 0.6f * bugRadius * (std::sin(a) - std::sin(2.1f * i))};
        const engine::Vec2 heading{-std::sin(a) * dir, 0.6f * std::cos(a) * dir};
        bugs[i]->SetPosition(at);
        bugs[i]->SetRotation(std::atan2(heading.y, heading.x) * engine::kRad2Deg - 90);
    }
}

void MenuMotion::Reflect(engine::Type<MenuMotion>& t) {
    t.field("camera", &MenuMotion::camera)
        .field("drift", &MenuMotion::drift)
        .field("driftPeriod", &MenuMotion::driftPeriod)
        .field("bugs", &MenuMotion::bugs)
        .field("bugRadius", &MenuMotion::bugRadius)
        .field("bugPeriod", &MenuMotion::bugPeriod)
        .field("slideTime", &MenuMotion::slideTime)
        .field("slideStagger", &MenuMotion::slideStagger);
}

SCHILDWACHT_COMPONENT(MenuMotion);

}  // namespace game
