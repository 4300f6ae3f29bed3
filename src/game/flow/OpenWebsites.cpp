/*
 * Holds two addresses as reflected strings and hands them to the platform's opener on request.
 */
#include "game/flow/OpenWebsites.h"

#include "engine/platform/OpenUrl.h"
#include "engine/platform/Services.h"

namespace game {

// The defaults are set during construction, before a scene can fill the reflected fields; set in
// Start, they could overwrite the scene's values.
OpenWebsites::OpenWebsites() {
    const engine::platform::ServiceConfig& config = engine::platform::Config();
    YT = config.Link("YT");
    GP = config.Link("GP");
}

void OpenWebsites::OpenYT() { engine::OpenUrl(YT); }
void OpenWebsites::OpenGP() { engine::OpenUrl(GP); }

void OpenWebsites::Reflect(engine::Type<OpenWebsites>& t) {
    t.field("YT", &OpenWebsites::YT)
        .field("GP", &OpenWebsites::GP)
        .method("OpenYT", &OpenWebsites::OpenYT)
        .method("OpenGP", &OpenWebsites::OpenGP);
}

}  // namespace game

using game::OpenWebsites;
SCHILDWACHT_COMPONENT(OpenWebsites);
