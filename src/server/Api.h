#pragma once
// The HTTP API over a store, with the verification workers behind it.
#include <memory>
#include <string>

#include "server/Settings.h"
#include "server/Store.h"

namespace scores {

class ScoreServer {
public:
    ScoreServer(const Settings& settings, Store& store);
    ~ScoreServer();
    // Binds the address and port (port 0: any free one); returns the port. Throws
    // std::runtime_error when it cannot.
    int Bind();
    void Serve();  // until Stop
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace scores
