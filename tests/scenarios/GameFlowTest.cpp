// The game's flow played headless from the main menu: Play on a fresh install starts level 1,
// which is walked and left through its exit; level 2 fades in, is paused and resumed, the
// player dies there and restarts. The scenes come from the build list, and the objects the
// script needs (the play control, the exit) are found in their scene files, so the test holds
// whichever scenes the build lists.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <optional>

#include "support/RunBinary.h"
#include "support/SourceAssets.h"
#include "support/TempAssets.h"

using nlohmann::json;
using testing_support::RunGame;
using testing_support::TraceLines;

using testing_support::kAssets;

namespace {

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

json Expand(const json& o);

// An object with its template's content under it (positions, components, children).
json Expand(const json& o) {
    json out = o;
    if (o.contains("template")) {
        json t = Expand(ReadJson(kAssets + "/templates/" + o["template"].get<std::string>() + ".json"));
        for (const char* k : {"components", "children"})
            if (!t.contains(k)) t[k] = json::array();
        if (o.contains("components"))
            for (auto& [k, v] : o["components"].items()) t["components"][k] = v;
        if (o.contains("children"))
            for (const auto& c : o["children"]) t["children"].push_back(c);
        for (const char* k : {"name", "position", "active"})
            if (o.contains(k)) t[k] = o[k];
        out = t;
    }
    if (out.contains("children")) {
        json kids = json::array();
        for (const auto& c : out["children"]) kids.push_back(Expand(c));
        out["children"] = kids;
    }
    return out;
}

struct Found {
    std::string path;
    std::array<double, 2> at;
};

// The first object (depth first) for which pred holds, with its path and world position.
std::optional<Found> FindObject(const json& objects, const std::function<bool(const json&)>& pred,
                                const std::string& parent = "", double px = 0, double py = 0) {
    for (const json& raw : objects) {
        const json o = Expand(raw);
        const std::string path = parent.empty() ? o["name"].get<std::string>() : parent + "/" + o["name"].get<std::string>();
        double x = px, y = py;
        if (o.contains("position")) x += o["position"][0].get<double>(), y += o["position"][1].get<double>();
        if (pred(o)) return Found{path, {x, y}};
        if (o.contains("children"))
            if (auto f = FindObject(o["children"], pred, path, x, y)) return f;
    }
    return std::nullopt;
}

bool Has(const json& o, const char* component) { return o.contains("components") && o["components"].contains(component); }

json Scene(int index) {
    const json build = ReadJson(kAssets + "/scenes/build.json");
    return ReadJson(kAssets + "/scenes/" + build["scenes"][index].get<std::string>());
}

}  // namespace

