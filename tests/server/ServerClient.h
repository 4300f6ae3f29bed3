#pragma once
// A client of the score server as the tests use it, and the bot's run of level 1 to post.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/ServerSupport.h"
#include "support/RunBinary.h"

namespace server_support {

using nlohmann::json;
using testing_support::ReadFile;

inline const json& BotRun() {
    static const json doc = [] {
        const std::string dir = server_support::TempFolder("scores-run");
        const auto r = testing_support::RunGame({"--headless", "--autopilot", "--scene", "1", "--difficulty", "1", "--data-dir", dir});
        json d;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/replays")) d = json::parse(ReadFile(e.path().string()));
        std::filesystem::remove_all(dir);
        return d;
    }();
    return doc;
}

class Api {
public:
    explicit Api(int port) : client_("127.0.0.1", port) {
        client_.set_connection_timeout(2);
        client_.set_read_timeout(10);
    }
    // Waits for the server to answer its health check.
    bool Up() {
        for (int i = 0; i < 200; ++i) {
            if (auto r = client_.Get("/v1/health"); r && r->status == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    std::pair<int, json> Call(const std::string& method, const std::string& path, const json& body = nullptr,
                              const std::string& token = "") {
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        const std::string text = body.is_null() ? "" : body.dump();
        httplib::Result r = method == "GET"     ? client_.Get(path.c_str(), h)
                            : method == "PATCH" ? client_.Patch(path.c_str(), h, text, "application/json")
                                                : client_.Post(path.c_str(), h, text, "application/json");
        if (!r) {
            lastError = httplib::to_string(r.error());
            return {-1, nullptr};
        }
        json j = json::parse(r->body, nullptr, false);
        return {r->status, j};
    }
    std::string Register(const std::string& name) {
        auto [status, j] = Call("POST", "/v1/players", {{"name", name}});
        return status == 201 ? j["token"].get<std::string>() : "";
    }
    long long Post(const json& doc, const std::string& token) {
        auto [status, j] = Call("POST", "/v1/runs", doc, token);
        // The id, minus the status of a refusal, or 0 when nothing answered.
        if (status < 0) return 0;
        return status == 202 ? j["id"].get<long long>() : -status;
    }
    json Settled(long long id) {
        for (int i = 0; i < 400; ++i) {
            auto [status, j] = Call("GET", "/v1/runs/" + std::to_string(id));
            if (status == 200 && j["status"] != "pending") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }
    httplib::Client& client() { return client_; }
    std::string lastError;  // why the last call had no answer

private:
    httplib::Client client_;
};

}  // namespace server_support
