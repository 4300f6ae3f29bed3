/*
 * Draws timed flashes as fading silhouettes over object trees, and computes a decaying offset that
 * shakes the view. Both work from Time::time minus a stored start, so neither counts down per
 * frame. Update prunes finished flashes, while Draw makes its own checks and does not rely on that
 * pruning.
 */
#include "engine/render/FlashOverlay.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

SCHILDWACHT_COMPONENT(FlashOverlay);

void FlashOverlay::Flash(GameObject* root) {
    if (!root) return;
    for (Entry& e : entries_)
        if (e.target == root) {
            // A root has one entry at most, so a repeated flash restarts the fade instead of
            // stacking silhouettes.
            e.start = Time::time;
            return;
        }
    entries_.push_back({Ref<GameObject>(root), Time::time});
}

void FlashOverlay::Update() {
    std::erase_if(entries_, [this](const Entry& e) {
        return !e.target || Time::time - e.start >= static_cast<double>(duration);
    });
}

namespace {
void CollectSprites(GameObject& o, std::vector<SpriteRenderer*>& out) {
    // An inactive object cuts off its whole subtree.
    if (!o.activeInHierarchy()) return;
    if (SpriteRenderer* s = o.GetComponent<SpriteRenderer>(); s && s->enabled) out.push_back(s);
    for (GameObject* c : o.children()) CollectSprites(*c, out);
}
}  // namespace

void FlashOverlay::Draw(Renderer& r, const CameraView& view) {
    if (duration <= 0) return;
    for (const Entry& e : entries_) {
        GameObject* o = e.target.get();
        if (!o || o->pendingDestroy()) continue;
        const float k = static_cast<float>((Time::time - e.start) / duration);
        if (k >= 1) continue;
        // With alpha 0.85 and duration 0.1, a flash 0.025 seconds old has k = 0.25 and draws at
        // alpha 0.6375.
        Color c = color;
        c.a *= 1 - k;
        sprites_.clear();
        CollectSprites(*o, sprites_);
        for (SpriteRenderer* s : sprites_) s->DrawSilhouette(r, view, c);
    }
}

void FlashOverlay::Reflect(Type<FlashOverlay>& t) {
    t.field("color", &FlashOverlay::color)
        .field("duration", &FlashOverlay::duration)
        .field("sortingOrder", &FlashOverlay::sortingOrder)
        .field("enabled", &FlashOverlay::enabled);
}

void CameraShake::Request(float amplitude, float seconds) {
    if (amplitude <= 0 || seconds <= 0) return;
    // A stronger or longer shake takes over; a weaker one during a shake is not felt anyway.
    if (Offset().Length() == 0 || amplitude >= amplitude_) {
        start_ = Time::time;
        seconds_ = seconds;
        amplitude_ = amplitude;
    }
}

Vec2 CameraShake::Offset() {
    if (seconds_ <= 0) return {};
    const double t = Time::time - start_;
    if (t < 0 || t >= seconds_) return {};
    const float fall = 1 - static_cast<float>(t / seconds_);
    // The squared fall drops quickly at first: halfway through, a quarter of the amplitude is
    // left.
    const float a = amplitude_ * fall * fall;
    const float w = static_cast<float>(t) * 70.0f;
    // The axes swing at different rates, so the view does not trace a plain circle; each stays
    // within a of zero.
    return {a * std::sin(w), a * std::cos(w * 1.37f + 0.5f)};
}

void CameraShake::Reset() {
    seconds_ = 0;
    amplitude_ = 0;
}

}  // namespace engine
