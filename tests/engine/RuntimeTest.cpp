#include <gtest/gtest.h>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "support/Recorder.h"
#include "support/TempAssets.h"

using namespace engine;
using testing_support::Journal;
using testing_support::MakeInactive;
using testing_support::Recorder;
using testing_support::TempAssets;
using testing_support::TestSingleton;

namespace {

// Logs how far a routine has come. With both waits served, steps reads first, after wait, done, so
// its size alone tells where the routine stands.
class Blinker : public Component {
public:
    std::vector<std::string> steps;
    void Begin(float wait) { StartRoutine(Run(wait)); }
    // The wait is taken by value, so the suspended routine holds its own copy after Begin has
    // returned.
    Routine Run(float wait) {
        steps.push_back("first");
        co_await Wait(wait);
        steps.push_back("after wait");
        co_await Wait(wait);
        steps.push_back("done");
    }
    static void Reflect(Type<Blinker>&) {}
};
SCHILDWACHT_COMPONENT(Blinker);

// Dereferences an authored reference every frame; the failure must not stop anything else.
class RefUser : public Component {
public:
    Ref<Recorder> target;
    int reached = 0;
    void Update() override {
        // With an empty target the callback ends on this line and the count below is not reached,
        // so reached counts just the updates in which the reference still resolved.
        target->Ping(1);
        ++reached;
    }
    // The name given here is the one a test looks for, in quotes, in the logged error.
    static void Reflect(Type<RefUser>& t) { t.field("target", &RefUser::target).field("reached", &RefUser::reached); }
};
SCHILDWACHT_COMPONENT(RefUser);

// Collects error texts while it is in scope. The listener holds this object's address, so the
// capture must stay where it was built, and the destructor has to unregister it before errors goes
// away.
struct LogCapture {
    std::vector<std::string> errors;
    int id;
    LogCapture() {
        log::SetConsole(false);
        id = log::AddListener([this](log::Level l, const std::string& t) {
            if (l == log::Level::Error) errors.push_back(t);
        });
    }
    ~LogCapture() { log::RemoveListener(id); }
};

class Runtime : public ::testing::Test {
protected:
    // The journal outlives a single test, so entries from the previous one would otherwise show up
    // in the exact comparisons.
    void SetUp() override { Journal().clear(); }
    World world;
};

Recorder* AddRuntimeRecorder(World& w, const std::string& label, GameObject** out = nullptr) {
    GameObject* o = nullptr;
    auto* r = MakeInactive<Recorder>(w, label, &o);
    r->label = label;
    o->SetActive(true);
    if (out) *out = o;
    return r;
}

}  // namespace

TEST_F(Runtime, HooksRunInTheFrameOrder) {
    AddRuntimeRecorder(world, "a");
    AddRuntimeRecorder(world, "b");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    Journal().clear();
    world.Frame(0.02f);  // physics steps come before first activation: nothing steps yet
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update"}));
    Journal().clear();
    world.Frame(0.02f);  // one fixed step, then updates in creation order
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update"}));
}

TEST_F(Runtime, FixedStepsFollowScaledTime) {
    Recorder* r = AddRuntimeRecorder(world, "a");
    world.Frame(0.0f);  // started
    auto fixedSteps = [] { return std::count(Journal().begin(), Journal().end(), "a.FixedUpdate"); };
    struct Case {
        float scale, frame;
        int frames;
        long expectedSteps;
    };
    for (const Case& c : {Case{1, 0.05f, 4, 10}, Case{0, 0.05f, 10, 0}, Case{0.5f, 0.02f, 10, 5}}) {
        Journal().clear();
        Time::timeScale = c.scale;
        for (int i = 0; i < c.frames; ++i) world.Frame(c.frame);
        EXPECT_EQ(fixedSteps(), c.expectedSteps) << "scale " << c.scale;
    }
    Time::timeScale = 1;
    EXPECT_GT(r->updates, 0);
}

TEST_F(Runtime, LongFramesAreClampedToTheMaximumFrameTime) {
    // Five seconds stand for a long stall. The result is compared with the engine's own limit, so
    // the test holds if that limit is tuned below five seconds.
    world.Frame(5.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime, Time::maximumDeltaTime);
}

