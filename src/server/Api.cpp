// The only file that includes cpp-httplib (a heavy header).
#include "server/Api.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "app/RunDocument.h"
#include "engine/io/Json.h"
#include "server/Tokens.h"
#include "server/Verifier.h"

namespace scores {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxBody = 1 << 20;

// At most `max` events per key in any `window`.
class RateLimit {
public:
    RateLimit(int max, Clock::duration window) : max_(max), window_(window) {}
    bool Allow(const std::string& key) {
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        if (seen_.size() > 100000) Forget(now);
        auto& times = seen_[key];
        while (!times.empty() && now - times.front() >= window_) times.pop_front();
        if (static_cast<int>(times.size()) >= max_) return false;
        times.push_back(now);
        return true;
    }

private:
    void Forget(Clock::time_point now) {
        for (auto it = seen_.begin(); it != seen_.end();)
            it = it->second.empty() || now - it->second.back() >= window_ ? seen_.erase(it) : std::next(it);
    }
    int max_;
    Clock::duration window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> seen_;
};

void Send(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // A reason may quote the bytes a body went wrong at, and those need not be UTF-8.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Fail(httplib::Response& res, int status, const std::string& error) { Send(res, status, {{"error", error}}); }

std::optional<std::int64_t> Id(const std::string& text) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < 1) return std::nullopt;
    return v;
}

thread_local Clock::time_point requestStart;

}  // namespace

struct ScoreServer::Impl {
    Impl(const Settings& s, Store& st)
        : settings(s),
          store(st),
          runLimit(s.runsPerMinute, std::chrono::minutes(1)),
          playerLimit(s.playersPerHour, std::chrono::hours(1)) {
        std::string program = s.verifier;
        if (program.empty()) {
            std::error_code ec;
            program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        }
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        verifier = std::make_unique<Verifier>(store, program, s.assets, WorkerCount(s), WebVerifier{s.webVerifier, s.node});
        const int threads = s.threads > 0 ? s.threads : std::max(8, cores - 1);
        http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        http.set_payload_max_length(kMaxBody);
        http.set_read_timeout(s.readTimeout, 0);
        http.set_write_timeout(s.writeTimeout, 0);
        http.set_keep_alive_timeout(std::min(5, s.readTimeout));
        http.set_socket_options([this](socket_t sock) {
            // Not the library's SO_REUSEPORT: with it a second server on a port in use would
            // share that port with the first, each answering some of the requests, instead of
            // failing to start. SO_REUSEADDR lets a restart bind while old connections linger.
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listening = sock;
        });
        Routes();
    }

    bool OriginAllowed(const std::string& origin) const {
        for (const std::string& o : settings.allowOrigins)
            if (o == "*" || o == origin) return true;
        return false;
    }

    std::optional<Player> Authorised(const httplib::Request& req) {
        const std::string h = req.get_header_value("Authorization");
        if (h.rfind("Bearer ", 0) != 0) return std::nullopt;
        const std::string token = h.substr(7);
        if (token.size() != 64) return std::nullopt;
        const TokenHash t = HashToken(token);
        std::optional<Player> p = store.PlayerByLookup(t.lookup);
        if (!p || !SameHash(p->tokenHash, t.hash)) return std::nullopt;
        return p;
    }

    // The body as JSON, read with the game's limits; nullopt after answering 400.
    std::optional<json> Body(const httplib::Request& req, httplib::Response& res) {
        try {
            return engine::ParseJson(req.body, "body");
        } catch (const engine::JsonError& e) {
            Fail(res, 400, e.what());
            return std::nullopt;
        }
    }

