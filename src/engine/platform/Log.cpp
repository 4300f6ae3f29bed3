#include "engine/platform/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <map>

namespace engine::log {
namespace {

struct State {
    std::map<int, Listener> listeners;
    int nextId = 1;
    bool console = true;
    std::shared_ptr<spdlog::logger> logger = spdlog::stderr_color_mt("schildwacht");
};

State& state() {
    static State s;
    return s;
}

void write(Level level, std::string_view text) {
    State& s = state();
    if (s.console) {
        if (level == Level::Error) s.logger->error("{}", text);
        else s.logger->info("{}", text);
    }
    const std::string line(text);
    // Copy so a listener may remove itself while being called.
    auto listeners = s.listeners;
    // A listener removed by another during this pass still gets this line, as the loop runs over
    // the copy.
    for (auto& [id, l] : listeners) l(level, line);
}

}  // namespace

void Info(std::string_view text) { write(Level::Info, text); }
void Error(std::string_view text) { write(Level::Error, text); }

int AddListener(Listener listener) {
    State& s = state();
    const int id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void RemoveListener(int id) { state().listeners.erase(id); }

void SetConsole(bool on) { state().console = on; }

std::string Printable(std::string_view text, size_t max) {
    std::string out(text.substr(0, max));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace engine::log
