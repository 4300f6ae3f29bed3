// What an inactive object holds back: its first-active hook until it is active at a frame's
// start pass, and every timed routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

class Stepper : public Component {
public:
    std::vector<std::string> steps;
    void Begin() { StartRoutine(Run()); }
    Routine Run() {
        steps.push_back("first");
        co_await Wait(0.01f);
        steps.push_back("after wait");
    }
    static void Reflect(Type<Stepper>&) {}
};
SCHILDWACHT_COMPONENT(Stepper);

int Count(const std::string& entry) { return static_cast<int>(std::count(Journal().begin(), Journal().end(), entry)); }

class RuntimeInactive : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    World world;
};

}  // namespace

TEST_F(RuntimeInactive, AComponentSwitchedOnAndOffBeforeItsFirstFrameStartsOnceItIsBackOn) {
    GameObject* o = world.CreateObject("o");
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>();
    r->label = "a";
    o->SetActive(true);  // woken, its first-active hook due at the next start pass
    o->SetActive(false);
    for (int i = 0; i < 3; ++i) world.Frame(0.02f);
    EXPECT_EQ(Count("a.Start"), 0) << "not while it is inactive";
    EXPECT_EQ(r->updates, 0);

    o->SetActive(true);
    world.Frame(0.02f);
    EXPECT_EQ(Count("a.Awake"), 1);
    EXPECT_EQ(Count("a.Start"), 1) << "the start left over from the first activation";
    EXPECT_EQ(r->updates, 1);
    world.Frame(0.02f);
    EXPECT_EQ(Count("a.Start"), 1);
    EXPECT_EQ(r->updates, 2);
}

TEST_F(RuntimeInactive, ARoutineStartedOnAnInactiveOrDoomedObjectNeverRuns) {
    enum class Holder { InactiveItself, InactiveParent, MarkedForDestruction };
    for (const Holder holder : {Holder::InactiveItself, Holder::InactiveParent, Holder::MarkedForDestruction}) {
        SCOPED_TRACE(static_cast<int>(holder));
        GameObject* parent = world.CreateObject("parent");
        GameObject* o = world.CreateObject("o", parent);
        auto* s = o->AddComponent<Stepper>();
        if (holder == Holder::InactiveItself) o->SetActive(false);
        if (holder == Holder::InactiveParent) parent->SetActive(false);
        if (holder == Holder::MarkedForDestruction) world.Destroy(o);
        s->Begin();  // reached through a reference while it is hidden
        EXPECT_TRUE(s->steps.empty()) << "not even its first step";
        if (holder == Holder::MarkedForDestruction) {
            world.Frame(0.02f);  // gone with this frame
            continue;
        }
        for (int i = 0; i < 3; ++i) world.Frame(0.02f);
        EXPECT_TRUE(s->steps.empty());
        o->SetActive(true);
        parent->SetActive(true);
        for (int i = 0; i < 3; ++i) world.Frame(0.02f);
        EXPECT_TRUE(s->steps.empty()) << "showing the object again does not start it late";
        world.Destroy(parent);
        world.Frame(0.02f);
    }
}
