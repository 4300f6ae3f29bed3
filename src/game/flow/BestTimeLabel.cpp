#include "game/flow/BestTimeLabel.h"

#include "engine/platform/LocalGamesService.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/services/LeaderboardsManager.h"
#include "game/shared/Difficulty.h"

namespace game {

std::string BestTimeLabel::Label() const {
    std::string head = title.empty() ? "Level " + std::to_string(level) : title;
    if (!name.empty()) head += "\n" + name;
    const auto ms = LeaderboardsManager::ToMilliseconds(engine::PlayerPrefs::GetFloat(LevelKey(kHighscorePrefix, level)));
    return head + "\n" + (ms ? "Best time\n" + engine::platform::LocalGamesService::FormatTime(*ms) : "No time yet");
}

void BestTimeLabel::Refresh() {
    if (auto* text = GetComponent<engine::ui::Text>()) text->text = Label();
}

void BestTimeLabel::Reflect(engine::Type<BestTimeLabel>& t) {
    t.field("level", &BestTimeLabel::level).field("title", &BestTimeLabel::title).field("name", &BestTimeLabel::name);
}

}  // namespace game

using game::BestTimeLabel;
SCHILDWACHT_COMPONENT(BestTimeLabel);
