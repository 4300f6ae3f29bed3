#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/platform/HttpTransport.h"

namespace engine::platform {
namespace {

// cpp-httplib blocks: its requests go one after another on a worker thread.
class HttplibTransport : public HttpTransport {
public:
    explicit HttplibTransport(const std::string& server) : client_(server) {
        client_.set_connection_timeout(3);
        client_.set_read_timeout(10);
        client_.set_write_timeout(10);
        if (client_.is_valid()) worker_ = std::thread([this] { Work(); });
    }
    ~HttplibTransport() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }
    bool valid() const { return client_.is_valid(); }

    void Send(HttpRequest request, Answer answer) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace_back(std::move(request), std::move(answer));
        }
        wake_.notify_one();
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            auto [request, answer] = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            HttpResponse response = SendNow(request);
            answer(std::move(response));
            lock.lock();
        }
    }

    HttpResponse SendNow(const HttpRequest& r) {
        httplib::Headers headers;
        if (!r.token.empty()) headers.emplace("Authorization", "Bearer " + r.token);
        httplib::Result result = r.method == "GET"     ? client_.Get(r.path, headers)
                                 : r.method == "PATCH" ? client_.Patch(r.path, headers, r.body, "application/json")
                                                       : client_.Post(r.path, headers, r.body, "application/json");
        HttpResponse out;
        if (!result) {
            out.error = httplib::to_string(result.error());
            return out;
        }
        out.status = result->status;
        out.body = result->body;
        return out;
    }

    httplib::Client client_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<HttpRequest, Answer>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& server, std::string* error) {
    if (server.rfind("http://", 0) != 0 && server.rfind("https://", 0) != 0) {
        if (error) *error = "the server address must begin with http:// or https://";
        return nullptr;
    }
    auto t = std::make_unique<HttplibTransport>(server);
    if (!t->valid()) {
        if (error) *error = "the server address cannot be used";
        return nullptr;
    }
    return t;
}

}  // namespace engine::platform
