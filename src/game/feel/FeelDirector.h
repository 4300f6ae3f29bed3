#pragma once
// The game's feel, read off what the game already does: it watches the enemies' health, the
// bullets in flight, the snipers' shot lines and the sounds the game starts, and answers with
// bursts, muzzle flashes, hit flashes, a red edge flash and a small shake. It writes nothing
// of the game's components; the effects are engine parts (emitters, a flash overlay, a
// camera shake request) named in data, and all run on scaled game time.
#include <string>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/render/FlashOverlay.h"
#include "engine/render/ParticleEmitter.h"

namespace game {

class FeelDirector : public engine::Component {
public:
    engine::Ref<engine::ParticleEmitter> enemyBurst;   // a turret or sniper dies
    engine::Ref<engine::ParticleEmitter> bombBurst;    // a bomb bug goes
    engine::Ref<engine::ParticleEmitter> bulletBurst;  // a bullet ends
    engine::Ref<engine::ParticleEmitter> muzzleFlash;  // a shot leaves
    engine::Ref<engine::FlashOverlay> hitFlash;        // an enemy takes damage
    std::string hurtEdge = "PlayerUI/HurtEdge";  // path of the UI images along the screen's edges, if any
    float hurtEdgeSeconds = 0.4f;
    float hurtEdgeAlpha = 0.55f;
    float shakeAmplitude = 0.18f;  // world units
    float shakeSeconds = 0.25f;

    static void Reflect(engine::Type<FeelDirector>& t);

    struct Track {
        engine::Ref<engine::Component> ref;
        engine::Vec2 position{};
        float health = 0;
        int kind = 0;
        bool seen = false;
        bool flag = false;
    };

private:
    void Start() override;
    void Update() override;
    void WatchEnemies();
    void WatchBullets();
    void WatchSnipers();
    void WatchPlayer();
    void ShowHurtEdge();

    std::unordered_map<unsigned long long, Track> enemies_, bullets_, snipers_;
    unsigned long long damageSounds_ = 0;
    bool damageSoundsKnown_ = false;
    double hurtAt_ = -1e9;
    engine::Ref<engine::GameObject> edge_;
};

}  // namespace game