TEST(GameFlow, PlayFromTheMenuFinishLevelOnePauseDieAndRestartLevelTwo) {
    const auto play = FindObject(Scene(0)["objects"], [](const json& o) {
        return Has(o, "Button") && o["components"]["Button"].value("onClick", json()).dump().find("Levelloader.Play") !=
                                       std::string::npos;
    });
    ASSERT_TRUE(play) << "scene 0 has a control bound to Levelloader.Play";
    const auto exit1 = FindObject(Scene(1)["objects"], [](const json& o) { return Has(o, "LoadNxtLV"); });
    ASSERT_TRUE(exit1) << "level 1 has an exit";

    // Times: the fade is 0.6 s each way. Level 1 from about 1.3 s, level 2 from about 5 s.
    const json script = {
        {"actions", json::array({
             {{"at", 0.7}, {"click", play->path}},
             {{"at", 1.8}, {"joystick", {1, 0}}},
             {{"at", 2.6}, {"joystick", {0, 0}}},
             {{"at", 3.0}, {"set", "Player.position"}, {"value", {exit1->at[0], exit1->at[1]}}},
             {{"at", 5.5}, {"click", "PlayerUI/PauseButton"}},
             {{"at", 7.5}, {"click", "PauseMenu/PauseUI/ResumeButton"}},
             {{"at", 8.0}, {"call", "Player:LivesManager.ChangePlayerLives"}, {"args", {-1000}}},
             {{"at", 9.0}, {"click", "DiedMenu/DiedPanel/RestartButton"}},
         })},
        {"watch", json::array({"Player.position", ":Timer_.time", "PauseMenu/PauseUI.active", "PlayerUI.active",
                               "DiedMenu/DiedPanel.active", "Player:LivesManager.currentLives"})},
        {"every", 0.1}};
    testing_support::TempAssets out;
    const std::string scriptFile = out.Write("flow.json", script.dump());
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene", "0", "--seconds", "10", "--script", scriptFile, "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<std::pair<double, int>> scenes;
    std::vector<std::pair<double, json>> ws;
    json end;
    for (const auto& l : TraceLines(trace)) {
        if (l.contains("log") && l["log"] == "error") ADD_FAILURE() << l.dump();
        if (l.contains("scene")) scenes.push_back({l["t"].get<double>(), l["scene"].get<int>()});
        if (l.contains("watch")) ws.push_back({l["t"].get<double>(), l["watch"]});
        if (l.contains("end")) end = l["end"];
    }
    ASSERT_EQ(scenes.size(), 4u);
    EXPECT_EQ(scenes[0].second, 0);
    EXPECT_EQ(scenes[1].second, 1) << "a fresh install's Play starts level 1";
    EXPECT_NEAR(scenes[1].first, 0.7 + 0.6, 0.05) << "after the fade";
    EXPECT_EQ(scenes[2].second, 2);
    EXPECT_NEAR(scenes[2].first, 3.0 + 0.6, 0.1);
    EXPECT_EQ(scenes[3].second, 2) << "the restart reloads level 2";
    EXPECT_NEAR(scenes[3].first, 9.0, 0.05) << "at once, no fade";

    auto at = [&](double t) -> const json& {
        for (const auto& [wt, w] : ws)
            if (wt >= t - 1e-6) return w;
        return ws.back().second;
    };
    // Level 1: the joystick moved the player before the exit was reached.
    EXPECT_GT(at(2.6)["Player.position"][0].get<double>(), at(1.8)["Player.position"][0].get<double>() + 1);
    // Level 2: the clock stands still under the pause and runs on behind the death screen.
    EXPECT_TRUE(at(6.0)["PauseMenu/PauseUI.active"].get<bool>());
    EXPECT_FALSE(at(6.0)["PlayerUI.active"].get<bool>());
    EXPECT_NEAR(at(7.4)[":Timer_.time"].get<double>(), at(5.6)[":Timer_.time"].get<double>(), 1e-6);
    EXPECT_FALSE(at(7.7)["PauseMenu/PauseUI.active"].get<bool>());
    EXPECT_TRUE(at(8.5)["DiedMenu/DiedPanel.active"].get<bool>());
    EXPECT_GT(at(8.9)[":Timer_.time"].get<double>(), at(8.1)[":Timer_.time"].get<double>() + 0.7);
    // After the restart: a new clock, full health, no death screen.
    EXPECT_LT(at(9.5)[":Timer_.time"].get<double>(), 0.6);
    EXPECT_FALSE(at(9.5)["DiedMenu/DiedPanel.active"].get<bool>());
    EXPECT_EQ(at(9.5)["Player:LivesManager.currentLives"].get<double>(), 100);

    // Progress: level 1 finished with its time, play continues at level 2; nothing of level 2.
    EXPECT_EQ(end["scene"], 2);
    const json& prefs = end["prefs"];
    EXPECT_EQ(prefs.value("CurrentLevel", 0), 2);
    EXPECT_EQ(prefs.value("isDone1", 0), 1);
    EXPECT_NEAR(prefs.value("Highscore1", 0.0), 3.0 - 1.3, 0.1);
    EXPECT_FALSE(prefs.contains("isDone2"));
    EXPECT_FALSE(prefs.contains("Highscore2"));
    EXPECT_FALSE(prefs.contains("CompletedGame"));
}
