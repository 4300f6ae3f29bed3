/*
 * Runs the demo scene headless for five seconds with a small input script and judges the result
 * from the trace. The script moves the joystick, clicks a button and calls a slider method, while
 * the watch list samples the affected fields twice a second. The checks compare the first sample
 * with the last, so they test where things end up and not the path between.
 */
#include <gtest/gtest.h>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::RunGame;
using testing_support::TraceLines;

// The front-end demo driven like a player: the joystick moves the marker, the button swaps a
// sprite, the slider's value reaches its bound method, and the camera blends to the close view.
TEST(DemoScene, ControlsAndCameraBlendWork) {
    testing_support::TempAssets out;
    const std::string script = out.Write("demo.json", R"({
      "actions": [
        {"at": 0.1, "joystick": [1, 0]},
        {"at": 0.5, "click": "PlayerUI/Panel/Button"},
        {"at": 0.6, "call": "PlayerUI/Panel/Slider:Slider.SetValue", "args": [8]}
      ],
      "watch": ["Marker.position", "Bug:SpriteRenderer.shape", "Marker:JoystickMover.speed",
                "CloseCam:VirtualCamera.Priority", "Main Camera:Camera.orthographicSize"],
      "every": 0.5})");
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene-file", std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/demo.json",
                      "--seconds", "5", "--script", script, "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;
    nlohmann::json first, last;
    for (const auto& l : TraceLines(trace)) {
        ASSERT_FALSE(l.contains("log") && l["log"] == "error") << l.dump();
        if (!l.contains("watch")) continue;
        // A default json value is null, which marks that no sample has been kept yet; last is
        // overwritten until the trace ends.
        if (first.is_null()) first = l["watch"];
        last = l["watch"];
    }
    EXPECT_GT(last["Marker.position"][0].get<double>() - first["Marker.position"][0].get<double>(), 10.0);
    EXPECT_EQ(last["Bug:SpriteRenderer.shape"], "sniper");
    // This is the 8 passed to SetValue, arriving unchanged in another object's field.
    EXPECT_DOUBLE_EQ(last["Marker:JoystickMover.speed"].get<double>(), 8.0);
    EXPECT_EQ(last["CloseCam:VirtualCamera.Priority"], 2);
    EXPECT_NEAR(last["Main Camera:Camera.orthographicSize"].get<double>(), 3.5, 0.01) << "blended to the close camera";
    EXPECT_NEAR(first["Main Camera:Camera.orthographicSize"].get<double>(), 6.0, 0.01);
}
