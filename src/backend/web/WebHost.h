#pragma once
// The page around the game in a web browser: its storage, its links and its frame clock.
// Web build only; the SDL backend calls these where the native window does its own thing.
#include <functional>

namespace engine {
class World;
}

namespace engine::web {

// Once, before the first scene: every crash-safe write is followed by persisting the page's
// storage, and web links open through the browser instead of a system opener.
void Start();

// True while the page holds the game: a portrait screen behind its "turn your phone" hint.
bool PageHolds();

// After every turn of the loop the page finds the game's state in Module.schildwacht.state
// (scene, the player's place, the player's shots, the shield, the last button clicked), for
// the browser test and for a person at the browser's console.
void Watch(World& world);

// Calls TURN once per animation frame of the page until it returns false. Does not return
// to its caller: the browser owns the loop, and the caller's locals stay as they are.
[[noreturn]] void RunEveryFrame(std::function<bool()> turn);

}  // namespace engine::web
