// The play view in level 1 stays put while a thumb drags the floating joystick around its zone:
// the joystick's inset is where it can be, not where it is drawn this frame, so the camera does
// not jump with the thumb.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Camera.h"
#include "engine/render/PlayView.h"
#include "game/feel/FeelSettings.h"
#include "support/GameFixture.h"

namespace {

using engine::Rect;
using engine::Vec2;

bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::string Show(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

class SteadyPlayView : public testing_support::GameFixture {
protected:
    void SetUp() override {
        wasFloating_ = game::FeelSettings::FloatingJoystick();
        game::FeelSettings::SetFloatingJoystick(true);
        LoadLevel(1);
        Seconds(4);  // past the opening camera: the player's controls are on screen
    }
    void TearDown() override {
        GameFixture::TearDown();
        game::FeelSettings::SetFloatingJoystick(wasFloating_);
    }
    engine::PlayView Now() const { return engine::PlayView::Current(engine::Camera::OutputSize()); }

private:
    bool wasFloating_ = true;
};

TEST_F(SteadyPlayView, DoesNotMoveWhileAFingerDragsTheFloatingJoystick) {
    ASSERT_EQ(engine::Camera::OutputSize(), (Vec2{1280, 720}));
    ASSERT_TRUE(Stick()->Floating);
    const engine::PlayView before = Now();
    ASSERT_EQ(before.insets.size(), 5u) << "the HUD strip, the joystick, DASH, FIRE and pause";

    // Down far from where the joystick rests, then round the zone and past the rim, so the
    // centre is dragged along.
    const Vec2 path[] = {{450, 420}, {520, 420}, {520, 300}, {300, 300}, {200, 600}, {600, 640}, {80, 250}};
    engine::Input::PointerDown(1, path[0]);
    Frames(1);
    ASSERT_TRUE(Stick()->held());
    Vec2 lastCentre = Stick()->centreOffset();
    int centreMoves = 0;
    for (const Vec2 at : path) {
        engine::Input::PointerMove(1, at);
        Frames(2);
        ASSERT_TRUE(Stick()->held()) << "the finger at (" << at.x << ", " << at.y << ") keeps it";
        if (Stick()->centreOffset() != lastCentre) ++centreMoves;
        lastCentre = Stick()->centreOffset();
        const engine::PlayView now = Now();
        EXPECT_TRUE(Same(now.view, before.view))
            << "the finger at (" << at.x << ", " << at.y << "): " << Show(now.view) << ", was " << Show(before.view);
        ASSERT_EQ(now.insets.size(), before.insets.size());
        for (size_t i = 0; i < now.insets.size(); ++i)
            EXPECT_TRUE(Same(now.insets[i], before.insets[i])) << "inset " << i << " with the finger at (" << at.x
                                                               << ", " << at.y << "): " << Show(now.insets[i]);
    }
    EXPECT_GE(centreMoves, 3) << "the drawn joystick went where the thumb took it";
    engine::Input::PointerUp(1, path[std::size(path) - 1]);
    Frames(1);
    EXPECT_FALSE(Stick()->shown());
    EXPECT_TRUE(Same(Now().view, before.view)) << "nor when it is lifted";
}

}  // namespace
