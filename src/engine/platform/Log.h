#pragma once
// The platform log: information and error lines. Listeners (the headless trace) see every line.
#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Info, Error };

void Info(std::string_view text);
void Error(std::string_view text);

using Listener = std::function<void(Level, const std::string&)>;
// Returns an id for RemoveListener.
int AddListener(Listener listener);
void RemoveListener(int id);

// TEXT cut to MAX characters with every control character shown as '?': a name or key read from
// a file or an address must not start a fake log line.
std::string Printable(std::string_view text, size_t max = 200);

// Console output on or off (tests and the headless runner keep the console quiet).
void SetConsole(bool on);

}  // namespace engine::log
