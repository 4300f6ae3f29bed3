// The web build's transport: the browser's fetch, called from the page's thread. Its answers
// arrive between two frames, one request at a time and in order, as the native transport's do.
// The server must allow the page's origin (schildwacht-scores --allow-origin).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <deque>
#include <map>

#include "engine/platform/HttpTransport.h"

namespace engine::platform {
namespace {

class FetchTransport;
// The transports by id, so an answer that arrives after its transport is gone is dropped.
std::map<int, FetchTransport*>& Transports() {
    static std::map<int, FetchTransport*> all;
    return all;
}

}  // namespace
}  // namespace engine::platform

extern "C" {
char* schildwacht_fetch_space(int which, int bytes);
void schildwacht_fetch_answered(int transport, int status, const char* body, const char* error);
}

// Starts one fetch; its end calls schildwacht_fetch_answered with the status (0 for no answer),
// the body's text and, for no answer, why. The same 10 s the native transport waits at most.
EM_JS(void, schildwacht_fetch, (int transport, const char* url, const char* method, const char* body, const char* token), {
    var answer = function(status, text, error) {
        // Buffers of the game hold the texts while the answer is read.
        var put = function(which, s) {
            var n = lengthBytesUTF8(s) + 1;
            var p = _schildwacht_fetch_space(which, n);
            stringToUTF8(s, p, n);
            return p;
        };
        var b = put(0, text), e = put(1, error);
        _schildwacht_fetch_answered(transport, status, b, e);
    };
    if (typeof fetch !== "function") { answer(0, "", "no fetch in this browser"); return; }
    var headers = {};
    var b = UTF8ToString(body), t = UTF8ToString(token);
    if (b.length) headers["Content-Type"] = "application/json";
    if (t.length) headers["Authorization"] = "Bearer " + t;
    var abort = typeof AbortController === "function" ? new AbortController() : null;
    var timer = abort ? setTimeout(function() { abort.abort(); }, 10000) : 0;
    var status = 0;
    fetch(UTF8ToString(url), {method: UTF8ToString(method), headers: headers, body: b.length ? b : undefined,
                              cache: "no-store", signal: abort ? abort.signal : undefined})
        .then(function(r) { status = r.status; return r.text(); })
        .then(function(text) { clearTimeout(timer); answer(status, text, ""); },
              function(err) {
                  clearTimeout(timer);
                  answer(0, "", abort && abort.signal.aborted ? "no answer within 10 s" : String(err && err.message || err));
              });
});

namespace engine::platform {
namespace {

class FetchTransport : public HttpTransport {
public:
    explicit FetchTransport(std::string server) : server_(std::move(server)), id_(++lastId_) { Transports()[id_] = this; }
    ~FetchTransport() override { Transports().erase(id_); }

    void Send(HttpRequest request, Answer answer) override {
        waiting_.emplace_back(std::move(request), std::move(answer));
        if (waiting_.size() == 1) Start();
    }

    void Answered(HttpResponse response) {
        if (waiting_.empty()) return;
        Answer answer = std::move(waiting_.front().second);
        waiting_.pop_front();
        // The next one is on its way before this answer runs (which may send more).
        if (!waiting_.empty()) Start();
        answer(std::move(response));
    }

private:
    void Start() {
        const HttpRequest& r = waiting_.front().first;
        schildwacht_fetch(id_, (server_ + r.path).c_str(), r.method.c_str(), r.body.c_str(), r.token.c_str());
    }

    std::string server_;
    int id_;
    static inline int lastId_ = 0;
    // The request on its way first, then those after it.
    std::deque<std::pair<HttpRequest, Answer>> waiting_;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& server, std::string* error) {
    if (server.rfind("http://", 0) != 0 && server.rfind("https://", 0) != 0) {
        if (error) *error = "the server address must begin with http:// or https://";
        return nullptr;
    }
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return std::make_unique<FetchTransport>(std::move(base));
}

}  // namespace engine::platform

extern "C" EMSCRIPTEN_KEEPALIVE char* schildwacht_fetch_space(int which, int bytes) {
    static std::string space[2];
    std::string& s = space[which == 0 ? 0 : 1];
    s.assign(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    return s.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void schildwacht_fetch_answered(int transport, int status, const char* body,
                                                                const char* error) {
    using namespace engine::platform;
    auto it = Transports().find(transport);
    if (it == Transports().end()) return;
    HttpResponse r;
    r.status = status;
    r.body = body;
    if (status == 0) r.error = error;
    it->second->Answered(std::move(r));
}
#endif
