#pragma once
// Mirrors a UI tree left for right: every element below root takes its mirror place (anchors,
// pivot and position flipped about the vertical middle of its parent) and texts swap left and
// right alignment. Doing it twice restores the tree. The left-handed layout is this mirror.
namespace engine {
class GameObject;
}

namespace engine::ui {

void MirrorHorizontally(GameObject& root);

}  // namespace engine::ui
