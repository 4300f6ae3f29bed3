#pragma once
// Three combat rooms on the real player, UI and audio manager (tests/game/fixtures/Rooms.json):
// seven virtual cameras, a switcher, the room manager (zoom 2 s, second wait 1 s, 1.5 s after
// the last death) and per room a door at (10, y) hiding 4 units up, an entry trigger 3 units
// past it, an inactive door-open trigger 3 units before it and inactive enemies. Room 1 (y = 0)
// holds two stand-in turrets; rooms 2 (y = 20) and 3 (y = -20) a stand-in sniper and a real bomb
// spawner, which counts its first, waiting bug in as it wakes and then stays quiet (its waits
// are 100 s).
#include <string>
#include <vector>

#include "engine/physics/Rigidbody2D.h"
#include "engine/render/VirtualCamera.h"
#include "game/enemies/Bombspawner.h"
#include "game/player/Player_Movement.h"
#include "game/rooms/CinemachieneSwitcher.h"
#include "game/rooms/CombatRaumManager.h"
#include "game/rooms/DoorOpening.h"
#include "support/GameFixture.h"

namespace rooms_test {

class RoomsFixture : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Rooms.json");
        manager = world->FindFirst<game::CombatRaumManager>();
        switcher = world->FindFirst<game::CinemachieneSwitcher>();
        player = Get<game::Player_Movement>("Player");
        body = Get<engine::Rigidbody2D>("Player");
        ASSERT_TRUE(manager && switcher && player && body);
        Frames(1);
    }

    float Zoom() const { return static_cast<float>(manager->camZoomTime); }
    float SecondWait() const { return static_cast<float>(manager->enemySpawnWaitTime); }
    float AfterDeath() const { return manager->waitTimeAfterEnemyDeath; }

    // Names of every camera of the world at priority 1, in scene order.
    std::vector<std::string> LiveCameras() const {
        std::vector<std::string> names;
        for (engine::VirtualCamera* c : world->FindAll<engine::VirtualCamera>()) {
            EXPECT_TRUE(c->Priority == 0 || c->Priority == 1) << c->gameObject().name();
            if (c->Priority == 1) names.push_back(c->gameObject().name());
        }
        return names;
    }
    using Names = std::vector<std::string>;

    std::string Room(int i) const { return "Room" + std::to_string(i); }
    game::DoorOpening* Door(int room) const { return Get<game::DoorOpening>(Room(room) + "/Door"); }
    bool EnemiesAwake(int room) const { return Object(Room(room) + "/Enemies")->activeSelf(); }
    game::Bombspawner* Spawner(int room) const { return Get<game::Bombspawner>(Room(room) + "/Enemies/Spawner"); }
    bool UiShown() const { return Object("PlayerUI")->activeSelf(); }

    // Enters a room and lets its entry sequence run to its end.
    void PlayThroughEntry(int room) {
        manager->EnteredCombatRoom(room);
        Seconds(Zoom() + SecondWait() + 0.1f);
        ASSERT_TRUE(player->HasPlayerControl);
    }

    game::CombatRaumManager* manager = nullptr;
    game::CinemachieneSwitcher* switcher = nullptr;
    game::Player_Movement* player = nullptr;
    engine::Rigidbody2D* body = nullptr;
};

}  // namespace rooms_test
