#include "engine/platform/OnlineGamesService.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/io/Json.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/ServiceScreen.h"
#include "engine/platform/TextEntry.h"

namespace engine::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kOnlineFileVersion = 1;
constexpr std::size_t kScreenEntries = 10;
// The board is read this deep, so the player's own rank shows when it is below the top ten.
constexpr int kRankDepth = 100;
// Run documents are larger than the other stores' entries: a queue of a few of them.
constexpr std::uintmax_t kMaxQueueBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxNameLength = 16;

std::string GeneratedName() {
    std::random_device r;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(r() % 10000));
    return std::string("Guard-") + digits;
}

// The server's own words for a refusal, or the status.
std::string Refusal(const HttpResponse& r) {
    if (r.status == 0) return r.error.empty() ? "no answer" : r.error;
    const json j = json::parse(r.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_string()) {
        std::string e = j["error"].get<std::string>().substr(0, 200);
        for (char& c : e)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return e + " (" + std::to_string(r.status) + ")";
    }
    return "status " + std::to_string(r.status);
}

const char* DifficultyWord(int d) {
    switch (d) {
        case 1: return "simple";
        case 2: return "normal";
        case 3: return "nightmare";
        default: return "";
    }
}

bool SameRun(const json& a, const json& b) {
    for (const char* key : {"level", "difficulty", "timeMs", "version"})
        if (a.value(key, json()) != b.value(key, json())) return false;
    return true;
}

}  // namespace

fs::path OnlineGamesService::PlayerFile(const fs::path& dataDir) { return dataDir / "online-player.json"; }
fs::path OnlineGamesService::QueueFile(const fs::path& dataDir) { return dataDir / "online-runs.json"; }

OnlineGamesService::OnlineGamesService(ServiceConfig config, fs::path dataDir, std::unique_ptr<HttpTransport> transport,
                                       std::string wantedName)
    : config_(std::move(config)),
      dataDir_(std::move(dataDir)),
      local_(config_, dataDir_),
      wantedName_(std::move(wantedName)),
      transport_(std::move(transport)) {
    LoadPlayer();
    LoadQueue();
}

OnlineGamesService::~OnlineGamesService() {
    if (GameObject* o = screen_.get())
        if (auto* s = o->GetComponent<ServiceScreen>()) {
            s->onChoose = nullptr;
            s->onRename = nullptr;
            s->onClose = nullptr;
        }
    if (typing_) StopTextEntry();
    // No answer reaches this object once its transport is gone.
    transport_.reset();
}

// ---- requests ----

void OnlineGamesService::Request(HttpRequest request, Answer answer) {
    {
        std::lock_guard lock(mutex_);
        ++inFlight_;
    }
    // The transport may answer on a thread of its own: the answer waits for Pump.
    transport_->Send(std::move(request), [this, answer = std::move(answer)](HttpResponse response) mutable {
        std::lock_guard lock(mutex_);
        answers_.emplace_back(std::move(response), std::move(answer));
        --inFlight_;
    });
}

bool OnlineGamesService::idle() const {
    std::lock_guard lock(mutex_);
    return inFlight_ == 0 && answers_.empty();
}

void OnlineGamesService::Pump(float unscaledDt) {
    std::deque<std::pair<HttpResponse, Answer>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(answers_);
    }
    for (auto& [response, answer] : ready) answer(response);
    if (retryIn_ > 0) {
        retryIn_ -= unscaledDt;
        if (retryIn_ <= 0) {
            retryIn_ = 0;
            SendNext();
        }
    }
    TypeName();
}

// ---- the player ----

void OnlineGamesService::LoadPlayer() {
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    const fs::path file = PlayerFile(dataDir_);
    StoredFileRead read = OpenStoredFile(file);
    if (read.found != StoredFileRead::Found::Text) {
        if (read.found != StoredFileRead::Found::Nothing)
            log::Error("Online player file " + file.string() + " " + read.reason + "; signing in anew");
        return;
    }
    const json j = json::parse(read.text, nullptr, false);
    if (!j.is_object() || j.value("version", 0) != kOnlineFileVersion || !j.value("token", json()).is_string() ||
        !j.value("name", json()).is_string() || !j.value("server", json()).is_string()) {
        bool writable = true;
        log::Error("Online player file " + file.string() + " is damaged; " + SetAsideDamaged(file, writable) +
                   "; signing in anew");
        return;
    }
    // A token is the server's that issued it.
    if (j["server"].get<std::string>() != config_.online.server) return;
    token_ = j["token"].get<std::string>();
    name_ = j["name"].get<std::string>();
    playerId_ = j.value("id", 0LL);
}

