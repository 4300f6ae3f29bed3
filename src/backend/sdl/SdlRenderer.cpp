/*
 * Turns the engine's drawing calls into SDL2 calls. Rectangles go to SDL directly, while circles,
 * polygons and lines become triangle lists in two buffers reused between calls. Images, fonts and
 * rendered text lines are made on first use and kept in caches, failures included, so a missing
 * file is not tried again every frame. Cached textures belong to the SDL_Renderer that made them
 * and must be dropped before it is destroyed. The offscreen variant follows that order around a
 * surface of its own, which it can save as PNG or read pixel by pixel.
 */
#include "backend/sdl/SdlRenderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/platform/Log.h"

namespace engine::sdl {
namespace {

// Clamping comes before scaling, so a channel above 1 stays at full strength instead of wrapping
// in the byte. 0.5 gives 127.5, rounded to 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

bool IsFile(const std::string& p) {
    std::error_code ec;
    // The error_code overload makes an unreadable path count as no file instead of throwing.
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// A text cache that grows without bound would keep every score ever shown.
constexpr size_t kMaxTextEntries = 512;

}  // namespace

std::string FindFont(const std::string& setting) {
    if (IsFile(setting)) return setting;
    if (const char* env = std::getenv("SCHILDWACHT_FONT"); env && IsFile(env)) return env;
    static const char* const kKnown[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",          "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
        "/usr/local/share/fonts/DejaVuSans.ttf",           "/Library/Fonts/DejaVuSans.ttf",
    };
    for (const char* p : kKnown)
        if (IsFile(p)) return p;
    // Anything else installed: DejaVu Sans by name first, then any TrueType font.
    std::string any;
    for (const char* dir : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code ec;
        // A missing or unreadable folder sets ec, which ends the loop quietly and moves on to the
        // next folder.
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::filesystem::path& p = it->path();
            if (p.filename() == "DejaVuSans.ttf") return p.string();
            // Only the first .ttf is remembered while the search for DejaVu goes on. Directory
            // order is unspecified, so this fallback can differ between machines.
            if (any.empty() && p.extension() == ".ttf") any = p.string();
        }
    }
    return any;
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SdlRendererSettings settings) : SdlRenderer(std::move(settings)) {
    SetTarget(renderer);
}

SdlRenderer::SdlRenderer(SdlRendererSettings settings) {
    fontPath_ = FindFont(settings.fontPath);
    if (!settings.fontPath.empty() && fontPath_ != settings.fontPath)
        log::Error("Font '" + settings.fontPath + "' not found; using '" + fontPath_ + "'");
    // ttf_ remembers that TTF_Init succeeded, so the destructor calls TTF_Quit only to match it.
    // While it is false, Font returns null and no text is drawn.
    if (TTF_Init() == 0) ttf_ = true;
    else log::Error(std::string("Text is off: ") + TTF_GetError());
}

void SdlRenderer::SetTarget(SDL_Renderer* renderer) {
    renderer_ = renderer;
    // SDL's default draw mode ignores alpha. The mode belongs to the renderer, so each new target
    // needs it set again before translucent fills blend.
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlRenderer::~SdlRenderer() {
    DropTextures();
    // Fonts have to be closed while SDL_ttf is still running, hence before TTF_Quit.
    for (auto& [size, font] : fonts_)
        if (font) TTF_CloseFont(font);
    fonts_.clear();
    if (ttf_) TTF_Quit();
}

// Null entries go too, so images that failed to load are tried again at their next use. Fonts
// stay, since they do not depend on the renderer.
void SdlRenderer::DropTextures() {
    for (auto& [path, tex] : images_)
        if (tex) SDL_DestroyTexture(tex);
    images_.clear();
    for (auto& [key, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    texts_.clear();
}

Vec2 SdlRenderer::OutputSize() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlRenderer::Clear(Color c) {
    const SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::FillRect(const Rect& r, Color c) {
    if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
    const SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
    const SDL_FRect f{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(renderer_, &f);
}

// The thickness is at least one pixel but at most half the shorter side. A 100 by 40 rectangle
// with thickness 30 gets 20: the top and bottom strips fill it, and the side strips have no height
// and are skipped by FillRect.
void SdlRenderer::DrawRectOutline(const Rect& r, Color c, float thickness) {
    // Inside the rectangle, so an outline never grows the element it frames.
    const float t = std::min({std::max(thickness, 1.0f), r.w * 0.5f, r.h * 0.5f});
    FillRect({r.x, r.y, r.w, t}, c);
    FillRect({r.x, r.y + r.h - t, r.w, t}, c);
    // The side strips run between the top and bottom ones, so a translucent colour is not blended
    // twice in the corners.
    FillRect({r.x, r.y + t, t, r.h - 2 * t}, c);
    FillRect({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c);
}

void SdlRenderer::Geometry(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices) {
    SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlRenderer::FillPolygon(const std::vector<Vec2>& points, Color c) {
    if (points.size() < 3 || c.a <= 0) return;
    const SDL_Color s = ToSdl(c);
    vertices_.clear();
    indices_.clear();
    for (Vec2 p : points) vertices_.push_back({{p.x, p.y}, s, {0, 0}});
    // A fan from the first corner covers any convex polygon.
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
        // Four points give the triangles 0 1 2 and 0 2 3.
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    Geometry(vertices_, indices_);
}

// Radius 10 has a rim of about 62.8 pixels and gets 20 segments. Radius 5 would get 10 and is
// raised to 12; radius 50 would get 104 and is held to 96.
void SdlRenderer::FillCircle(Vec2 centre, float radius, Color c) {
    if (radius <= 0 || c.a <= 0) return;
    const SDL_Color s = ToSdl(c);
    // About one segment per 3 pixels of rim keeps small circles cheap and big ones round.
    const int segments = std::clamp(static_cast<int>(2 * kPi * radius / 3), 12, 96);
    vertices_.clear();
    indices_.clear();
    vertices_.push_back({{centre.x, centre.y}, s, {0, 0}});
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        vertices_.push_back({{centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius}, s, {0, 0}});
        // Vertex 0 is the centre and the rim starts at 1. The modulo closes the circle: with 12
        // segments the last triangle is 0, 12, 1.
        indices_.push_back(0);
        indices_.push_back(1 + i);
        indices_.push_back(1 + (i + 1) % segments);
    }
    Geometry(vertices_, indices_);
}

void SdlRenderer::DrawLine(Vec2 a, Vec2 b, float width, Color c) {
    if (c.a <= 0) return;
    const Vec2 d = b - a;
    const float len = d.Length();
    // The length is a divisor below, so a line without extent is dropped here.
    if (len < 1e-4f) return;
    // Thin lines stay visible: never less than a pixel wide.
    const float half = std::max(width, 1.0f) * 0.5f;
    // n is perpendicular to the line and half its width long. From (0, 0) to (10, 0) at width 4 it
    // is (0, 2), giving corners at y 2 and y -2.
    const Vec2 n = Vec2{-d.y, d.x} * (half / len);
    FillPolygon({a + n, b + n, b - n, a - n}, c);
}

SDL_Texture* SdlRenderer::Image(const std::string& path) {
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    SDL_Texture* tex = IMG_LoadTexture(renderer_, path.c_str());
    if (!tex) log::Error("Image '" + path + "' cannot be loaded: " + IMG_GetError());
    else SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    images_.emplace(path, tex);
    return tex;
}

void SdlRenderer::DrawImage(const std::string& path, const Rect& dst, float degrees, Color tint) {
    DrawImageFlipped(path, dst, degrees, tint, false, false);
}

void SdlRenderer::DrawImageFlipped(const std::string& path, const Rect& dst, float degrees, Color tint, bool flipX,
                                   bool flipY) {
    if (dst.w <= 0 || dst.h <= 0 || tint.a <= 0) return;
    SDL_Texture* tex = Image(path);
    if (!tex) return;
    const SDL_Color s = ToSdl(tint);
    // Tint and alpha are state of the shared cached texture, so they are set before every draw;
    // otherwise the previous user's tint would show.
    SDL_SetTextureColorMod(tex, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(tex, s.a);
    const SDL_FRect r{dst.x, dst.y, dst.w, dst.h};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // The null source takes the whole image, and the null centre turns it about the middle of dst.
    SDL_RenderCopyExF(renderer_, tex, nullptr, &r, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
}

TTF_Font* SdlRenderer::Font(float sizePx) {
    if (!ttf_) return nullptr;
    // Sizes are whole pixels, so 17.6 and 18.2 share the font of size 18, and anything that rounds
    // below 1 uses size 1.
    const int size = std::clamp(static_cast<int>(std::lround(sizePx)), 1, 512);
    auto it = fonts_.find(size);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = fontPath_.empty() ? nullptr : TTF_OpenFont(fontPath_.c_str(), size);
    // The flag covers all sizes, so a bad font is logged once rather than once for each size asked
    // for.
    if (!font && !fontReported_) {
        fontReported_ = true;
        log::Error(fontPath_.empty() ? std::string("No font found: set SCHILDWACHT_FONT to a .ttf file")
                                     : "Font '" + fontPath_ + "' cannot be opened: " + TTF_GetError());
    }
    fonts_.emplace(size, font);
    return font;
}

// The returned texture stays owned by the cache and is good only until the next call, which may
// empty the cache. DrawText therefore draws each line before asking for the next.
SDL_Texture* SdlRenderer::TextLine(const std::string& line, TTF_Font* font, int size, Vec2* sizeOut) {
    const auto key = std::make_pair(size, line);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        if (texts_.size() >= kMaxTextEntries) {
            for (auto& [k, e] : texts_)
                if (e.texture) SDL_DestroyTexture(e.texture);
            texts_.clear();
        }
        // Rendered white once; the colour is applied as a modulation when drawn.
        TextEntry e{nullptr, 0, 0};
        // If rendering fails, the entry is stored with a null texture, and the same line is not
        // rendered again while it stays cached.
        if (SDL_Surface* surf = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255})) {
            e.texture = SDL_CreateTextureFromSurface(renderer_, surf);
            e.w = surf->w;
            e.h = surf->h;
            SDL_FreeSurface(surf);
            if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        }
        it = texts_.emplace(key, e).first;
    }
    *sizeOut = {static_cast<float>(it->second.w), static_cast<float>(it->second.h)};
    return it->second.texture;
}

namespace {
// Splits at each newline and keeps empty lines: "a\n" gives "a" and "". Even an empty text gives
// one line, so MeasureText can subtract one from the count.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}
}  // namespace

void SdlRenderer::DrawText(const std::string& text, Vec2 pos, float sizePx, Color c, TextAlign align) {
    if (text.empty() || c.a <= 0) return;
    TTF_Font* font = Font(sizePx);
    if (!font) return;
    // This must round and clamp exactly as Font does, or the cache key would name a different size
    // from the font used.
    const int size = std::clamp(static_cast<int>(std::lround(sizePx)), 1, 512);
    const float skip = static_cast<float>(TTF_FontLineSkip(font));
    const SDL_Color s = ToSdl(c);
    float y = pos.y;
    for (const std::string& line : Lines(text)) {
        if (!line.empty()) {
            Vec2 sz;
            if (SDL_Texture* tex = TextLine(line, font, size, &sz)) {
                float x = pos.x;
                // Each line is aligned by its own width, with pos.x as the left edge, middle or
                // right edge.
                if (align == TextAlign::Center) x -= sz.x * 0.5f;
                else if (align == TextAlign::Right) x -= sz.x;
                SDL_SetTextureColorMod(tex, s.r, s.g, s.b);
                SDL_SetTextureAlphaMod(tex, s.a);
                const SDL_FRect r{std::round(x), std::round(y), sz.x, sz.y};
                SDL_RenderCopyF(renderer_, tex, nullptr, &r);
            }
        }
        // Empty lines advance too, so blank lines in the text keep their space.
        y += skip;
    }
}

Vec2 SdlRenderer::MeasureText(const std::string& text, float sizePx) {
    TTF_Font* font = Font(sizePx);
    // Without a font, layout still gets an estimate: 4 bytes at size 20 measure 44 by 24.
    if (!font) return {static_cast<float>(text.size()) * sizePx * 0.55f, sizePx * 1.2f};
    float w = 0;
    const std::vector<std::string> lines = Lines(text);
    for (const std::string& line : lines) {
        int lw = 0, lh = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &lw, &lh) == 0) w = std::max(w, static_cast<float>(lw));
    }
    const float lineH = static_cast<float>(TTF_FontHeight(font));
    const float skip = static_cast<float>(TTF_FontLineSkip(font));
    // The last line counts with its full height and the ones before it with the line skip. Height
    // 20 and skip 24 give 68 for three lines.
    return {w, lineH + skip * static_cast<float>(lines.size() - 1)};
}

void SdlRenderer::Present() { SDL_RenderPresent(renderer_); }

// --- offscreen -------------------------------------------------------------------

OffscreenRenderer::OffscreenRenderer(int width, int height, SdlRendererSettings settings)
    : SdlRenderer(std::move(settings)) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
        log::Error(std::string("Offscreen image cannot be made: ") + SDL_GetError());
        return;
    }
    // The software renderer draws straight into surface_, so the surface has to outlive it.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface_);
    if (!r) log::Error(std::string("Offscreen renderer cannot be made: ") + SDL_GetError());
    SetTarget(r);
}

OffscreenRenderer::~OffscreenRenderer() {
    DropTextures();  // textures belong to the renderer destroyed next
    if (sdl()) SDL_DestroyRenderer(sdl());
    SetTarget(nullptr);
    if (surface_) SDL_FreeSurface(surface_);
}

bool OffscreenRenderer::SavePng(const std::string& path) {
    if (!surface_ || !sdl()) return false;
    SDL_RenderFlush(sdl());  // drawing is batched until flushed
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        log::Error("Screenshot '" + path + "' cannot be written: " + IMG_GetError());
        return false;
    }
    return true;
}

Color OffscreenRenderer::ReadPixel(int x, int y) {
    if (!surface_ || !sdl() || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    SDL_RenderFlush(sdl());
    SDL_LockSurface(surface_);
    // Rows are pitch bytes apart, which may be more than four times the width.
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
    Uint32 px = 0;
    std::memcpy(&px, row + static_cast<ptrdiff_t>(x) * 4, 4);
    SDL_UnlockSurface(surface_);
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, surface_->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace engine::sdl