TEST_F(Runtime, RoutineFirstStepRunsAtOnceAndWaitsCountScaledTime) {
    GameObject* o = world.CreateObject("o");
    auto* b = o->AddComponent<Blinker>();
    // The routine runs inside this call up to its first co_await, which is why the first step is
    // there before any frame.
    b->Begin(0.1f);
    EXPECT_EQ(b->steps, std::vector<std::string>{"first"});

    Time::timeScale = 0;  // a paused game holds every wait
    // Thirty frames of 0.05 s are 1.5 s of unscaled time, fifteen times the wait, and still must
    // not finish it.
    for (int i = 0; i < 30; ++i) world.Frame(0.05f);
    EXPECT_EQ(b->steps.size(), 1u);

    Time::timeScale = 1;
    // Half of the 0.1 s wait is served here and the rest by the next frame, which resumes the
    // routine. The second wait is then served by one 0.1 s frame.
    world.Frame(0.05f);
    EXPECT_EQ(b->steps.size(), 1u);
    world.Frame(0.05f);
    EXPECT_EQ(b->steps.size(), 2u);
    world.Frame(0.1f);
    EXPECT_EQ(b->steps.size(), 3u);
}

TEST_F(Runtime, RoutinesEndWithStopDeactivationOrDestruction) {
    enum class End { Stop, Deactivate, Destroy };
    for (End end : {End::Stop, End::Deactivate, End::Destroy}) {
        GameObject* o = world.CreateObject("o");
        auto* b = o->AddComponent<Blinker>();
        // The first step is logged at once, so all three endings find exactly one entry and must
        // leave it at that.
        b->Begin(0.01f);
        if (end == End::Stop) b->StopAllRoutines();
        if (end == End::Deactivate) o->SetActive(false);
        if (end == End::Destroy) world.Destroy(o);
        // Copied while the component still exists. In the Destroy case a later frame frees it, so
        // b must not be read after that.
        const auto steps = b->steps;
        if (end != End::Destroy) {
            // Five frames make 0.1 s, ten times the wait, so a routine that was still alive would
            // have logged more.
            for (int i = 0; i < 5; ++i) world.Frame(0.02f);
            EXPECT_EQ(b->steps, std::vector<std::string>{"first"}) << static_cast<int>(end);
            o->SetActive(true);  // coming back does not revive an ended routine
            world.Frame(0.02f);
            EXPECT_EQ(b->steps, std::vector<std::string>{"first"});
        } else {
            EXPECT_EQ(steps, std::vector<std::string>{"first"});
            world.Frame(0.02f);
        }
    }
}

