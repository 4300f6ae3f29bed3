/*
 * Keeps achievement progress and best scores in two maps and mirrors them to a JSON file. The
 * constructor loads the file once; after that each improvement changes the map and rewrites the
 * whole file through Save, while a report that improves nothing writes nothing. persist_ decides
 * whether Save does anything: it is off without a data directory and after a damaged file that
 * could not be moved aside. The leaderboard screen reads the map when it opens, so a score
 * reported later does not appear on it. The active social service pointer lives here as well.
 */
#include "engine/platform/LocalGamesService.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/io/Json.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/ServiceScreen.h"

namespace engine::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kFormatVersion = 1;
constexpr const char* kFileName = "games.json";

// Printable text for log lines: an identifier from a file must not start a fake line.
std::string Printable(const std::string& s) {
    std::string out = s.substr(0, 200);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace

void GamesService::Activate() { SetActiveSocial(this); }

namespace {
GamesService*& ActiveSocialSlot() {
    static GamesService* active = nullptr;
    return active;
}
}  // namespace

GamesService* ActiveSocial() { return ActiveSocialSlot(); }
// Stores a plain pointer without taking ownership, so the service has to stay alive while it is
// active or be replaced with null first.
void SetActiveSocial(GamesService* service) { ActiveSocialSlot() = service; }

LocalGamesService::LocalGamesService(ServiceConfig config, fs::path dataDir) : config_(std::move(config)) {
    if (dataDir.empty()) return;
    file_ = dataDir / kFileName;
    persist_ = true;
    Load();
}

// Reads into local maps and moves them into the members only once every entry has passed, so a
// file with one bad entry leaves both maps empty rather than half filled.
void LocalGamesService::Load() {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        log::Error("Cannot create the data directory " + file_.parent_path().string() + ": " + ec.message());
        return;  // every save reports its own failure
    }
    // Does not follow links, so a link to a missing target is not taken for a first run and goes
    // on to the read below.
    if (fs::symlink_status(file_, ec).type() == fs::file_type::not_found) return;  // first run

    std::string reason;
    const std::optional<std::string> text = ReadWholeFile(file_);
    if (text) {
        try {
            const json doc = ParseJson(*text, file_.string());
            // A missing version reads as 0 and fails the test; a missing section makes at() throw,
            // and the catch below treats both as damage.
            if (!doc.is_object() || doc.value("version", 0) != kFormatVersion)
                throw std::runtime_error("missing or unknown \"version\"");
            std::map<std::string, double> achievements;
            std::map<std::string, std::int64_t> scores;
            for (const auto& [id, v] : doc.at("achievements").items()) {
                if (!v.is_number() || !std::isfinite(v.get<double>()))
                    throw std::runtime_error("achievement \"" + id + "\" is not a number");
                achievements[id] = v.get<double>();
            }
            for (const auto& [id, v] : doc.at("leaderboards").items()) {
                // A score such as 12.5 is refused rather than cut down to 12.
                if (!v.is_number_integer()) throw std::runtime_error("score \"" + id + "\" is not a whole number");
                scores[id] = v.get<std::int64_t>();
            }
            achievements_ = std::move(achievements);
            scores_ = std::move(scores);
            return;
        } catch (const std::exception& e) {
            reason = e.what();
        }
    } else {
        reason = "cannot be read";
    }

    std::string moveError;
    // Once the file is moved aside its path is free, so saving stays on and the next Save writes a
    // new one.
    if (const auto aside = MoveDamagedAside(file_, moveError)) {
        log::Error("Games service file " + file_.string() + " is damaged (" + reason + "); moved aside to " +
                   aside->filename().string() + ", starting with no achievements and scores");
    } else {
        persist_ = false;  // never write over a file we could not keep a copy of
        log::Error("Games service file " + file_.string() + " is damaged (" + reason +
                   ") and could not be moved aside (" + moveError + "); nothing will be saved this run");
    }
}

