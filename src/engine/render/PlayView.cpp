#include "engine/render/PlayView.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {
namespace {

struct Entry {
    Vec2 pixels;
    std::vector<Rect> rects;
};

std::map<const void*, Entry>& Owners() {
    static std::map<const void*, Entry> owners;
    return owners;
}

bool Overlaps(const Rect& a, float x0, float y0, float x1, float y1) {
    return a.x < x1 && a.x + a.w > x0 && a.y < y1 && a.y + a.h > y0;
}

}  // namespace

PlayView PlayView::Current(Vec2 pixels) {
    PlayView v;
    v.pixels = pixels;
    for (const auto& [owner, e] : Owners()) {
        if (std::abs(e.pixels.x - pixels.x) > 0.5f || std::abs(e.pixels.y - pixels.y) > 0.5f) continue;
        v.insets.insert(v.insets.end(), e.rects.begin(), e.rects.end());
    }
    // The insets are measured again every frame but rarely move, and the search is costly
    // (several cameras and the aim ask each frame): keep the last answer while they stand.
    static Vec2 lastPixels{-1, -1};
    static std::vector<Rect> lastInsets;
    static Rect lastView;
    const auto same = [](const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
    if (pixels.x != lastPixels.x || pixels.y != lastPixels.y ||
        !std::equal(v.insets.begin(), v.insets.end(), lastInsets.begin(), lastInsets.end(), same)) {
        lastPixels = pixels;
        lastInsets = v.insets;
        lastView = LargestClear(pixels, v.insets);
    }
    v.view = lastView;
    return v;
}

void PlayView::SetInsets(const void* owner, Vec2 pixels, std::vector<Rect> rects) {
    Owners()[owner] = {pixels, std::move(rects)};
}

void PlayView::RemoveInsets(const void* owner) { Owners().erase(owner); }

Rect PlayView::LargestClear(Vec2 pixels, const std::vector<Rect>& insets) {
    // The best rectangle has each side on the output's edge or on an inset's edge.
    std::vector<float> xs{0, pixels.x}, ys{0, pixels.y};
    for (const Rect& r : insets) {
        for (float x : {r.x, r.x + r.w}) xs.push_back(std::clamp(x, 0.0f, pixels.x));
        for (float y : {r.y, r.y + r.h}) ys.push_back(std::clamp(y, 0.0f, pixels.y));
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Rect best{0, 0, pixels.x, pixels.y};
    float bestScore = -1;
    for (size_t a = 0; a < xs.size(); ++a)
        for (size_t b = a + 1; b < xs.size(); ++b)
            for (size_t c = 0; c < ys.size(); ++c)
                for (size_t d = c + 1; d < ys.size(); ++d) {
                    const float w = xs[b] - xs[a], h = ys[d] - ys[c];
                    const float score = w * h * std::sqrt(std::min(w, h) / std::max(w, h));
                    if (score <= bestScore) continue;
                    bool clear = true;
                    for (const Rect& r : insets)
                        if (Overlaps(r, xs[a], ys[c], xs[b], ys[d])) {
                            clear = false;
                            break;
                        }
                    if (!clear) continue;
                    bestScore = score;
                    best = {xs[a], ys[c], w, h};
                }
    return best;
}

}  // namespace engine
