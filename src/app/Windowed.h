#pragma once
#include <string>

#include "app/Args.h"

namespace app {

// The game in a window, with what the app adds there: the bot (--autopilot), a recording of
// the player's inputs (--record), a trace (--trace) and a stop after --seconds.
int RunWindowedGame(const Args& args, const std::string& assetRoot);

}  // namespace app
