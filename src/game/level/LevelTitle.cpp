/*
 * Gathers the texts once in Start, then sets their alpha from the elapsed game time until the
 * object switches itself off.
 */
#include "game/level/LevelTitle.h"

#include <algorithm>
#include <functional>

#include "engine/Time.h"
#include "engine/ui/Text.h"

namespace game {

void LevelTitle::Start() {
    std::function<void(engine::GameObject*)> collect = [&](engine::GameObject* o) {
        // The original alpha is kept because Update overwrites the colour; a text at 0.5 fades
        // from 0.5.
        if (auto* t = o->GetComponent<engine::ui::Text>()) texts_.emplace_back(t, t->color.a);
        for (engine::GameObject* c : o->children()) collect(c);
    };
    collect(&gameObject());
}

void LevelTitle::Update() {
    elapsed_ += engine::Time::deltaTime;
    // With the defaults, 3.0 seconds gives 1 - 0.5 / 1.0 = 0.5. A fadeTime of 0 or less would
    // break the division, so the text then vanishes at showTime.
    const float fade = fadeTime > 0 ? std::clamp(1 - (elapsed_ - showTime) / fadeTime, 0.0f, 1.0f)
                                    : (elapsed_ < showTime ? 1.0f : 0.0f);
    for (auto& [text, alpha] : texts_) text->color.a = alpha * fade;
    if (elapsed_ >= showTime + std::max(fadeTime, 0.0f)) gameObject().SetActive(false);
}

void LevelTitle::Reflect(engine::Type<LevelTitle>& t) {
    t.field("showTime", &LevelTitle::showTime).field("fadeTime", &LevelTitle::fadeTime);
}

}  // namespace game

using game::LevelTitle;
SCHILDWACHT_COMPONENT(LevelTitle);
