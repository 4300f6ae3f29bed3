#pragma once
// How the online games service reaches its server: one request out, its status and body back
// later. The native build sends with cpp-httplib on a thread of its own (HttplibTransport.cpp,
// the only file that includes it); the web build hands the request to the browser's fetch
// (FetchTransport.cpp), whose answer comes on the page's thread between two frames. Either way
// Send returns at once, so no frame waits for the network.
#include <functional>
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
    using Answer = std::function<void(HttpResponse)>;
    virtual ~HttpTransport() = default;
    // Starts REQUEST; ANSWER is called once with its response, on whichever thread the
    // transport answers on. Requests are answered in the order they were sent. Once the
    // transport is destroyed no answer is called any more.
    virtual void Send(HttpRequest request, Answer answer) = 0;
};

// A transport to SERVER ("http://host:port" or "https://host"); null, with the reason in
// *error, when the address cannot be used.
std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& server, std::string* error);

}  // namespace engine::platform
