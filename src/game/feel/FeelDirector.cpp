/*
 * Adds flashes, bursts, camera shake and a hurt edge by watching the game instead of being called
 * by it. Each Update compares enemies, bullets, sniper lines and the damage sound with what the
 * previous look stored: a new bullet, a drop in health, a line switching on or an object gone
 * starts the matching effect. The tables are keyed by component handle, and those of enemies and
 * bullets keep the last position, since a destroyed object can no longer be asked for it.
 * ShowHurtEdge runs last, so a hurt shows in the frame that notices it.
 */
#include "game/feel/FeelDirector.h"

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "game/boss/BossEnemy.h"
#include "game/boss/BossLives.h"
#include "game/enemies/EnemyBullet.h"
#include "game/enemies/EnemyLives.h"
#include "game/enemies/PlayerBullet.h"
#include "game/enemies/SniperEnemy.h"
#include "game/enemies/turretBullet.h"
#include "game/feel/FeelSettings.h"
#include "game/services/Audio_Manager.h"

namespace game {
namespace {

// Decides the burst at an enemy's end: kBomb takes bombBurst, kEnemy and kBoss take enemyBurst,
// five times as large for the boss. kBullet marks the entries of the bullet table.
enum Kind { kEnemy, kBomb, kBoss, kBullet };

engine::Vec2 Where(const engine::Component& c) { return c.transform().position(); }

// What shows of an enemy: a turret's health sits two levels below the turret.
engine::GameObject* Body(EnemyLives& e) {
    engine::GameObject* o = &e.gameObject();
    // A shorter chain falls back to the health's own object, so the effects still have a place to
    // go.
    if (e.isTurret && o->parent() && o->parent()->parent()) return o->parent()->parent();
    return o;
}

using Track = FeelDirector::Track;

template <class T, class Map, class Fn>
void Follow(Map& tracks, Fn&& onNew, int kind) {
    for (auto& [key, t] : tracks) t.seen = false;
    for (T* c : engine::FindAll<T>()) {
        // The key holds the generation in the upper 32 bits and the index in the lower: generation
        // 2, index 5 gives 8589934597. An index used again with a new generation thus counts as a
        // new object.
        auto [it, fresh] = tracks.try_emplace(((static_cast<unsigned long long>(c->handle().generation) << 32) | c->handle().index));
        Track& t = it->second;
        if (fresh) {
            t.ref = c;
            t.kind = kind;
            onNew(*c, t);
        }
        t.seen = true;
        t.position = Where(*c);
    }
}

}  // namespace

void FeelDirector::Start() {
    if (!hurtEdge.empty()) edge_ = world().FindPath(hurtEdge);
    // Whatever is already there when the level starts was not just fired or hurt.
    WatchEnemies();
    WatchBullets();
    WatchSnipers();
    WatchPlayer();
}

void FeelDirector::Update() {
    WatchEnemies();
    WatchBullets();
    WatchSnipers();
    WatchPlayer();
    ShowHurtEdge();
}

void FeelDirector::WatchEnemies() {
    const bool flashes = FeelSettings::Flashes();
    for (auto& [key, t] : enemies_) t.seen = false;
    auto follow = [&](engine::Component& c, float health, int kind, engine::GameObject* body) {
        const unsigned long long key = (static_cast<unsigned long long>(c.handle().generation) << 32) | c.handle().index;
        auto [it, fresh] = enemies_.try_emplace(key);
        Track& t = it->second;
        // The first look has no earlier health to compare with, so it only records.
        if (fresh) {
            t.ref = &c;
            t.kind = kind;
        } else if (health < t.health && flashes && hitFlash) {
            hitFlash->Flash(body);
        }
        // Stored even with flashes off, so switching them on does not flash for older damage.
        t.health = health;
        t.seen = true;
        t.position = body->transform().position();
    };
    for (EnemyLives* e : engine::FindAll<EnemyLives>()) follow(*e, e->myLives, e->isBomb ? kBomb : kEnemy, Body(*e));
    for (BossLives* b : engine::FindAll<BossLives>()) follow(*b, b->totalLives, kBoss, &b->gameObject());
    for (auto it = enemies_.begin(); it != enemies_.end();) {
        engine::Component* c = it->second.ref.get();
        // A destruction already requested counts as the end, so the burst need not wait for the
        // object to vanish.
        if (c && !c->pendingDestroy() && !c->gameObject().pendingDestroy()) {
            ++it;  // alive, perhaps only inactive for now
            continue;
        }
        const Track& t = it->second;
        engine::ParticleEmitter* burst = t.kind == kBomb ? bombBurst.get() : enemyBurst.get();
        // The boss goes out with a bigger bang than an ordinary enemy.
        if (burst) burst->Emit(t.position, burst->burstCount * (t.kind == kBoss ? 5 : 1));
        it = enemies_.erase(it);
    }
}

void FeelDirector::WatchBullets() {
    auto shot = [this](engine::Component& c, Track&) {
        if (muzzleFlash) muzzleFlash->Burst(Where(c));
    };
    Follow<PlayerBullet>(bullets_, shot, kBullet);
    Follow<turretBullet>(bullets_, shot, kBullet);
    Follow<EnemyBullet>(bullets_, shot, kBullet);
    for (auto it = bullets_.begin(); it != bullets_.end();) {
        engine::Component* c = it->second.ref.get();
        if (c && !c->pendingDestroy() && !c->gameObject().pendingDestroy()) {
            ++it;
            continue;
        }
        // Whatever ended the bullet, the burst goes where it was last seen.
        if (bulletBurst) bulletBurst->Burst(it->second.position);
        it = bullets_.erase(it);
    }
}

void FeelDirector::WatchSnipers() {
    // A hit-scan shot shows as its thick line switching on: the muzzle flash goes at its start.
    auto watch = [this](engine::Component& owner, engine::LineRenderer* line, unsigned salt) {
        const engine::Handle h = owner.handle();
        // The salt keeps the boss's two lines apart: a handle value of 5 gives 21 and 22 for them,
        // and 20 for a sniper.
        Track& t = snipers_[(static_cast<unsigned long long>(h.generation) << 32 | h.index) * 4 + salt];
        const bool firing = line && line->enabled && line->gameObject().activeInHierarchy();
        // Only the change from off to on counts. At the first look t.ref is still empty, so a line
        // already on by then gives no flash.
        if (firing && !t.flag && t.ref && muzzleFlash) muzzleFlash->Burst(line->GetPosition(0));
        t.ref = &owner;
        t.flag = firing;
    };
    for (SniperEnemy* s : engine::FindAll<SniperEnemy>()) watch(*s, s->thickLine.get(), 0);
    for (BossEnemy* b : engine::FindAll<BossEnemy>()) {
        watch(*b, b->thick1Line.get(), 1);
        watch(*b, b->thick2Line.get(), 2);
    }
    std::erase_if(snipers_, [](const auto& kv) { return !kv.second.ref; });
}

void FeelDirector::WatchPlayer() {
    // "PlayerDamage" is started exactly when the player is hurt by something else than
    // their own shot, so its source's play count is the cue.
    Audio_Manager* audio = engine::FindFirst<Audio_Manager>();
    if (!audio) return;
    for (const Sound& s : audio->sounds) {
        if (s.name != "PlayerDamage") continue;
        const engine::AudioSource* src = s.source.get();
        if (!src) return;
        const unsigned long long n = src->playRequests();
        // The first reading only sets the base. After that a change counts once, whatever its
        // size: going from 4 to 6 gives one shake, not two.
        if (damageSoundsKnown_ && n != damageSounds_) {
            // Noted even with the shake switched off, since the edge depends on a different
            // setting.
            hurtAt_ = engine::Time::time;
            if (FeelSettings::ScreenShake()) engine::CameraShake::Request(shakeAmplitude, shakeSeconds);
        }
        damageSounds_ = n;
        damageSoundsKnown_ = true;
        return;
    }
}

void FeelDirector::ShowHurtEdge() {
    engine::GameObject* edge = edge_.get();
    if (!edge) return;
    const double since = engine::Time::time - hurtAt_;
    float a = 0;
    // Fades in a straight line: with hurtEdgeAlpha 0.6 and hurtEdgeSeconds 0.4, the alpha 0.1 s
    // after the hurt is 0.45.
    if (FeelSettings::Flashes() && hurtEdgeSeconds > 0 && since >= 0 && since < hurtEdgeSeconds)
        a = hurtEdgeAlpha * (1 - static_cast<float>(since / hurtEdgeSeconds));
    // Written each frame, zero included, so turning flashes off clears a fade midway.
    for (engine::GameObject* band : edge->children())
        if (auto* img = band->GetComponent<engine::ui::Image>()) img->color.a = a;
}

void FeelDirector::Reflect(engine::Type<FeelDirector>& t) {
    t.field("enemyBurst", &FeelDirector::enemyBurst)
        .field("bombBurst", &FeelDirector::bombBurst)
        .field("bulletBurst", &FeelDirector::bulletBurst)
        .field("muzzleFlash", &FeelDirector::muzzleFlash)
        .field("hitFlash", &FeelDirector::hitFlash)
        .field("hurtEdge", &FeelDirector::hurtEdge)
        .field("hurtEdgeSeconds", &FeelDirector::hurtEdgeSeconds)
        .field("hurtEdgeAlpha", &FeelDirector::hurtEdgeAlpha)
        .field("shakeAmplitude", &FeelDirector::shakeAmplitude)
        .field("shakeSeconds", &FeelDirector::shakeSeconds);
}

}  // namespace game

using game::FeelDirector;
SCHILDWACHT_COMPONENT(FeelDirector);
