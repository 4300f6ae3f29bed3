#pragma once
// Reports the achievements: one per finished level, and one for the boss killed on
// "nightmare" as long as the difficulty was not changed inside the boss level in this run.
// One for the whole run, like GoogleManager_.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class AchievementsManager : public engine::Component {
public:
    static inline engine::Ref<AchievementsManager> Instance;
    bool AchievementIsValid = true;

    // Every finished level's achievement, again on every call.
    void SetAchievements();
    void SetGrubreaperAchievement();
    void MakeAchievementUnvalid() { AchievementIsValid = false; }

    static void Reflect(engine::Type<AchievementsManager>& t);

private:
    void Awake() override;
    void Start() override;
};

}  // namespace game