void OnlineGamesService::SavePlayer() {
    nlohmann::ordered_json doc;
    doc["version"] = kOnlineFileVersion;
    doc["server"] = config_.online.server;
    doc["id"] = playerId_;
    doc["name"] = name_;
    doc["token"] = token_;
    std::string error;
    // The token is the player's password on the server: for its owner's eyes only.
    if (!ReplaceFileSafely(PlayerFile(dataDir_), doc.dump(2) + "\n", error, 0600))
        log::Error("Online player file not saved: " + error);
}

void OnlineGamesService::Authenticate(SignInInteractivity, std::function<void(SignInStatus)> callback) {
    if (signedIn()) {
        if (!wantedName_.empty() && wantedName_ != name_) Rename(wantedName_);
        if (callback) callback(SignInStatus::Success);
        SendNext();  // what an earlier run left queued
        return;
    }
    if (callback) waiting_.push_back(std::move(callback));
    if (!registering_) Register(0);
}

void OnlineGamesService::Register(int attempt) {
    registering_ = true;
    const bool chosen = !wantedName_.empty() && attempt == 0;
    const std::string name = chosen ? wantedName_ : GeneratedName();
    Request({"POST", "/v1/players", json{{"name", name}}.dump(), ""}, [this, name, chosen, attempt](const HttpResponse& r) {
        const json j = json::parse(r.body, nullptr, false);
        if (r.status == 201 && j.is_object() && j.value("token", json()).is_string()) {
            token_ = j["token"].get<std::string>();
            playerId_ = j.value("id", 0LL);
            name_ = name;
            if (chosen) wantedName_.clear();
            SavePlayer();
            registering_ = false;
            log::Info("Signed in to the score server as " + name_);
            FinishSignIn(SignInStatus::Success);
            SendNext();
            return;
        }
        // A generated name someone has: another draw. A chosen one: a generated one instead.
        if (r.status == 409 && attempt < 5) {
            if (chosen) log::Error("The name " + name + " is taken on the score server; signing in under another");
            wantedName_.clear();
            Register(attempt + 1);
            return;
        }
        registering_ = false;
        log::Error("Sign-in to the score server failed: " + Refusal(r));
        if (r.status == 0 || r.status >= 500 || r.status == 429) retryIn_ = retrySeconds;
        FinishSignIn(r.status == 0 ? SignInStatus::NetworkError : SignInStatus::InternalError);
    });
}

void OnlineGamesService::FinishSignIn(SignInStatus status) {
    std::vector<std::function<void(SignInStatus)>> waiting;
    waiting.swap(waiting_);
    for (auto& w : waiting) w(status);
}

void OnlineGamesService::Rename(const std::string& name) {
    if (!signedIn()) {
        wantedName_ = name;
        if (!registering_) Register(0);
        return;
    }
    Request({"PATCH", "/v1/players/me", json{{"name", name}}.dump(), token_}, [this, name](const HttpResponse& r) {
        if (r.status == 200) {
            name_ = name;
            if (wantedName_ == name) wantedName_.clear();
            SavePlayer();
            screenNote_.clear();
            log::Info("Player name on the score server is now " + name_);
        } else {
            if (wantedName_ == name) wantedName_.clear();  // asked once, not on every sign-in
            screenNote_ = "Name not changed: " + Refusal(r);
            log::Error(screenNote_);
        }
        if (screen()) ShowBoard();
    });
}

// ---- runs ----

void OnlineGamesService::LoadQueue() {
    const fs::path file = QueueFile(dataDir_);
    StoredFileRead read = OpenStoredFile(file, kMaxQueueBytes);
    if (read.found == StoredFileRead::Found::Nothing) return;
    if (read.found == StoredFileRead::Found::InTheWay) {
        persistQueue_ = false;
        log::Error("Online run queue " + file.string() + " " + read.reason + "; runs are not kept this run");
        return;
    }
    json j;
    if (read.found == StoredFileRead::Found::Text) j = json::parse(read.text, nullptr, false);
    if (!j.is_object() || j.value("version", 0) != kOnlineFileVersion || !j.value("queued", json()).is_array() ||
        !j.value("sent", json()).is_array()) {
        log::Error("Online run queue " + file.string() + " is damaged; " + SetAsideDamaged(file, persistQueue_) +
                   "; the best runs are sent again with the next scores");
        return;
    }
    for (const json& d : j["queued"])
        if (d.is_object()) queue_.push_back(d);
    // What another server took is not this one's.
    if (j.value("server", std::string()) == config_.online.server) sent_ = j["sent"];
}

