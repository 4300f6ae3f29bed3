#pragma once
// Opens a web address in the user's browser through the system's opener (xdg-open on Linux,
// open on macOS), started directly with an argument vector: no shell ever sees the address.
// Only http:// and https:// addresses are opened; anything else is refused with an error line.
// It never waits for the opener: the child is reaped in the background, so none is left behind.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// True when it started the opener (not whether a page appeared).
bool OpenUrl(const std::string& url);

namespace platform {

// An http:// or https:// address (scheme in any letter case) with a host part and no spaces
// or control characters.
bool IsWebAddress(std::string_view url);

// The opener's command line for a web address.
std::vector<std::string> OpenerCommand(const std::string& url);

// Starts argv[0] (searched in PATH) with the given arguments, detached: returns whether it
// started; the child is reaped when it ends, never waited for here.
bool SpawnDetached(const std::vector<std::string>& argv);

// Replaces how OpenUrl starts the opener (tests); an empty function restores SpawnDetached.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;
void SetSpawner(Spawner spawner);

}  // namespace platform
}  // namespace engine
