#pragma once
// Test components that write what happens to them into one shared journal.
#include <string>
#include <vector>

#include "engine/Reflection.h"
#include "engine/World.h"

namespace testing_support {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Records every hook as "<name>.<Hook>".
class Recorder : public engine::Component {
public:
    std::string label = "r";
    int updates = 0;
    engine::Ref<engine::GameObject> other;

    void Awake() override { Journal().push_back(label + ".Awake"); }
    void OnEnable() override { Journal().push_back(label + ".OnEnable"); }
    void OnDisable() override { Journal().push_back(label + ".OnDisable"); }
    void Start() override { Journal().push_back(label + ".Start"); }
    void FixedUpdate() override { Journal().push_back(label + ".FixedUpdate"); }
    void Update() override {
        ++updates;
        Journal().push_back(label + ".Update");
    }
    void OnDestroy() override { Journal().push_back(label + ".OnDestroy"); }
    void Ping(int n) { Journal().push_back(label + ".Ping" + std::to_string(n)); }

    static void Reflect(engine::Type<Recorder>& t) {
        t.field("label", &Recorder::label).field("updates", &Recorder::updates).field("other", &Recorder::other);
        t.method("Ping", &Recorder::Ping);
    }
};

// A run-wide singleton in the way the game's managers are: the first survives loads,
// later copies remove themselves when they are created.
class TestSingleton : public engine::Component {
public:
    static inline TestSingleton* instance = nullptr;
    int serial = 0;
    void Awake() override {
        if (instance) {
            engine::Destroy(&gameObject());
            return;
        }
        instance = this;
        world().DontDestroyOnLoad(&gameObject());
    }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
    static void Reflect(engine::Type<TestSingleton>& t) { t.field("serial", &TestSingleton::serial); }
};

// Creates an object whose components wake only after the caller has set their fields.
template <class T>
T* MakeInactive(engine::World& w, const std::string& name, engine::GameObject** out = nullptr) {
    engine::GameObject* o = w.CreateObject(name);
    o->SetActive(false);
    T* c = o->AddComponent<T>();
    if (out) *out = o;
    return c;
}

}  // namespace testing_support
