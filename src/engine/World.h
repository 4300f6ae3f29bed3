#pragma once
// The runtime: owns the scene's objects, runs the frame loop, timed routines, destruction,
// template copies, look-ups and scene loading. One world is current at a time.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace engine {

class PhysicsWorld;
class NavWorld;

// Systems outside the runtime core plug into fixed places of the frame.
struct FrameHooks {
    std::function<void()> input;    // platform input and UI events, first in the frame
    std::function<void()> cameras;  // after the timed routines
    std::function<void()> render;   // after the cameras
    std::function<void()> endOfFrame;  // after destruction and scene loads (the headless trace)
};

class World {
public:
    // The folder holding scenes/, templates/ and the other assets.
    explicit World(std::string assetRoot = "");
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();

    const std::string& assetRoot() const { return assetRoot_; }

    // --- objects -------------------------------------------------------------
    // A new active object (a root when parent is null). Its components wake as they are added,
    // unless a batch is open (the loader opens one and wakes everything at its end).
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    void Destroy(GameObject* object, float delaySeconds = 0);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    // A copy of a template (assets/templates/NAME.json) at a position with no rotation.
    GameObject* Instantiate(const std::string& templateName, Vec2 position, GameObject* parent = nullptr);
    GameObject* Instantiate(const Prefab& prefab, Vec2 position, GameObject* parent = nullptr) {
        return Instantiate(prefab.name, position, parent);
    }

    std::vector<GameObject*> Roots() const;
    // The single object at a path of names from a root ("Room1/Door1"); null when none.
    // Sets *ambiguous when several objects match.
    GameObject* FindPath(std::string_view path, bool* ambiguous = nullptr) const;

    template <class T>
    T* FindFirst() const {
        auto it = byType_.find(typeid(T));
        if (it == byType_.end()) return nullptr;
        for (Component* c : it->second.items)
            if (c && !c->pendingDestroy_ && c->isActiveAndEnabled()) return static_cast<T*>(c);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> out;
        auto it = byType_.find(typeid(T));
        if (it == byType_.end()) return out;
        out.reserve(it->second.items.size() - it->second.holes);  // one allocation, not one per doubling
        for (Component* c : it->second.items)
            if (c && !c->pendingDestroy_ && c->isActiveAndEnabled()) out.push_back(static_cast<T*>(c));
        return out;
    }
    // First active instance of a registered component type by name.
    Component* FindFirstByTypeName(std::string_view typeName) const;

    // --- scenes --------------------------------------------------------------
    // Reads assets/scenes/build.json.
    void LoadBuildList();
    int sceneCount() const { return static_cast<int>(buildList_.size()); }
    int activeSceneIndex() const { return sceneIndex_; }
    const std::string& activeScenePath() const { return scenePath_; }
    // Requested now, carried out at the end of the frame.
    void LoadScene(int buildIndex);
    // The running scene again from its file, at the end of the frame (also a scene loaded by path).
    void ReloadScene();
    // Loads at once (start-up, tests); throws SceneError.
    void LoadSceneNow(int buildIndex);
    void LoadSceneFileNow(const std::string& path, int buildIndex = -1);
    // The scene file's "settings" object (walkable area, camera blend, ...); empty when none.
    const nlohmann::json& sceneSettings() const { return sceneSettings_; }
    void SetSceneSettings(nlohmann::json s) { sceneSettings_ = std::move(s); }
    // Called after each scene load (the trace).
    std::function<void(int buildIndex)> onSceneLoaded;

    // --- frame ---------------------------------------------------------------
    // One frame of realDt seconds (real time in the game, the fixed frame time headless).
    void Frame(float realDt);
    FrameHooks hooks;
    long long frameNumber() const { return frame_; }

    PhysicsWorld& physics() { return *physics_; }
    // The scene's navigation mesh and agents: built after each scene load, stepped once a frame
    // before the per-frame hooks.
    NavWorld& navigation() { return *nav_; }

    // Runs a callback of component c; a failure is logged and play goes on.
    template <class F>
    void Guard(Component* c, const char* hook, F&& f) {
        try {
            f();
        } catch (...) {
            LogFailure(c, hook, std::current_exception());
        }
    }
    void LogFailure(Component* c, const char* hook, std::exception_ptr error);

