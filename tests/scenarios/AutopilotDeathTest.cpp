// The bot's way through a death: it takes the death screen's restart, the level starts again
// with full health, and the bot plays on in it, with every death counted in its one summary.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/SourceAssets.h"
#include "support/TempAssets.h"

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempAssets;
using testing_support::TraceLines;

using testing_support::kAssets;

namespace {

TEST(AutopilotDeath, RestartsTheLevelFromTheDeathScreenAndPlaysOn) {
    // Level 4 on nightmare with a fifth of the health: a couple of turret bullets kill.
    constexpr float kLives = 20;
    nlohmann::json scene = nlohmann::json::parse(ReadFile(kAssets + "/scenes/level4.json"));
    bool player = false;
    for (auto& o : scene["objects"])
        if (o.value("name", "") == "Player") {
            o["components"]["LivesManager"]["startLives"] = kLives;
            player = true;
        }
    ASSERT_TRUE(player);
    TempAssets tmp;
    const std::string file = tmp.Write("scenes/level4.json", scene.dump());
    const std::string trace = tmp.root() + "/t.jsonl";
    const auto r = RunGame({"--headless", "--autopilot", "--assets", kAssets, "--scene-file", file, "--difficulty", "3",
                            "--trace", trace});

    // One level, however often restarted: one summary, with the deaths of every attempt.
    const std::string head = "autopilot: level 4 difficulty 3 result ";
    const size_t at = r.output.find(head);
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(head, at + 1), std::string::npos) << "a restart is no new level: " << r.output;
    const size_t d = r.output.find(" deaths ", at);
    ASSERT_NE(d, std::string::npos) << r.output;
    const int deaths = std::stoi(r.output.substr(d + 8));
    EXPECT_GE(deaths, 2) << r.output;

    // The trace: each load of the level, and the bot's view every half second.
    const std::vector<nlohmann::json> lines = TraceLines(trace);
    std::vector<size_t> loads;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].contains("scene")) loads.push_back(i);
    ASSERT_GE(loads.size(), 3u) << "the start and at least two restarts";
    const int restarts = static_cast<int>(loads.size()) - 1;
    EXPECT_TRUE(deaths == restarts || deaths == restarts + 1) << deaths << " deaths, " << restarts << " restarts";

    for (size_t k = 1; k < loads.size(); ++k) {
        SCOPED_TRACE("restart " + std::to_string(k));
        const nlohmann::json* before = nullptr;
        for (size_t i = loads[k - 1]; i < loads[k]; ++i)
            if (lines[i].contains("bot")) before = &lines[i]["bot"];
        ASSERT_NE(before, nullptr);
        EXPECT_LE((*before)["health"].get<float>(), 0) << "restarted only after a death";

        // The attempt after it: full health again, then the bot walks on into the level and fights.
        const size_t end = k + 1 < loads.size() ? loads[k + 1] : lines.size();
        const nlohmann::json* first = nullptr;
        float farthest = 0;
        bool fought = false;
        for (size_t i = loads[k] + 1; i < end; ++i) {
            if (!lines[i].contains("bot")) continue;
            const nlohmann::json& bot = lines[i]["bot"];
            if (!first) first = &bot;
            const float dx = bot["at"][0].get<float>() - (*first)["at"][0].get<float>();
            const float dy = bot["at"][1].get<float>() - (*first)["at"][1].get<float>();
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
            if (bot["mode"] == "fight") fought = true;
        }
        ASSERT_NE(first, nullptr);
        EXPECT_FLOAT_EQ((*first)["health"].get<float>(), kLives);
        if (k + 1 < loads.size()) {  // the last attempt may be cut short by the time limit
            EXPECT_GT(farthest, 8) << "the bot walked on after the restart";
            EXPECT_TRUE(fought) << "and fought";
        }
    }
}

}  // namespace
