#include "app/Trace.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace app {

using nlohmann::json;

Trace::~Trace() {
    if (file_) std::fclose(file_);
}

void Trace::Open(const std::string& path) {
    // Binary mode keeps line endings the same on each platform.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) throw std::invalid_argument("cannot write trace file " + path);
}

json Trace::Tidy(const json& v) {
    if (v.is_number_float()) {
        const double d = v.get<double>();
        const float f = static_cast<float>(d);
        // Only values a float holds exactly are shortened: 0.30000001192092896 becomes 0.3, while
        // the double 0.1 stays as it is.
        if (static_cast<double>(f) == d) {
            char buf[32];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
            if (ec == std::errc()) return std::strtod(std::string(buf, end).c_str(), nullptr);
        }
        return v;
    }
    if (v.is_array()) {
        json a = json::array();
        for (auto& e : v) a.push_back(Tidy(e));
        return a;
    }
    if (v.is_object()) {
        json o = json::object();
        for (auto& [k, e] : v.items()) o[k] = Tidy(e);
        return o;
    }
    return v;
}

namespace {
// A log line may quote bytes that are not UTF-8 (a damaged file's parse error does): they are
// written as U+FFFD rather than ending the run with the dump's exception.
std::string Dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

void Trace::Write(double t, long long frame, json body) {
    if (!file_) return;
    // t and frame first, then the body's own keys.
    std::string line = "{\"t\":" + Dump(json(std::round(t * 1e6) / 1e6)) + ",\"frame\":" + std::to_string(frame);
    for (auto& [k, v] : body.items()) line += "," + Dump(json(k)) + ":" + Dump(Tidy(v));
    line += "}\n";
    std::fputs(line.c_str(), file_);
}

}  // namespace app
