#pragma once
// The headless trace: one JSON object per line, numbers written as short as they round-trip.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace app {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Throws std::invalid_argument when the file cannot be written.
    void Open(const std::string& path);
    bool open() const { return file_ != nullptr; }
    void Write(double t, long long frame, nlohmann::json body);

    // Floats that came from single precision print as the float would, 0.3 not 0.30000001192092896.
    static nlohmann::json Tidy(const nlohmann::json& v);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace app
