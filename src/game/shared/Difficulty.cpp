/*
 * Maps a stored difficulty to its label and builds per-level preference keys: "isDone" with index
 * 2 gives "isDone2".
 */
#include "game/shared/Difficulty.h"

namespace game {

const char* DifficultyLabel(int value) {
    switch (value) {
        case Simple: return "simple";
        case Normal: return "normal";
        case Nightmare: return "nightmare";
        default: return nullptr;
    }
}

std::string LevelKey(std::string_view prefix, int buildIndex) {
    std::string key(prefix);
    key += std::to_string(buildIndex);
    return key;
}

}  // namespace game
