#include <httplib.h>

#include "engine/platform/HttpTransport.h"

namespace engine::platform {
namespace {

class HttplibTransport : public HttpTransport {
public:
    explicit HttplibTransport(const std::string& server) : client_(server) {
        client_.set_connection_timeout(3);
        client_.set_read_timeout(10);
        client_.set_write_timeout(10);
    }
    bool valid() const { return client_.is_valid(); }

    HttpResponse Send(const HttpRequest& r) override {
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

private:
    httplib::Client client_;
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
