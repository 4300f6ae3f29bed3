/*
 * Keeps its own length and compares it with the watched bar's x scale each frame.
 */
#include "game/feel/GhostBar.h"

#include <algorithm>

#include "engine/Time.h"

namespace game {

void GhostBar::Start() {
    if (bar) length_ = bar->transform().localScale().x;
    transform().SetLocalScale({length_, 1});
}

void GhostBar::Update() {
    engine::GameObject* b = bar.get();
    if (!b) return;
    const float target = b->transform().localScale().x;
    const float dt = engine::Time::deltaTime;
    // Being level with the bar also refills the hold. With the defaults, a drop from 1 to 0.5
    // waits about 0.35 s, then slides for 0.5 / 0.8 = 0.625 s; a further drop meanwhile starts no
    // new wait.
    if (target >= length_) {
        length_ = target;
        hold_ = holdSeconds;
    } else if (hold_ > 0) {
        hold_ -= dt;
    } else {
        length_ = std::max(target, length_ - fallPerSecond * dt);
    }
    transform().SetLocalScale({std::max(0.0f, length_), 1});
}

void GhostBar::Reflect(engine::Type<GhostBar>& t) {
    t.field("bar", &GhostBar::bar).field("holdSeconds", &GhostBar::holdSeconds).field("fallPerSecond", &GhostBar::fallPerSecond);
}

}  // namespace game

using game::GhostBar;
SCHILDWACHT_COMPONENT(GhostBar);
