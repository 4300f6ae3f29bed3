// The frame, activation and timing rules the game's components lean on, each pinned so that
// bending the rule makes a case fail.
#include <gtest/gtest.h>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

// Journals its per-frame hook and the resumptions of one routine, started on demand or from
// its first frame step.
class Waiter : public Component {
public:
    float wait = 0.1f;
    bool startInUpdate = false;
    void Update() override {
        Journal().push_back("w.Update");
        if (startInUpdate) {
            startInUpdate = false;
            StartRoutine(Run());
        }
    }
    void Begin() { StartRoutine(Run()); }
    Routine Run() {
        Journal().push_back("w.started");
        co_await Wait(wait);
        Journal().push_back("w.resumed");
    }
    static void Reflect(Type<Waiter>&) {}
};
SCHILDWACHT_COMPONENT(Waiter);

Recorder* AddRecorder(World& w, const std::string& label, GameObject* parent = nullptr) {
    GameObject* o = w.CreateObject(label, parent);
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>();
    r->label = label;
    o->SetActive(true);
    return r;
}

long RulesCount(const std::string& entry) { return std::count(Journal().begin(), Journal().end(), entry); }

class RuntimeRules : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    void TearDown() override { Time::timeScale = 1; }
    World world;
};

}  // namespace

TEST_F(RuntimeRules, EveryPerFrameHookRunsBeforeARoutineWhoseWaitEndedResumes) {
    auto* waiter = world.CreateObject("w")->AddComponent<Waiter>();  // created first: updates first
    AddRecorder(world, "b");
    world.Frame(0.02f);
    waiter->Begin();
    Journal().clear();
    world.Frame(0.2f);  // the wait ends in this frame
    std::erase(Journal(), "b.FixedUpdate");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"w.Update", "b.Update", "w.resumed"}));
}

TEST_F(RuntimeRules, WaitZeroStartedInAFrameResumesInTheNextFrame) {
    for (float scale : {1.0f, 0.0f}) {
        Journal().clear();
        Time::timeScale = scale;
        GameObject* o = world.CreateObject("w");
        auto* waiter = o->AddComponent<Waiter>();
        waiter->wait = 0;
        waiter->startInUpdate = true;
        world.Frame(0.02f);  // first update starts the routine, then the frame's routines run
        EXPECT_EQ(Journal(), (std::vector<std::string>{"w.Update", "w.started"})) << "scale " << scale;
        Journal().clear();
        world.Frame(0.02f);
        EXPECT_EQ(Journal(), (std::vector<std::string>{"w.Update", "w.resumed"})) << "scale " << scale;
        world.Destroy(o);
        world.Frame(0.02f);
    }
}

TEST_F(RuntimeRules, DelayedDestroyCountsScaledSeconds) {
    struct Case {
        float scale;
        int framesAlive;  // 0.02 s real frames after which the object must still be there
        int framesGone;   // ... and after which it must be gone
    };
    // A 0.1 s delay: five frames at full speed, ten at half speed, never while paused.
    for (const Case& c : {Case{1, 4, 6}, Case{0.5f, 9, 11}, Case{0, 200, -1}}) {
        Time::timeScale = c.scale;
        GameObject* o = world.CreateObject("doomed");
        Ref<GameObject> ref(o);
        world.Destroy(o, 0.1f);
        int frame = 0;
        for (; frame < c.framesAlive; ++frame) world.Frame(0.02f);
        EXPECT_TRUE(ref) << "scale " << c.scale << " after " << frame << " frames";
        if (c.framesGone < 0) {
            Time::timeScale = 1;  // resumes counting where it was held
            for (int i = 0; i < 4; ++i) world.Frame(0.02f);
            EXPECT_TRUE(ref) << "the paused frames must not have counted";
            for (int i = 0; i < 2; ++i) world.Frame(0.02f);
            EXPECT_FALSE(ref);
            continue;
        }
        for (; frame < c.framesGone; ++frame) world.Frame(0.02f);
        EXPECT_FALSE(ref) << "scale " << c.scale << " after " << frame << " frames";
    }
}

TEST_F(RuntimeRules, ReactivatingAStartedComponentDoesNotRunItsFirstActiveHookAgain) {
    GameObject* parent = world.CreateObject("p");
    Recorder* r = AddRecorder(world, "r", parent);
    world.Frame(0.02f);
    // Through the object itself and through its parent.
    for (GameObject* toggled : {&r->gameObject(), parent}) {
        toggled->SetActive(false);
        world.Frame(0.02f);
        toggled->SetActive(true);
        world.Frame(0.02f);
    }
    EXPECT_EQ(RulesCount("r.Awake"), 1);
    EXPECT_EQ(RulesCount("r.Start"), 1);
    EXPECT_EQ(RulesCount("r.OnEnable"), 3);
    EXPECT_EQ(RulesCount("r.OnDisable"), 2);
    EXPECT_EQ(r->updates, 3);
}

TEST_F(RuntimeRules, ActivatingAParentDoesNotWakeAChildThatIsItselfInactive) {
    GameObject* parent = world.CreateObject("p");
    parent->SetActive(false);
    GameObject* child = world.CreateObject("c", parent);
    child->SetActive(false);
    auto* r = child->AddComponent<Recorder>();
    r->label = "c";
    GameObject* grandchild = world.CreateObject("g", child);
    grandchild->AddComponent<Recorder>()->label = "g";

    parent->SetActive(true);
    world.Frame(0.02f);
    EXPECT_TRUE(Journal().empty()) << Journal().front();
    EXPECT_EQ(r->updates, 0);

    child->SetActive(true);
    world.Frame(0.02f);
    EXPECT_EQ(RulesCount("c.Awake"), 1);
    EXPECT_EQ(RulesCount("g.Awake"), 1);
    EXPECT_EQ(r->updates, 1);
}
