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

// Polygons of this many pixels or more that are unturned rectangles are filled as rectangles.
constexpr float kBigRectPixels = 64 * 64;

// Shadow quads are baked this many steps dark.
constexpr int kShadowLevels = 32;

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
    blending_ = true;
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

void SdlRenderer::DropTextures() {
    for (auto& [path, tex] : images_)
        if (tex) SDL_DestroyTexture(tex);
    images_.clear();
    for (auto& [key, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    texts_.clear();
    for (auto& [key, e] : baked_) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        for (auto& [tint, tex] : e.tinted)
            if (tex) SDL_DestroyTexture(tex);
        if (e.image) SDL_FreeSurface(e.image);
    }
    baked_.clear();
    for (auto& [key, tex] : shadowTextures_)
        if (tex) SDL_DestroyTexture(tex);
    shadowTextures_.clear();
    for (SDL_Texture** t : {&softAdd_, &softBlend_}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
    }
}

Vec2 SdlRenderer::OutputSize() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlRenderer::Blending(bool on) {
    if (blending_ == on || !renderer_) return;
    blending_ = on;
    SDL_SetRenderDrawBlendMode(renderer_, on ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

void SdlRenderer::FlushSolid() {
    if (!solid_.indices.empty()) {
        Blending(false);
        SDL_RenderGeometry(renderer_, nullptr, solid_.vertices.data(), static_cast<int>(solid_.vertices.size()),
                           solid_.indices.data(), static_cast<int>(solid_.indices.size()));
        CountDrawCall();
        solid_.vertices.clear();
        solid_.indices.clear();
    }
    if (!spans_.empty()) {
        Blending(true);
        SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(spanColor_ >> 24), static_cast<Uint8>(spanColor_ >> 16),
                               static_cast<Uint8>(spanColor_ >> 8), static_cast<Uint8>(spanColor_));
        SDL_RenderFillRectsF(renderer_, spans_.data(), static_cast<int>(spans_.size()));
        CountDrawCall();
        spans_.clear();
    }
}

SDL_Vertex* SdlRenderer::SolidVertices(int n) {
    if (!spans_.empty()) FlushSolid();
    solid_.vertices.resize(solid_.vertices.size() + static_cast<size_t>(n));
    return solid_.vertices.data() + solid_.vertices.size() - n;
}

void SdlRenderer::BeginSpans(const SDL_Color& c) {
    const unsigned rgba = (unsigned{c.r} << 24) | (unsigned{c.g} << 16) | (unsigned{c.b} << 8) | c.a;
    if (spans_.empty() || rgba != spanColor_) FlushSolid();
    spanColor_ = rgba;
    spanArea_ = OutputSize();
}

void SdlRenderer::AddSpan(int row, float x0, float x1) {
    // The pixels whose centres lie inside, as the triangle filler takes them.
    if (row < 0 || row >= static_cast<int>(spanArea_.y)) return;
    const float a = std::max(std::ceil(x0 - 0.5f), 0.0f), b = std::min(std::ceil(x1 - 0.5f), spanArea_.x);
    if (b > a) spans_.push_back({a, static_cast<float>(row), b - a, 1});
}

void SdlRenderer::PolygonSpans(const std::vector<Vec2>& p) {
    float y0 = INFINITY, y1 = -INFINITY;
    for (Vec2 q : p) {
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    const int first = std::max(0, static_cast<int>(std::ceil(y0 - 0.5f)));
    const int last = std::min(static_cast<int>(spanArea_.y) - 1, static_cast<int>(std::ceil(y1 - 0.5f)) - 1);
    const size_t n = p.size();
    for (int row = first; row <= last; ++row) {
        const float y = static_cast<float>(row) + 0.5f;
        float x0 = INFINITY, x1 = -INFINITY;
        for (size_t i = 0; i < n; ++i) {
            const Vec2 a = p[i], b = p[(i + 1) % n];
            if ((y < a.y) == (y < b.y)) continue;  // the edge does not cross this row
            const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
        if (x1 > x0) AddSpan(row, x0, x1);
    }
}

void SdlRenderer::Clear(Color c) {
    FlushSolid();
    const SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::FillRect(const Rect& r, Color c) {
    if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
    FlushSolid();
    const SDL_Color s = ToSdl(c);
    Blending(s.a < 255);
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
    const SDL_FRect f{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(renderer_, &f);
    CountDrawCall();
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

void SdlRenderer::FillPolygon(const std::vector<Vec2>& points, Color c) {
    if (points.size() < 3 || c.a <= 0) return;
    if (points.size() == 4) {
        // A big unturned rectangle (a backdrop, a panel) is filled a row at a time, far faster
        // than the software renderer fills two triangles.
        const std::vector<Vec2>& p = points;
        const bool unturned = (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
                              (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
        const float x0 = std::min(p[0].x, p[2].x), x1 = std::max(p[0].x, p[2].x);
        const float y0 = std::min(p[0].y, p[2].y), y1 = std::max(p[0].y, p[2].y);
        if (unturned && (x1 - x0) * (y1 - y0) >= kBigRectPixels) {
            FillRect({x0, y0, x1 - x0, y1 - y0}, c);
            return;
        }
    }
    const SDL_Color s = ToSdl(c);
    if (s.a < 255) {
        BeginSpans(s);
        PolygonSpans(points);
        return;
    }
    const int n = static_cast<int>(points.size());
    SDL_Vertex* v = SolidVertices(n);
    const int base = static_cast<int>(solid_.vertices.size()) - n;
    for (int i = 0; i < n; ++i) v[i] = {{points[i].x, points[i].y}, s, {0, 0}};
    // A fan from the first corner covers any convex polygon.
    for (int i = 1; i + 1 < n; ++i) {
        solid_.indices.push_back(base);
        solid_.indices.push_back(base + i);
        solid_.indices.push_back(base + i + 1);
    }
}

void SdlRenderer::FillCircle(Vec2 centre, float radius, Color c) {
    if (radius <= 0 || c.a <= 0) return;
    const SDL_Color s = ToSdl(c);
    // About one segment per 3 pixels of rim keeps small circles cheap and big ones round.
    if (s.a < 255) {
        BeginSpans(s);
        const int first = static_cast<int>(std::ceil(centre.y - radius - 0.5f));
        const int last = static_cast<int>(std::ceil(centre.y + radius - 0.5f)) - 1;
        for (int row = std::max(first, 0); row <= std::min(last, static_cast<int>(spanArea_.y) - 1); ++row) {
            const float dy = static_cast<float>(row) + 0.5f - centre.y;
            const float half = std::sqrt(std::max(0.0f, radius * radius - dy * dy));
            AddSpan(row, centre.x - half, centre.x + half);
        }
        return;
    }
    const int segments = std::clamp(static_cast<int>(2 * kPi * radius / 3), 12, 96);
    SDL_Vertex* v = SolidVertices(segments + 1);
    const int base = static_cast<int>(solid_.vertices.size()) - segments - 1;
    v[0] = {{centre.x, centre.y}, s, {0, 0}};
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        v[1 + i] = {{centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius}, s, {0, 0}};
        solid_.indices.push_back(base);
        solid_.indices.push_back(base + 1 + i);
        solid_.indices.push_back(base + 1 + (i + 1) % segments);
    }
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
    FlushSolid();
    const SDL_Color s = ToSdl(tint);
    SDL_SetTextureColorMod(tex, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(tex, s.a);
    const SDL_FRect r{dst.x, dst.y, dst.w, dst.h};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(renderer_, tex, nullptr, &r, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
    CountDrawCall();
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
    FlushSolid();
    const int size = std::clamp(static_cast<int>(std::lround(sizePx)), 1, 512);
    const float skip = static_cast<float>(TTF_FontLineSkip(font));
    const SDL_Color s = ToSdl(c);
    float y = pos.y;
    for (const std::string& line : Lines(text)) {
        if (!line.empty()) {
            Vec2 sz;
            if (SDL_Texture* tex = TextLine(line, font, size, &sz)) {
                float x = pos.x;
                if (align == TextAlign::Center) x -= sz.x * 0.5f;
                else if (align == TextAlign::Right) x -= sz.x;
                SDL_SetTextureColorMod(tex, s.r, s.g, s.b);
                SDL_SetTextureAlphaMod(tex, s.a);
                const SDL_FRect r{std::round(x), std::round(y), sz.x, sz.y};
                SDL_RenderCopyF(renderer_, tex, nullptr, &r);
                CountDrawCall();
            }
        }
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

void SdlRenderer::Present() {
    FlushSolid();
    // Whatever was gathered and not drawn belongs to this frame alone.
    glows_.vertices.clear();
    glows_.indices.clear();
    shadows_.clear();
    SDL_RenderPresent(renderer_);
}

// --- soft light and shadow, batched ------------------------------------------------

SDL_Texture* SdlRenderer::Soft(bool additive) {
    SDL_Texture*& tex = additive ? softAdd_ : softBlend_;
    if (tex || !renderer_) return tex;
    constexpr int kSize = 64;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < kSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            // Bright core, long soft tail, nothing at the rim (so quads never show their edge).
            // Shadows fade evenly across their band (smoothstep), so their edge reads soft.
            const float e = 1 - d;
            const float f = additive ? e * e * (0.6f + 0.4f * e) : e * e * (3 - 2 * e);
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, Channel(f));
        }
    }
    SDL_UnlockSurface(s);
    tex = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (tex) {
        SDL_SetTextureBlendMode(tex, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    return tex;
}

namespace {
bool Opaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    SDL_LockSurface(s);
    bool all = true;
    for (int y = 0; y < s->h && all; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & s->format->Amask) != s->format->Amask) {
                all = false;
                break;
            }
    }
    SDL_UnlockSurface(s);
    return all;
}

void Quad(std::vector<SDL_Vertex>& v, std::vector<int>& idx, const Vec2 (&p)[4], const Vec2 (&uv)[4], SDL_Color c) {
    const int base = static_cast<int>(v.size());
    for (int i = 0; i < 4; ++i) v.push_back({{p[i].x, p[i].y}, c, {uv[i].x, uv[i].y}});
    for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
}
constexpr Vec2 kFullUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}  // namespace

void SdlRenderer::AddGlow(Vec2 centre, float radius, Color c) {
    if (radius <= 0 || c.a <= 0) return;
    const Vec2 p[4] = {{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y - radius},
                       {centre.x + radius, centre.y + radius}, {centre.x - radius, centre.y + radius}};
    Quad(glows_.vertices, glows_.indices, p, kFullUv, ToSdl(c));
}

void SdlRenderer::AddGlowLine(Vec2 a, Vec2 b, float width, Color c) {
    const Vec2 d = b - a;
    const float len = d.Length();
    if (len < 1e-4f || width <= 0 || c.a <= 0) return;
    const Vec2 n = Vec2{-d.y, d.x} * (width * 0.5f / len);
    // Across the beam the spot's middle column: bright along the line, fading to both sides.
    const Vec2 p[4] = {a + n, b + n, b - n, a - n};
    const Vec2 uv[4] = {{0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0.5f, 1}};
    Quad(glows_.vertices, glows_.indices, p, uv, ToSdl(c));
}

void SdlRenderer::AddShadowEllipse(Vec2 centre, Vec2 radii, Color c) {
    if (radii.x <= 0 || radii.y <= 0 || c.a <= 0) return;
    Shadow sh;
    sh.centre = centre;
    sh.size = radii * 2;
    sh.alpha = c.a;
    sh.ellipse = true;
    shadows_.push_back(sh);
}

void SdlRenderer::AddShadowQuad(const Vec2 (&corners)[4], float soft, Color c) {
    if (c.a <= 0) return;
    const Vec2 ex = corners[1] - corners[0], ey = corners[3] - corners[0];
    const float w = ex.Length(), h = ey.Length();
    if (w < 1e-3f || h < 1e-3f) return;
    Shadow sh;
    sh.centre = (corners[0] + corners[2]) * 0.5f;
    sh.size = {w, h};
    sh.soft = std::max(soft, 1.0f);
    sh.degrees = std::atan2(ex.y, ex.x) * 57.29578f;
    sh.alpha = c.a;
    shadows_.push_back(sh);
}

// A soft-edged black rectangle, w x h inside a band of s pixels that fades out across the
// quad's edge (half within, half beyond), whole pixels; baked once per size.
SDL_Texture* SdlRenderer::ShadowTexture(int w, int h, int s, int alpha) {
    const auto key = std::make_tuple(w, h, s, alpha);
    if (auto it = shadowTextures_.find(key); it != shadowTextures_.end()) return it->second;
    // A zooming camera asks for a new size each frame: start over rather than keep them all.
    if (shadowTextures_.size() >= 256) {
        for (auto& [k, t] : shadowTextures_)
            if (t) SDL_DestroyTexture(t);
        shadowTextures_.clear();
    }
    const int tw = w + s, th = h + s;
    SDL_Texture* tex = nullptr;
    // In the window's own layout, so the copy takes the software renderer's quick blend.
    if (SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888)) {
        // The fade is separable: one profile across, one down, multiplied.
        auto profile = [s](int n) {
            std::vector<float> f(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                const float d = std::min(static_cast<float>(i) + 0.5f, static_cast<float>(n - i) - 0.5f);
                const float t = Clamp01(d / static_cast<float>(s));
                f[static_cast<size_t>(i)] = t * t * (3 - 2 * t);
            }
            return f;
        };
        const std::vector<float> fx = profile(tw), fy = profile(th);
        SDL_LockSurface(surf);
        for (int y = 0; y < th; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + static_cast<ptrdiff_t>(y) * surf->pitch);
            for (int x = 0; x < tw; ++x)
                row[x] = SDL_MapRGBA(surf->format, 0, 0, 0, Channel(fx[static_cast<size_t>(x)] * fy[static_cast<size_t>(y)] * static_cast<float>(alpha) / kShadowLevels));
        }
        SDL_UnlockSurface(surf);
        tex = SDL_CreateTextureFromSurface(renderer_, surf);
        SDL_FreeSurface(surf);
    }
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    shadowTextures_.emplace(key, tex);
    return tex;
}

void SdlRenderer::FlushShadows() {
    if (!shadows_.empty()) FlushSolid();
    // Each shadow is one copy of a texture whose alpha holds its soft edge: the software
    // renderer blends copies exactly, where it draws textured triangles with hard steps.
    for (const Shadow& sh : shadows_) {
        SDL_Texture* tex = nullptr;
        SDL_FRect dst{};
        if (sh.ellipse) {
            tex = Soft(false);
            dst = {sh.centre.x - sh.size.x * 0.5f, sh.centre.y - sh.size.y * 0.5f, sh.size.x, sh.size.y};
        } else {
            // Sizes in steps of four pixels and darkness in steps of 1/32, so nearby shadows share
            // one texture. It is copied at its own size (at most two pixels off a side): the
            // software renderer blends an unscaled copy with nothing to multiply many times
            // faster than a stretched or tinted one.
            auto step = [](float v) { return std::max(4, static_cast<int>(std::lround(v / 4)) * 4); };
            const int alpha = std::clamp(static_cast<int>(std::lround(sh.alpha * kShadowLevels)), 0, kShadowLevels);
            if (alpha == 0) continue;
            const int tw = step(sh.size.x), th = step(sh.size.y), ts = step(sh.soft);
            tex = ShadowTexture(tw, th, ts, alpha);
            const float w = static_cast<float>(tw + ts), h = static_cast<float>(th + ts);
            dst = {std::round(sh.centre.x - w * 0.5f), std::round(sh.centre.y - h * 0.5f), w, h};
            if (!tex) continue;
        }
        if (!tex) continue;
        if (sh.ellipse) {
            SDL_SetTextureColorMod(tex, 0, 0, 0);
            SDL_SetTextureAlphaMod(tex, Channel(sh.alpha));
        }
        if (std::fabs(sh.degrees) < 0.01f) SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
        else SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, sh.degrees, nullptr, SDL_FLIP_NONE);
        CountDrawCall();
    }
    shadows_.clear();
}

void SdlRenderer::Flush(Batch& b, bool additive) {
    if (b.indices.empty()) return;
    FlushSolid();
    if (SDL_Texture* tex = Soft(additive)) {
        SDL_RenderGeometry(renderer_, tex, b.vertices.data(), static_cast<int>(b.vertices.size()), b.indices.data(),
                           static_cast<int>(b.indices.size()));
        CountDrawCall();
    }
    b.vertices.clear();
    b.indices.clear();
}

void SdlRenderer::FlushGlows() { Flush(glows_, true); }

// --- baked surfaces ------------------------------------------------------------------

bool SdlRenderer::DrawBaked(const std::string& key, Vec2 pixels, const std::function<void(Renderer&)>& bake,
                            const Vec2 (&corners)[4], Color tint) {
    auto it = baked_.find(key);
    if (it == baked_.end()) {
        Baked e;
        const int w = std::clamp(static_cast<int>(std::lround(pixels.x)), 1, 4096);
        const int h = std::clamp(static_cast<int>(std::lround(pixels.y)), 1, 4096);
        if (SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)) {
            if (SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surf)) {
                {
                    SdlRenderer baker(soft, SdlRendererSettings{fontPath_});
                    baker.Clear({0, 0, 0, 0});
                    bake(baker);
                    baker.FlushSolid();
                    SDL_RenderFlush(soft);
                }
                SDL_DestroyRenderer(soft);
                e.texture = SDL_CreateTextureFromSurface(renderer_, surf);
                // A floor or a wall hides what lies beneath: kept, so tinted copies can be made.
                if (Opaque(surf)) e.image = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGB888, 0);
            }
            SDL_FreeSurface(surf);
        }
        if (!e.texture) log::Error("Surface '" + key + "' cannot be baked: " + SDL_GetError());
        else SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        it = baked_.emplace(key, e).first;
    }
    Baked& e = it->second;
    if (!e.texture || tint.a <= 0) return true;
    FlushSolid();
    const SDL_Color t = ToSdl(tint);
    const Vec2 (&q)[4] = corners;
    const bool unturned = std::fabs(q[0].y - q[1].y) < 0.01f && std::fabs(q[0].x - q[3].x) < 0.01f &&
                          std::fabs(q[2].y - q[3].y) < 0.01f && std::fabs(q[1].x - q[2].x) < 0.01f;
    if (unturned) {
        // Unturned pieces (nearly all) take a plain copy: the software renderer scales a
        // rectangle several times faster than it fills textured triangles, and an opaque one
        // with its tint baked in faster again (no blending, no colour to multiply).
        SDL_Texture* tex = e.texture;
        if (e.image && t.a == 255) tex = Tinted(e, t);
        if (tex == e.texture) {
            SDL_SetTextureColorMod(tex, t.r, t.g, t.b);
            SDL_SetTextureAlphaMod(tex, t.a);
        }
        const float x0 = std::min(q[0].x, q[1].x), y0 = std::min(q[0].y, q[3].y);
        const SDL_FRect dst{x0, y0, std::fabs(q[1].x - q[0].x), std::fabs(q[3].y - q[0].y)};
        const int flip = (q[1].x < q[0].x ? SDL_FLIP_HORIZONTAL : 0) | (q[3].y < q[0].y ? SDL_FLIP_VERTICAL : 0);
        if (flip) SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        else SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
        CountDrawCall();
        return true;
    }
    SDL_SetTextureColorMod(e.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(e.texture, 255);
    vertices_.clear();
    indices_.clear();
    Quad(vertices_, indices_, corners, kFullUv, t);
    SDL_RenderGeometry(renderer_, e.texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    CountDrawCall();
    return true;
}

SDL_Texture* SdlRenderer::Tinted(Baked& e, const SDL_Color& t) {
    const Uint32 k = (Uint32{t.r} << 16) | (Uint32{t.g} << 8) | t.b;
    if (auto it = e.tinted.find(k); it != e.tinted.end()) return it->second ? it->second : e.texture;
    // A piece whose colour keeps changing falls back to tinting as it is drawn.
    constexpr size_t kMaxTints = 8;
    SDL_Texture* tex = nullptr;
    if (e.tinted.size() < kMaxTints) {
        if (SDL_Surface* copy = SDL_ConvertSurfaceFormat(e.image, SDL_PIXELFORMAT_RGB888, 0)) {
            SDL_LockSurface(copy);
            for (int y = 0; y < copy->h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copy->pixels) + static_cast<ptrdiff_t>(y) * copy->pitch);
                for (int x = 0; x < copy->w; ++x) {
                    Uint8 r, g, b;
                    SDL_GetRGB(row[x], copy->format, &r, &g, &b);
                    row[x] = SDL_MapRGB(copy->format, static_cast<Uint8>(r * t.r / 255), static_cast<Uint8>(g * t.g / 255),
                                        static_cast<Uint8>(b * t.b / 255));
                }
            }
            SDL_UnlockSurface(copy);
            tex = SDL_CreateTextureFromSurface(renderer_, copy);
            SDL_FreeSurface(copy);
            if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        }
    }
    e.tinted.emplace(k, tex);
    return tex ? tex : e.texture;
}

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
    FlushSolid();
    SDL_RenderFlush(sdl());  // drawing is batched until flushed
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        log::Error("Screenshot '" + path + "' cannot be written: " + IMG_GetError());
        return false;
    }
    return true;
}

Color OffscreenRenderer::ReadPixel(int x, int y) {
    if (!surface_ || !sdl() || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    FlushSolid();
    SDL_RenderFlush(sdl());
    SDL_LockSurface(surface_);
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
    Uint32 px = 0;
    std::memcpy(&px, row + static_cast<ptrdiff_t>(x) * 4, 4);
    SDL_UnlockSurface(surface_);
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, surface_->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace engine::sdl