void OnlineGamesService::SaveQueue() {
    if (!persistQueue_) return;
    nlohmann::ordered_json doc;
    doc["version"] = kOnlineFileVersion;
    doc["server"] = config_.online.server;
    doc["queued"] = queue_;
    doc["sent"] = sent_;
    std::string error;
    if (!ReplaceFileSafely(QueueFile(dataDir_), doc.dump() + "\n", error))
        log::Error("Online run queue not saved: " + error);
}

std::optional<json> OnlineGamesService::ProofOf(int level, std::int64_t timeMs) const {
    const fs::path file = dataDir_ / "replays" / ("level" + std::to_string(level) + "-" + std::to_string(timeMs) + ".json");
    const StoredFileRead read = ReadStoredFile(file, kMaxQueueBytes);
    if (read.found != StoredFileRead::Found::Text) return std::nullopt;
    json doc = json::parse(read.text, nullptr, false);
    if (!doc.is_object() || doc.value("level", json()) != json(level) || doc.value("timeMs", json()) != json(timeMs))
        return std::nullopt;
    return doc;
}

void OnlineGamesService::Enqueue(json document) {
    for (const json& q : queue_)
        if (SameRun(q, document)) return;
    for (const json& s : sent_)
        if (SameRun(s, document)) return;
    queue_.push_back(std::move(document));
    SaveQueue();
    SendNext();
}

void OnlineGamesService::SendNext() {
    if (sending_ || queue_.empty() || retryIn_ > 0) return;
    if (!signedIn()) {
        if (!registering_) Register(0);
        return;
    }
    sending_ = true;
    const json run = queue_.front();
    Request({"POST", "/v1/runs", run.dump(), token_}, [this, run](const HttpResponse& r) {
        sending_ = false;
        // The queue may have been read anew meanwhile: the run is found by what it is.
        auto drop = [&] {
            for (auto it = queue_.begin(); it != queue_.end(); ++it)
                if (SameRun(*it, run)) {
                    queue_.erase(it);
                    break;
                }
        };
        const json j = json::parse(r.body, nullptr, false);
        const std::string what = "Run of level " + run.value("level", json()).dump() + " (" +
                                 run.value("timeMs", json()).dump() + " ms)";
        if (r.status == 202) {
            drop();
            json record = {{"level", run.value("level", json())},
                           {"difficulty", run.value("difficulty", json())},
                           {"timeMs", run.value("timeMs", json())},
                           {"version", run.value("version", json())},
                           {"runId", j.is_object() ? j.value("id", json()) : json()}};
            sent_.push_back(std::move(record));
            SaveQueue();
            log::Info(what + " sent to the score server");
            SendNext();
        } else if (r.status == 401) {
            // The server no longer knows the token (a new database, a rotation elsewhere).
            token_.clear();
            Register(0);
        } else if (r.status == 0 || r.status == 429 || r.status >= 500) {
            if (r.status != 0 || retryIn_ == 0)
                log::Info(what + " waits for the score server: " + Refusal(r));
            retryIn_ = retrySeconds;
        } else {
            drop();
            SaveQueue();
            log::Error(what + " refused by the score server: " + Refusal(r));
            SendNext();
        }
    });
}

void OnlineGamesService::ReportProgress(const std::string& achievementId, double progress) {
    local_.ReportProgress(achievementId, progress);
}

void OnlineGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool)> callback) {
    bool took = false;
    local_.ReportScore(score, leaderboardId, [&took](bool ok) { took = ok; });
    // A score without its run (one from before runs were kept) stays on the local board.
    if (const int level = config_.LeaderboardLevel(leaderboardId); took && level > 0)
        if (std::optional<json> proof = ProofOf(level, score)) Enqueue(std::move(*proof));
    if (callback) callback(took);
}

// ---- the screen ----

void OnlineGamesService::ShowLeaderboardUI(const std::string& leaderboardId, LeaderboardTimeSpan) {
    CloseLeaderboard();
    ServiceScreen* s = OpenServiceScreen("OnlineLeaderboardScreen");
    if (!s) return;
    screen_ = &s->gameObject();
    boardId_ = leaderboardId;
    boardLevel_ = config_.LeaderboardLevel(leaderboardId);
    entries_.clear();
    ownRank_.reset();
    boardOnline_ = false;
    screenNote_ = "Loading the online board...";
    s->onChoose = [this](int entry) { Watch(entry); };
    s->onRename = [this] {
        typing_ = true;
        typed_ = name_;
        StartTextEntry();
        ShowBoard();
    };
    s->onClose = [this] {
        if (typing_) StopTextEntry();
        typing_ = false;
        screen_ = nullptr;
    };
    ShowBoard();
    if (boardLevel_ > 0) LoadBoard(boardLevel_);
    else screenNote_ = "No online board for this level";
}

