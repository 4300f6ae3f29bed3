// The follow camera on the real levels keeps every room's threats out from under the controls
// and the HUD strip: turrets, snipers at their posts and along their patrols, bug nests and the
// boss, with the player anywhere in the room, at output shapes from 4:3 to 21:9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include "engine/render/Camera.h"
#include "engine/render/ClearSight.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/VirtualCamera.h"
#include "engine/Time.h"
#include "engine/ui/UISystem.h"
#include "game/boss/BossLives.h"
#include "game/enemies/Bombspawner.h"
#include "game/enemies/SniperEnemy.h"
#include "game/enemies/Static_Turret_Enemy.h"
#include "game/rooms/ThreatSight.h"
#include "support/GameFixture.h"

namespace {

using engine::GameObject;
using engine::Rect;
using engine::Vec2;

struct Threat {
    std::string name;
    std::vector<Vec2> at;  // where it was placed and where its patrol leads
    float radius;
};

struct Room {
    std::string name;
    Vec2 min, max;
    std::vector<Threat> threats;
};

struct Inset {
    std::string name;
    Rect rect;
};

constexpr Vec2 kClearFieldOutputs[] = {{1280, 720}, {1600, 720}, {1024, 768}, {2520, 1080}};
const char* const kCovers[] = {"PlayerUI/HudStrip", "PlayerUI/Joystick", "PlayerUI/DashButton",
                               "PlayerUI/FireButton", "PlayerUI/PauseButton"};

class ClearField : public testing_support::GameFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        LoadLevel(GetParam());
        // No input here; the input phase would size the UI for the fixture's fixed output,
        // while these tests lay it out at each output shape they set.
        world->hooks.input = nullptr;
        rooms = Rooms();
        Seconds(4);  // past the level's title: the rooms come later
    }
    void TearDown() override {
        GameFixture::TearDown();
        engine::Camera::SetOutputSize({1280, 720});
        engine::Time::deltaTime = 0;
    }

    // The rooms (their floors) and what threatens in each, as authored.
    std::vector<Room> Rooms() const {
        std::vector<Room> out;
        static const std::regex kRoom("Room[0-9]");
        for (GameObject* r : world->Roots()) {
            if (!std::regex_match(r->name(), kRoom)) continue;
            const GameObject* floor = r->Find("Floor");
            if (!floor) continue;
            const auto* sprite = floor->GetComponent<engine::SpriteRenderer>();
            Room room{r->name(), floor->transform().position() - sprite->size * 0.5f,
                      floor->transform().position() + sprite->size * 0.5f, {}};
            std::vector<GameObject*> todo{r};
            while (!todo.empty()) {
                GameObject* o = todo.back();
                todo.pop_back();
                for (GameObject* c : o->children()) todo.push_back(c);
                const bool boss = o->GetComponent<game::BossLives>();
                const auto* sniper = o->GetComponent<game::SniperEnemy>();
                if (!boss && !sniper && !o->GetComponent<game::Static_Turret_Enemy>() &&
                    !o->GetComponent<game::Bombspawner>())
                    continue;
                Threat t{o->name(), {o->transform().position()}, boss ? 1.5f : 0.6f};
                if (sniper)
                    for (const auto& wp : sniper->wayPoints) t.at.push_back(wp->position());
                room.threats.push_back(t);
            }
            out.push_back(room);
        }
        return out;
    }

    // What covers the field at this output size, laid out as the UI draws it.
    std::vector<Inset> Covers(Vec2 output) const {
        std::vector<Inset> out;
        const auto nodes = engine::ui::UISystem::Layout(*world, output);
        for (const char* path : kCovers) {
            const GameObject* o = world->FindPath(path);
            EXPECT_NE(o, nullptr) << path;
            for (const auto& n : nodes)
                if (n.object == o) out.push_back({path, n.screen});
        }
        return out;
    }

    // The main camera's view once the follow camera has settled on the player standing at p.
    engine::CameraView ViewWithPlayerAt(Vec2 p, Vec2 output) {
        world->FindPath("Player")->transform().SetPosition(p);
        world->FindPath("MainCam")->GetComponent<game::ThreatSight>()->Refresh();
        engine::Time::deltaTime = 1000;  // long enough for any glide to end
        engine::CameraDirector::UpdateAll(*world);
        engine::CameraView v = engine::Camera::main(*world)->view();
        v.pixels = output;
        return v;
    }

    std::vector<Room> rooms;
};

