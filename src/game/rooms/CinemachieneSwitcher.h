#pragma once
// Picks what the level is filmed through: the main camera during play, or one room's
// full view (while its enemies wake) or door view (while its door opens). Switching is only
// priorities: the chosen camera 1, every other 0; the camera director shows the highest.
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/render/VirtualCamera.h"

namespace game {

class CinemachieneSwitcher : public engine::Component {
public:
    engine::Ref<engine::VirtualCamera> mainCam;
    engine::Ref<engine::VirtualCamera> Tür1Cam;
    engine::Ref<engine::VirtualCamera> Tür2Cam;
    engine::Ref<engine::VirtualCamera> Tür3Cam;
    engine::Ref<engine::VirtualCamera> Full1Cam;
    engine::Ref<engine::VirtualCamera> Full2Cam;
    engine::Ref<engine::VirtualCamera> Full3Cam;

    void SwitchToMainCan();
    // The zoom camera is found by the name of its object ("Tür2Cam", "Full1Cam"), not by the
    // field it sits in; a name that matches none leaves every camera at 0.
    void ZoomToCam(bool isDoorCam, int Index);

    static void Reflect(engine::Type<CinemachieneSwitcher>& t);

private:
    void AllCamsToZero();
};

}  // namespace game
