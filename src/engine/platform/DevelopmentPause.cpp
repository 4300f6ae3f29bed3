/*
 * Keeps one process-wide pause handler and forwards requests to it; while the handler is empty, a
 * request does nothing.
 */
#include "engine/platform/DevelopmentPause.h"

#include <utility>

namespace engine::development {
namespace {

std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void RequestPause() {
    if (auto& h = Handler()) h();
}

void SetPauseHandler(std::function<void()> handler) { Handler() = std::move(handler); }

}  // namespace engine::development
