#include "app/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "app/PathAccess.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Joystick.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/LineRenderer.h"

namespace app::autopilot {
namespace {

using engine::GameObject;
using engine::Vec2;

constexpr int kWallMask = 1 << 6;
constexpr int kShieldLayer = 3;
constexpr int kBulletLayer = 9;
constexpr int kEnemyLayer = 10;
constexpr int kBossLayer = 11;
constexpr int kPickupLayer = 12;
constexpr float kShotSpeed = 16;   // how fast our shot flies, as the player learns by watching
constexpr float kBodyRadius = 0.45f;

bool Active(GameObject* o) { return o && o->activeInHierarchy() && !o->pendingDestroy(); }

GameObject* Find(engine::World& w, const std::string& path) {
    GameObject* o = w.FindPath(path);
    return Active(o) ? o : nullptr;
}

void Walk(GameObject* o, const std::function<void(GameObject*)>& f) {
    if (!o->activeSelf() || o->pendingDestroy()) return;
    f(o);
    for (GameObject* c : o->children()) Walk(c, f);
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// A stick exactly on an axis keeps the old facing: aim a hair off it.
Vec2 OffAxis(Vec2 d) {
    d = d.Normalized();
    if (std::fabs(d.x) < 1e-3f) d.x = 1e-3f;
    if (std::fabs(d.y) < 1e-3f) d.y = 1e-3f;
    return d;
}

}  // namespace

void Autopilot::OnSceneLoaded(engine::World& w, int buildIndex, double now) {
    const bool restart = started_ && buildIndex == scene_ && !finished_;
    if (restart) {
        // The death that led here was counted when the panel showed; the level runs on.
    } else {
        if (started_) history_.push_back(stats_);
        started_ = true;
        stats_ = LevelStats{};
        stats_.scene = buildIndex;
        stats_.startedAt = now;
        finished_ = false;
    }
    scene_ = buildIndex;
    reached_.clear();
    menuClicked_ = false;
    lastPos_.clear();
    lit_.clear();
    bossMax_ = 0;
    bossFight_ = false;
    shots_.clear();
    doorsAtLoad_.clear();
    for (GameObject* r : w.Roots())
        Walk(r, [&](GameObject* o) {
            if (o->layer == 6 && o->name().find("Door") != std::string::npos)
                doorsAtLoad_[o->Path()] = o->transform().position();
        });
    stick_ = {};
    aimFrames_ = 0;
    firePending_ = false;
    dashIn_ = -1;
    exitSince_ = deadSince_ = -1;
    dead_ = false;
    health_ = -1;
    aimEnds_.clear();
    sniperLines_.clear();
    resting_ = false;
}

nlohmann::json Autopilot::Status() const {
    return {{"at", {me_.x, me_.y}},      {"health", health_}, {"shield", shieldUp_}, {"control", control_},
            {"mode", mode_},             {"goal", {goal_.x, goal_.y}}, {"enemies", enemies_.size()},
            {"bullets", bullets_.size()}, {"stick", {stick_.x, stick_.y}}, {"boss", bossHealth_}};
}

void Autopilot::Look(engine::World& w, float dt) {
    player_ = Find(w, "Player");
    if (player_) me_ = player_->transform().position();
    GameObject* shield = w.FindPath("Player/Shield");
    shieldUp_ = Active(shield);
    GameObject* stick = Find(w, "PlayerUI/Joystick");
    control_ = stick != nullptr;
    // The game lets go of the stick (a room's entry zoom): the finger is off it then.
    if (auto* j = stick ? stick->GetComponent<engine::ui::Joystick>() : nullptr; !j || !j->held()) stick_ = {};
    dead_ = Find(w, "DiedMenu/DiedPanel") != nullptr;

    // The health bar's number.
    const nlohmann::json h = ReadPath(w, "Player:LivesManager.currentLives");
    const nlohmann::json m = ReadPath(w, "Player:LivesManager.startLives");
    if (m.is_number()) maxHealth_ = m.get<float>();
    if (h.is_number()) {
        const float now = h.get<float>();
        if (health_ >= 0 && now < health_) {
            float lost = health_ - now;
            // Our own shot pays for the next shield; that is not damage.
            if (firedLastFrame_) {
                const nlohmann::json cost = ReadPath(w, "Player:BulletManager.schildEnergyCost");
                if (cost.is_number()) lost = std::max(0.0f, lost - cost.get<float>());
            }
            stats_.damageTaken += lost;
        }
        health_ = now;
    }

    enemies_.clear();
    bullets_.clear();
    pickups_.clear();
    std::map<GameObject*, std::pair<Vec2, Vec2>> seenNow;
    std::map<GameObject*, bool> projectiles;
    for (GameObject* r : w.Roots())
        Walk(r, [&](GameObject* o) {
            const int layer = o->layer;
            if (layer != kEnemyLayer && layer != kBossLayer && layer != kBulletLayer && layer != kPickupLayer) {
                if (player_ && o->parent() == player_ && o->name().find("Projectile") != std::string::npos)
                    projectiles[o] = true;
                return;
            }
            // An enemy's parts share its layer: take the topmost object of the layer.
            if (o->parent() && o->parent()->layer == layer) return;
            const Vec2 p = o->transform().position();
            Vec2 v{};
            Vec2 held{};
            if (auto it = lastPos_.find(o); it != lastPos_.end() && dt > 0) {
                v = (p - it->second.first) / dt;
                // A frame without a physics step moves nothing: the speed is still the last one.
                held = p == it->second.first ? it->second.second : v;
            }
            seenNow[o] = {p, held};
            Seen s{o, p, v, held, layer, o->tag == "BombBug", o->name().find("Sniper") != std::string::npos};
            if (layer == kBulletLayer) bullets_.push_back(s);
            else if (layer == kPickupLayer) pickups_.push_back(s);
            else enemies_.push_back(s);
        });
    lastPos_ = std::move(seenNow);
    // A bug that came this close has set itself off: it blows where it stands.
    std::set<GameObject*> lit;
    for (const Seen& e : enemies_)
        if (e.bug && (lit_.count(e.object) || Vec2::Distance(e.position, me_) < kBugTrigger)) lit.insert(e.object);
    lit_ = std::move(lit);

    // The boss's eyes draw their aim as thin lines. While they aim, the lines follow us; once
    // they stop (the lock), the shot follows the frozen line a moment later.
    std::map<GameObject*, Vec2> endsNow;
    aims_.clear();
    for (const Seen& e : enemies_) {
        if (e.layer != kBossLayer) continue;
        for (const char* name : {"Aim1Line", "Aim2Line"}) {
            GameObject* l = e.object->Find(name);
            auto* line = l ? l->GetComponent<engine::LineRenderer>() : nullptr;
            if (!line || !line->isActiveAndEnabled()) continue;
            const Vec2 end = line->GetPosition(1);
            endsNow[l] = end;
            int still = 0;
            if (auto it = aimEnds_.find(l); it != aimEnds_.end() && Vec2::Distance(it->second.first, end) < 1e-3f)
                still = it->second.second + 1;
            aimEnds_[l] = {end, still};
            aims_.push_back({line->GetPosition(0), end, still});
        }
    }
    for (auto it = aimEnds_.begin(); it != aimEnds_.end();)
        it = endsNow.count(it->first) ? std::next(it) : aimEnds_.erase(it);
    // A sniper's thin line follows us while it aims and stops at the lock; the shot follows the
    // frozen line a moment later. A line that appeared only just now has not locked yet.
    std::map<GameObject*, SniperLine> linesNow;
    for (const Seen& e : enemies_) {
        if (!e.sniper) continue;
        GameObject* l = e.object->Find("AimLine");
        auto* line = l ? l->GetComponent<engine::LineRenderer>() : nullptr;
        if (!line || !line->isActiveAndEnabled()) continue;
        const Vec2 end = line->GetPosition(1);
        SniperLine s{end, 0, 0};
        if (auto it = sniperLines_.find(l); it != sniperLines_.end()) {
            s.frames = it->second.frames + 1;
            s.still = Vec2::Distance(it->second.end, end) < 1e-3f ? it->second.still + 1 : 0;
        }
        linesNow[l] = s;
        if (static_cast<float>(s.frames) * dt > kSniperAimFirst) aims_.push_back({line->GetPosition(0), end, s.still});
    }
    sniperLines_ = std::move(linesNow);

    // Against the boss a few points over the reserve buy only one more hit before the next
    // retreat; once driven back, heal well up before closing in again.
    bool boss = false;
    bossHealth_ = -1;
    for (const Seen& e : enemies_)
        if (e.layer == kBossLayer) {
            boss = true;
            // The boss's health bar.
            const nlohmann::json b = ReadPath(w, e.object->Path() + ":BossLives.totalLives");
            if (b.is_number()) bossHealth_ = b.get<float>();
            bossMax_ = std::max(bossMax_, bossHealth_);
        }
    // Once its bugs stream out, hiding only lets them catch us: all in, to the last points.
    bool bugs = false;
    for (const Seen& e : enemies_)
        if (e.bug) bugs = true;
    // Its bugs outlive it: they are still let come and walked away from.
    bossFight_ = bossFight_ || boss;
    bossHere_ = boss;
    bugsOut_ = bugs;
    // Once it is gone only its bugs keep the room shut: shoot them down, whatever it costs.
    reserve_ = (boss && bugs) || (bossFight_ && !boss) ? kLastStand : kReserve;
    // Its last third brings the bugs, and from then on there is no time to heal: go into it
    // with nearly full health.
    const bool lastThirdNext = boss && bossHealth_ >= 0 && bossHealth_ <= bossMax_ / 3;
    const float rested = lastThirdNext ? kLastThirdRested : kBossRested;
    if (!boss || health_ < 0 || bugs) resting_ = false;
    else if (health_ <= reserve_ || (lastThirdNext && health_ < rested)) resting_ = true;
    else if (health_ >= rested) resting_ = false;

    // A shot that vanished next to an enemy hit it.
    for (auto it = shots_.begin(); it != shots_.end();) {
        if (projectiles.count(it->first)) {
            it->second = it->first->transform().position();
            ++it;
            continue;
        }
        for (const Seen& e : enemies_)
            if (Vec2::Distance(e.position, it->second) < 2.0f) {
                ++stats_.hits;
                break;
            }
        it = shots_.erase(it);
    }
    for (auto& [o, _] : projectiles)
        if (!shots_.count(o)) shots_[o] = o->transform().position();
}

std::vector<Action> Autopilot::Decide(engine::World& w, double now, float dt) {
    std::vector<Action> out;
    now_ = now;
    firedLastFrame_ = firedThisFrame_;
    firedThisFrame_ = false;
    if (finished_) return out;
    Look(w, dt);
    if (!player_) {
        // The main menu: Play, once it shows (the credits after the last level end the run).
        if (scene_ == 0 && !menuClicked_ && now - stats_.startedAt > 1.0 && Find(w, "MainMenu/PlayButton") &&
            !Find(w, "MainMenu/CreditsPanel")) {
            Press(out, "MainMenu/PlayButton");
            menuClicked_ = true;
        }
        return out;
    }
    stats_.gameTime += static_cast<double>(dt) * engine::Time::timeScale;

    if (dead_) {
        if (deadSince_ < 0) {
            deadSince_ = now;
            ++stats_.deaths;
        }
        // No advert: take the restart the death screen offers, if it offers one.
        if (now - deadSince_ > 1.0) {
            for (GameObject* r : w.Roots())
                Walk(r, [&](GameObject* o) {
                    if (!out.empty() || o->name().find("Restart") == std::string::npos) return;
                    if (o->Path().rfind("DiedMenu", 0) != 0) return;
                    Action a;
                    a.kind = Action::Kind::Click;
                    a.target = o->Path();
                    out.push_back(a);
                });
            deadSince_ = now + 1e9;  // once
        }
        return out;
    }
    deadSince_ = -1;

    if (!control_) {
        stick_ = {};
        aimFrames_ = 0;
        firePending_ = false;
        dashIn_ = -1;
        return out;
    }

    // A planned dash: the stick was set last frame, so the dash follows it now.
    if (dashIn_ == 0) {
        Press(out, "PlayerUI/DashButton");
        lastDash_ = now;
        dashIn_ = -1;
        return out;
    }
    if (dashIn_ > 0) {
        --dashIn_;
        return out;
    }

    if (Dodge(w, out)) {
        mode_ = "dodge";
        return out;
    }

    // Aim held long enough for a physics step to take it: fire.
    if (firePending_) {
        if (shieldUp_) {
            Press(out, "PlayerUI/FireButton");
            ++stats_.shotsFired;
            firedThisFrame_ = true;
        }
        firePending_ = false;
        aimFrames_ = 0;
        return out;
    }
    if (aimFrames_ > 0) {
        ++aimFrames_;
        if (aimFrames_ >= 3) firePending_ = true;
        return out;
    }

    bool fighting = false;
    for (const Seen& e : enemies_)
        if (!(e.bug && bossHere_) &&  // the boss's bugs are only walked away from while it lives
            (Vec2::Distance(e.position, me_) < 30 && (e.layer == kBossLayer || Clear(w, me_, e.position) ||
                                                      Vec2::Distance(e.position, me_) < 16)))
            fighting = true;
    if (fighting) Fight(w, out, now);
    else Travel(w, out);
    mode_ = fighting ? "fight" : "travel";
    return out;
}

// Our shot is not a point: both its flanks must pass the walls too.
bool Autopilot::ShotClear(engine::World& w, Vec2 at) const {
    const Vec2 fd = (at - me_).Normalized();
    const Vec2 flank = Vec2{-fd.y, fd.x} * 0.22f;
    return Clear(w, me_ + flank, at + flank) && Clear(w, me_ - flank, at - flank);
}

bool Autopilot::Clear(engine::World& w, Vec2 a, Vec2 b) const {
    (void)w;
    if (Vec2::Distance(a, b) < 1e-3f) return true;
    return !engine::Physics2D::Linecast(a, b, kWallMask);
}

// The body is round: a walk is clear when its centre line and both flanks are.
bool Autopilot::WalkClear(engine::World& w, Vec2 a, Vec2 b) const {
    const Vec2 d = b - a;
    if (d.SqrLength() < 1e-6f) return true;
    const Vec2 n = Vec2{-d.y, d.x}.Normalized() * kBodyRadius;
    return Clear(w, a, b) && Clear(w, a + n, b + n) && Clear(w, a - n, b - n);
}

// How shut in a spot is: 0 in the open, more for each way out that a wall blocks.
float Autopilot::Cramped(engine::World& w, Vec2 c) const {
    constexpr int kWays = 8;
    constexpr float kRoom = 2.5f;
    float shut = 0;
    for (int k = 0; k < kWays; ++k) {
        const float a = static_cast<float>(k) * 6.2831853f / kWays;
        if (!WalkClear(w, c, c + Vec2{std::cos(a), std::sin(a)} * kRoom)) shut += 1;
    }
    return shut * 0.8f;
}

float Autopilot::RangeFor(const Seen& target) { return target.layer == kBossLayer ? kBossRange : kGunRange; }

// The boss's body is as solid as a wall.
bool Autopilot::PastBoss(Vec2 a, Vec2 b) const {
    const Vec2 d = b - a;
    const float len2 = d.SqrLength();
    for (const Seen& e : enemies_) {
        if (e.layer != kBossLayer) continue;
        const float t = len2 < 1e-6f ? 0.0f : std::clamp(Vec2::Dot(e.position - a, d) / len2, 0.0f, 1.0f);
        if (Vec2::Distance(a + d * t, e.position) < kBossBody + kBodyRadius) return true;
    }
    return false;
}

void Autopilot::Stick(std::vector<Action>& out, Vec2 dir) {
    Vec2 d = dir.SqrLength() < 1e-8f ? Vec2{} : dir.Normalized();
    if (d == stick_) return;
    stick_ = d;
    Action a;
    a.kind = Action::Kind::Joystick;
    a.value = nlohmann::json::array({d.x, d.y});
    out.push_back(a);
}

void Autopilot::Press(std::vector<Action>& out, const char* button) {
    Action a;
    a.kind = Action::Kind::Click;
    a.target = button;
    out.push_back(a);
}

// Bullets about to land and bugs about to blow: step aside, with a dash when it is close.
bool Autopilot::Dodge(engine::World& w, std::vector<Action>& out) {
    if (bossFight_) return Evade(w, out);
    Vec2 away{};
    bool urgent = false;
    for (const Seen& b : bullets_) {
        const float speed = b.velocity.Length();
        if (speed < 0.5f) continue;
        const Vec2 dir = b.velocity / speed;
        const Vec2 rel = me_ - b.position;
        const float along = Vec2::Dot(rel, dir);
        if (along < 0) continue;  // gone past
        const float t = along / speed;
        const float miss = Cross(dir, rel);
        if (t > 0.6f || std::fabs(miss) > 0.9f) continue;
        if (!Clear(w, b.position, me_)) continue;
        // Off the lane, on the side we already stand.
        const Vec2 side = Vec2{-dir.y, dir.x} * (miss >= 0 ? 1.0f : -1.0f);
        away += side * (1.0f / std::max(0.05f, t));
        if (t < 0.3f && !shieldUp_) urgent = true;
    }
    // Off a locked eye's line, to the side we stand on.
    for (const Aim& a : aims_) {
        if (a.still < 2) continue;
        const Vec2 d = a.to - a.from;
        const float len = d.Length();
        if (len < 1e-3f) continue;
        const Vec2 dir = d / len;
        const float along = Vec2::Dot(me_ - a.from, dir);
        if (along < 0) continue;
        const float miss = Cross(dir, me_ - a.from);
        if (std::fabs(miss) > kAimDodge) continue;
        away += Vec2{-dir.y, dir.x} * (miss >= 0 ? 1.0f : -1.0f) * 4.0f;
        if (std::fabs(miss) < kAimDash) urgent = true;
    }
    // With the shield up a bug closing in is shot rather than run from: a shot costs less than
    // its blast, and a dead bug stops where it is.
    const bool shootBugs = shieldUp_ && health_ > 8;
    bool bugNear = false;
    for (const Seen& e : enemies_) {
        if (!e.bug) continue;
        const float d = Vec2::Distance(e.position, me_);
        if (d > 3.0f) continue;
        if (shootBugs && d > 1.2f && ShotClear(w, e.position)) continue;
        bugNear = true;
        if (d < 1.7f) urgent = true;
    }
    if (bugNear) {
        Stick(out, Escape(w, away));
        aimFrames_ = 0;
        firePending_ = false;
        if (urgent && now_ - lastDash_ > 0.5) dashIn_ = 0;
        return true;
    }
    if (away.SqrLength() < 1e-6f) return false;
    Vec2 dir = away.Normalized();
    // Do not dash into a wall: turn along it.
    if (!WalkClear(w, me_, me_ + dir * 2.0f)) {
        const Vec2 l{-dir.y, dir.x};
        if (WalkClear(w, me_, me_ + l * 2.0f)) dir = l;
        else if (WalkClear(w, me_, me_ - l * 2.0f)) dir = -l;
        else if (WalkClear(w, me_, me_ - dir * 2.0f)) dir = -dir;
    }
    Stick(out, dir);
    aimFrames_ = 0;
    firePending_ = false;
    if (urgent && now_ - lastDash_ > 0.5) dashIn_ = 0;
    return true;
}

// Away from the bugs: the way that leaves the most room between us and them in the next half
// second, into open floor rather than a corner, and off the lanes that push us (away).
Vec2 Autopilot::Escape(engine::World& w, Vec2 away) const {
    const Vec2 push = away.SqrLength() > 1e-6f ? away.Normalized() : Vec2{};
    Vec2 best = push;
    float bestScore = -1e9f;
    for (int k = 0; k < 16; ++k) {
        const float a = static_cast<float>(k) * 6.2831853f / 16;
        const Vec2 dir{std::cos(a), std::sin(a)};
        float reach = 0;
        // The body reaches a radius past its centre.
        for (float l : {2.5f, 1.5f, 0.8f})
            if (WalkClear(w, me_, me_ + dir * (l + kBodyRadius))) {
                reach = l;
                break;
            }
        if (reach == 0) continue;
        const Vec2 p = me_ + dir * reach;
        float sep = 1e9f;
        for (const Seen& e : enemies_) {
            if (!e.bug || Vec2::Distance(e.position, me_) > 8) continue;
            // A bug on the move follows us; one standing still is about to blow where it is.
            const float chase = e.velocity.Length() > 0.5f ? 1.4f : 0.0f;
            sep = std::min(sep, Vec2::Distance(p, e.position) - chase);
        }
        int open = 0;
        for (int j = 0; j < 8; ++j) {
            const float b = static_cast<float>(j) * 0.7853982f;
            if (WalkClear(w, p, p + Vec2{std::cos(b), std::sin(b)} * (1.5f + kBodyRadius))) ++open;
        }
        const float score = std::min(sep, 4.0f) + 0.3f * reach + 0.15f * static_cast<float>(open) + 1.5f * Vec2::Dot(dir, push);
        if (score > bestScore) bestScore = score, best = dir;
    }
    return best;
}

// In the boss's room every danger shows ahead: the bugs set off, the eyes' locked lines, the
// volleys' bullets. When one is near, take the short step that leaves the least of them.
// The boss's bugs come one after another and each shot at one is a shot less at the boss: a
// bug sets itself off once it comes close, stops and blows a moment later where it stands, so
// let it come and walk out of the blast.
bool Autopilot::Evade(engine::World& w, std::vector<Action>& out) {
    float nearBug = 1e9f, nearLine = 1e9f;
    for (const Seen& e : enemies_)
        if (e.bug && Lit(e)) nearBug = std::min(nearBug, Vec2::Distance(e.position, me_));
    auto lineMiss = [](const Aim& a, Vec2 p) {
        const Vec2 d = a.to - a.from;
        const float len = d.Length();
        if (a.still < 2 || len < 1e-3f || Vec2::Dot(p - a.from, d / len) < 0) return 1e9f;
        return std::fabs(Cross(d / len, p - a.from));
    };
    for (const Aim& a : aims_) nearLine = std::min(nearLine, lineMiss(a, me_));
    bool bullet = false;
    for (const Seen& b : bullets_) {
        const float speed = b.moving.Length();
        if (speed < 0.5f) continue;
        const Vec2 dir = b.moving / speed, rel = me_ - b.position;
        const float along = Vec2::Dot(rel, dir);
        if (along >= 0 && along / speed < 0.6f && std::fabs(Cross(dir, rel)) < 0.9f && Clear(w, b.position, me_))
            bullet = true;
    }
    if (nearBug > kBlastClear && nearLine > kAimDodge && !bullet) return false;

    constexpr int kWays = 16;
    constexpr float kSpeed = 6.0f;     // how fast we walk
    constexpr float kStepTime = 0.25f;  // a quarter of a second's walk, then a stop
    constexpr float kBulletHit = 0.8f;  // a bullet this close to our middle hits
    Vec2 best{};
    float bestScore = -1e9f, stayScore = -1e9f;
    for (int k = -1; k < kWays; ++k) {  // -1: stay
        const float ang = static_cast<float>(k) * 6.2831853f / kWays;
        const Vec2 dir = k < 0 ? Vec2{} : Vec2{std::cos(ang), std::sin(ang)};
        const Vec2 c = me_ + dir * (kSpeed * kStepTime);
        // The body's edge, not only its centre, must get there.
        if (k >= 0 && (!WalkClear(w, me_, c + dir * kBodyRadius) || PastBoss(me_, c))) continue;
        float score = -Cramped(w, c);
        for (const Seen& e : enemies_) {
            if (!e.bug) continue;
            const float d = Vec2::Distance(e.position, c);
            if (Lit(e)) score -= std::max(0.0f, kBlastClear + 0.3f - d) * 10;
            else if (d < kBugTrigger) score -= 1;  // it would set itself off there
        }
        for (const Aim& a : aims_) score -= std::max(0.0f, kAimDodge - lineMiss(a, c)) * 8;
        for (const Seen& b : bullets_) {
            // The closest the bullet comes over the next moments, while we walk and then stand.
            float closest = 1e9f;
            for (float t = 0; t <= 0.6f; t += 0.05f) {
                const Vec2 at = me_ + dir * (kSpeed * std::min(t, kStepTime));
                closest = std::min(closest, Vec2::Distance(b.position + b.moving * t, at));
            }
            score -= std::max(0.0f, kBulletHit + 0.3f - closest) * 12;
        }
        // Side steps to and fro, not round and round the boss.
        if (anchorUntil_ > now_) score -= std::max(0.0f, Vec2::Distance(c, anchor_) - 1.0f) * 0.6f;
        if (k < 0) stayScore = score;
        if (score > bestScore) bestScore = score, best = dir;
    }
    // Nothing better than where we stand: go on with the fight.
    if (bestScore < -1e8f || best.SqrLength() < 1e-6f || bestScore <= stayScore + 0.5f) return false;
    Stick(out, best);
    aimFrames_ = 0;
    firePending_ = false;
    if ((nearBug < kBugDash || nearLine < kAimDash) && now_ - lastDash_ > 0.5) dashIn_ = 0;
    return true;
}

void Autopilot::Fight(engine::World& w, std::vector<Action>& out, double now) {
    (void)now;
    // Target: the nearest enemy in sight, bugs first when they come close.
    const Seen* target = nullptr;
    float best = 1e9f;
    for (const Seen& e : enemies_) {
        const float d = Vec2::Distance(e.position, me_);
        if (d > 18 || !Clear(w, me_, e.position)) continue;
        if (e.bug && bossHere_) continue;  // walked off instead (Dodge)
        // Bugs only when they come close; the guns are what clear a room.
        const float score = d + (e.bug ? (d < kBugNear - 0.5f ? -10.0f : 6.0f) : 0.0f) - (e.layer == kBossLayer ? 2.0f : 0.0f);
        if (score < best) best = score, target = &e;
    }
    // Each shot pays for the next shield: keep a reserve, unless a bug is about to blow.
    bool threat = false;
    for (const Seen& e : enemies_)
        if (e.bug && !bossHere_ && Vec2::Distance(e.position, me_) < kBugNear) threat = true;
    const bool canPay = Rested() || (threat && health_ > 8);
    // A bullet on the line of fire would eat the shot.
    bool blocked = false;
    if (target)
        for (const Seen& b : bullets_) {
            const Vec2 d = target->position - me_;
            const float len = d.Length();
            if (len < 1e-3f) break;
            const float along = Vec2::Dot(b.position - me_, d / len);
            if (along > 0.5f && along < len - 0.5f && std::fabs(Cross(d / len, b.position - me_)) < 0.7f) blocked = true;
        }
    if (target && shieldUp_ && canPay && !blocked) {
        // Lead a moving target: where it will be when the shot gets there.
        Vec2 at = target->position;
        for (int i = 0; i < 3; ++i) {
            const float t = Vec2::Distance(at, me_) / kShotSpeed;
            at = target->position + target->velocity * std::min(t, 1.0f);
        }
        // The shot is not a point: both its flanks must pass the walls too. The boss is shot
        // from the distance of the duel (see kDuel), no farther.
        const Vec2 fd = (at - me_).Normalized();
        const Vec2 flank = Vec2{-fd.y, fd.x} * 0.22f;
        if (Vec2::Distance(at, me_) <= RangeFor(*target) && Clear(w, me_ + flank, at + flank) && Clear(w, me_ - flank, at - flank)) {
            aimDir_ = OffAxis(at - me_);
            stick_ = {};  // force the action out
            Stick(out, aimDir_);
            aimFrames_ = 1;
            return;
        }
    }
    // Too low to pay for shots: health lying about comes first.
    if (!Rested() && health_ >= 0) {
        if (const Seen* p = NearestPickup(w, 30)) {
            goal_ = p->position;
            Stick(out, Steer(w, p->position));
            return;
        }
    }
    // Shield up and nothing in sight: walk towards the nearest foe until one shows.
    const bool inRange = target && Vec2::Distance(target->position, me_) <= RangeFor(*target);
    if (shieldUp_ && (!target || !inRange)) {
        const Seen* near = nullptr;
        float nd = 1e9f, bug = 1e9f;
        for (const Seen& e : enemies_) {
            const float d = Vec2::Distance(e.position, me_);
            if (e.bug) {
                if (!bossHere_ || Lit(e)) bug = std::min(bug, d);
            }
            else if (d < nd) nd = d, near = &e;
        }
        if (near && bug > 3.5f && Rested()) {
            goal_ = near->position;
            Stick(out, Steer(w, near->position));
            return;
        }
    }
    // Face to face with the boss, its volleys fan out past us and the shield keeps facing it:
    // wait for the next shield where we stand (its locked eyes are stepped off in Dodge).
    if (bossFight_ && target && target->layer == kBossLayer && inRange && !shieldUp_ && Rested()) {
        if (anchorUntil_ < now_) anchor_ = me_;
        anchorUntil_ = now_ + 3.0;
        // Each aim walks us a step closer: back off to the distance again while the shield is
        // down anyway (straight back keeps us between its volleys).
        const Vec2 back = me_ - target->position;
        if (back.Length() < kDuelNear && WalkClear(w, me_, me_ + back.Normalized() * 1.0f)) {
            goal_ = me_ + back.Normalized();
            Stick(out, back);
            return;
        }
        goal_ = me_;
        Stick(out, {});
        return;
    }
    // Keep to a chosen spot for a moment, so two equal spots do not make us dither.
    if (now_ > spotUntil_ || Vec2::Distance(spot_, me_) < 0.4f) {
        spot_ = BestSpot(w, target);
        spotUntil_ = now_ + 0.5;
    }
    const Vec2 spot = spot_;
    goal_ = spot;
    if (Vec2::Distance(spot, me_) < 0.3f) Stick(out, {});
    else Stick(out, Steer(w, spot));
}

// Where to stand now: away from bugs, in sight of the target with the shield up, out of every
// gun's sight with it down.
Vec2 Autopilot::BestSpot(engine::World& w, const Seen* target) {
    Vec2 best = me_;
    float bestScore = -1e9f;
    const engine::NavWorld& nav = w.navigation();
    for (int ring = 0; ring <= 2; ++ring) {
        const int n = ring == 0 ? 1 : 12;
        for (int k = 0; k < n; ++k) {
            const float r = ring * 2.0f;
            const float a = static_cast<float>(k) * 6.2831853f / n;
            const Vec2 c = me_ + Vec2{std::cos(a), std::sin(a)} * r;
            if (ring > 0) {
                Vec2 onMesh;
                if (nav.hasMesh() && (!nav.NearestPoint(c, &onMesh, 0.3f) || Vec2::Distance(onMesh, c) > 0.3f))
                    continue;
                if (!WalkClear(w, me_, c) || PastBoss(me_, c)) continue;
            }
            float score = -0.2f * r;  // staying put is cheap
            // With bugs about, keep to open ground: a corridor leaves no way round them.
            if (bossHere_ && bugsOut_) score -= Cramped(w, c);
            for (const Seen& e : enemies_) {
                const float d = Vec2::Distance(e.position, c);
                if (e.bug) {
                    if (bossHere_) {
                        if (Lit(e) && d < kBlastClear + 0.5f) score -= (kBlastClear + 0.5f - d) * 20;
                    } else if (d < 6) {
                        score -= (6 - d) * 6;
                    }
                    continue;
                }
                const bool sight = Clear(w, e.position, c);
                if ((!shieldUp_ || !Rested()) && sight && d < 25) score -= e.sniper ? 8 : 5;
                if (d < 3) score -= (3 - d) * 4;
            }
            for (const Seen& b : bullets_) {
                const float d = Vec2::Distance(b.position, c);
                if (d < 2) score -= (2 - d) * 2;
            }
            if (shieldUp_ && Rested()) {
                // Close in on the nearest foe, to a shooting distance, with a clear line.
                const Seen* t = target;
                if (!t) {
                    float nd = 1e9f;
                    for (const Seen& e : enemies_)
                        if (float d = Vec2::Distance(e.position, me_); d < nd) nd = d, t = &e;
                }
                if (t) {
                    const float d = Vec2::Distance(t->position, c);
                    if (Clear(w, t->position, c)) score += 6;
                    // The boss at the distance of the duel.
                    score -= std::fabs(d - (t->layer == kBossLayer ? kDuel : 7.0f)) * 0.8f;
                }
            } else if (health_ >= 0 && health_ < maxHealth_ * 0.6f) {
                for (const Seen& p : pickups_) score -= Vec2::Distance(p.position, c) * 0.3f;
            }
            if (score > bestScore) bestScore = score, best = c;
        }
    }
    return best;
}

// The walking distance to goal along the mesh; negative when no path joins it.
float Autopilot::PathLength(engine::World& w, Vec2 goal) const {
    if (WalkClear(w, me_, goal)) return Vec2::Distance(me_, goal);
    const engine::NavWorld& nav = w.navigation();
    if (!nav.hasMesh()) return -1;
    const std::vector<Vec2> path = nav.FindPath(me_, goal);
    if (path.empty() || Vec2::Distance(path.back(), goal) > 0.6f) return -1;
    float len = 0;
    for (size_t i = 1; i < path.size(); ++i) len += Vec2::Distance(path[i - 1], path[i]);
    return len;
}

// The nearest pickup a walk of at most range reaches, or null.
const Autopilot::Seen* Autopilot::NearestPickup(engine::World& w, float range) const {
    const Seen* best = nullptr;
    float bd = range;
    for (const Seen& p : pickups_) {
        if (Vec2::Distance(p.position, me_) > bd) continue;
        const float d = PathLength(w, p.position);
        if (d >= 0 && d < bd) bd = d, best = &p;
    }
    return best;
}

// The direction to walk towards goal: along the navigation path when the mesh joins us,
// straight otherwise.
Vec2 Autopilot::Steer(engine::World& w, Vec2 goal) {
    const engine::NavWorld& nav = w.navigation();
    if (WalkClear(w, me_, goal)) return goal - me_;
    if (nav.hasMesh()) {
        const std::vector<Vec2> path = nav.FindPath(me_, goal);
        for (size_t i = 1; i < path.size(); ++i)
            if (Vec2::Distance(path[i], me_) > 0.25f) return path[i] - me_;
    }
    return goal - me_;
}

Vec2 Autopilot::NextGoal(engine::World& w, bool* have) {
    *have = true;
    auto done = [&](const std::string& p) { return std::find(reached_.begin(), reached_.end(), p) != reached_.end(); };
    auto reach = [&](const std::string& p, GameObject* o, float r) {
        if (Vec2::Distance(o->transform().position(), me_) < r) reached_.push_back(p);
    };
    // Health first, when we are hurt and a walk reaches a pickup (not one behind a shut door).
    if (health_ >= 0 && health_ < maxHealth_ * 0.9f)
        if (const Seen* n = NearestPickup(w, 25)) return n->position;
    for (int k = 1; k <= 9; ++k) {
        const std::string room = "Room" + std::to_string(k);
        GameObject* r = Find(w, room);
        if (!r) continue;
        if (GameObject* u = Find(w, room + "/UnlockSpot"); u && !done(room + "/UnlockSpot")) {
            if (shieldUp_) reached_.push_back(room + "/UnlockSpot");
            else {
                reach(room + "/UnlockSpot", u, 0.4f);
                if (!done(room + "/UnlockSpot")) return u->transform().position();
            }
        }
        if (GameObject* e = w.FindPath(room + "/EntryTrigger"); e && !done(room + "/EntryTrigger")) {
            if (Find(w, room + "/Enemies") || Find(w, room + "/ExitOpenTrigger")) reached_.push_back(room + "/EntryTrigger");
            else {
                reach(room + "/EntryTrigger", e, 0.6f);
                if (!done(room + "/EntryTrigger")) return e->transform().position();
            }
        }
        if (GameObject* x = w.FindPath(room + "/ExitOpenTrigger"); x && !done(room + "/ExitOpenTrigger")) {
            if (!Active(x)) {
                // The room is not cleared yet: hunt down the nearest gun out of sight, or wait
                // where we are for the bugs to come.
                const Seen* n = nullptr;
                float nd = 1e9f;
                for (const Seen& e : enemies_)
                    if (float d = Vec2::Distance(e.position, me_); !e.bug && d < nd) nd = d, n = &e;
                if (n) return n->position;
                *have = false;
                return me_;
            }
            reach(room + "/ExitOpenTrigger", x, 0.6f);
            if (!done(room + "/ExitOpenTrigger")) return x->transform().position();
        }
    }
    if (GameObject* e = Find(w, "Exit")) return e->transform().position();
    *have = false;
    return me_;
}

void Autopilot::Travel(engine::World& w, std::vector<Action>& out) {
    bool have = false;
    const Vec2 goal = NextGoal(w, &have);
    goal_ = goal;
    if (!have) {
        Stick(out, {});
        return;
    }
    if (GameObject* e = Find(w, "Exit"); e && Vec2::Distance(e->transform().position(), me_) < 0.8f) {
        // A scene without a loader of the next level ends here.
        if (exitSince_ < 0) exitSince_ = now_;
        if (now_ - exitSince_ > 2.0 && !w.FindFirstByTypeName("LoadNxtLV")) finished_ = true;
    }
    // Through an opened door the mesh does not reach (it was a wall when the mesh was built):
    // walk straight across.
    if (crossingUntil_ > now_) {
        Stick(out, crossDir_);
        return;
    }
    const engine::NavWorld& nav = w.navigation();
    Vec2 dir = Steer(w, goal);
    if (nav.hasMesh() && !WalkClear(w, me_, goal)) {
        const std::vector<Vec2> path = nav.FindPath(me_, goal);
        const bool joins = !path.empty() && Vec2::Distance(path.back(), goal) < 1.0f;
        if (!joins) {
            // The nearest opened door on our way.
            float nd = 1e9f;
            Vec2 door{};
            bool found = false;
            for (const auto& [p, at] : doorsAtLoad_) {
                GameObject* d = w.FindPath(p);
                const bool open = !d || !Active(d) || Vec2::Distance(d->transform().position(), at) > 2.0f;
                if (!open) continue;
                const float dd = Vec2::Distance(at, me_) + Vec2::Distance(at, goal);
                if (dd < nd) nd = dd, door = at, found = true;
            }
            if (found) {
                if (Vec2::Distance(door, me_) < 1.6f) {
                    crossDir_ = (door - me_).Normalized();
                    // Aim through the door's middle, on to the far side.
                    crossingUntil_ = now_ + 0.55;
                    dir = crossDir_;
                } else {
                    dir = Steer(w, door);
                }
            } else if (!path.empty()) {
                dir = Steer(w, path.back());
            }
        }
    }
    Stick(out, dir);
}

}  // namespace app::autopilot
