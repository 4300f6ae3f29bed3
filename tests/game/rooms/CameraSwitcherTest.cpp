/*
 * Calls the camera switcher directly, without the room manager, and reads the result back as the
 * names of the cameras at priority 1. LiveCameras walks the whole world, so a camera the switcher
 * failed to lower shows up in the list as well as one it raised.
 */
#include "RoomsFixture.h"

using engine::VirtualCamera;

namespace {

class CameraSwitching : public rooms_test::RoomsFixture {
protected:
    VirtualCamera* Cam(const std::string& name) const { return Get<VirtualCamera>(name); }
};

}  // namespace

TEST_F(CameraSwitching, ZoomThenMainLeavesOnlyTheMainCameraUp) {
    switcher->ZoomToCam(false, 3);
    EXPECT_EQ(LiveCameras(), Names{"Full3Cam"});
    switcher->SwitchToMainCan();
    EXPECT_EQ(LiveCameras(), Names{"MainCam"});
}

// For {true, 1} the field Tür1Cam holds Full2Cam, so a choice by field would raise Full2Cam. The
// right camera sits in the field Tür3Cam.
TEST_F(CameraSwitching, TheZoomCameraIsFoundByItsObjectNameWhateverFieldHoldsIt) {
    // Every zoom field points at a different room's camera than its name says.
    switcher->Tür1Cam = Cam("Full2Cam");
    switcher->Tür2Cam = Cam("Full3Cam");
    switcher->Tür3Cam = Cam("Tür1Cam");
    switcher->Full1Cam = Cam("Tür2Cam");
    switcher->Full2Cam = Cam("Tür3Cam");
    switcher->Full3Cam = Cam("Full1Cam");
    struct Case {
        bool door;
        int index;
        const char* raised;
    };
    const Case cases[] = {{true, 1, "Tür1Cam"},   {true, 2, "Tür2Cam"},   {true, 3, "Tür3Cam"},
                          {false, 1, "Full1Cam"}, {false, 2, "Full2Cam"}, {false, 3, "Full3Cam"}};
    // There is no return to the main camera between cases, so each zoom must also lower the one
    // before it.
    for (const Case& c : cases) {
        switcher->ZoomToCam(c.door, c.index);
        EXPECT_EQ(LiveCameras(), Names{c.raised}) << c.door << c.index;
    }
}

TEST_F(CameraSwitching, ANameThatMatchesNothingRaisesNoCamera) {
    for (auto [door, index] : {std::pair{true, 0}, {false, 4}, {true, -1}, {false, 12}}) {
        switcher->SwitchToMainCan();
        switcher->ZoomToCam(door, index);
        EXPECT_EQ(LiveCameras(), Names{}) << door << index;
    }
}

TEST_F(CameraSwitching, UnsetCamerasAreSkippedQuietly) {
    switcher->Tür3Cam = nullptr;
    switcher->Full3Cam = nullptr;
    Cam("Full3Cam")->Priority = 1;  // no longer the switcher's: left as it is
    switcher->ZoomToCam(false, 3);
    EXPECT_EQ(LiveCameras(), Names{"Full3Cam"});
    switcher->ZoomToCam(true, 2);
    // The list follows scene order, not the order of raising.
    EXPECT_EQ(LiveCameras(), (Names{"Tür2Cam", "Full3Cam"}));
    switcher->SwitchToMainCan();
    EXPECT_EQ(LiveCameras(), (Names{"MainCam", "Full3Cam"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}
