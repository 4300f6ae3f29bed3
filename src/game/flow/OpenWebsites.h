#pragma once
// The main menu's two web links. They open through the platform's opener, which is started
// without a shell and opens only http:// and https:// addresses (anything else is refused
// with an error line), so a link from a scene file can never run a command.
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class OpenWebsites : public engine::Component {
public:
    // Defaults from assets/config/services.json ("links"); the scene may replace them.
    std::string YT;
    std::string GP;

    OpenWebsites();

    void OpenYT();
    void OpenGP();

    static void Reflect(engine::Type<OpenWebsites>& t);
};

}  // namespace game
