#include "app/Actions.h"

#include <stdexcept>

#include "app/PathAccess.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"

namespace app {

void ApplyAction(engine::World& w, const Action& a) {
    switch (a.kind) {
        case Action::Kind::Joystick: {
            std::string why;
            engine::GameObject* o = ResolveObject(w, "PlayerUI/Joystick", &why);
            if (!o) throw std::runtime_error("joystick action: " + why);
            auto* stick = o->GetComponent<engine::ui::Joystick>();
            if (!stick) throw std::runtime_error("joystick action: 'PlayerUI/Joystick' has no joystick");
            const float x = a.value[0].get<float>(), y = a.value[1].get<float>();
            if (x == 0 && y == 0) stick->ScriptLift();
            else stick->ScriptHold({x, y});
            break;
        }
        case Action::Kind::Click: {
            std::string why;
            engine::GameObject* o = ResolveObject(w, a.target, &why);
            if (!o) throw std::runtime_error(why);
            auto* button = o->GetComponent<engine::ui::Button>();
            if (!button) throw std::runtime_error("'" + a.target + "' has no Button");
            if (!o->activeInHierarchy()) throw std::runtime_error("button '" + a.target + "' is not active");
            button->Click();
            break;
        }
        case Action::Kind::Touch: {
            const int id = a.value["id"].get<int>();
            const engine::Vec2 at{a.value["point"][0].get<float>(), a.value["point"][1].get<float>()};
            const std::string phase = a.value["phase"].get<std::string>();
            if (phase == "down") engine::Input::PointerDown(id, at);
            else if (phase == "move") engine::Input::PointerMove(id, at);
            else engine::Input::PointerUp(id, at);
            break;
        }
        case Action::Kind::Call: CallPath(w, a.target, a.args); break;
        case Action::Kind::Set: WritePath(w, a.target, a.value); break;
        case Action::Kind::Key: throw std::runtime_error("key actions are the runner's");
    }
}

}  // namespace app
