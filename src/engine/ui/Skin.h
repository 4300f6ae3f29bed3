#pragma once
// The one look of the menus: rounded panels with a rim and a drop shadow, and button faces that
// show whether they are pressed or hold the keyboard and pad focus. Each piece is baked once
// into a texture at its size (and its colour and state), so a frame draws a panel or a button
// with one call; a backend that bakes nothing gets plain rectangles.
#include <string>

#include "engine/Math.h"
#include "engine/render/Renderer.h"

namespace engine {
struct SpriteShape;
}

namespace engine::ui {

class Button;

enum class ButtonLook { Normal, Focused, Pressed, Disabled };

// What a button shows: disabled over pressed over focused. focused: it holds the menu focus
// and keys or a pad are in use.
ButtonLook LookOf(const Button& b, bool focused);

namespace skin {
constexpr float kPanelRadius = 18;   // canvas units
constexpr float kButtonRadius = 14;
constexpr float kDepth = 5;          // a button's front edge below its face
constexpr float kShadow = 10;        // how far a shadow spreads
constexpr Color kFocusRing{1.0f, 0.82f, 0.4f, 1};
// Title text: its drop shadow, as a fraction of the font size.
constexpr float kTitleShadow = 0.06f;
constexpr Color kTitleShadowColor{0, 0, 0, 0.55f};
}  // namespace skin

// Draws a rounded panel over s (output pixels); unit: pixels per canvas unit.
void DrawPanel(Renderer& r, const Rect& s, Color fill, float unit);
// Draws a button face over s in its look; unit: pixels per canvas unit.
void DrawButtonFace(Renderer& r, const Rect& s, Color fill, ButtonLook look, float unit);
// Where a button's label and icon sit in its look: a pressed face sinks by its depth.
Rect FaceContent(const Rect& s, ButtonLook look, float unit);
// A slider's track: a rounded bar, its ends round.
void DrawTrack(Renderer& r, const Rect& s, Color c, float unit);
// A sprite shape stretched over s, baked once at that size and tinted.
void DrawShapeBaked(Renderer& r, const SpriteShape& shape, const std::string& name, const Rect& s, Color tint,
                    float unit);

// A rounded rectangle with smooth corners, for bakes: a span a row and a few blended pixels at
// the corners, so each pixel is covered once.
void FillRoundedRect(Renderer& r, const Rect& s, float radius, Color c);

}  // namespace engine::ui
