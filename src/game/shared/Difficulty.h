#pragma once
// The stored-preference keys the game uses and the three difficulty levels.
#include <string>
#include <string_view>

namespace game {

// Every key the game reads or writes. The last two are prefixes: see LevelKey.
inline constexpr const char* kDifficultyKey = "Difficulty";        // int, a Difficulty value
inline constexpr const char* kDifficultySetKey = "DifficultySet";  // int, presence only
inline constexpr const char* kCurrentLevelKey = "CurrentLevel";    // int, build index
inline constexpr const char* kCompletedGameKey = "CompletedGame";  // int, 1 = show credits
inline constexpr const char* kHighscorePrefix = "Highscore";       // float, best time
inline constexpr const char* kIsDonePrefix = "isDone";             // int, 1 = level finished

// Stored under kDifficultyKey. An absent key reads 0, which is no difficulty.
enum Difficulty : int { Simple = 1, Normal = 2, Nightmare = 3 };

// "simple", "normal", "nightmare"; nullptr for any other value.
const char* DifficultyLabel(int value);

// A per-scene key: the prefix followed by the plain decimal build index ("Highscore3").
std::string LevelKey(std::string_view prefix, int buildIndex);

// Picks the tuning value for the stored difficulty. Any other stored value (0 when the
// key is absent) leaves inUse as it was.
template <class T>
void SelectByDifficulty(int stored, T& inUse, const T& simple, const T& normal, const T& nightmare) {
    switch (stored) {
        case Simple: inUse = simple; break;
        case Normal: inUse = normal; break;
        case Nightmare: inUse = nightmare; break;
        default: break;
    }
}

}  // namespace game
