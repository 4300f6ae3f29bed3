/*
 * Each switch first drops all seven cameras to 0 and then raises the chosen one, so the previous
 * choice needs no remembering. Door and full views are told apart by a name built from the kind of
 * view and the room index.
 */
#include "game/rooms/CinemachieneSwitcher.h"

namespace game {

namespace {
// A level with fewer than three rooms leaves the spare cameras unset; they are skipped.
void SetPriority(const engine::Ref<engine::VirtualCamera>& cam, int priority) {
    if (engine::VirtualCamera* c = cam.get()) c->Priority = priority;
}
}  // namespace

void CinemachieneSwitcher::AllCamsToZero() {
    for (const auto* cam : {&mainCam, &Tür1Cam, &Tür2Cam, &Tür3Cam, &Full1Cam, &Full2Cam, &Full3Cam})
        SetPriority(*cam, 0);
}

void CinemachieneSwitcher::SwitchToMainCan() {
    AllCamsToZero();
    SetPriority(mainCam, 1);
}

void CinemachieneSwitcher::ZoomToCam(bool isDoorCam, int Index) {
    AllCamsToZero();
    // ZoomToCam(true, 2) builds "Tür2Cam". The comparison is exact, so the object names in the
    // scene must match letter for letter, including the ü.
    const std::string name = (isDoorCam ? "Tür" : "Full") + std::to_string(Index) + "Cam";
    // mainCam is not in this list, so it stays at 0 during a zoom until SwitchToMainCan raises it.
    for (const auto* cam : {&Tür1Cam, &Tür2Cam, &Tür3Cam, &Full1Cam, &Full2Cam, &Full3Cam}) {
        engine::VirtualCamera* c = cam->get();
        if (c && c->gameObject().name() == name) c->Priority = 1;
    }
}

void CinemachieneSwitcher::Reflect(engine::Type<CinemachieneSwitcher>& t) {
    t.field("mainCam", &CinemachieneSwitcher::mainCam)
        .field("Tür1Cam", &CinemachieneSwitcher::Tür1Cam)
        .field("Tür2Cam", &CinemachieneSwitcher::Tür2Cam)
        .field("Tür3Cam", &CinemachieneSwitcher::Tür3Cam)
        .field("Full1Cam", &CinemachieneSwitcher::Full1Cam)
        .field("Full2Cam", &CinemachieneSwitcher::Full2Cam)
        .field("Full3Cam", &CinemachieneSwitcher::Full3Cam);
    t.method("SwitchToMainCan", &CinemachieneSwitcher::SwitchToMainCan)
        .method("ZoomToCam", &CinemachieneSwitcher::ZoomToCam);
}

}  // namespace game

using game::CinemachieneSwitcher;
SCHILDWACHT_COMPONENT(CinemachieneSwitcher);