bool DiscTouches(const Rect& r, Vec2 c, float radius) {
    const float dx = c.x - std::clamp(c.x, r.x, r.x + r.w);
    const float dy = c.y - std::clamp(c.y, r.y, r.y + r.h);
    return dx * dx + dy * dy < radius * radius;
}

TEST_P(ClearField, NoThreatUnderAControlOrTheHudWhereverThePlayerStands) {
    int rooms_with_threats = 0;
    for (const Room& r : rooms) rooms_with_threats += r.threats.empty() ? 0 : 1;
    ASSERT_GT(rooms_with_threats, 0) << "every level has threats in its rooms";

    for (const Vec2 output : kClearFieldOutputs) {
        engine::Camera::SetOutputSize(output);
        world->Frame(1.0f / 60);  // the UI measures what it covers at this size
        const std::vector<Inset> covers = Covers(output);
        ASSERT_EQ(covers.size(), std::size(kCovers)) << "every control and the HUD strip on screen";
        int faults = 0;
        std::ostringstream first;
        for (const Room& room : rooms) {
            if (room.threats.empty()) continue;
            for (float x = room.min.x + 0.6f; x <= room.max.x - 0.6f; x += 1.2f)
                for (float y = room.min.y + 0.6f; y <= room.max.y - 0.6f; y += 1.2f) {
                    const engine::CameraView view = ViewWithPlayerAt({x, y}, output);
                    for (const Threat& t : room.threats)
                        for (Vec2 at : t.at)
                            for (const Inset& c : covers)
                                if (DiscTouches(c.rect, view.WorldToScreen(at), t.radius * view.PixelsPerUnit())) {
                                    if (faults++ == 0)
                                        first << room.name << "/" << t.name << " at (" << at.x << ", " << at.y
                                              << ") under " << c.name << " with the player at (" << x << ", " << y
                                              << ")";
                                }
                }
        }
        EXPECT_EQ(faults, 0) << output.x << "x" << output.y << ": " << first.str();
    }
}

// Each room's full view shows the whole room, walls included, and each door view its door's
// area, clear of the controls and the HUD at every output shape.
TEST_P(ClearField, RoomAndDoorViewsShowTheirAreaClearOfTheControls) {
    static const std::regex kZoom("(Full|T\xC3\xBCr)[0-9]Cam");
    for (const Vec2 output : kClearFieldOutputs) {
        engine::Camera::SetOutputSize(output);
        world->Frame(1.0f / 60);
        const std::vector<Inset> covers = Covers(output);
        engine::Time::deltaTime = 1000;
        engine::CameraDirector::UpdateAll(*world);
        int cameras = 0;
        for (GameObject* o : world->Roots()) {
            if (!std::regex_match(o->name(), kZoom)) continue;
            const auto* cam = o->GetComponent<engine::VirtualCamera>();
            ASSERT_GT(cam->frame.x, 0) << o->name() << " says what it must show";
            ++cameras;
            engine::CameraView v;
            v.centre = cam->ViewCentre();
            v.halfHeight = cam->ViewSize();
            v.pixels = output;
            EXPECT_GE(v.halfHeight, cam->size) << o->name() << " never zooms in past its own size";
            const Vec2 c = o->transform().position(), h = cam->frame * 0.5f;
            const Vec2 a = v.WorldToScreen({c.x - h.x, c.y + h.y}), b = v.WorldToScreen({c.x + h.x, c.y - h.y});
            const Rect area{a.x, a.y, b.x - a.x, b.y - a.y};
            EXPECT_TRUE(a.x >= -0.5f && a.y >= -0.5f && b.x <= output.x + 0.5f && b.y <= output.y + 0.5f)
                << o->name() << " at " << output.x << "x" << output.y;
            for (const Inset& in : covers)
                EXPECT_FALSE(area.x < in.rect.x + in.rect.w - 0.5f && area.x + area.w > in.rect.x + 0.5f &&
                             area.y < in.rect.y + in.rect.h - 0.5f && area.y + area.h > in.rect.y + 0.5f)
                    << o->name() << " under " << in.name << " at " << output.x << "x" << output.y;
        }
        EXPECT_GE(cameras, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ClearField, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& level) { return "Level" + std::to_string(level.param); });

}  // namespace