TEST_F(Runtime, DestructionHappensAtTheEndOfTheFrame) {
    GameObject* o = nullptr;
    Recorder* r = AddRuntimeRecorder(world, "a", &o);
    Ref<Recorder> ref(r);
    Ref<GameObject> objRef(o);
    world.Frame(0.02f);
    world.Destroy(o);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    Journal().clear();
    world.Frame(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"})) << "no update once marked";
}

TEST_F(Runtime, DelayedDestructionCountsScaledSeconds) {
    GameObject* o = world.CreateObject("o");
    Ref<GameObject> ref(o);
    // After 0.05 s the object must still exist. The next frame brings the total to 0.11 s, past
    // the 0.1 s delay, without relying on an exact hit.
    world.Destroy(o, 0.1f);
    world.Frame(0.05f);
    EXPECT_TRUE(ref);
    world.Frame(0.06f);
    EXPECT_FALSE(ref);
}

TEST_F(Runtime, EmptyReferenceIsLoggedWithFieldAndPlayGoesOn) {
    LogCapture logs;
    GameObject* targetObj = nullptr;
    Recorder* target = AddRuntimeRecorder(world, "target", &targetObj);
    GameObject* userObj = world.CreateObject("User", world.CreateObject("Room"));
    userObj->SetActive(false);
    auto* user = userObj->AddComponent<RefUser>();
    user->target = target;
    userObj->SetActive(true);
    Recorder* after = AddRuntimeRecorder(world, "after");

    world.Frame(0.02f);
    EXPECT_EQ(user->reached, 1);
    world.Destroy(targetObj);
    world.Frame(0.02f);  // the target is gone once this frame ends
    EXPECT_EQ(user->reached, 2);
    const int afterUpdates = after->updates;
    world.Frame(0.02f);
    EXPECT_EQ(user->reached, 2) << "the failing callback ends at the failure";
    EXPECT_EQ(after->updates, afterUpdates + 1) << "other components still run";
    ASSERT_FALSE(logs.errors.empty());
    EXPECT_NE(logs.errors.back().find("RefUser"), std::string::npos) << logs.errors.back();
    EXPECT_NE(logs.errors.back().find("'target'"), std::string::npos) << logs.errors.back();
    EXPECT_NE(logs.errors.back().find("Room/User"), std::string::npos) << logs.errors.back();
}

TEST_F(Runtime, InactiveObjectsWakeOnFirstActivation) {
    GameObject* parent = world.CreateObject("p");
    // Switched off before the child exists, so the child is inactive through its parent although
    // its own flag was not touched. That holds Awake back while the label is set.
    parent->SetActive(false);
    GameObject* child = world.CreateObject("c", parent);
    auto* r = child->AddComponent<Recorder>();
    r->label = "c";
    world.Frame(0.02f);
    EXPECT_TRUE(Journal().empty());
    parent->SetActive(true);
    world.Frame(0.02f);
    EXPECT_EQ(Journal().front(), "c.Awake");
    // One update, not two: the frame run while the parent was off did not count.
    EXPECT_EQ(r->updates, 1);
}

TEST_F(Runtime, LookupsSeeOnlyActiveInstancesInCreationOrder) {
    GameObject* a = nullptr;
    Recorder* ra = AddRuntimeRecorder(world, "a", &a);
    Recorder* rb = AddRuntimeRecorder(world, "b");
    EXPECT_EQ(world.FindFirst<Recorder>(), ra);
    a->SetActive(false);
    EXPECT_EQ(world.FindFirst<Recorder>(), rb);
    EXPECT_EQ(world.FindAll<Recorder>(), std::vector<Recorder*>{rb});
    EXPECT_EQ(world.FindFirstByTypeName("Recorder"), rb);
}

TEST(RuntimeScenes, SingletonSurvivesLoadsAndLaterCopiesRemoveThemselves) {
    TempAssets assets;
    // The position in this list is the scene index, so 0 is a.json and 1 is b.json.
    assets.Write("scenes/build.json", R"({"scenes": ["a.json", "b.json"]})");
    const std::string scene = R"({"objects": [
        {"name": "Manager", "components": {"TestSingleton": {"serial": SERIAL}}},
        {"name": "Local", "components": {"Recorder": {}}}]})";
    // Fills the six-letter placeholder in a copy of the scene text, so with("2") yields a manager
    // with serial 2 and the original stays usable for the next call.
    auto with = [&](const std::string& serial) {
        std::string s = scene;
        s.replace(s.find("SERIAL"), 6, serial);
        return s;
    };
    assets.Write("scenes/a.json", with("1"));
    assets.Write("scenes/b.json", with("2"));
    World world(assets.root());
    world.LoadSceneNow(0);
    world.Frame(0.02f);
    world.LoadScene(1);
    EXPECT_EQ(world.activeSceneIndex(), 0) << "a requested load waits for the end of the frame";
    // The load is carried out as the first of these frames ends. The second runs the new scene,
    // and by its end the later manager must have removed itself.
    world.Frame(0.02f);
    world.Frame(0.02f);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    auto managers = world.FindAll<TestSingleton>();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0]->serial, 1) << "the first manager is kept";
    EXPECT_EQ(world.FindAll<Recorder>().size(), 1u) << "scene objects are replaced";
    // The static pointer would outlive this test's world and be left pointing at a destroyed
    // component.
    TestSingleton::instance = nullptr;
}

