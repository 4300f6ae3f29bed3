#include "game/flow/LevelCompleteCard.h"

#include "engine/World.h"
#include "engine/platform/LocalGamesService.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/services/LeaderboardsManager.h"
#include "game/shared/Difficulty.h"
#include "game/shared/Layers.h"

namespace game {
namespace {

std::string Shown(float seconds) {
    const auto ms = LeaderboardsManager::ToMilliseconds(seconds);
    return ms ? engine::platform::LocalGamesService::FormatTime(*ms) : "No time yet";
}

}  // namespace

void LevelCompleteCard::Start() {
    if (engine::GameObject* c = card.get()) c->SetActive(false);
}

void LevelCompleteCard::Show(float seconds, float bestBefore) {
    // A body that walks into the exit again during the fade leaves the first run's card.
    if (shown_) return;
    const int level = world().activeSceneIndex();
    if (level < scenes::FirstLevel) return;
    shown_ = true;
    const float best = engine::PlayerPrefs::GetFloat(LevelKey(kHighscorePrefix, level));
    if (engine::ui::Text* t = timeText.get()) t->text = "Time  " + Shown(seconds);
    if (engine::ui::Text* t = bestText.get()) t->text = "Best time  " + Shown(best);
    if (engine::GameObject* n = newBest.get()) n->SetActive(bestBefore == 0.0f || seconds < bestBefore);
    if (engine::GameObject* c = card.get()) c->SetActive(true);
}

void LevelCompleteCard::Reflect(engine::Type<LevelCompleteCard>& t) {
    t.field("card", &LevelCompleteCard::card)
        .field("timeText", &LevelCompleteCard::timeText)
        .field("bestText", &LevelCompleteCard::bestText)
        .field("newBest", &LevelCompleteCard::newBest);
}

}  // namespace game

using game::LevelCompleteCard;
SCHILDWACHT_COMPONENT(LevelCompleteCard);
