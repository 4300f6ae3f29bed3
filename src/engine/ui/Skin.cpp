#include "engine/ui/Skin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/SpriteShape.h"
#include "engine/ui/Button.h"

namespace engine::ui {

ButtonLook LookOf(const Button& b, bool focused) {
    if (!b.interactable) return ButtonLook::Disabled;
    if (b.pressed()) return ButtonLook::Pressed;
    return focused ? ButtonLook::Focused : ButtonLook::Normal;
}

namespace {

Color Opaque(Color c) { return {c.r, c.g, c.b, 1}; }
Color Scaled(Color c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
Color Toward(Color c, Color to, float t) {
    return {c.r + (to.r - c.r) * t, c.g + (to.g - c.g) * t, c.b + (to.b - c.b) * t, c.a};
}
Rect Grown(const Rect& s, float by) { return {s.x - by, s.y - by, s.w + 2 * by, s.h + 2 * by}; }

std::string Hex(Color c) {
    char buf[16];
    auto b = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return buf;
}

int Px(float v) { return static_cast<int>(std::lround(v)); }

// A soft blot the shape of the rectangle, stacked from faint grown copies.
void SoftShadow(Renderer& r, const Rect& s, float radius, float spread, float alpha) {
    constexpr int kLayers = 5;
    for (int k = 0; k < kLayers; ++k) {
        const float e = spread * (1.0f - static_cast<float>(k) / kLayers);
        FillRoundedRect(r, Grown(s, e), radius + e, {0, 0, 0, alpha});
    }
}

// Pieces are baked at a scale rounded up to a quarter pixel per canvas unit and stretched to the
// actual one: a window dragged through many sizes reuses a handful of bakes instead of baking
// every piece again at each.
float BakeScale(float unit) { return std::max(0.25f, std::ceil(unit * 4 - 0.001f) / 4); }

// The piece baked at its size with a margin round it (canvas units) for the shadow, drawn over s
// grown by it; bake gets the piece's rectangle in the image and the image's pixels per unit.
template <class Bake>
bool DrawWithMargin(Renderer& r, const std::string& key, const Rect& s, float unit, float margin, Color tint,
                    const Bake& bake) {
    const float q = BakeScale(unit), k = unit > 0 ? q / unit : 1;
    const int w = std::max(1, Px(s.w * k)), h = std::max(1, Px(s.h * k)), m = std::max(1, Px(margin * q));
    const std::string sized = key + ":" + std::to_string(Px(q * 4)) + ":" + std::to_string(w) + "x" +
                              std::to_string(h) + "+" + std::to_string(m);
    const float mx = m / k;
    const float x0 = s.x - mx, y0 = s.y - mx, x1 = s.x + s.w + mx, y1 = s.y + s.h + mx;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const Rect inner{static_cast<float>(m), static_cast<float>(m), static_cast<float>(w), static_cast<float>(h)};
    return r.DrawBaked(sized, {static_cast<float>(w + 2 * m), static_cast<float>(h + 2 * m)},
                       [&](Renderer& baker) { bake(baker, inner, q); }, corners, tint);
}

float DepthPx(float unit) { return std::max(2.0f, std::round(skin::kDepth * unit)); }
// The depth of a face baked at BakeScale, as it shows at unit.
float DepthShown(float unit) { return DepthPx(BakeScale(unit)) * unit / BakeScale(unit); }

}  // namespace

void FillRoundedRect(Renderer& r, const Rect& s, float radius, Color c) {
    const int x0 = Px(s.x), y0 = Px(s.y), x1 = Px(s.x + s.w), y1 = Px(s.y + s.h);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || c.a <= 0) return;
    const float rad = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
    const int band = static_cast<int>(std::ceil(rad));
    if (h - 2 * band > 0) r.FillRect({float(x0), float(y0 + band), float(w), float(h - 2 * band)}, c);
    for (int j = 0; j < band; ++j) {
        const int rows[2] = {y0 + j, y1 - 1 - j};
        const float dy = std::max(0.0f, rad - (j + 0.5f));
        int full = band;  // the first column the row covers whole
        for (int i = 0; i < band; ++i) {
            const float dx = std::max(0.0f, rad - (i + 0.5f));
            if (rad - std::hypot(dx, dy) + 0.5f >= 1.0f) {
                full = i;
                break;
            }
        }
        for (int k = 0; k < 2; ++k) {
            if (k == 1 && rows[1] <= rows[0]) break;  // the top and bottom bands meet
            const float y = static_cast<float>(rows[k]);
            if (w - 2 * full > 0) r.FillRect({float(x0 + full), y, float(w - 2 * full), 1}, c);
            for (int i = 0; i < full; ++i) {
                const float dx = std::max(0.0f, rad - (i + 0.5f));
                const float cover = std::clamp(rad - std::hypot(dx, dy) + 0.5f, 0.0f, 1.0f);
                if (cover <= 0) continue;
                const Color edge{c.r, c.g, c.b, c.a * cover};
                r.FillRect({float(x0 + i), y, 1, 1}, edge);
                if (x1 - 1 - i > x0 + i) r.FillRect({float(x1 - 1 - i), y, 1, 1}, edge);
            }
        }
    }
}

void DrawPanel(Renderer& r, const Rect& s, Color fill, float unit) {
    const Color body = Opaque(fill);
    const bool baked = DrawWithMargin(r, "ui-panel:" + Hex(body), s, unit, skin::kShadow * 1.6f, {1, 1, 1, fill.a},
                                      [&](Renderer& b, const Rect& face, float q) {
                                          const float radius = skin::kPanelRadius * q, spread = skin::kShadow * q;
                                          const float rim = std::max(1.0f, std::round(2 * q));
                                          SoftShadow(b, {face.x, face.y + spread * 0.5f, face.w, face.h}, radius, spread,
                                                     0.09f);
                                          FillRoundedRect(b, face, radius, Toward(body, Color::White(), 0.16f));
                                          FillRoundedRect(b, Grown(face, -rim), radius - rim, body);
                                      });
    if (!baked) r.FillRect(s, fill);
}

Rect FaceContent(const Rect& s, ButtonLook look, float unit) {
    const float d = DepthShown(unit);
    if (look == ButtonLook::Pressed) return {s.x, s.y + d, s.w, s.h - d};
    return {s.x, s.y, s.w, s.h - d};
}

void DrawButtonFace(Renderer& r, const Rect& s, Color fill, ButtonLook look, float unit) {
    const Color body = Opaque(fill);
    const char* name = look == ButtonLook::Pressed ? "pressed" : look == ButtonLook::Focused ? "focused" : "normal";
    const Color tint{1, 1, 1, fill.a * (look == ButtonLook::Disabled ? 0.5f : 1.0f)};
    const std::string key = std::string("ui-button:") + name + ":" + Hex(body);
    const bool baked =
        DrawWithMargin(r, key, s, unit, skin::kShadow * 0.6f + 8, tint, [&](Renderer& b, const Rect& all, float q) {
            const float radius = skin::kButtonRadius * q, spread = skin::kShadow * q * 0.6f, d = DepthPx(q);
            const float ring = std::max(2.0f, std::round(3 * q)), gap = std::max(1.0f, std::round(2 * q));
            const Rect up{all.x, all.y, all.w, all.h - d};       // the face at rest
            const Rect down{all.x, all.y + d, all.w, all.h - d};  // pressed flat
            if (look == ButtonLook::Pressed) {
                SoftShadow(b, down, radius, spread * 0.4f, 0.08f);
                FillRoundedRect(b, down, radius, Scaled(body, 0.5f));
                FillRoundedRect(b, Grown(down, -1), radius - 1, Scaled(body, 0.8f));
                return;
            }
            SoftShadow(b, {all.x, all.y + d * 0.5f, all.w, all.h}, radius, spread, 0.08f);
            if (look == ButtonLook::Focused) {
                FillRoundedRect(b, Grown(all, ring + gap), radius + ring + gap, skin::kFocusRing);
                FillRoundedRect(b, Grown(all, gap), radius + gap, {0.04f, 0.05f, 0.07f, 1});
            }
            const Color face = look == ButtonLook::Focused ? Toward(body, Color::White(), 0.14f) : body;
            FillRoundedRect(b, down, radius, Scaled(body, 0.55f));  // the front edge below the face
            FillRoundedRect(b, up, radius, face);
            const float lit = std::max(1.0f, std::round(2 * q));
            b.FillRect({up.x + radius, up.y + lit, up.w - 2 * radius, lit}, {1, 1, 1, 0.28f});
        });
    if (!baked) r.FillRect(s, look == ButtonLook::Pressed ? Scaled(fill, 0.8f) : fill);
}

void DrawTrack(Renderer& r, const Rect& s, Color c, float unit) {
    const bool baked = DrawWithMargin(r, "ui-track:" + Hex(c), s, unit, 1, {1, 1, 1, c.a},
                                      [&](Renderer& b, const Rect& bar, float) {
                                          FillRoundedRect(b, bar, bar.h * 0.5f, Opaque(c));
                                      });
    if (!baked) r.FillRect(s, c);
}

void DrawShapeBaked(Renderer& r, const SpriteShape& shape, const std::string& name, const Rect& s, Color tint,
                    float unit) {
    const float q = BakeScale(unit), k = unit > 0 ? q / unit : 1;
    const int w = std::max(1, Px(s.w * k)), h = std::max(1, Px(s.h * k));
    const std::string key = "ui-shape:" + name + ":" + std::to_string(w) + "x" + std::to_string(h);
    const Vec2 corners[4] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x + s.w, s.y + s.h}, {s.x, s.y + s.h}};
    const bool baked = r.DrawBaked(
        key, {float(w), float(h)},
        [&](Renderer& b) { DrawSpriteShape(b, shape, {{w * 0.5f, h * 0.5f}, {float(w), 0}, {0, -float(h)}}, Color::White()); },
        corners, tint);
    if (!baked) DrawSpriteShape(r, shape, {{s.x + s.w * 0.5f, s.y + s.h * 0.5f}, {s.w, 0}, {0, -s.h}}, tint);
}

}  // namespace engine::ui
