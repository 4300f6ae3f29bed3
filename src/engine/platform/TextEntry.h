#pragma once
// Typed text for a screen that asks for a word (the leaderboard screen's player name). The
// screen turns entry on; the backend then shows the system's text input (SDL's, or a phone's
// keyboard) and hands over what was typed, as UTF-8, before each frame.
#include <string>

namespace engine::platform {

void StartTextEntry();
void StopTextEntry();
bool TextEntryWanted();
// The backend: what was typed since the last TakeTypedText.
void AddTypedText(const std::string& utf8);
std::string TakeTypedText();

}  // namespace engine::platform
