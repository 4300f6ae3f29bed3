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

    // Bound to the screen's close control.
    void Close();

    // The Text on the object at PATH below the screen; null when there is none.
    void SetText(const std::string& path, const std::string& text) const;
    void SetActive(const std::string& path, bool active) const;

    static void Reflect(Type<ServiceScreen>& t) { t.method("Close", &ServiceScreen::Close); }
};

// A copy of the named template as a root object, with its ServiceScreen (added when the
// template has none); null, with an error line, when the template cannot be made.
ServiceScreen* OpenServiceScreen(const std::string& templateName);

}  // namespace engine::platform