TEST(RuntimeTemplates, CopiesArePlacedWithNoRotationAndResolveTheirOwnReferences) {
    TempAssets assets;
    // The rotation of 45 is there to be dropped on placement, and the reference path starts at the
    // object that holds the component.
    assets.Write("templates/Turret.json", R"({"name": "Turret", "rotation": 45, "components": {"Recorder": {"other": "./Head/Muzzle"}},
        "children": [{"name": "Head", "position": [1, 0], "children": [{"name": "Muzzle", "position": [0, 1]}]}]})");
    World world(assets.root());
    GameObject* parent = world.CreateObject("Holder");
    parent->transform().SetPosition({10, 0});
    GameObject* a = world.Instantiate("Turret", {3, 4});
    // The given place is a world position even with a parent. The holder stands at (10, 0), so a
    // local offset would have come out at (15, 5), not (5, 5).
    GameObject* b = world.Instantiate("Turret", {5, 5}, parent);
    EXPECT_EQ(a->transform().position(), Vec2(3, 4));
    EXPECT_FLOAT_EQ(a->transform().rotation(), 0);
    EXPECT_EQ(b->parent(), parent);
    EXPECT_EQ(b->transform().position(), Vec2(5, 5));
    auto* ra = a->GetComponent<Recorder>();
    auto* rb = b->GetComponent<Recorder>();
    EXPECT_EQ(ra->other.get(), a->Find("Head/Muzzle"));
    EXPECT_EQ(rb->other.get(), b->Find("Head/Muzzle")) << "each copy points into itself";
    EXPECT_THROW(world.Instantiate("Missing", {0, 0}), SceneError);
}

// A template's values are decoded when it is first read and only assigned to later copies: every
// copy, the first and those after it, carries what the file says, each copy its own values.
TEST(RuntimeTemplates, EveryCopyCarriesTheTemplatesValuesAsItsOwn) {
    TempAssets assets;
    assets.Write("sprites/dot.json", R"({"layers":[{"type":"circle","radius":0.5,"color":"#ffffff"}]})");
    assets.Write("templates/Shot.json", R"({"name": "Shot", "layer": 9, "tag": "Shot", "scale": [2, 3],
        "components": {"Recorder": {"label": "shot", "updates": 4, "other": "./Trail"},
                       "SpriteRenderer": {"shape": "dot", "size": [0.5, 0.25], "color": "#ff000080", "sortingOrder": 7}},
        "children": [{"name": "Trail", "active": false,
                      "components": {"Rigidbody2D": {"bodyType": "kinematic", "mass": 2.5, "freezeRotation": true}}}]})");
    World world(assets.root());
    // The values are changed at the end of a pass, so data shared between copies would show up as
    // wrong values in the next pass.
    for (int copy = 0; copy < 3; ++copy) {
        SCOPED_TRACE("copy " + std::to_string(copy));
        GameObject* s = world.Instantiate("Shot", {static_cast<float>(copy), 0});
        EXPECT_EQ(s->name(), "Shot");
        EXPECT_EQ(s->layer, 9);
        EXPECT_EQ(s->tag, "Shot");
        EXPECT_EQ(s->transform().localScale(), Vec2(2, 3));
        // The count is asserted first because the two lines below index the list.
        ASSERT_EQ(s->components().size(), 2u);
        auto* r = dynamic_cast<Recorder*>(s->components()[0].get());
        auto* sprite = dynamic_cast<SpriteRenderer*>(s->components()[1].get());
        ASSERT_TRUE(r && sprite) << "components in the file's order";
        EXPECT_EQ(r->label, "shot");
        EXPECT_EQ(r->updates, 4);
        GameObject* trail = s->Find("Trail");
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(r->other.get(), trail) << "a reference names this copy's own child";
        EXPECT_EQ(sprite->shape.name, "dot");
        // The name alone is not enough; it must also have been resolved to the shape loaded from
        // dot.json.
        EXPECT_NE(sprite->shape.shape, nullptr);
        EXPECT_EQ(sprite->size, Vec2(0.5f, 0.25f));
        EXPECT_FLOAT_EQ(sprite->color.r, 1);
        EXPECT_FLOAT_EQ(sprite->color.g, 0);
        // The last two hex digits are the alpha, and 0x80 is 128, so the value is about 0.502.
        EXPECT_NEAR(sprite->color.a, 128 / 255.0f, 1e-6);
        EXPECT_EQ(sprite->sortingOrder, 7);
        // An inactive child is still found by path, and its components can still be fetched.
        EXPECT_FALSE(trail->activeSelf());
        auto* body = trail->GetComponent<Rigidbody2D>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->bodyType, BodyType::Kinematic);
        EXPECT_FLOAT_EQ(body->mass, 2.5f);
        EXPECT_TRUE(body->freezeRotation);
        // What one copy does with its values is its own affair.
        r->label = "changed";
        r->updates = 99;
        sprite->shape = {};
        sprite->size = {9, 9};
        body->mass = 7;
    }
}