void OnlineGamesService::LoadBoard(int level) {
    const std::string path = "/v1/leaderboards/" + std::to_string(level) + "?limit=" + std::to_string(kRankDepth);
    Request({"GET", path, "", ""}, [this, level](const HttpResponse& r) {
        if (level != boardLevel_ || !screen()) return;  // another board is open now
        const json j = json::parse(r.body, nullptr, false);
        if (r.status != 200 || !j.is_object() || !j.value("entries", json()).is_array()) {
            boardOnline_ = false;
            screenNote_ = "Online board unavailable: " + Refusal(r);
            ShowBoard();
            return;
        }
        entries_.clear();
        ownRank_.reset();
        for (const json& e : j["entries"]) {
            if (!e.is_object()) continue;
            Entry entry;
            entry.rank = e.value("rank", 0);
            entry.player = e.value("player", std::string());
            entry.timeMs = e.value("timeMs", std::int64_t{0});
            entry.difficulty = e.value("difficulty", 0);
            entry.runId = e.value("runId", 0LL);
            if (!name_.empty() && entry.player == name_ && !ownRank_) ownRank_ = entry.rank;
            if (entries_.size() < kScreenEntries) entries_.push_back(std::move(entry));
        }
        boardOnline_ = true;
        screenNote_.clear();
        ShowBoard();
    });
}

void OnlineGamesService::ShowBoard() {
    GameObject* o = screen();
    auto* s = o ? o->GetComponent<ServiceScreen>() : nullptr;
    if (!s) return;
    s->SetText("Panel/Title", config_.LeaderboardTitle(boardId_));
    const auto best = local_.BestScore(boardId_);
    s->SetText("Panel/Time", best ? "Your best  " + LocalGamesService::FormatTime(*best) : "No time yet");
    std::string rank;
    if (boardOnline_) rank = ownRank_ ? "Your rank  " + std::to_string(*ownRank_) : "Your rank  not listed yet";
    s->SetText("Panel/Rank", rank);
    s->SetText("Panel/Note", screenNote_);
    std::string name = typing_ ? "Name  " + typed_ + "_" : name_.empty() ? "Not signed in" : "Name  " + name_;
    s->SetText("Panel/Name/Label", name);
    for (std::size_t i = 0; i < kScreenEntries; ++i) {
        const std::string row = "Panel/Entries/Row" + std::to_string(i);
        const bool shown = boardOnline_ && i < entries_.size();
        s->SetActive(row, shown);
        if (!shown) continue;
        const Entry& e = entries_[i];
        std::string line = std::to_string(e.rank) + ".  " + e.player + "   " + LocalGamesService::FormatTime(e.timeMs);
        if (const char* d = DifficultyWord(e.difficulty); *d) line += std::string("   ") + d;
        s->SetText(row + "/Label", line);
    }
}

void OnlineGamesService::Watch(int entry) {
    if (!boardOnline_ || entry < 0 || entry >= static_cast<int>(entries_.size())) return;
    const long long id = entries_[static_cast<std::size_t>(entry)].runId;
    screenNote_ = "Loading the replay...";
    ShowBoard();
    Request({"GET", "/v1/runs/" + std::to_string(id) + "/replay", "", ""}, [this](const HttpResponse& r) {
        if (r.status != 200) {
            screenNote_ = "Replay unavailable: " + Refusal(r);
        } else if (!onWatch) {
            screenNote_ = "Replays cannot be watched here";
        } else {
            screenNote_.clear();
            onWatch(r.body);
        }
        ShowBoard();
    });
}

void OnlineGamesService::TypeName() {
    if (!typing_) return;
    if (!screen()) {
        typing_ = false;
        StopTextEntry();
        return;
    }
    bool changed = false;
    for (const char c : TakeTypedText()) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                             c == '-' || c == '_';
        if (allowed && typed_.size() < kMaxNameLength) {
            typed_ += c;
            changed = true;
        }
    }
    if (Input::GetKeyDown("Backspace") && !typed_.empty()) {
        typed_.pop_back();
        changed = true;
    }
    if (Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter")) {
        typing_ = false;
        StopTextEntry();
        if (!typed_.empty() && typed_ != name_) Rename(typed_);
        changed = true;
    }
    if (changed) ShowBoard();
}

GameObject* OnlineGamesService::screen() const {
    GameObject* o = screen_.get();
    return o && !o->pendingDestroy() ? o : nullptr;
}

void OnlineGamesService::CloseLeaderboard() {
    if (GameObject* o = screen_.get()) {
        if (auto* s = o->GetComponent<ServiceScreen>()) s->onClose = nullptr;
        if (!o->pendingDestroy()) o->world().Destroy(o);
    }
    screen_ = nullptr;
    if (typing_) StopTextEntry();
    typing_ = false;
}

}  // namespace engine::platform