void LocalGamesService::Save() {
    if (!persist_) return;
    nlohmann::ordered_json doc;
    doc["version"] = kFormatVersion;
    doc["achievements"] = json(achievements_);
    doc["leaderboards"] = json(scores_);
    std::string error;
    if (!ReplaceFileSafely(file_, doc.dump(2) + "\n", error)) log::Error("Games service file not saved: " + error);
}

void LocalGamesService::Authenticate(SignInInteractivity, std::function<void(SignInStatus)> callback) {
    signedIn_ = true;
    // Runs before Authenticate returns, so the caller has to be ready for it by then.
    if (callback) callback(SignInStatus::Success);
}

void LocalGamesService::ReportProgress(const std::string& achievementId, double progress) {
    if (achievementId.empty() || !std::isfinite(progress)) {
        log::Error("Games service: achievement progress without an identifier or a number; ignored");
        return;
    }
    // With 50 stored, a report of 40 or 50 changes nothing and 60 replaces it; values above 100
    // are kept as they come.
    const auto it = achievements_.find(achievementId);
    // Progress never goes back, and an unchanged value costs no write.
    if (it != achievements_.end() && it->second >= progress) return;
    achievements_[achievementId] = progress;
    if (debug_) {
        char buf[32];
        // Gives the shortest text that reads back as the same double, 24 characters at most, and
        // adds no terminating zero, hence the (buf, end) range.
        const auto end = std::to_chars(buf, buf + sizeof buf, progress).ptr;
        log::Info("Games service: achievement " + Printable(achievementId) + " at " + std::string(buf, end) + "%");
    }
    Save();
}

void LocalGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                    std::function<void(bool)> callback) {
    if (leaderboardId.empty()) {
        log::Error("Games service: score without a leaderboard identifier; ignored");
        if (callback) callback(false);
        return;
    }
    // With 65250 stored, 70000 changes nothing and 64000 replaces it. The callback gets true
    // either way, so it does not signal a new best.
    const auto it = scores_.find(leaderboardId);
    // The leaderboards rank times: the lowest one is the player's best.
    if (it == scores_.end() || score < it->second) {
        scores_[leaderboardId] = score;
        if (debug_) log::Info("Games service: best " + std::to_string(score) + " on " + Printable(leaderboardId));
        Save();
    }
    if (callback) callback(true);
}

std::string LocalGamesService::FormatTime(std::int64_t ms) {
    const bool negative = ms < 0;
    // Through unsigned, so the smallest int64 has a magnitude too.
    const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    char buf[48];
    // 65250 gives 1 minute, 65 % 60 = 5 seconds and 250 milliseconds: 1:05.250. For -1500 the sign
    // is written apart: -0:01.500.
    std::snprintf(buf, sizeof buf, "%s%llu:%02llu.%03llu", negative ? "-" : "",
                  static_cast<unsigned long long>(m / 60000), static_cast<unsigned long long>(m / 1000 % 60),
                  static_cast<unsigned long long>(m % 1000));
    return buf;
}

void LocalGamesService::ShowLeaderboardUI(const std::string& leaderboardId, LeaderboardTimeSpan) {
    CloseLeaderboard();
    ServiceScreen* s = OpenServiceScreen("LeaderboardScreen");
    if (!s) return;
    screen_ = &s->gameObject();
    s->SetText("Panel/Title", config_.LeaderboardTitle(leaderboardId));
    const auto best = BestScore(leaderboardId);
    s->SetText("Panel/Time", best ? "Best time  " + FormatTime(*best) : "No time yet");
}

GameObject* LocalGamesService::screen() const { return screen_.get(); }

void LocalGamesService::CloseLeaderboard() {
    // The screen may already be marked for destruction, and then it is not handed to Destroy a
    // second time.
    if (GameObject* o = screen_.get())
        if (!o->pendingDestroy()) o->world().Destroy(o);
    screen_ = nullptr;
}

std::optional<double> LocalGamesService::AchievementProgress(const std::string& id) const {
    const auto it = achievements_.find(id);
    if (it == achievements_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> LocalGamesService::BestScore(const std::string& leaderboardId) const {
    const auto it = scores_.find(leaderboardId);
    if (it == scores_.end()) return std::nullopt;
    return it->second;
}

}  // namespace engine::platform