TEST(RuntimeReflection, FieldsAndMethodsByName) {
    World world;
    auto* r = world.CreateObject("o")->AddComponent<Recorder>();
    WriteField(*r, "label", "x");
    EXPECT_EQ(ReadField(*r, "label"), "x");
    Journal().clear();
    CallMethod(*r, "Ping", {7});
    EXPECT_EQ(Journal(), std::vector<std::string>{"x.Ping7"});
    // The refusals in turn: too few arguments, an argument of the wrong type, a fraction for a
    // field that holds whole numbers, and a name that is not registered.
    EXPECT_THROW(CallMethod(*r, "Ping", {}), ReflectError);
    EXPECT_THROW(CallMethod(*r, "Ping", {"seven"}), ReflectError);
    EXPECT_THROW(WriteField(*r, "updates", 1.5), ReflectError);
    EXPECT_THROW(ReadField(*r, "nope"), ReflectError);
}

namespace {

// Components that count their own hooks; the frame skips only types keeping the empty ones.
struct HookCount {
    int updates = 0, fixedUpdates = 0;
};
// Overrides neither hook, so the check for inherited empty hooks must say true for it.
class KeepsHooks : public Component {
public:
    static void Reflect(Type<KeepsHooks>&) {}
};
SCHILDWACHT_COMPONENT(KeepsHooks);
class PublicHooks : public Component {
public:
    HookCount n;
    void Update() override { ++n.updates; }
    void FixedUpdate() override { ++n.fixedUpdates; }
    static void Reflect(Type<PublicHooks>&) {}
};
SCHILDWACHT_COMPONENT(PublicHooks);
// C++ lets an override be private, and a virtual call through the base still reaches it, so such
// hooks must be found and run like public ones.
class PrivateHooks : public Component {
public:
    HookCount n;
    static void Reflect(Type<PrivateHooks>&) {}

private:
    void Update() override { ++n.updates; }
    void FixedUpdate() override { ++n.fixedUpdates; }
};
SCHILDWACHT_COMPONENT(PrivateHooks);
// Declares no hooks of its own. They come from PublicHooks and count into the n inherited from
// there, so looking at the most derived class alone would miss them.
class HooksInBase : public PublicHooks {
public:
    static void Reflect(Type<HooksInBase>&) {}
};
SCHILDWACHT_COMPONENT(HooksInBase);
// Overrides one of the two hooks, which shows that the decision to skip is made for each hook
// separately.
class UpdateOnly : public Component {
public:
    HookCount n;
    void Update() override { ++n.updates; }
    static void Reflect(Type<UpdateOnly>&) {}
};
SCHILDWACHT_COMPONENT(UpdateOnly);

}  // namespace

TEST_F(Runtime, EveryDeclaredUpdateAndFixedUpdateRunsWhereverItIsDeclared) {
    EXPECT_TRUE(InheritsEmptyUpdate<KeepsHooks>());
    EXPECT_TRUE(InheritsEmptyFixedUpdate<UpdateOnly>());
    struct Case {
        const char* name;
        HookCount* count;
        bool fixed;
    };
    GameObject* o = world.CreateObject("hooks");
    o->AddComponent<KeepsHooks>();
    // Keeps pointers to the counters inside the components. Components are held through pointers,
    // so adding further ones to the object does not move these.
    std::vector<Case> cases = {
        {"public", &o->AddComponent<PublicHooks>()->n, true},
        {"private", &o->AddComponent<PrivateHooks>()->n, true},
        {"in a base", &static_cast<PublicHooks*>(o->AddComponent<HooksInBase>())->n, true},
        {"update only", &o->AddComponent<UpdateOnly>()->n, false},
    };
    for (int i = 0; i < 5; ++i) world.Frame(0.02f);  // one fixed step a frame
    // Update ran in all five frames. Fixed steps ran in the last four, hence 5 and 4, or 5 and 0
    // for the type without FixedUpdate.
    for (const Case& c : cases) {
        EXPECT_EQ(c.count->updates, 5) << c.name;
        // The first frame steps before it starts them.
        EXPECT_EQ(c.count->fixedUpdates, c.fixed ? 4 : 0) << c.name;
    }
}
