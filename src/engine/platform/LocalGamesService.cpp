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

constexpr int kGamesFileVersion = 1;
constexpr const char* kFileName = "games.json";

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

void LocalGamesService::Load() {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        log::Error("Cannot create the data directory " + file_.parent_path().string() + ": " + ec.message());
        return;  // every save reports its own failure
    }
    StoredFileRead read = OpenStoredFile(file_);
    using Found = StoredFileRead::Found;
    if (read.found == Found::Nothing) return;  // first run
    if (read.found == Found::InTheWay) {
        persist_ = false;
        log::Error("Games service file " + file_.string() + " " + read.reason +
                   "; achievements and scores will not be saved this run");
        return;
    }

    // A fault in one entry costs that entry only; the file still goes aside as it was.
    std::vector<std::string> faults;
    bool kept = false;
    if (read.found == Found::Damaged) {
        faults.push_back(read.reason);
    } else {
        try {
            const json doc = ParseJson(read.text, file_.string(), kMaxJsonDepth, &faults);
            const auto version = doc.is_object() ? doc.find("version") : doc.end();
            if (!doc.is_object() || version == doc.end() || !version->is_number_integer() ||
                version->get<std::int64_t>() != kGamesFileVersion)
                throw std::runtime_error("missing or unknown \"version\"");
            const auto section = [&](const char* name) -> const json* {
                const auto it = doc.find(name);
                if (it != doc.end() && it->is_object()) return &*it;
                faults.push_back(std::string("\"") + name + (it == doc.end() ? "\" is missing" : "\" is not an object"));
                return nullptr;
            };
            if (const json* a = section("achievements")) {
                for (const auto& [id, v] : a->items()) {
                    if (v.is_number() && std::isfinite(v.get<double>())) achievements_[id] = v.get<double>();
                    else faults.push_back("achievement \"" + log::Printable(id) + "\" is not a number");
                }
            }
            if (const json* l = section("leaderboards")) {
                for (const auto& [id, v] : l->items()) {
                    // Through int64: a larger unsigned number would wrap to a negative time.
                    if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() >
                                                   std::uint64_t{std::numeric_limits<std::int64_t>::max()}))
                        scores_[id] = v.get<std::int64_t>();
                    else faults.push_back("score \"" + log::Printable(id) + "\" is not a whole number in range");
                }
            }
            for (const auto& [key, v] : doc.items())
                if (key != "version" && key != "achievements" && key != "leaderboards") others_[key] = v;
            kept = true;
        } catch (const std::exception& e) {
            faults.insert(faults.begin(), e.what());
        }
    }
    if (faults.empty()) return;
    if (!kept) {
        achievements_.clear();
        scores_.clear();
        others_ = json::object();
    }
    const std::string aside = SetAsideDamaged(file_, persist_);
    log::Error("Games service file " + file_.string() + " is damaged (" + JoinFaults(faults) + "); " + aside +
               (!persist_ ? "; nothing will be saved this run"
                : kept    ? ", keeping its other achievements and scores"
                          : ", starting with no achievements and scores"));
}

void LocalGamesService::Save() {
    if (!persist_) return;
    nlohmann::ordered_json doc;
    doc["version"] = kGamesFileVersion;
    doc["achievements"] = json(achievements_);
    doc["leaderboards"] = json(scores_);
    for (const auto& [key, v] : others_.items()) doc[key] = v;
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
    const auto it = achievements_.find(achievementId);
    // Progress never goes back, and an unchanged value costs no write.
    if (it != achievements_.end() && it->second >= progress) return;
    achievements_[achievementId] = progress;
    if (debug_) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, progress).ptr;
        log::Info("Games service: achievement " + log::Printable(achievementId) + " at " + std::string(buf, end) + "%");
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
    const auto it = scores_.find(leaderboardId);
    // The leaderboards rank times: the lowest one is the player's best.
    if (it == scores_.end() || score < it->second) {
        scores_[leaderboardId] = score;
        if (debug_) log::Info("Games service: best " + std::to_string(score) + " on " + log::Printable(leaderboardId));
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
