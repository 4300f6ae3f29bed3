/*
 * Checks that health pickups are used up by the player's body, heal by the current difficulty and
 * ignore the shield, and that a single PickupSpawner stays in charge. Pickups are made through the
 * shared PickupSpawner::instance and collected by overlap as frames run. The results are read from
 * the player's health, the pickups left in the world and the sound count.
 */
#include "engine/physics/CircleCollider.h"
#include "game/player/HealthPickup.h"
#include "game/player/LivesManager.h"
#include "game/player/PickupSpawner.h"
#include "support/GameFixture.h"

using engine::Vec2;

namespace {

class Pickups : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Enemies2Field.json");
        lives = Get<game::LivesManager>("Player");
        // All four amounts are cleared because a test may change the difficulty, and any
        // regeneration would blur the exact health checks.
        lives->healthRegenerationAmount = lives->simplehealthRegenerationAmount = lives->normalhealthRegenerationAmount =
            lives->nightmarehealthRegenerationAmount = 0;
        Frames(1);
    }
    Vec2 PlayerAt() const { return Object("Player")->transform().position(); }
    size_t Lying() const { return world->FindAll<game::HealthPickup>().size(); }

    game::LivesManager* lives = nullptr;
};

}  // namespace

TEST_F(Pickups, OneAtFullHealthIsStillUsedUpWithItsSound) {
    ASSERT_FLOAT_EQ(lives->currentLives, lives->startLives);
    game::PickupSpawner::instance->SpawnPickup(PlayerAt());
    ASSERT_EQ(Lying(), 1u);
    Frames(3);
    EXPECT_EQ(Lying(), 0u);
    EXPECT_EQ(Plays("PickupSound"), 1);
    EXPECT_FLOAT_EQ(lives->currentLives, lives->startLives);
}

TEST_F(Pickups, TwoOnOneSpotBothHealByTheDifficultyAtCollection) {
    lives->currentLives = 40;
    game::PickupSpawner::instance->SpawnPickup(PlayerAt() + Vec2{3, 0});
    game::PickupSpawner::instance->SpawnPickup(PlayerAt() + Vec2{3, 0});
    Frames(2);
    ASSERT_EQ(Lying(), 2u);
    // Read while the pickups still exist, since collecting removes them. Difficulty 3 uses this
    // nightmare amount, so 40 becomes 40 plus twice the amount.
    const float amount = world->FindFirst<game::HealthPickup>()->nightmareHealthRegeneration;
    engine::PlayerPrefs::SetInt("Difficulty", 3);  // chosen just before the player steps in
    Object("Player")->transform().SetPosition(PlayerAt() + Vec2{3, 0});
    Frames(3);
    EXPECT_EQ(Lying(), 0u);
    EXPECT_FLOAT_EQ(lives->currentLives, 40 + 2 * amount);
    EXPECT_EQ(Plays("PickupSound"), 2);
}

// Notes the layers a pickup's trigger meets, beside the pickup's own rule, into a list that
// outlives the pickup.
class Overlaps : public engine::Component {
public:
    std::vector<int>* layers = nullptr;
    void OnTriggerEnter(const engine::Collision& c) override { layers->push_back(c.layer); }
};

TEST_F(Pickups, TheShieldDoesNotCollect) {
    lives->currentLives = 40;
    Frames(5);  // the character has turned to its look direction: the shield is where it stays
    const Vec2 shield = Object("Player/Shield")->transform().position();
    const Vec2 out = (shield - PlayerAt()).Normalized();
    const float pickupRadius = 0.4f, bodyRadius = 0.42f, shieldRadius = 0.3f;
    const float at = 1.1f;  // reaches into the shield, not the body
    // The pickup's near edge is at 1.1 - 0.4 = 0.7, clear of the body's 0.42. The next check makes
    // sure the shield's outer edge lies beyond 0.7, so the two do overlap.
    ASSERT_GT(at - pickupRadius, bodyRadius);
    ASSERT_LT(at - pickupRadius, (shield - PlayerAt()).Length() + shieldRadius);
    game::PickupSpawner::instance->SpawnPickup(PlayerAt() + out * at);
    auto* pickup = world->FindFirst<game::HealthPickup>();
    ASSERT_NE(pickup, nullptr);
    ASSERT_FLOAT_EQ(pickup->GetComponent<engine::CircleCollider>()->radius, pickupRadius);
    std::vector<int> seen;
    pickup->gameObject().AddComponent<Overlaps>()->layers = &seen;
    Frames(5);
    // The recorded overlap shows that the shield really met the pickup; without it, an uncollected
    // pickup could just mean that nothing touched it.
    EXPECT_EQ(seen, std::vector<int>{3}) << "the shield, and only the shield, overlaps it";
    EXPECT_EQ(Lying(), 1u);
    EXPECT_FLOAT_EQ(lives->currentLives, 40);
    EXPECT_EQ(Plays("PickupSound"), 0);
}

TEST_F(Pickups, ALaterSpawnerRemovesItselfAndTheFirstServes) {
    auto* first = game::PickupSpawner::instance.get();
    ASSERT_NE(first, nullptr);
    engine::GameObject* second = world->CreateObject("SecondSpawner");
    // The frame that follows lets the second spawner find the instance taken and remove its whole
    // object, not just the component.
    second->AddComponent<game::PickupSpawner>();
    Frames(1);
    EXPECT_EQ(world->FindPath("SecondSpawner"), nullptr);
    EXPECT_EQ(game::PickupSpawner::instance.get(), first);
    EXPECT_TRUE(first->gameObject().survivesLoads());
}
