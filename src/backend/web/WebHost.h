#pragma once
// The page around the game in a web browser: its storage, its links and its frame clock.
// Web build only; the SDL backend calls these where the native window does its own thing.
#include <functional>
#include <string>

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
// the browser test and for a person at the browser's console. The page also asks for the
// controls on screen (Module.schildwacht.controls()), and for the frame-work timer: while
// Module.schildwacht.timing is set the work of each frame is timed, and when it is cleared
// the mean goes to the log.
void Watch(World& world);

// Script actions asked for from the page (Module.schildwacht.act, for the browser test and a
// person at the console) since the last call: one JSON array, empty when there are none. The
// app applies them at the start of a frame's input phase.
std::string TakeActions();

// Calls TURN once per animation frame of the page until it returns false. Does not return
// to its caller: the browser owns the loop, and the caller's locals stay as they are.
[[noreturn]] void RunEveryFrame(std::function<bool()> turn);

}  // namespace engine::web
