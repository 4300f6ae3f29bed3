#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/io/SceneLoader.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "support/RunBinary.h"
#include "support/TempAssets.h"

using namespace engine;
using nlohmann::json;
using testing_support::TempAssets;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// An axis-aligned rectangle given by its centre and full size. WallObject gives the same numbers
// to the collider, so Distance measures against the wall the agents meet.
struct Box {
    Vec2 center, size;
    // Distance from p to the box; negative inside.
    float Distance(Vec2 p) const {
        // Signed gap on each axis. For the wall centred at (10, 3.5) with size (1, 7), the point
        // (3, 2) gives dx = 7 - 0.5 = 6.5 and dy = 1.5 - 3.5 = -2, so the distance is 6.5.
        const float dx = std::abs(p.x - center.x) - size.x / 2, dy = std::abs(p.y - center.y) - size.y / 2;
        // Inside, both gaps are negative and the larger one belongs to the nearest face.
        if (dx < 0 && dy < 0) return std::max(dx, dy);
        // Clamping to zero drops an axis on which the point lies within the box; beyond a corner
        // both axes count and the result is the diagonal.
        return Vec2{std::max(dx, 0.0f), std::max(dy, 0.0f)}.Length();
    }
};

json WallObject(const std::string& name, const Box& b) {
    return {{"name", name},
            {"layer", 6},
            {"position", {b.center.x, b.center.y}},
            {"components", {{"BoxCollider", {{"size", {b.size.x, b.size.y}}}}}}};
}

// Two points stand for the lower-left and upper-right corners of a rectangle, while a longer list
// of points is read as a polygon.
json Area(float w, float h) { return json::array({json::array({0, 0}), json::array({w, h})}); }

// A 20 × 10 room; scenes are written as files and loaded the way the game loads them.
class Nav : public ::testing::Test {
protected:
    // Each call overwrites the same scene file and loads it into the current world. Errors in the
    // settings surface as an exception from the load.
    void Load(const json& objects, json navigation = {{"walkableArea", Area(20, 10)}}) {
        const json scene = {{"settings", {{"navigation", navigation}}}, {"objects", objects}};
        const std::string file = assets_.Write("scenes/Nav.json", scene.dump());
        world_->LoadSceneFileNow(file);
    }

    // An agent made from code; with a body it walks through its Rigidbody2D.
    NavMeshAgent* MakeAgent(const std::string& name, Vec2 at, bool withBody = false, float radius = 0.3f) {
        GameObject* o = world_->CreateObject(name);
        o->layer = 10;
        // The position is set before the agent component is added, because an agent counts as on
        // the mesh without a frame having run. The radius is written after joining, so the agent
        // has to pick up a later change.
        o->transform().SetPosition(at);
        if (withBody) {
            o->AddComponent<Rigidbody2D>();
            o->AddComponent<CircleCollider>()->radius = radius;
        }
        auto* a = o->AddComponent<NavMeshAgent>();
        a->radius = radius;
        return a;
    }

    // Adding 0.5 rounds to the nearest whole frame: 0.1 s gives 6 frames and kDt itself gives
    // exactly 1. The callback runs before each frame, so it sees the state the previous frame left
    // and never the result of the last one.
    void Run(float seconds, const std::function<void()>& everyFrame = {}) {
        for (int i = 0, n = static_cast<int>(seconds / kDt + 0.5f); i < n; ++i) {
            if (everyFrame) everyFrame();
            world_->Frame(kDt);
        }
    }

    static Vec2 Pos(const NavMeshAgent* a) { return a->transform().position(); }

    // A new world for the next case of a table; the old one goes first (worlds nest).
    void Fresh() {
        // Assigning the new world directly would construct it while the old one was still alive.
        world_.reset();
        world_ = std::make_unique<World>(assets_.root());
    }

    // Must stay declared before world_, whose initialiser reads the asset root; destruction then
    // runs the other way round, world first.
    TempAssets assets_;
    std::unique_ptr<World> world_ = std::make_unique<World>(assets_.root());
};

