// The feel switches' file when a hostile or crashed run left it: one error line naming it, the
// file kept (moved aside byte for byte, or left alone when a directory stands in its place), and
// the switches that read well kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/PlayerPrefs.h"
#include "game/feel/FeelSettings.h"
#include "support/StoredFiles.h"

namespace {

using game::FeelSettings;
using testing_support::kDirectory;
using testing_support::Oversize;

class SettingsFile : public testing_support::StoredFileTest {
protected:
    void TearDown() override {
        engine::PlayerPrefs::OpenInMemory();
        FeelSettings::Reload();
        StoredFileTest::TearDown();
    }
    // The store as the game opens it: beside the preferences, read at the first look-up.
    std::pair<bool, bool> Open() {
        engine::PlayerPrefs::Open(dir_);
        FeelSettings::Reload();
        return {FeelSettings::ScreenShake(), FeelSettings::Flashes()};
    }
};

TEST_F(SettingsFile, EachHostileFileIsOneLineAndKeepsWhatReadsWell) {
    struct Case {
        const char* what;
        std::string text;
        const char* mentions;
        std::pair<bool, bool> kept;  // screen shake, flashes
    };
    const Case cases[] = {
        {"a directory in its place", kDirectory, "is a directory", {true, true}},
        {"larger than 1 MB", Oversize(R"({"screenShake": false, "flashes": false})"), "larger than 1 MB", {true, true}},
        {"a number for a switch", R"({"screenShake": 0, "flashes": false})", "\"screenShake\" is not true or false",
         {true, false}},
        {"an array for the file", R"([false, false])", "not a JSON object", {true, true}},
        {"a switch stored twice", "{\"screenShake\": false,\n\"screenShake\": true, \"flashes\": false}",
         "settings.json:2:1: key \"screenShake\" appears twice", {true, false}},
    };
    for (const Case& c : cases) {
        Fresh("settings.json", c.text);
        EXPECT_EQ(Open(), c.kept) << c.what;
        ExpectOneLineAndKept("settings.json", c.text, c.mentions, c.what);

        // The next save holds what was kept; nothing is written where a directory stands.
        errors_.clear();
        FeelSettings::SetScreenShake(false);
        const std::pair<bool, bool> expected{false, c.text == kDirectory ? true : c.kept.second};
        if (c.text == kDirectory) {
            EXPECT_TRUE(testing_support::fs::is_directory(dir_ / "settings.json" / "inside")) << c.what;
            EXPECT_EQ(Open(), std::make_pair(true, true)) << c.what;
        } else {
            EXPECT_EQ(Open(), expected) << c.what;
            EXPECT_TRUE(errors_.empty()) << c.what << ": " << errors_.front();
        }
    }
}

TEST_F(SettingsFile, TemporariesOfKilledRunsGoAtTheFirstLookUp) {
    Write("settings.json", R"({"screenShake": false, "flashes": true})");
    LeaveTemporariesOfKilledRuns("settings.json", 40);
    EXPECT_EQ(Open(), std::make_pair(false, true));
    EXPECT_EQ(Listing(), std::set<std::string>{"settings.json"});
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SettingsFile, KeysOfANewerBuildSurviveASave) {
    Write("settings.json", R"({"screenShake": true, "flashes": true, "colourBlind": "deutan"})");
    Open();
    FeelSettings::SetFlashes(false);
    const auto doc = nlohmann::json::parse(Read("settings.json"));
    EXPECT_EQ(doc["colourBlind"], "deutan");
    EXPECT_EQ(doc["flashes"], false);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SettingsFile, TheTouchSettingsReadWriteAndFallBackOneByOne) {
    struct Case {
        const char* what;
        std::string text;
        bool floating;
        float deadZone;
        bool leftHanded;
        const char* fault;  // null: read cleanly
    };
    const Case cases[] = {
        {"none stored: floating, 10 %, right-handed", R"({"screenShake": true})", true, 0.1f, false, nullptr},
        {"all stored", R"({"floatingJoystick": false, "deadZone": 0.25, "leftHanded": true})", false, 0.25f, true, nullptr},
        {"no dead zone", R"({"deadZone": 0})", true, 0, false, nullptr},
        {"a dead zone past half the radius", R"({"deadZone": 0.7, "leftHanded": true})", true, 0.1f, true,
         "\"deadZone\" is not a number from 0 to 0.5"},
        {"a dead zone as text", R"({"deadZone": "wide", "floatingJoystick": false})", false, 0.1f, false,
         "\"deadZone\" is not a number"},
        {"a number for left-handed", R"({"leftHanded": 1, "deadZone": 0.2})", true, 0.2f, false,
         "\"leftHanded\" is not true or false"},
    };
    for (const Case& c : cases) {
        Fresh("settings.json", c.text);
        Open();
        EXPECT_EQ(FeelSettings::FloatingJoystick(), c.floating) << c.what;
        EXPECT_FLOAT_EQ(FeelSettings::DeadZone(), c.deadZone) << c.what;
        EXPECT_EQ(FeelSettings::LeftHanded(), c.leftHanded) << c.what;
        if (c.fault) ExpectOneLineAndKept("settings.json", c.text, c.fault, c.what);
        else EXPECT_TRUE(errors_.empty()) << c.what << ": " << errors_.front();
        errors_.clear();
    }

    // Saved and read back; the dead zone is kept to 0 .. 0.5 and written as a plain number.
    Fresh("settings.json", "{}");
    Open();
    FeelSettings::SetFloatingJoystick(false);
    FeelSettings::SetDeadZone(0.15f);
    FeelSettings::SetLeftHanded(true);
    const auto doc = nlohmann::json::parse(Read("settings.json"));
    EXPECT_EQ(doc["floatingJoystick"], false);
    EXPECT_EQ(doc["deadZone"].get<double>(), 0.15);
    EXPECT_EQ(doc["leftHanded"], true);
    Open();
    EXPECT_FALSE(FeelSettings::FloatingJoystick());
    EXPECT_FLOAT_EQ(FeelSettings::DeadZone(), 0.15f);
    EXPECT_TRUE(FeelSettings::LeftHanded());
    FeelSettings::SetDeadZone(3);
    EXPECT_FLOAT_EQ(FeelSettings::DeadZone(), FeelSettings::kMaxDeadZone);
    FeelSettings::SetDeadZone(-1);
    EXPECT_FLOAT_EQ(FeelSettings::DeadZone(), 0);
    EXPECT_TRUE(errors_.empty());
}

}  // namespace