    // Loader support: wake components only when the batch ends.
    class Batch {
    public:
        explicit Batch(World& w) : w_(w) { ++w_.batchDepth_; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        World& w_;
    };

    // Takes back an object tree made inside an open batch that never woke (a failed load).
    void DiscardDormant(GameObject* root);

    // Internal: called by GameObject and Component.
    void OnAttached(Component* c, std::type_index type, const TypeInfo* info = nullptr);
    void OnActivated(GameObject* o);
    void OnDeactivated(GameObject* o);
    void StartRoutine(Component* owner, Routine routine);
    void StopRoutines(Component* owner);

private:
    static constexpr uint32_t kNoRoutine = ~0u;
    // Routines live in slots that keep their place; routineOrder_ holds them in start order
    // (the order they resume in), and each owner chains its own so stopping them needs no search.
    struct RoutineEntry {
        Component* owner = nullptr;
        Routine::Handle handle;
        bool cancelled = false;
        bool running = false;
        bool chained = false;  // on its owner's chain
        uint32_t prevOfOwner = kNoRoutine;
        uint32_t nextOfOwner = kNoRoutine;
    };
    // The live instances of one type, in creation order; null where removed, squeezed out in
    // order once they are half the list.
    struct TypeList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    struct DelayedDestroy {
        Handle object;
        double at;
    };

    void Awaken(GameObject* o);
    void RunStarts();
    void RunUpdates();
    void RunFixedUpdates();
    void ResumeRoutines();
    void RunRoutine(uint32_t slot);
    void SweepRoutines();
    void Unchain(uint32_t slot);
    void CompactLists();
    void DestroyMarked();
    void DestroyNow(GameObject* o);
    void MarkTree(GameObject* o);
    void UnloadScene(const std::vector<GameObject*>& keep = {});
    void RemoveFromLists(Component* c);
    TypeList& ListOf(const Component* c);

    std::string assetRoot_;
    std::vector<std::string> buildList_;
    int sceneIndex_ = -1;
    std::string scenePath_;
    nlohmann::json sceneSettings_ = nlohmann::json::object();
    int requestedScene_ = -1;
    bool sceneRequested_ = false;
    bool reloadRequested_ = false;
    long long frame_ = 0;
    double accumulator_ = 0;
    int batchDepth_ = 0;
    std::vector<GameObject*> batchObjects_;
    std::vector<GameObject*> spareBatch_;  // an empty list with room, for the next batch

    // Objects and components in creation order; null where destroyed, squeezed out (in order,
    // never swapped: the order of the hooks is part of the behaviour) once the holes are half.
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t objectHoles_ = 0;
    std::vector<Component*> components_;
    size_t componentHoles_ = 0;
    std::unordered_map<std::type_index, TypeList> byType_;
    // The same lists by registered type: a pointer hashes for nothing, a type's name does not.
    std::unordered_map<const TypeInfo*, TypeList*> listsByInfo_;
    std::vector<Handle> pendingStart_;  // handles: a component destroyed meanwhile reads as empty
    std::vector<Handle> startScratch_;  // the Start pass's list, kept for its room
    std::vector<RoutineEntry> routinePool_;
    std::vector<uint32_t> freeRoutines_;
    std::vector<uint32_t> routineOrder_;
    bool resuming_ = false;
    std::vector<DelayedDestroy> delayed_;
    bool destroyMarked_ = false;
    // What Destroy marked since the last pass: every object of each tree, and single components.
    std::vector<Handle> markedObjects_;
    std::vector<Handle> markedComponents_;
    std::vector<Handle> markedScratch_;        // room kept for the destruction pass
    std::vector<GameObject*> doomedScratch_;
    unsigned long long nextOrder_ = 0;
    unsigned long long nextObjectOrder_ = 0;

    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NavWorld> nav_;
    World* previous_ = nullptr;
};

// Shorthands for components.
inline void Destroy(GameObject* o, float delay = 0) { World::Current().Destroy(o, delay); }
inline GameObject* Instantiate(const Prefab& prefab, Vec2 position, GameObject* parent = nullptr) {
    return World::Current().Instantiate(prefab, position, parent);
}
template <class T>
T* FindFirst() {
    return World::Current().FindFirst<T>();
}
template <class T>
std::vector<T*> FindAll() {
    return World::Current().FindAll<T>();
}

}  // namespace engine
