#pragma once
// The bot. It looks at the running world the way a player looks at the screen: object
// positions, names, layers and tags, wall ray casts, the navigation mesh, the health bar's
// value, whether the shield and the on-screen controls are showing. It answers with the
// inputs a player has: the joystick's deflection and clicks of the play and menu buttons,
// returned as script actions so the runner applies them like any other input (and a
// recording can replay them).
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Script.h"
#include "engine/Math.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace app::autopilot {

struct LevelStats {
    int scene = -1;
    double startedAt = 0;     // run time of the scene's load
    double gameTime = 0;      // scaled seconds played in the level
    int deaths = 0;
    double damageTaken = 0;   // health lost to enemies (the shield's own cost not counted)
    int shotsFired = 0;
    int hits = 0;
};

class Autopilot {
public:
    // Called when a scene has loaded (a restart of the same level counts as a death).
    void OnSceneLoaded(engine::World& w, int buildIndex, double now);
    // The inputs for this frame, decided from what the world shows now. now: run seconds.
    std::vector<Action> Decide(engine::World& w, double now, float dt);

    // The level is done: its exit reached (a scene without a loader of the next level), or a
    // different scene loaded.
    bool levelFinished() const { return finished_; }
    const LevelStats& stats() const { return stats_; }
    // Levels left behind, in order (the current one is stats()).
    const std::vector<LevelStats>& history() const { return history_; }

    // What it sees and wants, for the trace: position, health, shield, mode.
    nlohmann::json Status() const;

private:
    struct Seen {
        engine::GameObject* object;
        engine::Vec2 position;
        engine::Vec2 velocity;  // over the last frame (zero after a frame without a physics step)
        engine::Vec2 moving;    // over the last frame that moved anything
        int layer;
        bool bug;
        bool sniper;
    };

    void Look(engine::World& w, float dt);
    void Fight(engine::World& w, std::vector<Action>& out, double now);
    void Travel(engine::World& w, std::vector<Action>& out);
    bool Dodge(engine::World& w, std::vector<Action>& out);
    bool Evade(engine::World& w, std::vector<Action>& out);
    engine::Vec2 NextGoal(engine::World& w, bool* have);
    engine::Vec2 Steer(engine::World& w, engine::Vec2 goal);
    engine::Vec2 BestSpot(engine::World& w, const Seen* target);
    bool Clear(engine::World& w, engine::Vec2 a, engine::Vec2 b) const;
    engine::Vec2 Escape(engine::World& w, engine::Vec2 away) const;
    bool ShotClear(engine::World& w, engine::Vec2 at) const;
    float PathLength(engine::World& w, engine::Vec2 goal) const;
    const Seen* NearestPickup(engine::World& w, float range) const;
    bool WalkClear(engine::World& w, engine::Vec2 a, engine::Vec2 b) const;
    bool PastBoss(engine::Vec2 a, engine::Vec2 b) const;
    float Cramped(engine::World& w, engine::Vec2 c) const;
    void Stick(std::vector<Action>& out, engine::Vec2 dir);
    void Press(std::vector<Action>& out, const char* button);

    LevelStats stats_;
    std::vector<LevelStats> history_;
    bool finished_ = false;
    int scene_ = -1;
    bool started_ = false;
    bool menuClicked_ = false;

    // What the last look saw.
    engine::GameObject* player_ = nullptr;
    engine::Vec2 me_{};
    bool shieldUp_ = false;
    bool control_ = false;
    bool dead_ = false;
    float health_ = 0;
    float bossHealth_ = -1;  // the boss's bar, -1 while no boss shows
    bool bossFight_ = false;  // the boss has shown in this scene
    bool bossHere_ = false;   // and is still there
    bool bugsOut_ = false;    // bugs in sight
    // A bug sets itself off this close (centre to centre) and its blast reaches this far.
    static constexpr float kBugTrigger = 1.6f;
    static constexpr float kBlastClear = 2.9f;
    static constexpr float kBugDash = 1.9f;  // a bug set off this close is dashed from
    std::set<engine::GameObject*> lit_;  // bugs that came close enough to set themselves off
    bool Lit(const Seen& bug) const { return lit_.count(bug.object) > 0; }
    bool resting_ = false;  // driven back by the boss, healing before the next attack
    static constexpr float kReserve = 32;
    static constexpr float kBossRested = 70;  // health to heal to, once driven back by the boss
    static constexpr float kLastStand = 8;  // the reserve once the boss's bugs are out
    static constexpr float kLastThirdRested = 92;  // health to heal to before the boss's last third
    float bossMax_ = 0;
    static constexpr float kBossBody = 1.5f;  // its round body, a little over
    // The boss is shot from this far and no farther, from about kDuel away: far enough that a
    // side step off its eyes' line keeps us between its volleys' lanes, which fan out from it.
    static constexpr float kBossRange = 9.0f;
    static constexpr float kGunRange = 14.0f;  // any other enemy
    static float RangeFor(const Seen& target);  // how far a shot at it is taken from
    static constexpr float kDuel = 7.0f;
    static constexpr float kDuelNear = 6.5f;  // closer than this to the boss, back off
    engine::Vec2 anchor_{};  // where the duel with the boss began
    double anchorUntil_ = -1;
    float reserve_ = kReserve;
    bool Rested() const { return health_ < 0 || (health_ > reserve_ && !resting_); }
    float maxHealth_ = 100;
    struct Aim {
        engine::Vec2 from, to;
        int still;  // frames the line's end has not moved
    };
    std::vector<Aim> aims_;
    std::map<engine::GameObject*, std::pair<engine::Vec2, int>> aimEnds_;
    struct SniperLine {
        engine::Vec2 end;
        int still;   // frames its end has not moved
        int frames;  // frames it has shown
    };
    std::map<engine::GameObject*, SniperLine> sniperLines_;
    static constexpr float kSniperAimFirst = 0.5f;  // a sniper aims at least this long before it locks
    static constexpr float kBugNear = 4.5f;  // a bug this close is shot at, whatever the reserve
    static constexpr float kAimDodge = 1.3f;  // a locked eye line this close is stepped off
    static constexpr float kAimDash = 0.8f;   // and this close, dashed off
    std::vector<Seen> enemies_, bullets_, pickups_;
    std::map<engine::GameObject*, std::pair<engine::Vec2, engine::Vec2>> lastPos_;  // position, velocity
    std::map<std::string, engine::Vec2> doorsAtLoad_;  // door path -> where it stood
    std::vector<std::string> reached_;                 // goals already walked onto
    std::map<engine::GameObject*, engine::Vec2> shots_;  // our projectiles in flight

    // Input state.
    engine::Vec2 stick_{};
    int aimFrames_ = 0;        // frames the aim has been held before firing
    engine::Vec2 aimDir_{};
    bool firePending_ = false;
    int dashIn_ = -1;          // frames until the planned dash click
    double lastDash_ = -10;
    double exitSince_ = -1;
    double deadSince_ = -1;
    bool firedThisFrame_ = false;
    bool firedLastFrame_ = false;
    double crossingUntil_ = -1;
    engine::Vec2 crossDir_{};
    double now_ = 0;
    std::string mode_;
    engine::Vec2 spot_{};
    double spotUntil_ = -1;
    engine::Vec2 goal_{};
};

}  // namespace app::autopilot
