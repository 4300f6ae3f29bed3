// The play view follows its insets: an inset that moves, appears or goes, or an output of another
// size, gives the clear rectangle the search finds for exactly that layout.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/PlayView.h"

namespace {

using engine::PlayView;
using engine::Rect;
using engine::Vec2;

void ExpectRect(const Rect& got, const Rect& want, const char* step) {
    EXPECT_FLOAT_EQ(got.x, want.x) << step;
    EXPECT_FLOAT_EQ(got.y, want.y) << step;
    EXPECT_FLOAT_EQ(got.w, want.w) << step;
    EXPECT_FLOAT_EQ(got.h, want.h) << step;
}

TEST(PlayView, FollowsEveryChangeOfItsInsetsAndOfTheOutput) {
    int owner = 0, other = 0;
    struct Step {
        const char* name;
        Vec2 pixels;
        std::vector<Rect> mine, others;
    };
    const std::vector<Step> steps = {
        {"a strip on the right", {1280, 720}, {{960, 0, 320, 720}}, {}},
        {"the same again", {1280, 720}, {{960, 0, 320, 720}}, {}},
        {"the strip moved left, same count", {1280, 720}, {{0, 0, 320, 720}}, {}},
        {"the strip only narrower", {1280, 720}, {{0, 0, 200, 720}}, {}},
        {"a second owner's inset", {1280, 720}, {{0, 0, 200, 720}}, {{0, 600, 1280, 120}}},
        {"the second one gone", {1280, 720}, {{0, 0, 200, 720}}, {}},
        {"another output size", {1600, 720}, {{0, 0, 200, 720}}, {}},
        {"no inset at all", {1600, 720}, {}, {}},
    };
    for (const Step& s : steps) {
        PlayView::SetInsets(&owner, s.pixels, s.mine);
        if (s.others.empty()) PlayView::RemoveInsets(&other);
        else PlayView::SetInsets(&other, s.pixels, s.others);
        std::vector<Rect> all = s.mine;
        all.insert(all.end(), s.others.begin(), s.others.end());
        ExpectRect(PlayView::Current(s.pixels).view, PlayView::LargestClear(s.pixels, all), s.name);
    }
    PlayView::RemoveInsets(&owner);
    PlayView::RemoveInsets(&other);
}

}  // namespace
