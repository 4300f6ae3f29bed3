#include "engine/platform/ServiceConfig.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"
#include "engine/io/Json.h"
#include "engine/platform/SafeFile.h"

namespace engine::platform {
namespace {

using nlohmann::json;

class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    void String(const json& parent, const char* key, const std::string& where, std::string& out) {
        const auto it = parent.find(key);
        if (it == parent.end()) return;
        if (it->is_string()) out = it->get<std::string>();
        else Fault(where + key, "a string");
    }
    void Number(const json& parent, const char* key, const std::string& where, double& out, bool positive) {
        const auto it = parent.find(key);
        if (it == parent.end()) return;
        if (it->is_number() && (positive ? it->get<double>() > 0 : it->get<double>() >= 0)) out = it->get<double>();
        else Fault(where + key, positive ? "a number above 0" : "a number, 0 or more");
    }
    void Seconds(const json& parent, const char* key, const std::string& where, double& out, double low, double high) {
        const auto it = parent.find(key);
        if (it == parent.end()) return;
        if (it->is_number() && it->get<double>() >= low && it->get<double>() <= high) out = it->get<double>();
        else Fault(where + key, "a number of seconds from " + Text(low) + " to " + Text(high));
    }
    void Bool(const json& parent, const char* key, const std::string& where, bool& out) {
        const auto it = parent.find(key);
        if (it == parent.end()) return;
        if (it->is_boolean()) out = it->get<bool>();
        else Fault(where + key, "true or false");
    }
    const json* Object(const json& parent, const char* key, const std::string& where) {
        const auto it = parent.find(key);
        if (it == parent.end()) return nullptr;
        if (it->is_object()) return &*it;
        Fault(where + key, "an object");
        return nullptr;
    }
    void Fault(const std::string& field, const std::string& expected) {
        log::Error(file_ + ": \"" + field + "\" must be " + expected + "; using the default");
    }

private:
    static std::string Text(double d) {
        std::string t = std::to_string(d);
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
        return t;
    }

    std::string file_;
};

// The local advert service: a load that takes longer than a minute, or an advert shorter than
// a second or longer than two minutes, is a slip of the pen (and the countdown would not fit).
constexpr double kMaxLoadSeconds = 60.0;
constexpr double kMinShowSeconds = 1.0;
constexpr double kMaxShowSeconds = 120.0;

}  // namespace

// Levels count from 1 and the list from 0: with three entries, level 3 reads index 2, while levels
// 0 and 4 give an empty string. The range test must come before the indexing, which checks nothing
// itself.
std::string ServiceConfig::LevelAchievement(int level) const {
    return level >= 1 && level <= static_cast<int>(games.levelAchievements.size()) ? games.levelAchievements[level - 1] : "";
}

std::string ServiceConfig::LeaderboardId(int level) const {
    return level >= 1 && level <= static_cast<int>(games.leaderboards.size()) ? games.leaderboards[level - 1].id : "";
}

// Falls back to the id both for a board without a title and for an unknown id, so a caller with an
// id has something to show. With duplicate ids the first entry decides.
std::string ServiceConfig::LeaderboardTitle(const std::string& id) const {
    for (const LeaderboardConfig& b : games.leaderboards)
        if (b.id == id) return b.title.empty() ? id : b.title;
    return id;
}

int ServiceConfig::LeaderboardLevel(const std::string& id) const {
    for (size_t i = 0; i < games.leaderboards.size(); ++i)
        if (games.leaderboards[i].id == id) return static_cast<int>(i) + 1;
    return 0;
}

std::string ServiceConfig::Link(const std::string& name) const {
    const auto it = links.find(name);
    return it == links.end() ? "" : it->second;
}

std::filesystem::path ServiceConfigPath(const std::filesystem::path& assetRoot) {
    return assetRoot / "config" / "services.json";
}

