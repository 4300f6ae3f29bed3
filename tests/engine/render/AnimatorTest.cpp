#include "engine/render/Animator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"

namespace {

namespace fs = std::filesystem;
using engine::Animator;
using engine::Color;
using engine::SpriteRenderer;
using engine::Vec2;

// Receives animation events and keeps what it was called with.
class AnimEventProbe : public engine::Component {
public:
    // Arguments in call order. The test controller gives each pinging state its own number: 1 for
    // Idle, 2 for Once, 3 for Chain and 4 for Start.
    std::vector<int> pings;
    void Ping(int n) { pings.push_back(n); }
    // Changes the state from inside an event, while the animator is still working through its
    // step.
    void GoOnce() { GetComponent<Animator>()->Play("Once"); }
    int Count(int n) const { return static_cast<int>(std::count(pings.begin(), pings.end(), n)); }
    // Events name their methods as text in the controller file, so both methods are registered
    // under those names.
    static void Reflect(engine::Type<AnimEventProbe>& t) {
        t.method("Ping", &AnimEventProbe::Ping).method("GoOnce", &AnimEventProbe::GoOnce);
    }
};

}  // namespace

SCHILDWACHT_COMPONENT(AnimEventProbe);

namespace {

void WriteAnimationText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A temporary asset folder with one test controller and a shape, and an animated object.
class Animation : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("schildwacht-anim-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(root_);
        WriteAnimationText(root_ / "sprites/dot.json", R"({"layers":[{"type":"circle","radius":0.5,"color":"#ffffff"}]})");
        WriteAnimationText(root_ / "sprites/box.json", R"({"layers":[{"type":"rect","size":[1,1],"color":"#ffffff"}]})");
        WriteAnimationText(root_ / "animations/test.json", R"({
          "default": "Idle",
          "states": {
            "Idle":  {"duration": 1, "loop": true,
                      "tracks": {"SpriteRenderer.color": [[0, "#ffffff"], [1, "#000000"]]},
                      "events": [{"time": 0.5, "method": "Ping", "args": [1]}]},
            "Once":  {"duration": 0.5,
                      "tracks": {"scale": [[0, [1, 1]], [0.5, [2, 2]]],
                                 "SpriteRenderer.shape": [[0, "dot"], [0.25, "box"]]},
                      "events": [{"time": 0.5, "method": "Ping", "args": [2]}]},
            "Chain": {"duration": 0.2,
                      "events": [{"time": 0.1, "method": "GoOnce"}, {"time": 0.15, "method": "Ping", "args": [3]}]},
            "Start": {"duration": 1, "loop": true, "events": [{"time": 0, "method": "Ping", "args": [4]}]},
            "Orphan": {"duration": 0.2, "loop": true, "events": [{"time": 0.1, "method": "NobodyHasThis"}]},
            "Child":  {"duration": 1, "tracks": {"Head:SpriteRenderer.color": [[0, "#000000"], [1, "#ff0000"]]}},
            "Hold":   {"duration": 1, "loop": true,
                       "tracks": {"SpriteRenderer.color": [[0, "#ff0000"]], "SpriteRenderer.shape": [[0, "box"]]}}
          }})");
        listener_ = engine::log::AddListener([this](engine::log::Level level, const std::string& line) {
            if (level == engine::log::Level::Error) errors_.push_back(line);
        });
        world_ = std::make_unique<engine::World>(root_.string());
        // Built inactive, as the loader does, so the file is set before the animator wakes.
        object_ = world_->CreateObject("Bug");
        object_->SetActive(false);
        sprite_ = object_->AddComponent<SpriteRenderer>();
        probe_ = object_->AddComponent<AnimEventProbe>();
        anim_ = object_->AddComponent<Animator>();
        engine::WriteField(*anim_, "controller", "test");
        object_->SetActive(true);
    }
    void TearDown() override {
        world_.reset();
        engine::log::RemoveListener(listener_);
        engine::AnimatorController::ClearCache();
        engine::ClearSpriteShapeCache();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Steps the animator alone by equal steps.
    void Run(float seconds, float step) {
        const int n = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < n; ++i) anim_->Advance(step);
    }

    fs::path root_;
    int listener_ = 0;
    std::vector<std::string> errors_;
    std::unique_ptr<engine::World> world_;
    // The world owns the object and its components, so these pointers are invalid once it is
    // reset.
    engine::GameObject* object_ = nullptr;
    SpriteRenderer* sprite_ = nullptr;
    AnimEventProbe* probe_ = nullptr;
    Animator* anim_ = nullptr;
};

// Once scales from 1 to 2 in 0.5 s, so 0.25 s gives 1.5 and 0.3 s gives 1.6. Had the second Play
// restarted the state, the last check would see 1.1.
TEST_F(Animation, PlayingTheCurrentStateLetsItRunOn) {
    anim_->Play("Once");
    anim_->Advance(0.25f);
    EXPECT_FLOAT_EQ(object_->transform().localScale().x, 1.5f);
    anim_->Play("Once");
    EXPECT_FLOAT_EQ(anim_->stateTime(), 0.25f);
    anim_->Advance(0.05f);
    EXPECT_FLOAT_EQ(object_->transform().localScale().x, 1.6f);
    EXPECT_EQ(engine::ReadField(*anim_, "currentState"), "Once");
}

// Restart is the explicit way to start the playing state again, finished or not; Play keeps
// its rule above for every other caller.
TEST_F(Animation, RestartStartsEvenThePlayingStateFromItsBeginning) {
    anim_->Play("Once");
    anim_->Advance(0.25f);
    anim_->Restart("Once");
    EXPECT_FLOAT_EQ(anim_->stateTime(), 0);
    EXPECT_FLOAT_EQ(object_->transform().localScale().x, 1) << "its first frame is applied at once";
    // One second is twice the state's length, so it finishes and its end event at 0.5 s fires
    // once.
    Run(1.0f, 0.1f);
    EXPECT_TRUE(anim_->stateFinished());
    EXPECT_EQ(probe_->Count(2), 1);
    anim_->Restart("Once");
    EXPECT_FALSE(anim_->stateFinished());
    Run(1.0f, 0.1f);
    EXPECT_EQ(probe_->Count(2), 2) << "the restarted pass fires its events again";
    anim_->Restart("Nope");
    EXPECT_EQ(anim_->currentState(), "Once") << "an unknown state changes nothing";
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(Animation, FinishedStateHoldsItsLastFrameAndFiresItsEndOnce) {
    anim_->Play("Once");
    // Four times the state's length: the end event must not fire again while the last frame is
    // held.
    Run(2.0f, 0.1f);
    EXPECT_TRUE(anim_->stateFinished());
    EXPECT_EQ(object_->transform().localScale(), Vec2(2, 2));
    EXPECT_EQ(sprite_->shape.name, "box");
    EXPECT_EQ(probe_->Count(2), 1);
    anim_->Play("Once");  // asking again does not restart a finished state either
    Run(1.0f, 0.1f);
    EXPECT_EQ(probe_->Count(2), 1);
    EXPECT_EQ(object_->transform().localScale(), Vec2(2, 2));
}

// Idle is already playing and fades from white to black in 1 s, so red at 0.25 s is 1 - 0.25 =
// 0.75.
TEST_F(Animation, LoopingStateInterpolatesColourFromHexKeys) {
    anim_->Advance(0.25f);
    EXPECT_NEAR(sprite_->color.r, 0.75f, 1e-5f);
    EXPECT_NEAR(sprite_->color.a, 1.0f, 1e-5f);
    anim_->Advance(1.0f);  // wraps to 0.25 of the next pass
    EXPECT_NEAR(sprite_->color.r, 0.75f, 1e-4f);
}

// Tracks are compiled at load: the interpolated numbers land bit for bit as the key data says,
// a stepped shape arrives decoded, and a constant track still puts back a value changed by
// someone else in the frames after.
TEST_F(Animation, CompiledTracksWriteExactValuesAndConstantTracksHoldTheirValue) {
    // Idle has a single track, the colour. The controller owns it, so it serves as the reference
    // for what the sprite should hold.
    const engine::AnimationTrack& idle = anim_->controller.controller->Find("Idle")->tracks[0];
    float t = 0;
    for (float step : {0.013f, 0.21f, 0.377f, 0.4f}) {
        anim_->Advance(step);
        t += step;
        // Sampled at the animator's own state time and compared without tolerance, so the write
        // path may not round differently.
        const std::vector<float> n = idle.SampleNumbers(anim_->stateTime());
        EXPECT_EQ(sprite_->color, (Color{n[0], n[1], n[2], n[3]})) << t;
    }
    anim_->Play("Once");
    // Shapes can't be interpolated: 0.3 s is past the key at 0.25 s, so the box shows.
    anim_->Advance(0.3f);
    EXPECT_EQ(sprite_->shape.name, "box");
    ASSERT_TRUE(sprite_->shape.shape);
    EXPECT_EQ(sprite_->shape.shape, engine::LoadSpriteShape((root_ / "sprites/box.json").string()));

    anim_->Play("Hold");
    // Play applies the first frame itself, with no Advance needed.
    EXPECT_EQ(sprite_->color, (Color{1, 0, 0, 1}));
    // Stands in for other code that overwrites the animated fields. The next step must write both
    // again, although the track values have not changed.
    sprite_->color = Color{0, 0, 1, 1};
    sprite_->shape = {};
    anim_->Advance(0.1f);
    EXPECT_EQ(sprite_->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(sprite_->shape.name, "box");
}

// The parameter is the step length in seconds.
class AnimationSteps : public Animation, public ::testing::WithParamInterface<float> {};

TEST_P(AnimationSteps, LoopEventFiresOncePerPass) {
    // Idle loops every second with an event at 0.5 s: three seconds hold three events, however
    // the time is cut up.
    Run(3.0f, GetParam());
    EXPECT_EQ(probe_->Count(1), 3) << "step " << GetParam();
}

// 0.5 and 1.0 land exactly on the event or the end of a pass, where an event could be missed or
// fired twice. 3.0 covers three passes in one call, and 0.01 adds up rounding errors over 300
// steps.
INSTANTIATE_TEST_SUITE_P(Animation, AnimationSteps, ::testing::Values(0.01f, 0.1f, 0.25f, 0.5f, 1.0f, 3.0f));

TEST_F(Animation, EventAtTimeZeroFiresAtTheStartOfEveryPass) {
    anim_->Play("Start");
    // A step of zero length is enough for the event at time 0.
    anim_->Advance(0);
    EXPECT_EQ(probe_->Count(4), 1);
    anim_->Advance(0.5f);
    // State time is now 0.9, still in the first pass; the following steps take it to 1.1 and 1.4,
    // both in the second.
    anim_->Advance(0.4f);
    EXPECT_EQ(probe_->Count(4), 1);
    anim_->Advance(0.2f);  // past the end: the next pass has begun
    EXPECT_EQ(probe_->Count(4), 2);
    anim_->Advance(0.3f);
    EXPECT_EQ(probe_->Count(4), 2);
}

TEST_F(Animation, EventThatPlaysAnotherStateEndsTheOldOne) {
    anim_->Play("Chain");
    // One step crosses GoOnce at 0.1 s and the ping at 0.15 s. The switch drops the ping, and the
    // 0.1 s left of the step is not passed on to Once, whose time stays 0.
    anim_->Advance(0.2f);
    EXPECT_EQ(anim_->currentState(), "Once");
    EXPECT_EQ(probe_->Count(3), 0) << "events after the switch belong to the state that was left";
    EXPECT_FLOAT_EQ(anim_->stateTime(), 0.0f);
}

TEST_F(Animation, UnknownStateIsAnErrorAndChangesNothing) {
    anim_->Advance(0.3f);
    anim_->Play("Spider_Nope");
    EXPECT_EQ(anim_->currentState(), "Idle");
    EXPECT_FLOAT_EQ(anim_->stateTime(), 0.3f);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("Spider_Nope"), std::string::npos) << errors_[0];
    // The message also names the object, so the faulty one can be found in a scene.
    EXPECT_NE(errors_[0].find("Bug"), std::string::npos) << errors_[0];
}

TEST_F(Animation, EventWithoutReceiverIsReportedOnceAndPlayGoesOn) {
    anim_->Play("Orphan");
    // Five passes of 0.2 s, so the event comes up repeatedly but is logged once.
    Run(1.0f, 0.05f);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("NobodyHasThis"), std::string::npos) << errors_[0];
    EXPECT_EQ(anim_->currentState(), "Orphan");
}

TEST_F(Animation, ChildTrackAnimatesTheNamedDescendantOnly) {
    anim_->Play("Child");
    // The part before the colon names a child object. Without one, Play logs the missing target
    // and the state still becomes current.
    ASSERT_EQ(errors_.size(), 1u) << "no child 'Head' yet";
    EXPECT_NE(errors_[0].find("Head"), std::string::npos) << errors_[0];

    auto* head = world_->CreateObject("Head", object_)->AddComponent<SpriteRenderer>();
    // Going through Idle is needed: Play on the current state does nothing, so the new child would
    // not be looked up.
    anim_->Play("Idle");
    anim_->Play("Child");
    anim_->Advance(0.5f);
    // Half-way from black to red.
    EXPECT_NEAR(head->color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(head->color.g, 0.0f, 1e-5f);
    // Idle's first frame left this sprite white, and Child must not touch it.
    EXPECT_EQ(sprite_->color, Color::White()) << "the animator's own sprite is not the target";
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(Animation, DefaultStateStartsOnActivationAndAgainAfterReactivation) {
    EXPECT_EQ(anim_->currentState(), "Idle");
    anim_->Play("Once");
    // Deactivation forgets Once: the animator begins again with the default state at time 0.
    object_->SetActive(false);
    object_->SetActive(true);
    EXPECT_EQ(anim_->currentState(), "Idle");
    EXPECT_FLOAT_EQ(anim_->stateTime(), 0.0f);
}

TEST_F(Animation, FramesAdvanceInScaledTime) {
    world_->Frame(0.1f);  // Start, then the first update
    // Read back instead of assumed, so the checks don't depend on how much of the first frame
    // counts.
    const float t = anim_->stateTime();
    engine::Time::timeScale = 0;
    for (int i = 0; i < 10; ++i) world_->Frame(0.1f);
    EXPECT_FLOAT_EQ(anim_->stateTime(), t);
    engine::Time::timeScale = 2;
    world_->Frame(0.1f);
    // A frame of 0.1 s at scale 2 adds 0.2 s.
    EXPECT_NEAR(anim_->stateTime(), t + 0.2f, 1e-5f);
}

struct BadFile {
    const char* label;
    const char* text;
    const char* message;  // a part of the error
};

class AnimationFiles : public Animation, public ::testing::WithParamInterface<BadFile> {};

TEST_P(AnimationFiles, BrokenControllerNamesFileStateAndTrack) {
    const BadFile& c = GetParam();
    WriteAnimationText(root_ / "animations/bad.json", c.text);
    try {
        engine::WriteField(*anim_, "controller", "bad");
        FAIL() << c.label << ": loaded";
    } catch (const engine::ReflectError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << c.label << ": " << what;
    }
    EXPECT_EQ(anim_->controller.name, "test") << "a failed load keeps the old file";
}

// Each text breaks one rule. The key at 2 s and the event at 1.5 s lie beyond a duration of 1 s,
// default B is not among the states, and the last one has a trailing comma.
INSTANTIATE_TEST_SUITE_P(
    Animation, AnimationFiles,
    ::testing::Values(
        BadFile{"type", R"({"states":{"A":{"duration":1,"tracks":{"Nope.color":[[0,1]]}}}})", "unknown component type"},
        BadFile{"field", R"({"states":{"A":{"duration":1,"tracks":{"SpriteRenderer.hue":[[0,1]]}}}})", "no field"},
        BadFile{"value", R"({"states":{"A":{"duration":1,"tracks":{"SpriteRenderer.color":[[0,"blue"]]}}}})",
                "state 'A': track 'SpriteRenderer.color': key 0"},
        BadFile{"shape", R"({"states":{"A":{"duration":1,"tracks":{"SpriteRenderer.shape":[[0,"ghost"]]}}}})",
                "sprites/ghost.json"},
        BadFile{"key time", R"({"states":{"A":{"duration":1,"tracks":{"scale":[[2,[1,1]]]}}}})", "outside"},
        BadFile{"event time", R"({"states":{"A":{"duration":1,"events":[{"time":1.5,"method":"Ping"}]}}})",
                "outside"},
        BadFile{"default", R"({"default":"B","states":{"A":{"duration":1}}})", "default state 'B'"},
        BadFile{"syntax", R"({"states":{"A":{"duration":1,}}})", "syntax"}));

TEST_F(Animation, SceneNamingAMissingAnimationOrShapeFailsToLoad) {
    WriteAnimationText(root_ / "scenes/s.json", R"({"objects":[{"name":"X","components":{"Animator":{"controller":"ghost"}}}]})");
    WriteAnimationText(root_ / "scenes/t.json", R"({"objects":[{"name":"Y","components":{"SpriteRenderer":{"shape":"ghost"}}}]})");
    for (const char* scene : {"s.json", "t.json"}) {
        try {
            world_->LoadSceneFileNow((root_ / "scenes" / scene).string());
            FAIL() << scene << " loaded";
        } catch (const engine::SceneError& e) {
            EXPECT_NE(std::string(e.what()).find("ghost"), std::string::npos) << e.what();
        }
    }
}

// The game's own animation files: each loads against the real assets and has the states its
// components play.
struct GameController {
    // File name without folder and extension; the test adds both.
    const char* file;
    std::vector<const char*> states;
};

class GameAnimations : public ::testing::TestWithParam<GameController> {};

TEST_P(GameAnimations, LoadWithTheStatesTheGamePlays) {
    const std::string root = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets";
    const GameController& g = GetParam();
    std::shared_ptr<const engine::AnimatorController> c;
    // An assert, because the pointer is dereferenced below. The second argument is the asset root,
    // under which the shapes named by the tracks are found.
    ASSERT_NO_THROW(c = engine::AnimatorController::Load(root + "/animations/" + g.file + ".json", root));
    for (const char* s : g.states) EXPECT_NE(c->Find(s), nullptr) << g.file << " lacks " << s;
    EXPECT_NE(c->Find(c->defaultState), nullptr);
}

// Just the states listed here are checked, so a state newly played by a component needs an entry.
INSTANTIATE_TEST_SUITE_P(Animation, GameAnimations,
                         ::testing::Values(GameController{"player", {"Idle"}},
                                           GameController{"bombbug",
                                                          {"Spider_Spawn", "Spider_Walk", "Spider_Hit", "Spider_Boom"}},
                                           GameController{"turret", {"Turret_Spawn", "Turret_Blink", "Turret_Hit"}},
                                           GameController{"sniper", {"Spawn", "Walk", "Aim", "Shoot", "Hit"}},
                                           GameController{"boss", {"Boss_Idle", "Boss_Hit"}}));

}  // namespace
