#pragma once
// Signs the player in to the online games service when the game starts. One for the whole
// run: the first one survives every scene load, copies in later scenes remove themselves.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class GoogleManager_ : public engine::Component {
public:
    static inline engine::Ref<GoogleManager_> Instance;
    bool isConnetedToGooglePlayServices = false;

    void SignInToGooglePlayServices();

    static void Reflect(engine::Type<GoogleManager_>& t);

private:
    void Awake() override;
    void Start() override;
    void TestSingelton();
};

}  // namespace game
