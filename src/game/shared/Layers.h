#pragma once
// Physics layers, tags and scene indexes the game's components compare against.
namespace game {

namespace layers {
inline constexpr int Shield = 3;
inline constexpr int Wall = 6;
inline constexpr int Player = 7;
inline constexpr int EnemyBullet = 9;
inline constexpr int Enemy = 10;
inline constexpr int Boss = 11;
}  // namespace layers

inline constexpr const char* kBombBugTag = "BombBug";

namespace scenes {
inline constexpr int MainMenu = 0;
inline constexpr int FirstLevel = 1;
inline constexpr int BossLevel = 5;  // also the last scene of the build
}  // namespace scenes

}  // namespace game
