/*
 * Opens a screen from a template, changes its texts and visibility by object path, and closes it
 * with a report to its opener. The opener sets the callback after getting the screen back, and
 * closing hands it over at most once.
 */
#include "engine/platform/ServiceScreen.h"

#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/ui/Text.h"

namespace engine::platform {

void ServiceScreen::Close() {
    // Taken first: the callback may open a new screen, and this one goes either way.
    std::function<void()> callback = std::move(onClose);
    // A moved-from function has no specified content; clearing it makes a second Close call
    // nothing.
    onClose = nullptr;
    if (!gameObject().pendingDestroy()) world().Destroy(&gameObject());
    if (callback) callback();
}

// Does nothing when the path or its Text is missing, so a template may leave out optional parts.
void ServiceScreen::SetText(const std::string& path, const std::string& text) const {
    if (GameObject* o = gameObject().Find(path))
        if (auto* t = o->GetComponent<ui::Text>()) t->text = text;
}

void ServiceScreen::SetActive(const std::string& path, bool active) const {
    if (GameObject* o = gameObject().Find(path)) o->SetActive(active);
}

ServiceScreen* OpenServiceScreen(const std::string& templateName) {
    World* world = World::CurrentOrNull();
    if (!world) {
        log::Error("Cannot show " + templateName + ": no scene is running");
        return nullptr;
    }
    GameObject* root = nullptr;
    try {
        // A template that cannot be made throws; that becomes a log line and null, which callers
        // must check.
        root = world->Instantiate(templateName, {0, 0});
    } catch (const std::exception& e) {
        log::Error("Cannot show " + templateName + ": " + e.what());
        return nullptr;
    }
    if (!root) return nullptr;
    auto* screen = root->GetComponent<ServiceScreen>();
    if (!screen) screen = root->AddComponent<ServiceScreen>();
    return screen;
}

}  // namespace engine::platform

using engine::platform::ServiceScreen;
SCHILDWACHT_COMPONENT(ServiceScreen);
