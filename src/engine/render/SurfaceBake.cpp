#include "engine/render/SurfaceBake.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace engine {
namespace {

uint32_t Hash(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}
uint32_t HashOf(const std::string& s) {
    uint32_t h = 2166136261U;
    for (unsigned char c : s) h = (h ^ c) * 16777619U;
    return h;
}
// 0..1 for a cell of the grid.
float Noise(uint32_t seed, int x, int y, int salt) {
    return static_cast<float>(Hash(seed ^ Hash(static_cast<uint32_t>(x) * 73856093U ^ static_cast<uint32_t>(y) * 19349663U ^
                                              static_cast<uint32_t>(salt) * 83492791U)) &
                              0xffffff) /
           static_cast<float>(0xffffff);
}

float Scale(const ShapeSurface& s, Vec2 worldSize) {
    // Big pieces trade detail for memory: no side beyond 4096 pixels.
    const float longest = std::max({worldSize.x, worldSize.y, 1e-3f});
    return std::min(s.pixelsPerUnit, 4096.0f / longest);
}

}  // namespace

Vec2 SurfacePixels(const ShapeSurface& s, Vec2 worldSize) {
    const float ppu = Scale(s, worldSize);
    return {std::max(1.0f, std::round(worldSize.x * ppu)), std::max(1.0f, std::round(worldSize.y * ppu))};
}

std::string SurfaceKey(const SpriteShape& shape, Vec2 worldSize) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "@%.2fx%.2f", worldSize.x, worldSize.y);
    return shape.name + buf;
}

void BakeSurface(Renderer& r, const ShapeSurface& s, Vec2 worldSize, const std::string& key) {
    const Vec2 px = SurfacePixels(s, worldSize);
    const float ppuX = px.x / std::max(worldSize.x, 1e-3f), ppuY = px.y / std::max(worldSize.y, 1e-3f);
    const uint32_t seed = HashOf(key);
    // The cells from the lower-left corner up, y up in the world and down in the image.
    const float cell = s.cellSize;
    const int nx = static_cast<int>(std::ceil(worldSize.x / cell)), ny = static_cast<int>(std::ceil(worldSize.y / cell));
    for (int cy = 0; cy < ny; ++cy)
        for (int cx = 0; cx < nx; ++cx) {
            SpritePlacement at;
            at.origin = {(static_cast<float>(cx) + 0.5f) * cell * ppuX, px.y - (static_cast<float>(cy) + 0.5f) * cell * ppuY};
            at.axisX = {cell * ppuX, 0};
            at.axisY = {0, -cell * ppuY};
            const float g = 1 - s.noise * Noise(seed, cx, cy, 0);
            if (s.cell) DrawSpriteShape(r, *s.cell, at, {g, g, g, 1});
            // A few specks of grime and wear on each cell.
            if (s.noise > 0)
                for (int k = 0; k < 4; ++k) {
                    const Vec2 p = at.Map({Noise(seed, cx, cy, 1 + k) - 0.5f, Noise(seed, cx, cy, 9 + k) - 0.5f});
                    const float d = 1 + 2 * Noise(seed, cx, cy, 17 + k);
                    const bool light = Noise(seed, cx, cy, 25 + k) > 0.6f;
                    r.FillRect({p.x, p.y, d, d}, light ? Color{1, 1, 1, 0.10f} : Color{0, 0, 0, 0.16f});
                }
        }
    if (s.front > 0) {
        const float f = std::min(s.front, worldSize.y * 0.45f) * ppuY;
        r.FillRect({0, px.y - f, px.x, f}, s.frontColor);
        // Its lower edge where it meets the floor, darker still.
        r.FillRect({0, px.y - std::max(1.0f, f * 0.18f), px.x, std::max(1.0f, f * 0.18f)},
                   MultiplyColor(s.frontColor, {0.6f, 0.6f, 0.6f, 1}));
    }
    if (s.rim > 0) r.FillRect({0, 0, px.x, std::max(1.0f, s.rim * ppuY)}, s.rimColor);
    if (s.border > 0) {
        const float b = std::max(1.0f, s.border * std::min(ppuX, ppuY));
        r.DrawRectOutline({0, 0, px.x, px.y}, s.borderColor, b);
        // A faint lit line inside the band marks where the room begins.
        if (px.x > 4 * b && px.y > 4 * b) r.DrawRectOutline({b, b, px.x - 2 * b, px.y - 2 * b}, {1, 1, 1, 0.07f}, 1);
    }
}

}  // namespace engine
