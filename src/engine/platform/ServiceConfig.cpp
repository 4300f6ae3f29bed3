/*
 * Turns the services' JSON file into a plain settings structure and answers lookups on it. Loading
 * starts from a structure full of defaults and overwrites a field only when the file holds a
 * fitting value, so a fault costs that field, list or section and the rest still loads. A file
 * that cannot be read or parsed, or holds no object, returns the defaults untouched. The lookups
 * give an empty string or the id itself instead of failing.
 */
#include "engine/platform/ServiceConfig.h"

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"
#include "engine/io/Json.h"
#include "engine/platform/SafeFile.h"

namespace engine::platform {
namespace {

using nlohmann::json;

// Copies single fields out of parsed JSON into the caller's variable. An absent key is silent and
// leaves the variable as it was; a value of the wrong kind does the same but logs a fault. The
// where argument is the dotted path before the key, used only in that message: "adverts.local."
// and "loadSeconds" give "adverts.local.loadSeconds".
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    void String(const json& parent, const char* key, const std::string& where, std::string& out) {
        const auto it = parent.find(key);
        if (it == parent.end()) return;
        if (it->is_string()) out = it->get<std::string>();
        else Fault(where + key, "a string");
    }
    // With positive set, 0 is refused as well as negative numbers: a loadSeconds of 0 is accepted,
    // a showSeconds of 0 keeps its default of 5.
    void Number(const json& parent, const char* key, const std::string& where, double& out, bool positive) {
        const auto it = parent.find(key);
        if (it == parent.end()) return;
        if (it->is_number() && (positive ? it->get<double>() > 0 : it->get<double>() >= 0)) out = it->get<double>();
        else Fault(where + key, positive ? "a number above 0" : "a number, 0 or more");
    }
    void Bool(const json& parent, const char* key, const std::string& where, bool& out) {
        const auto it = parent.find(key);
        if (it == parent.end()) return;
        if (it->is_boolean()) out = it->get<bool>();
        else Fault(where + key, "true or false");
    }
    // Null covers both an absent section and one of the wrong type, so the caller skips all its
    // fields with one test. The pointer refers into parent and is valid only as long as that
    // document.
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
    std::string file_;
};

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
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return c;
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) {
        log::Error("Cannot read the services configuration " + file.string() +
                   "; adverts and the games service run without identifiers");
        return c;
    }
    json doc;
    try {
        doc = ParseJson(*text, file.string());
    } catch (const JsonError& e) {
        log::Error(file.string() + " is not valid JSON (" + e.what() + "); services run without identifiers");
        return c;
    }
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
            r.Number(*l, "loadSeconds", "adverts.local.", c.adverts.loadSeconds, false);
            r.Number(*l, "showSeconds", "adverts.local.", c.adverts.showSeconds, true);
            r.Number(*l, "skipAfterSeconds", "adverts.local.", c.adverts.skipAfterSeconds, false);
            r.Number(*l, "rewardAmount", "adverts.local.", c.adverts.rewardAmount, false);
            r.String(*l, "rewardType", "adverts.local.", c.adverts.rewardType);
        }
    }
    if (const json* g = r.Object(doc, "games", "")) {
        if (const auto it = g->find("levelAchievements"); it != g->end()) {
            // All or nothing: one entry that is not a string rejects the whole list, since
            // dropping it would shift later entries to the wrong level.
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
                    // The order of the tests matters: contains comes before each const operator[],
                    // which must not be used on a missing key.
                    if (!b.is_object() || !b.contains("id") || !b["id"].is_string() ||
                        (b.contains("title") && !b["title"].is_string())) {
                        ok = false;
                        break;
                    }
                    // A missing title is stored as empty, which LeaderboardTitle later replaces
                    // with the id.
                    boards.push_back({b["id"].get<std::string>(), b.value("title", std::string())});
                }
            }
            // The boards are collected aside first, so a bad entry halfway leaves the configured
            // list empty rather than cut short.
            if (ok) c.games.leaderboards = std::move(boards);
            else r.Fault("games.leaderboards", "an array of {\"id\": string, \"title\": string}");
        }
    }
    if (const json* l = r.Object(doc, "links", "")) {
        // Links are looked up by name, not position, so one bad entry is skipped and the others
        // are kept.
        for (const auto& [name, v] : l->items()) {
            if (v.is_string()) c.links[name] = v.get<std::string>();
            else r.Fault("links." + name, "a string");
        }
    }
    return c;
}

}  // namespace engine::platform