// Returns the text of the SceneError, or an empty string if the load succeeded. Other exception
// types pass through and fail the test. Null settings are left out of the scene altogether. The
// local world lives inside the fixture's world and is gone before it, as nesting requires.
std::string LoadError(TempAssets& assets, const json& settings, const json& objects = json::array()) {
    json scene = {{"objects", objects}};
    if (!settings.is_null()) scene["settings"] = settings;
    const std::string file = assets.Write("scenes/Broken.json", scene.dump());
    World world(assets.root());
    try {
        world.LoadSceneFileNow(file);
    } catch (const SceneError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(Nav, AgentGoesAroundAWallToAPointBehindIt) {
    // The wall leaves a gap only at the top of the room.
    const Box wall{{10, 3.5f}, {1, 7}};
    for (bool withBody : {false, true}) {
        SCOPED_TRACE(withBody ? "moved through its body" : "moved through its transform");
        Fresh();
        Load(json::array({WallObject("Wall", wall)}));
        NavMeshAgent* a = MakeAgent("Walker", {3, 2}, withBody);
        ASSERT_TRUE(a->SetDestination({17, 2}));
        Run(0.1f);
        // The wall spans x 9.5 to 10.5 and y 0 to 7. Even hugging its top corners the way is about
        // 8.2 + 1 + 8.2 = 17.4, so a value over 16 after six frames shows that the distance is
        // measured along the path.
        EXPECT_GT(a->remainingDistance(), 16.0f) << "the path goes round the wall, longer than the 14 straight";
        float closest = 1e9f, highest = 0;
        // Sampled each frame, since a walker that cut through the wall could still finish in the
        // right place.
        Run(10, [&] {
            closest = std::min(closest, wall.Distance(Pos(a)));
            highest = std::max(highest, Pos(a).y);
        });
        EXPECT_GT(closest, 0.1f) << "the walker came within its clearance of the wall";
        EXPECT_GT(highest, 7.0f) << "it went through the gap above the wall";
        EXPECT_LT(Vec2::Distance(Pos(a), {17, 2}), 0.2f);
        EXPECT_LT(a->remainingDistance(), 0.2f);
    }
}

TEST_F(Nav, TwoAgentsSentToOneSpotEndApartByTheirRadii) {
    Load(json::array());
    // Both starts are equally far from (15, 5), about 12.2, so neither agent gets there well ahead
    // and holds the spot.
    NavMeshAgent* a = MakeAgent("A", {3, 3}, false, 0.5f);
    NavMeshAgent* b = MakeAgent("B", {3, 7}, false, 0.5f);
    ASSERT_TRUE(a->SetDestination({15, 5}));
    ASSERT_TRUE(b->SetDestination({15, 5}));
    Run(8);
    const float apart = Vec2::Distance(Pos(a), Pos(b));
    // Two radii of 0.5 put touching centres 1.0 apart. The lower bound tolerates a slight overlap,
    // and the upper one makes sure that they still crowd round the spot.
    EXPECT_GT(apart, 0.8f) << "they stacked on one spot";
    EXPECT_LT(apart, 1.6f);
    EXPECT_LT(Vec2::Distance(Pos(a), {15, 5}), 1.2f);
    EXPECT_LT(Vec2::Distance(Pos(b), {15, 5}), 1.2f);
}

TEST_F(Nav, StoppedAgentStaysUntilResumed) {
    // Resuming must work the same through the direct call, a reflected field write and a reflected
    // method call.
    const std::vector<std::pair<const char*, std::function<void(NavMeshAgent*)>>> resumes = {
        {"Resume()", [](NavMeshAgent* a) { a->Resume(); }},
        {"isStopped written false", [](NavMeshAgent* a) { WriteField(*a, "isStopped", false); }},
        {"Resume called by name", [](NavMeshAgent* a) { CallMethod(*a, "Resume", {}); }},
    };
    for (const auto& [how, resume] : resumes) {
        SCOPED_TRACE(how);
        Fresh();
        Load(json::array());
        NavMeshAgent* a = MakeAgent("Bug", {2, 5});
        ASSERT_TRUE(a->SetDestination({18, 5}));
        Run(1);
        a->Stop();
        // The game keeps setting destinations on a stopped agent (a chase target that moves).
        float t = 0;
        // Moves the target between y 4 and 6. The clock t is captured by reference and carries on
        // over the three runs, so the target does not jump when the agent resumes.
        auto chase = [&] {
            t += kDt;
            a->SetDestination({18, 5 + std::sin(t)});
        };
        Run(1, chase);  // brakes to a stand
        const Vec2 held = Pos(a);
        Run(2, chase);
        // Two seconds of new destinations must neither move the stopped agent nor wake it.
        EXPECT_LT(Vec2::Distance(Pos(a), held), 1e-4f);
        EXPECT_LT(a->velocity().Length(), 1e-3f);
        // Well short of the target at x 18, so it stands because it was stopped and not because it
        // arrived.
        EXPECT_LT(held.x, 9.0f);
        resume(a);
        Run(6, chase);
        // By now t is 1 + 2 + 6 = 9 s, which puts the last target at about (18, 5.41). The agent
        // must have followed the destinations set after resuming.
        EXPECT_LT(Vec2::Distance(Pos(a), {18, 5 + std::sin(t)}), 0.5f);
    }
}

TEST_F(Nav, DestinationOffTheMeshIsClampedWithinReachOrRefused) {
    const Box wall{{10, 5}, {2, 4}};
    Load(json::array({WallObject("Wall", wall)}));
    NavMeshAgent* a = MakeAgent("Walker", {3, 5});

    // Inside the wall: the nearest point of the mesh, outside the wall by the clearance.
    ASSERT_TRUE(a->SetDestination({10, 5.5f}));
    // The wall covers x 9 to 11 and y 3 to 7, so from (10, 5.5) the side faces are 1 away and the
    // top is 1.5 away. The accepted point lies beyond a face by the agents' clearance.
    const Vec2 clamped = a->destination();
    EXPECT_GT(wall.Distance(clamped), 0.15f);
    EXPECT_LT(Vec2::Distance(clamped, {10, 5.5f}), NavWorld::kSearchRange * 1.5f);

    // Just outside the room's rim: clamped onto the mesh.
    NavMeshAgent* b = MakeAgent("Other", {3, 2});
    ASSERT_TRUE(b->SetDestination({15, -0.5f}));
    EXPECT_GT(b->destination().y, 0.1f);

    // Far from any mesh: refused, the earlier destination kept.
    EXPECT_FALSE(a->SetDestination({50, 50}));
    EXPECT_EQ(a->destination(), clamped);

    // Walking on to the clamped point also shows that the refused call did not cancel the earlier
    // path.
    Run(6);
    EXPECT_LT(Vec2::Distance(Pos(a), clamped), 0.2f);
    EXPECT_LT(Vec2::Distance(Pos(b), b->destination()), 0.2f);
}

TEST_F(Nav, WalkableAreaTakesPolygonsAndListsOfShapes) {
    // The same L-shaped floor twice: as one polygon and as two overlapping rectangles.
    const json shapes[] = {
        {{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {0, 2}},
        {{{0, 0}, {10, 2}}, {{8, 0}, {10, 10}}},
    };
    for (const json& area : shapes) {
        SCOPED_TRACE(area.dump());
        Fresh();
        Load(json::array(), {{"walkableArea", area}});
        // Queried straight after the load without a frame, so the mesh has to be ready once
        // loading returns.
        const std::vector<Vec2> path = world_->navigation().FindPath({1, 1}, {9, 9});
        ASSERT_GE(path.size(), 3u) << "the path must turn the corner of the L";
        // A path point must lie in the lower arm (y up to 2) or the right arm (x from 8), with
        // 0.01 of slack for rounding.
        for (Vec2 p : path) EXPECT_TRUE(p.y <= 2.01f || p.x >= 7.99f) << p.x << ", " << p.y;
        Vec2 ignored;
        // The point (3, 8) is 5 from the upright arm and 6 from the lower one, too far to be
        // clamped onto either.
        EXPECT_FALSE(world_->navigation().NearestPoint({3, 8}, &ignored)) << "the empty corner has no mesh";
    }
}

TEST_F(Nav, WrongNavigationSettingFailsTheLoadNamingTheFile) {
    TempAssets assets;
    struct Case {
        const char* what;
        json navigation;
        std::string mentions;
    };
    // Each message has to name the file, the setting and the detail listed here. An index counts
    // at the level that is wrong: walkableArea[1] is the second point in one case and the second
    // shape in another. The crossed polygon's edges (6, 0)-(0, 4) and (4, 6)-(0, 0) intersect, and
    // the grid case would need 100000 cells a side.
    const Case cases[] = {
        {"not an object", 5, "walkableArea"},
        {"no walkable area", json::object(), "walkableArea: missing"},
        {"unknown key", {{"walkableArea", Area(5, 5)}, {"agentRadus", 0.3}}, "agentRadus"},
        {"rectangle upside down", {{"walkableArea", {{5, 5}, {0, 0}}}}, "minX < maxX"},
        {"point not [x, y]", {{"walkableArea", {{0, 0}, {5, "five"}}}}, "walkableArea[1]"},
        {"second shape broken", {{"walkableArea", {{{0, 0}, {5, 5}}, {{1, 1}}}}}, "walkableArea[1]"},
        {"crossed polygon", {{"walkableArea", {{0, 0}, {6, 0}, {0, 4}, {4, 6}}}}, "cross"},
        {"negative radius", {{"walkableArea", Area(5, 5)}, {"agentRadius", -1}}, "agentRadius"},
        {"zero cell size", {{"walkableArea", Area(5, 5)}, {"cellSize", 0}}, "cellSize"},
        {"grid far too fine", {{"walkableArea", Area(1000, 1000)}, {"cellSize", 0.01}}, "cellSize"},
    };
    for (const Case& c : cases) {
        const std::string err = LoadError(assets, {{"navigation", c.navigation}});
        ASSERT_FALSE(err.empty()) << c.what << ": loaded without error";
        EXPECT_NE(err.find("Broken.json"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("settings.navigation"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.what << ": " << err;
    }
}

TEST_F(Nav, SceneWithNoWalkablePolygonsFailsTheLoad) {
    TempAssets assets;
    struct Case {
        const char* what;
        json navigation;
        json objects;
    };
    // The slab reaches from -0.5 to 6.5 across and -0.5 to 4.5 up, covering the 6 × 4 area
    // entirely. The second area is 0.5 high, less than the 0.6 that an agent of radius 0.3 takes
    // up.
    const Case cases[] = {
        {"walled over", {{"walkableArea", Area(6, 4)}}, json::array({WallObject("Slab", {{3, 2}, {7, 5}})})},
        {"narrower than the agent", {{"walkableArea", Area(10, 0.5f)}, {"agentRadius", 0.3}}, json::array()},
    };
    for (const Case& c : cases) {
        const std::string err = LoadError(assets, {{"navigation", c.navigation}}, c.objects);
        EXPECT_NE(err.find("Broken.json"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("no walkable polygons"), std::string::npos) << c.what << ": " << err;
    }
    // The same reaches the headless runner's exit status.
    assets.Write("scenes/build.json", R"({"scenes": ["Walled.json"]})");
    const std::string file = assets.Write("scenes/Walled.json",
                                          json{{"settings", {{"navigation", cases[0].navigation}}},
                                               {"objects", cases[0].objects}}
                                              .dump());
    // Runs the game itself on the walled-over scene, so the load error has to come out as exit
    // status 1 and printed text, not just as an exception.
    const auto r = testing_support::RunGame({"--headless", "--assets", assets.root(), "--scene-file", file, "--frames", "1"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Walled.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("no walkable polygons"), std::string::npos) << r.output;
}

TEST_F(Nav, SceneWithoutNavigationHasNoMeshAndAgentsSaySoOnce) {
    const std::string file = assets_.Write("scenes/Menu.json", R"({"objects": [{"name": "Title"}]})");
    world_->LoadSceneFileNow(file);
    EXPECT_FALSE(world_->navigation().hasMesh());
    std::vector<std::string> errors;
    // Registered before the agent exists, so an error logged while it joins is counted too.
    const int id = log::AddListener([&](log::Level l, const std::string& text) {
        if (l == log::Level::Error) errors.push_back(text);
    });
    NavMeshAgent* a = MakeAgent("Lost", {1, 1});
    EXPECT_FALSE(a->SetDestination({3, 3}));
    EXPECT_FALSE(a->SetDestination({4, 4}));
    Run(0.5f);
    // Removed before the first ASSERT, which can leave the test early, because the listener refers
    // to the local errors vector.
    log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'Lost'"), std::string::npos) << errors[0];
    EXPECT_EQ(Pos(a), Vec2(1, 1));
}

TEST_F(Nav, AgentsJoiningAfterLoadWalkAndLeaveWhenGone) {
    assets_.Write("templates/Bug.json",
                  R"({"name": "Bug", "layer": 10,
                      "components": {"NavMeshAgent": {"speed": 4, "radius": 0.3, "destination": [16, 8]}}})");
    Load(json::array());
    NavWorld& nav = world_->navigation();

    NavMeshAgent* coded = MakeAgent("Coded", {2, 2});
    NavMeshAgent* copy = world_->Instantiate("Bug", {2, 8})->GetComponent<NavMeshAgent>();
    GameObject* sleeper = world_->CreateObject("Sleeper");
    sleeper->SetActive(false);
    sleeper->transform().SetPosition({2, 5});
    NavMeshAgent* late = sleeper->AddComponent<NavMeshAgent>();
    // The coded agent and the template copy count at once; the one on the inactive object does not
    // until it is activated.
    EXPECT_EQ(nav.agentsOnMesh(), 2);
    sleeper->SetActive(true);
    EXPECT_EQ(nav.agentsOnMesh(), 3);

    // The copy heads for the destination its template names.
    for (NavMeshAgent* a : {coded, late}) ASSERT_TRUE(a->SetDestination(Pos(a) + Vec2{14, 0}));
    Run(6);
    EXPECT_LT(Vec2::Distance(Pos(coded), {16, 2}), 0.2f);
    EXPECT_LT(Vec2::Distance(Pos(copy), {16, 8}), 0.2f);
    EXPECT_LT(Vec2::Distance(Pos(late), {16, 5}), 0.2f);

    sleeper->SetActive(false);
    EXPECT_EQ(nav.agentsOnMesh(), 2);
    world_->Destroy(&copy->gameObject());
    // Destroying takes effect with a frame, unlike deactivating, whose result is checked above
    // without one.
    Run(kDt);
    EXPECT_EQ(nav.agentsOnMesh(), 1);
}

TEST_F(Nav, CrowdTakesMoreAgentsThanItFirstHadRoomFor) {
    Load(json::array(), {{"walkableArea", Area(40, 20)}});
    std::vector<NavMeshAgent*> bugs;
    // Rows of 15: i % 15 gives x 2 to 16 and the integer division i / 15 gives y 2 to 15.5.
    // Neighbours are at least 1 apart, so agents of radius 0.3 start without overlapping.
    for (int i = 0; i < 150; ++i) bugs.push_back(MakeAgent("Bug" + std::to_string(i), {2.0f + (i % 15), 2.0f + (i / 15) * 1.5f}));
    EXPECT_EQ(world_->navigation().agentsOnMesh(), 150);
    std::vector<Vec2> start;
    for (NavMeshAgent* b : bugs) {
        start.push_back(Pos(b));
        ASSERT_TRUE(b->SetDestination({35, 10}));
    }
    Run(3);
    // Even the nearest starts are about 19 from the destination, so an agent that moved less than
    // 1 was left out of the crowd.
    for (size_t i = 0; i < bugs.size(); ++i) EXPECT_GT(Vec2::Distance(Pos(bugs[i]), start[i]), 1.0f) << bugs[i]->gameObject().name();
}

TEST_F(Nav, ChasingATargetRoundAWallKeepsUpWithIt) {
    const Box wall{{10, 5}, {2, 6}};
    Load(json::array({WallObject("Pillar", wall)}));
    NavMeshAgent* a = MakeAgent("Chaser", {2, 5});
    // The target runs a loop round the pillar, slower than the chaser.
    const Vec2 loop[] = {{6, 1}, {14, 1}, {14, 9}, {6, 9}};
    Vec2 target = loop[0];
    int next = 1;
    float closest = 1e9f, lateSum = 0;
    int lateFrames = 0, frame = 0;
    Run(20, [&] {
        Vec2 to = loop[next] - target;
        const float step = 2.0f * kDt;
        // Snaps to the corner once it is within one step, so the target cannot overshoot and swing
        // back and forth.
        if (to.Length() <= step) {
            target = loop[next];
            next = (next + 1) % 4;
        } else {
            target += to.Normalized() * step;
        }
        a->SetDestination(target);
        closest = std::min(closest, wall.Distance(Pos(a)));
        // Averages just the last 5 of the 20 seconds, so the initial catching up does not count. A
        // lap is 32 long and takes about 16 s at speed 2.
        if (++frame > 15 * 60) {
            lateSum += Vec2::Distance(Pos(a), target);
            ++lateFrames;
        }
    });
    EXPECT_GT(closest, 0.1f);
    EXPECT_LT(lateSum / static_cast<float>(lateFrames), 1.0f) << "the chaser fell behind its target";
}

TEST_F(Nav, RotationFollowsTheWalkOnlyWhenAsked) {
    Load(json::array());
    NavMeshAgent* turning = MakeAgent("Turning", {2, 3});
    NavMeshAgent* fixed = MakeAgent("Fixed", {2, 7});
    fixed->updateRotation = false;
    fixed->updateUpAxis = false;
    turning->angularSpeed = 720;
    ASSERT_TRUE(turning->SetDestination({18, 3}));
    ASSERT_TRUE(fixed->SetDestination({18, 7}));
    Run(1);
    // At rotation 0 the up axis points along +y, so heading along +x is a clockwise quarter turn,
    // -90 degrees.
    EXPECT_NEAR(turning->transform().rotation(), -90.0f, 2.0f) << "its up axis should point along +x";
    EXPECT_EQ(fixed->transform().rotation(), 0.0f);
    // Having moved over 2 units, it kept rotation 0 while walking and not because it stood still.
    EXPECT_GT(Pos(fixed).x, 4.0f);
}

TEST_F(Nav, StoppingDistanceAndWarp) {
    Load(json::array());
    NavMeshAgent* a = MakeAgent("Sniper", {2, 5});
    a->stoppingDistance = 2;
    ASSERT_TRUE(a->SetDestination({14, 5}));
    Run(6);
    // Stops 2 short of the destination at x 14, hence 12.
    EXPECT_NEAR(Pos(a).x, 12.0f, 0.3f);
    EXPECT_LT(a->velocity().Length(), 1e-3f);

    // A warp puts it elsewhere at once and it walks on to the same destination.
    a->stoppingDistance = 0;
    ASSERT_TRUE(a->Warp({18, 9}));
    EXPECT_LT(Vec2::Distance(Pos(a), {18, 9}), 0.6f);
    Run(3);
    // This needs the stopping distance back at 0; left at 2, the agent would halt about 2 away.
    EXPECT_LT(Vec2::Distance(Pos(a), {14, 5}), 0.2f);
    EXPECT_FALSE(a->Warp({60, 60}));
}

TEST_F(Nav, AutoBrakingSlowsDownNearTheEndOnlyWhenOn) {
    for (bool braking : {true, false}) {
        SCOPED_TRACE(braking ? "braking" : "not braking");
        Fresh();
        Load(json::array());
        NavMeshAgent* a = MakeAgent("Runner", {2, 5});
        a->autoBraking = braking;
        ASSERT_TRUE(a->SetDestination({12, 5}));
        // Negative means not sampled yet. The speed is taken once, on first coming within 0.3 of
        // the end, and the assertion below catches a run that never got there.
        float speedNearEnd = -1;
        Run(5, [&] {
            if (speedNearEnd < 0 && Vec2::Distance(Pos(a), {12, 5}) < 0.3f) speedNearEnd = a->velocity().Length();
        });
        ASSERT_GE(speedNearEnd, 0.0f) << "it never came near the end";
        if (braking) EXPECT_LT(speedNearEnd, 0.85f * a->speed);
        else EXPECT_GT(speedNearEnd, 0.9f * a->speed);
        EXPECT_LT(Vec2::Distance(Pos(a), {12, 5}), 0.05f) << "it should end on the destination either way";
    }
}

// Every agent chasing one target asks Detour once a frame for the target's mesh point, and each
// gets the answer it would have had alone; a second target has its own, and a new mesh answers
// afresh.
TEST_F(Nav, AgentsChasingOneTargetShareItsMeshPointEachFrame) {
    const Box wall{{10, 5}, {2, 4}};
    Load(json::array({WallObject("Wall", wall)}));
    std::vector<NavMeshAgent*> bugs;
    for (int i = 0; i < 20; ++i)
        bugs.push_back(MakeAgent("Bug" + std::to_string(i), {2.0f + 0.7f * static_cast<float>(i % 5),
                                                             1.5f + 1.5f * static_cast<float>(i / 5)}));
    Run(0.1f);
    NavWorld& nav = world_->navigation();
    const Vec2 open{17, 2};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const Vec2 target{10, 5.5f + 0.2f * static_cast<float>(frame)};  // inside the wall: clamped
        Vec2 expected, expectedOpen;
        ASSERT_TRUE(nav.NearestPoint(target, &expected));
        ASSERT_TRUE(nav.NearestPoint(open, &expectedOpen));
        const size_t before = nav.nearestQueries();
        for (size_t i = 0; i < bugs.size(); ++i) ASSERT_TRUE(bugs[i]->SetDestination(i % 4 == 3 ? open : target));
        // The open target stays put after the first frame, so its chasers have nothing new to ask.
        EXPECT_EQ(nav.nearestQueries() - before, frame == 0 ? 2u : 1u);
        for (size_t i = 0; i < bugs.size(); ++i) EXPECT_EQ(bugs[i]->destination(), i % 4 == 3 ? expectedOpen : expected);
        world_->Frame(kDt);
    }

    // The same point on another floor, loaded within the frame of the last question: the wall
    // has moved off it.
    const Vec2 target{10, 5.5f};
    ASSERT_TRUE(bugs[0]->SetDestination(target));
    Load(json::array({WallObject("Wall", {{4, 5}, {2, 4}})}));
    NavMeshAgent* late = MakeAgent("Late", {15, 8});
    ASSERT_TRUE(late->SetDestination(target));
    EXPECT_LT(Vec2::Distance(late->destination(), target), 0.01f) << "an answer from the old mesh";
}

// Two agents walking side by side to one point part as the crowd's separation has them part,
// whether the crowd is small or so dense that the game's own neighbour grid finds the pair (the
// agents parked far off make it dense and touch neither).
TEST_F(Nav, ASideBySidePairPartsAlikeInASmallAndInADenseCrowd) {
    struct NavCrowdCase {
        int parked;
        const char* what;
    };
    std::vector<float> alone;
    for (const NavCrowdCase& c : {NavCrowdCase{0, "the pair alone"}, NavCrowdCase{10, "a level's crowd"},
                                  NavCrowdCase{140, "a dense crowd"}}) {
        SCOPED_TRACE(c.what);
        Fresh();
        Load(json::array());
        for (int i = 0; i < c.parked; ++i)
            MakeAgent("Parked" + std::to_string(i),
                      {0.8f + 0.55f * static_cast<float>(i % 12), 0.8f + 0.55f * static_cast<float>(i / 12)}, false, 0.25f);
        NavMeshAgent* a = MakeAgent("A", {11, 4}, false, 0.25f);
        NavMeshAgent* b = MakeAgent("B", {11, 5}, false, 0.25f);
        for (NavMeshAgent* x : {a, b}) {
            x->speed = 3.6f;
            x->acceleration = 14;
            ASSERT_TRUE(x->SetDestination({18, 4.5f}));
        }
        std::vector<float> apart;
        for (int k = 0; k < 8; ++k) {
            Run(0.5f);
            apart.push_back(Vec2::Distance(Pos(a), Pos(b)));
        }
        EXPECT_GT(apart[1], 1.4f) << "they did not part on the way";
        EXPECT_GT(apart.back(), 0.45f) << "they stacked at the point";
        EXPECT_LT(Vec2::Distance(Pos(a), {18, 4.5f}), 0.5f);
        if (alone.empty()) alone = apart;
        for (size_t k = 0; k < apart.size(); ++k) EXPECT_NEAR(apart[k], alone[k], 0.02f) << "after " << 0.5 * (k + 1) << " s";
    }
}

// Two agents told to stand on the very spot they share, in a dense crowd: they part.
TEST_F(Nav, TwoAgentsOnOneSpotInADenseCrowdPart) {
    Load(json::array());
    for (int i = 0; i < 140; ++i)
        MakeAgent("Parked" + std::to_string(i),
                  {0.8f + 0.55f * static_cast<float>(i % 12), 0.8f + 0.55f * static_cast<float>(i / 12)}, false, 0.25f);
    NavMeshAgent* a = MakeAgent("A", {15, 5}, false, 0.25f);
    NavMeshAgent* b = MakeAgent("B", {15, 5}, false, 0.25f);
    for (NavMeshAgent* x : {a, b}) ASSERT_TRUE(x->SetDestination({15, 5}));
    Run(2);
    EXPECT_GT(Vec2::Distance(Pos(a), Pos(b)), 0.3f);
}

// Bugs (agents with bodies) chasing one point round the end of a wall, as many as a level has
// and a dense crowd: they come round, reach it, and no two stand on one spot.
TEST_F(Nav, BugsChasingOnePointRoundAWallGetThereApart) {
    const Box wall{{11, 3.5f}, {1, 7}};  // the way round is above it
    const Vec2 goal{16, 5};
    struct NavCrowdCase {
        int agents;
        const char* what;
    };
    for (const NavCrowdCase& c : {NavCrowdCase{24, "a level's crowd"}, NavCrowdCase{150, "a dense crowd"}}) {
        SCOPED_TRACE(c.what);
        Fresh();
        Load(json::array({WallObject("Wall", wall)}));
        std::vector<NavMeshAgent*> crowd;
        for (int i = 0; i < c.agents; ++i) {
            const Vec2 at{1.0f + 0.55f * static_cast<float>(i % 15), 1.0f + 0.55f * static_cast<float>(i / 15)};
            NavMeshAgent* a = MakeAgent("Bug" + std::to_string(i), at, true, 0.25f);
            a->speed = 3.6f;
            a->acceleration = 14;
            crowd.push_back(a);
        }
        Run(12, [&] {
            for (NavMeshAgent* a : crowd) a->SetDestination(goal);
        });
        float closestPair = 1e9f, nearestToGoal = 1e9f;
        int pastTheWall = 0;
        for (size_t i = 0; i < crowd.size(); ++i) {
            for (size_t j = i + 1; j < crowd.size(); ++j)
                closestPair = std::min(closestPair, Vec2::Distance(Pos(crowd[i]), Pos(crowd[j])));
            nearestToGoal = std::min(nearestToGoal, Vec2::Distance(Pos(crowd[i]), goal));
            if (Pos(crowd[i]).x > wall.center.x + wall.size.x / 2) ++pastTheWall;
        }
        EXPECT_LT(nearestToGoal, 0.5f) << "nobody reached the point";
        EXPECT_EQ(pastTheWall, c.agents) << "some never came round the wall";
        EXPECT_GT(closestPair, 0.4f) << "two bugs stand on one spot";
    }
}
