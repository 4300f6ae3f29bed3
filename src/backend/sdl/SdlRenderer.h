#pragma once
// The engine's Renderer over SDL2: SdlRenderer draws with an SDL_Renderer that the window owner
// made; OffscreenRenderer draws into an image in memory with SDL's software renderer (no
// window, no video driver), for screenshots and tests.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/Renderer.h"

// Declared here so users of this header need no SDL headers of their own.
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Color;
struct SDL_FRect;
typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

struct SdlRendererSettings {
    // A TrueType font file. Empty: $SCHILDWACHT_FONT, then DejaVu Sans from the usual folders.
    std::string fontPath;
};

// The font text is drawn with: the setting, the environment, then a search; empty when none.
std::string FindFont(const std::string& setting = "");

class SdlRenderer : public Renderer {
public:
    // Does not take ownership of the SDL_Renderer.
    explicit SdlRenderer(SDL_Renderer* renderer, SdlRendererSettings settings = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    Vec2 OutputSize() const override;
    void Clear(Color c) override;
    void FillRect(const Rect& r, Color c) override;
    void DrawRectOutline(const Rect& r, Color c, float thickness) override;
    void FillCircle(Vec2 centre, float radius, Color c) override;
    void FillPolygon(const std::vector<Vec2>& points, Color c) override;
    void DrawLine(Vec2 a, Vec2 b, float width, Color c) override;
    void DrawImage(const std::string& path, const Rect& dst, float degrees, Color tint) override;
    void DrawImageFlipped(const std::string& path, const Rect& dst, float degrees, Color tint, bool flipX,
                          bool flipY) override;
    void DrawText(const std::string& text, Vec2 pos, float sizePx, Color c, TextAlign align) override;
    Vec2 MeasureText(const std::string& text, float sizePx) override;
    void Present() override;
    void AddGlow(Vec2 centre, float radius, Color c) override;
    void AddGlowLine(Vec2 a, Vec2 b, float width, Color c) override;
    void FlushGlows() override;
    void AddShadowEllipse(Vec2 centre, Vec2 radii, Color c) override;
    void AddShadowQuad(const Vec2 (&corners)[4], float soft, Color c) override;
    void FlushShadows() override;
    bool DrawBaked(const std::string& key, Vec2 pixels, const std::function<void(Renderer&)>& bake,
                   const Vec2 (&corners)[4], Color tint) override;

    SDL_Renderer* sdl() const { return renderer_; }
    const std::string& fontPath() const { return fontPath_; }
    // Forgets loaded images and rendered text (after the renderer's textures were lost).
    void DropTextures();

protected:
    SdlRenderer(SdlRendererSettings settings);  // the target comes later (SetTarget)
    void SetTarget(SDL_Renderer* renderer);
    // Draws the gathered untextured triangles; anything else drawn flushes them first, so the
    // order on screen stays the order of the calls.
    void FlushSolid();

private:
    TTF_Font* Font(float sizePx);
    SDL_Texture* Image(const std::string& path);
    SDL_Texture* TextLine(const std::string& line, TTF_Font* font, int size, Vec2* sizeOut);
    // The soft round spot glows and shadows are cut from; one copy adds, the other blends.
    SDL_Texture* Soft(bool additive);
    struct Batch {
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    void Flush(Batch& b, bool additive);
    // Room for n more vertices in the opaque batch.
    SDL_Vertex* SolidVertices(int n);
    // Translucent shapes are gathered as rows of pixels in one colour.
    void BeginSpans(const SDL_Color& c);
    void AddSpan(int row, float x0, float x1);
    void PolygonSpans(const std::vector<Vec2>& points);
    void Blending(bool on);
    SDL_Texture* ShadowTexture(int w, int h, int soft, int alpha);
    struct Shadow {
        Vec2 centre, size;  // size: the ellipse's width and height, or the quad's
        float soft = 0, degrees = 0, alpha = 0;
        bool ellipse = false;
    };

    SDL_Renderer* renderer_ = nullptr;
    std::string fontPath_;
    bool ttf_ = false;
    bool fontReported_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::string, SDL_Texture*> images_;  // null for files that failed, logged once
    struct TextEntry {
        SDL_Texture* texture;
        int w, h;
    };
    std::map<std::pair<int, std::string>, TextEntry> texts_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* softAdd_ = nullptr;
    SDL_Texture* softBlend_ = nullptr;
    Batch glows_;
    // Consecutive shapes go to SDL as one call. Opaque ones are triangles drawn without
    // blending; translucent ones of one colour are rows of blended rectangles. The software
    // renderer draws both straight into the target, where it takes each blended triangle
    // through a scratch image of its own.
    Batch solid_;
    std::vector<SDL_FRect> spans_;
    unsigned spanColor_ = 0;  // 0xrrggbbaa
    Vec2 spanArea_;           // the output's size while spans are gathered
    bool blending_ = true;
    std::vector<Shadow> shadows_;
    std::map<std::tuple<int, int, int, int>, SDL_Texture*> shadowTextures_;
    struct Baked {
        SDL_Texture* texture = nullptr;               // null when the bake failed (drawn as nothing)
        SDL_Surface* image = nullptr;                 // kept when opaque, for the tinted copies
        std::map<unsigned, SDL_Texture*> tinted;      // by 0xrrggbb; null when over the limit
    };
    SDL_Texture* Tinted(Baked& e, const SDL_Color& t);
    std::map<std::string, Baked> baked_;
};

class OffscreenRenderer final : public SdlRenderer {
public:
    OffscreenRenderer(int width, int height, SdlRendererSettings settings = {});
    ~OffscreenRenderer() override;

    // Writes the image as PNG; false (and an error line) on failure.
    bool SavePng(const std::string& path);
    // The pixel at (x, y) as drawn so far, channels 0..1.
    Color ReadPixel(int x, int y);
    SDL_Surface* surface() const { return surface_; }

private:
    SDL_Surface* surface_ = nullptr;
};

}  // namespace engine::sdl