    std::optional<std::string> Name(const json& body, httplib::Response& res) {
        if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
            Fail(res, 400, "the body is {\"name\": NAME}");
            return std::nullopt;
        }
        const std::string name = body["name"].get<std::string>();
        if (auto problem = NameProblem(name)) {
            Fail(res, 400, *problem);
            return std::nullopt;
        }
        return name;
    }

    void Routes() {
        http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            requestStart = Clock::now();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            const std::string origin = req.get_header_value("Origin");
            if (!origin.empty() && OriginAllowed(origin)) {
                res.set_header("Access-Control-Allow-Origin", origin);
                res.set_header("Vary", "Origin");
            }
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            Fail(res, res.status, res.status == 413 ? "the body is too large (1 MB at most, sent as application/json)"
                                  : res.status == 404 ? "not found"
                                                      : "the request failed");
        });
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
            std::string what = "internal error";
            try {
                std::rethrow_exception(e);
            } catch (const StoreError& x) {
                std::fprintf(stderr, "schildwacht-scores: %s\n", x.what());
                what = "storage does not answer";
            } catch (const std::exception& x) {
                std::fprintf(stderr, "schildwacht-scores: %s\n", x.what());
            }
            Fail(res, 500, what);
        });
        // Method, path, status and milliseconds: no header, query or body, so never a token.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
            std::fprintf(stderr, "%s %s %d %.1f ms\n", req.method.c_str(), req.path.c_str(), res.status, ms);
        });

        http.Options(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string origin = req.get_header_value("Origin");
            if (origin.empty() || !OriginAllowed(origin)) return Fail(res, 403, "origin not allowed");
            res.status = 204;
            res.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
            res.set_header("Access-Control-Max-Age", "600");
        });

        http.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
            if (store.Healthy()) Send(res, 200, {{"status", "ok"}});
            else Fail(res, 503, "storage does not answer");
        });

        http.Post("/v1/players", [this](const httplib::Request& req, httplib::Response& res) {
            auto body = Body(req, res);
            if (!body) return;
            auto name = Name(*body, res);
            if (!name) return;
            if (!playerLimit.Allow(req.remote_addr)) return Fail(res, 429, "too many new players from this address");
            const std::string token = NewToken();
            const TokenHash h = HashToken(token);
            const auto id = store.CreatePlayer(*name, h.lookup, h.hash);
            if (!id) return Fail(res, 409, "the name is taken");
            Send(res, 201, {{"id", *id}, {"token", token}});
        });

        http.Post("/v1/players/me/token", [this](const httplib::Request& req, httplib::Response& res) {
            auto p = Authorised(req);
            if (!p) return Fail(res, 401, "a valid token is needed");
            const std::string token = NewToken();
            const TokenHash h = HashToken(token);
            store.SetToken(p->id, h.lookup, h.hash);
            Send(res, 200, {{"id", p->id}, {"token", token}});
        });

        http.Patch("/v1/players/me", [this](const httplib::Request& req, httplib::Response& res) {
            auto p = Authorised(req);
            if (!p) return Fail(res, 401, "a valid token is needed");
            auto body = Body(req, res);
            if (!body) return;
            auto name = Name(*body, res);
            if (!name) return;
            if (!store.Rename(p->id, *name)) return Fail(res, 409, "the name is taken");
            Send(res, 200, {{"id", p->id}, {"name", *name}});
        });

        http.Post("/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
            auto p = Authorised(req);
            if (!p) return Fail(res, 401, "a valid token is needed");
            if (!runLimit.Allow(std::to_string(p->id))) return Fail(res, 429, "too many runs from this player");
            auto body = Body(req, res);
            if (!body) return;
            app::RunDocument run;
            try {
                run = app::ParseRunDocument(*body);
            } catch (const std::invalid_argument& e) {
                return Fail(res, 400, e.what());
            }
            const std::int64_t id = store.AddRun({p->id, run.level, run.difficulty, run.timeMs, body->dump()});
            verifier->Wake();
            Send(res, 202, {{"id", id}, {"status", "pending"}});
        });

        http.Get(R"(/v1/runs/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const auto id = Id(req.matches[1]);
            const auto run = id ? store.Run(*id) : std::nullopt;
            if (!run) return Fail(res, 404, "no such run");
            Send(res, 200,
                 {{"id", run->id},
                  {"status", run->status},
                  {"reason", run->reason ? json(*run->reason) : json(nullptr)},
                  {"level", run->level},
                  {"difficulty", run->difficulty},
                  {"timeMs", run->timeMs},
                  {"player", run->player}});
        });

        http.Get(R"(/v1/runs/([^/]+)/replay)", [this](const httplib::Request& req, httplib::Response& res) {
            const auto id = Id(req.matches[1]);
            const auto doc = id ? store.Document(*id) : std::nullopt;
            if (!doc) return Fail(res, 404, "no such run");
            res.status = 200;
            res.set_content(*doc, "application/json");
        });

        http.Get(R"(/v1/leaderboards/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const auto level = Id(req.matches[1]);
            if (!level || *level > 1000) return Fail(res, 404, "no such level");
            int difficulty = 0, limit = 10;
            if (req.has_param("difficulty")) {
                const auto d = Id(req.get_param_value("difficulty"));
                if (!d || *d > 3) return Fail(res, 400, "difficulty is 1, 2 or 3");
                difficulty = static_cast<int>(*d);
            }
            if (req.has_param("limit")) {
                const auto l = Id(req.get_param_value("limit"));
                if (!l || *l > 100) return Fail(res, 400, "limit is 1 to 100");
                limit = static_cast<int>(*l);
            }
            json entries = json::array();
            int rank = 0;
            for (const BoardEntry& e : store.Board(static_cast<int>(*level), difficulty, limit))
                entries.push_back({{"rank", ++rank},
                                   {"player", e.player},
                                   {"timeMs", e.timeMs},
                                   {"difficulty", e.difficulty},
                                   {"runId", e.runId}});
            Send(res, 200, {{"level", *level}, {"entries", entries}});
        });
    }

    Settings settings;
    Store& store;
    RateLimit runLimit, playerLimit;
    std::unique_ptr<Verifier> verifier;
    httplib::Server http;
    int listening = -1;  // the socket last made to listen on
};

ScoreServer::ScoreServer(const Settings& settings, Store& store) : impl_(std::make_unique<Impl>(settings, store)) {}

ScoreServer::~ScoreServer() {
    Stop();
    impl_->verifier->Stop();
}

int ScoreServer::Bind() {
    const Settings& s = impl_->settings;
    int port = s.port;
    if (port == 0) {
        port = impl_->http.bind_to_any_port(s.listen);
        if (port < 0) throw std::runtime_error("cannot listen on " + s.listen);
    } else if (!impl_->http.bind_to_port(s.listen, s.port)) {
        throw std::runtime_error("cannot listen on " + s.listen + ":" + std::to_string(s.port));
    }
    // The library listens with a backlog of 5: a burst of new connections beyond that waits
    // for the client's SYN to be sent again, a second or more. Listening again raises it.
    if (impl_->listening >= 0) ::listen(impl_->listening, SOMAXCONN);
    return port;
}

void ScoreServer::Serve() { impl_->http.listen_after_bind(); }

void ScoreServer::Stop() {
    if (impl_->http.is_running()) impl_->http.stop();
}

}  // namespace scores