ServiceConfig LoadServiceConfig(const std::filesystem::path& file) {
    ServiceConfig c;
    // An asset folder without the file (a test's, a tool's) simply has no identifiers; a
    // report without one is refused by the service with its own error line.
    const StoredFileRead read = ReadStoredFile(file, std::numeric_limits<std::uintmax_t>::max());
    if (read.found == StoredFileRead::Found::Nothing) return c;
    if (read.found != StoredFileRead::Found::Text) {
        log::Error("The services configuration " + file.string() + " " + read.reason +
                   "; adverts and the games service run without identifiers");
        return c;
    }
    json doc;
    std::vector<std::string> duplicates;
    try {
        doc = ParseJson(read.text, file.string(), kMaxJsonDepth, &duplicates);
    } catch (const JsonError& e) {
        log::Error(file.string() + " is not valid JSON (" + e.what() + "); services run without identifiers");
        return c;
    }
    // A repeated key is left out (which copy was meant?), so its field keeps the default.
    for (const std::string& d : duplicates) log::Error(d + "; using the default");
    if (!doc.is_object()) {
        log::Error(file.string() + " must hold a JSON object; services run without identifiers");
        return c;
    }
    Reader r(file.string());
    if (const json* a = r.Object(doc, "adverts", "")) {
        r.String(*a, "appId", "adverts.", c.adverts.appId);
        r.String(*a, "rewardedUnit", "adverts.", c.adverts.rewardedUnit);
        r.String(*a, "interstitialUnit", "adverts.", c.adverts.interstitialUnit);
        r.Bool(*a, "offline", "adverts.", c.adverts.offline);
        if (const json* l = r.Object(*a, "local", "adverts.")) {
            r.Seconds(*l, "loadSeconds", "adverts.local.", c.adverts.loadSeconds, 0.0, kMaxLoadSeconds);
            r.Seconds(*l, "showSeconds", "adverts.local.", c.adverts.showSeconds, kMinShowSeconds, kMaxShowSeconds);
            r.Number(*l, "skipAfterSeconds", "adverts.local.", c.adverts.skipAfterSeconds, false);
            r.Number(*l, "rewardAmount", "adverts.local.", c.adverts.rewardAmount, false);
            r.String(*l, "rewardType", "adverts.local.", c.adverts.rewardType);
        }
    }
    if (const json* g = r.Object(doc, "games", "")) {
        if (const auto it = g->find("levelAchievements"); it != g->end()) {
            if (it->is_array() && std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_string(); }))
                c.games.levelAchievements = it->get<std::vector<std::string>>();
            else r.Fault("games.levelAchievements", "an array of strings");
        }
        r.String(*g, "bossAchievement", "games.", c.games.bossAchievement);
        if (const auto it = g->find("leaderboards"); it != g->end()) {
            bool ok = it->is_array();
            std::vector<LeaderboardConfig> boards;
            if (ok) {
                for (const json& b : *it) {
                    if (!b.is_object() || !b.contains("id") || !b["id"].is_string() ||
                        (b.contains("title") && !b["title"].is_string())) {
                        ok = false;
                        break;
                    }
                    boards.push_back({b["id"].get<std::string>(), b.value("title", std::string())});
                }
            }
            if (ok) c.games.leaderboards = std::move(boards);
            else r.Fault("games.leaderboards", "an array of {\"id\": string, \"title\": string}");
        }
    }
    if (const json* o = r.Object(doc, "online", "")) {
        // null: no server, the local service.
        if (const auto it = o->find("server"); it != o->end() && !it->is_null()) {
            if (it->is_string() && (it->get<std::string>().rfind("http://", 0) == 0 ||
                                    it->get<std::string>().rfind("https://", 0) == 0))
                c.online.server = it->get<std::string>();
            else r.Fault("online.server", "null or an address beginning with http:// or https://");
        }
    }
    if (const json* l = r.Object(doc, "links", "")) {
        for (const auto& [name, v] : l->items()) {
            if (v.is_string()) c.links[name] = v.get<std::string>();
            else r.Fault("links." + name, "a string");
        }
    }
    return c;
}

}  // namespace engine::platform
