// Removal keeps every order the game sees: hooks, look-ups and routines stay in creation (or
// start) order however many objects, components and routines go in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Reflection.h"
#include "engine/World.h"

using namespace engine;

namespace {

std::vector<int>& Seen() {
    static std::vector<int> s;
    return s;
}

class Numbered : public Component {
public:
    int id = 0;
    std::vector<Handle> destroyOnDestroy;  // components this one destroys from its destroy hook
    void Update() override { Seen().push_back(id); }
    void OnDestroy() override {
        Seen().push_back(-id);
        for (Handle h : destroyOnDestroy)
            if (Component* c = detail::ResolveComponent(h)) world().Destroy(c);
    }
    Routine Tick() {
        for (;;) {
            co_await Wait(0);
            Seen().push_back(id);
        }
    }
    static void Reflect(Type<Numbered>& t) { t.field("id", &Numbered::id); }
};
SCHILDWACHT_COMPONENT(Numbered);

struct Made {
    GameObject* object;
    Numbered* component;
};

Made Make(World& w, int id) {
    GameObject* o = w.CreateObject("n" + std::to_string(id));
    auto* n = o->AddComponent<Numbered>();
    n->id = id;
    return {o, n};
}

std::vector<int> Ids(const std::vector<Numbered*>& all) {
    std::vector<int> ids;
    for (auto* n : all) ids.push_back(n->id);
    return ids;
}

class RuntimeRemoval : public ::testing::Test {
protected:
    void SetUp() override { Seen().clear(); }
    World world;
};

}  // namespace

// Rounds of destroying two of every three and adding new ones: enough holes to squeeze the
// lists several times. Updates and look-ups must keep creation order every round.
TEST_F(RuntimeRemoval, UpdatesAndLookUpsKeepCreationOrderThroughManyRemovals) {
    std::vector<Made> live;
    int next = 1;
    for (; next <= 60; ++next) live.push_back(Make(world, next));
    world.Frame(0.02f);
    for (int round = 0; round < 6; ++round) {
        std::vector<Made> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            // Marked from the back, so marking order is not creation order.
            const Made& m = live[live.size() - 1 - i];
            if ((live.size() - 1 - i + static_cast<size_t>(round)) % 3 != 0) world.Destroy(m.object);
        }
        for (size_t i = 0; i < live.size(); ++i)
            if ((i + static_cast<size_t>(round)) % 3 == 0) kept.push_back(live[i]);
        for (int k = 0; k < 25; ++k) kept.push_back(Make(world, next++));
        live = kept;
        world.Frame(0.02f);  // the doomed go at its end, the new ones start
        Seen().clear();
        world.Frame(0.02f);
        std::vector<int> expected;
        for (const Made& m : live) expected.push_back(m.component->id);
        EXPECT_EQ(Seen(), expected) << "round " << round;
        EXPECT_EQ(Ids(world.FindAll<Numbered>()), expected) << "round " << round;
        ASSERT_EQ(world.Roots().size(), live.size());
        for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(world.Roots()[i], live[i].object);
    }
}

// Objects marked in any order go in creation order; a component destroyed from a destroy hook
// goes in the same pass when it comes later in creation order, in the next pass when earlier.
TEST_F(RuntimeRemoval, DestroyHooksRunInCreationOrderWhateverTheMarkingOrder) {
    Made a = Make(world, 1), b = Make(world, 2), c = Make(world, 3), d = Make(world, 4);
    world.Frame(0.02f);
    Seen().clear();
    world.Destroy(d.object);
    world.Destroy(b.object);
    world.Destroy(c.object);
    world.Frame(0.02f);
    EXPECT_EQ(Seen(), (std::vector<int>{1, -2, -3, -4}));

    Made e = Make(world, 5), f = Make(world, 6);
    world.Frame(0.02f);
    // e's component destroys the earlier a and the later f from its destroy hook.
    e.component->destroyOnDestroy = {a.component->handle(), f.component->handle()};
    Seen().clear();
    world.Destroy(e.component);
    world.Frame(0.02f);
    EXPECT_EQ(Seen(), (std::vector<int>{1, 6, -5, -6, -1}));
}

// Routines resume in the order they were started while owners come and go; those of a
// destroyed owner never resume again.
TEST_F(RuntimeRemoval, RoutinesResumeInStartOrderWhileOwnersGo) {
    std::vector<Made> owners;
    for (int id = 1; id <= 8; ++id) owners.push_back(Make(world, id));
    world.Frame(0.02f);
    for (int i = 7; i >= 0; --i) owners[static_cast<size_t>(i)].component->StartRoutine(owners[static_cast<size_t>(i)].component->Tick());
    world.Destroy(owners[2].object);
    world.Destroy(owners[5].object);
    owners[6].component->StopAllRoutines();
    owners[6].component->StartRoutine(owners[6].component->Tick());  // now the last one started
    world.Frame(0.02f);
    Seen().clear();
    world.Frame(0.02f);
    // Updates in creation order, then the routines in start order (8 first, 7 started last).
    EXPECT_EQ(Seen(), (std::vector<int>{1, 2, 4, 5, 7, 8, 8, 5, 4, 2, 1, 7}));
}
