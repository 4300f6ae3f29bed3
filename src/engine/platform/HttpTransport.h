#pragma once
// How the online games service reaches its server: one request in, the status and body out.
// The native build sends it with cpp-httplib (HttplibTransport.cpp, the only file that
// includes it); the web build puts the browser's fetch behind the same interface. Send is
// called on the service's worker thread and may block.
#include <memory>
#include <string>

namespace engine::platform {

struct HttpRequest {
    std::string method;  // "GET", "POST", "PATCH"
    std::string path;    // "/v1/players"
    std::string body;    // JSON, or empty
    std::string token;   // sent as "Authorization: Bearer TOKEN" when not empty
};

struct HttpResponse {
    int status = 0;      // 0: no answer (no connection, a timeout)
    std::string body;
    std::string error;   // when status is 0: why
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse Send(const HttpRequest& request) = 0;
};

// A transport to SERVER ("http://host:port" or "https://host"); null, with the reason in
// *error, when the address cannot be used.
std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& server, std::string* error);

}  // namespace engine::platform
