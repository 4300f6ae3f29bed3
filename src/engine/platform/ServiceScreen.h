#pragma once
// The root of a screen that a local service shows over the game (the advert overlay, the
// leaderboard screen). Its close or skip control calls Close(), which tells the service.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"

namespace engine::platform {

class ServiceScreen : public Component {
public:
    std::function<void()> onClose;  // set by the service that opened it
    std::function<void(int)> onChoose;
    std::function<void()> onRename;

    // Bound to the screen's close control.
    void Close();
    // Bound to the screen's entries (with the entry's index) and its name control.
    void Choose(int entry) {
        if (onChoose) onChoose(entry);
    }
    void Rename() {
        if (onRename) onRename();
    }

    // The Text on the object at PATH below the screen; null when there is none.
    void SetText(const std::string& path, const std::string& text) const;
    void SetActive(const std::string& path, bool active) const;

    static void Reflect(Type<ServiceScreen>& t) {
        t.method("Close", &ServiceScreen::Close)
            .method("Choose", &ServiceScreen::Choose)
            .method("Rename", &ServiceScreen::Rename);
    }
};

// A copy of the named template as a root object, with its ServiceScreen (added when the
// template has none); null, with an error line, when the template cannot be made.
ServiceScreen* OpenServiceScreen(const std::string& templateName);

}  // namespace engine::platform
