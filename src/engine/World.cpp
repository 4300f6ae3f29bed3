#include "engine/World.h"

#include <algorithm>
#include <fstream>

#include "engine/Reflection.h"
#include "engine/io/SceneLoader.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Services.h"
#include "engine/platform/Log.h"

namespace engine {
namespace {

World* g_current = nullptr;

HandleTable<GameObject>& ObjectTable() {
    static HandleTable<GameObject> t;
    return t;
}
HandleTable<Component>& ComponentTable() {
    static HandleTable<Component> t;
    return t;
}

void CollectTree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (GameObject* c : o->children()) CollectTree(c, out);
}

}  // namespace

namespace detail {
GameObject* ResolveObject(Handle h) { return ObjectTable().Get(h); }
Component* ResolveComponent(Handle h) { return ComponentTable().Get(h); }
}  // namespace detail

World::World(std::string assetRoot) : assetRoot_(std::move(assetRoot)) {
    previous_ = g_current;
    g_current = this;
    Time::Reset();
    physics_ = std::make_unique<PhysicsWorld>(*this);
    nav_ = std::make_unique<NavWorld>(*this);
}

World::~World() {
    // Everything goes, survivors included, with their destroy hooks.
    for (GameObject* r : Roots()) DestroyNow(r);
    objects_.clear();
    for (auto& e : routines_) e.handle.destroy();  // every owner is gone: no routine is running
    routines_.clear();
    nav_.reset();  // after the objects: their agents leave it as they go
    physics_.reset();
    // Worlds may end out of order (a test replacing its world): only the current one hands back.
    if (g_current == this) g_current = previous_;
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no world is current");
    return *g_current;
}
World* World::CurrentOrNull() { return g_current; }

// --- objects -------------------------------------------------------------------

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    raw->handle_ = ObjectTable().Add(raw);
    objects_.push_back(std::move(obj));
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
    }
    if (batchDepth_ > 0) batchObjects_.push_back(raw);
    return raw;
}

void World::OnAttached(Component* c, std::type_index type) {
    c->handle_ = ComponentTable().Add(c);
    c->typeIndex_ = type;
    c->type_ = TypeRegistry::Get().Find(type);
    c->order_ = nextOrder_++;
    components_.push_back(c);
    byType_[type].push_back(c);
    if (batchDepth_ == 0 && c->gameObject().activeInHierarchy()) {
        c->awoken_ = true;
        Guard(c, "Awake", [c] { c->Awake(); });
        if (!c->pendingDestroy_) {
            c->enabledInWorld_ = true;
            Guard(c, "OnEnable", [c] { c->OnEnable(); });
        }
        pendingStart_.push_back(c);
    }
}

World::Batch::~Batch() {
    if (--w_.batchDepth_ > 0) return;
    std::vector<GameObject*> objs;
    objs.swap(w_.batchObjects_);
    for (GameObject* o : objs)
        if (ObjectTable().Get(o->handle()) == o && o->activeInHierarchy()) w_.Awaken(o);
}

void World::Awaken(GameObject* o) {
    // Components added while waking (by an Awake) wake on their own, so index, not iterate.
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (c->pendingDestroy_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            Guard(c, "Awake", [c] { c->Awake(); });
            pendingStart_.push_back(c);
        }
        if (!c->pendingDestroy_ && !c->enabledInWorld_ && o->activeInHierarchy()) {
            c->enabledInWorld_ = true;
            Guard(c, "OnEnable", [c] { c->OnEnable(); });
        }
    }
}

void World::OnActivated(GameObject* o) {
    if (batchDepth_ > 0) return;  // the batch wakes what is active when it ends
    std::vector<GameObject*> tree;
    CollectTree(o, tree);
    for (GameObject* t : tree)
        if (t->activeInHierarchy()) Awaken(t);
}

void World::OnDeactivated(GameObject* o) {
    std::vector<GameObject*> tree;
    CollectTree(o, tree);
    for (GameObject* t : tree)
        for (auto& c : t->components_) {
            StopRoutines(c.get());
            if (c->enabledInWorld_) {
                c->enabledInWorld_ = false;
                Guard(c.get(), "OnDisable", [&c] { c->OnDisable(); });
            }
        }
}

void World::Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds > 0) {
        delayed_.push_back({object->handle(), Time::time + delaySeconds});
        return;
    }
    std::vector<GameObject*> tree;
    CollectTree(object, tree);
    for (GameObject* t : tree) {
        t->pendingDestroy_ = true;
        for (auto& c : t->components_) {
            c->pendingDestroy_ = true;
            StopRoutines(c.get());
        }
    }
    destroyMarked_ = true;
}

void World::Destroy(Component* component) {
    if (!component) return;
    component->pendingDestroy_ = true;
    StopRoutines(component);
    destroyMarked_ = true;
}

void World::DontDestroyOnLoad(GameObject* object) {
    GameObject* root = object;
    while (root->parent()) root = root->parent();
    root->survivesLoads_ = true;
}

GameObject* World::Instantiate(const std::string& templateName, Vec2 position, GameObject* parent) {
    return SceneLoader::Instantiate(*this, templateName, position, parent);
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parent_) roots.push_back(o.get());
    return roots;
}

GameObject* World::FindPath(std::string_view path, bool* ambiguous) const {
    if (ambiguous) *ambiguous = false;
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    GameObject* found = nullptr;
    for (auto& o : objects_) {
        if (o->parent_ || o->name_ != rootName || o->pendingDestroy_) continue;
        // Walk every branch with the same names so a duplicate anywhere is seen.
        std::vector<GameObject*> level{o.get()};
        std::string_view remaining = rest;
        while (!remaining.empty() && !level.empty()) {
            const size_t s = remaining.find('/');
            const std::string_view part = remaining.substr(0, s);
            std::vector<GameObject*> next;
            for (GameObject* l : level)
                for (GameObject* c : l->children_)
                    if (c->name_ == part && !c->pendingDestroy_) next.push_back(c);
            level.swap(next);
            remaining = s == std::string_view::npos ? std::string_view{} : remaining.substr(s + 1);
        }
        for (GameObject* l : level) {
            if (found) {
                if (ambiguous) *ambiguous = true;
                return found;
            }
            found = l;
        }
    }
    return found;
}

Component* World::FindFirstByTypeName(std::string_view typeName) const {
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    if (!info) return nullptr;
    auto it = byType_.find(info->type);
    if (it == byType_.end()) return nullptr;
    for (Component* c : it->second)
        if (c && !c->pendingDestroy_ && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// --- routines --------------------------------------------------------------------

void World::StartRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    if (owner->pendingDestroy_ || !owner->gameObject().activeInHierarchy()) {
        h.destroy();  // an inactive object runs no routines
        return;
    }
    routines_.push_back({owner, h});
    RunRoutine(routines_.back());
}

void World::RunRoutine(RoutineEntry& entry) {
    // The vector may grow while the routine runs: keep the handle, find the entry again after.
    Routine::Handle h = entry.handle;
    Component* owner = entry.owner;
    entry.running = true;
    h.resume();
    auto it = std::find_if(routines_.begin(), routines_.end(), [h](const RoutineEntry& e) { return e.handle == h; });
    it->running = false;
    if (h.promise().error) {
        LogFailure(owner, "a timed routine", h.promise().error);
        h.promise().error = nullptr;
        it->cancelled = true;
    }
    if (h.done()) it->cancelled = true;
}

void World::StopRoutines(Component* owner) {
    for (auto& e : routines_)
        if (e.owner == owner) e.cancelled = true;
}

void World::ResumeRoutines() {
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].cancelled) continue;
        const auto& p = routines_[i].handle.promise();
        if (Time::frameCount > p.waitFrame && Time::time >= p.wakeAt) RunRoutine(routines_[i]);
    }
    SweepRoutines();
}

void World::SweepRoutines() {
    std::erase_if(routines_, [](RoutineEntry& e) {
        if (!e.cancelled || e.running) return false;
        e.handle.destroy();
        return true;
    });
}

// --- frame -----------------------------------------------------------------------

void World::Frame(float realDt) {
    ++frame_;
    Time::frameCount = frame_;
    Time::unscaledDeltaTime = realDt;
    Time::unscaledTime += realDt;
    const float scaled = std::min(realDt * Time::timeScale, Time::maximumDeltaTime);
    Time::time += scaled;

    if (hooks.input) hooks.input();
    // Events the advert and games services queued reach the game here, on the main loop.
    platform::PumpServices(*this, realDt);

    accumulator_ += scaled;
    const double step = Time::fixedDeltaTime;
    if (step > 0) {
        while (accumulator_ >= step - 1e-9) {
            accumulator_ -= step;
            Time::inFixedStep = true;
            Time::deltaTime = Time::fixedDeltaTime;
            RunFixedUpdates();
            physics_->Step(Time::fixedDeltaTime);
            physics_->DeliverEvents();
            Time::inFixedStep = false;
        }
    }
    Time::deltaTime = scaled;

    RunStarts();
    nav_->Step(Time::deltaTime);  // the crowd moves once a frame, before the per-frame hooks
    RunUpdates();
    ResumeRoutines();
    if (hooks.cameras) hooks.cameras();
    if (hooks.render) hooks.render();

    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (Time::time >= it->at) {
            if (GameObject* o = ObjectTable().Get(it->object)) Destroy(o);
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    DestroyMarked();
    if (requestedScene_ >= 0) {
        const int index = requestedScene_;
        requestedScene_ = -1;
        try {
            LoadSceneNow(index);
        } catch (const std::exception& e) {
            log::Error(e.what());
        }
    }
    if (hooks.endOfFrame) hooks.endOfFrame();
}

void World::RunFixedUpdates() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || c->pendingDestroy_ || !c->isActiveAndEnabled()) continue;
        Guard(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    }
}

void World::RunStarts() {
    // Starts may create further components; those wait for the next frame's pass.
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    for (Component* c : batch) {
        if (ComponentTable().Get(c->handle_) != c || c->pendingDestroy_) continue;
        if (!c->isActiveAndEnabled()) {
            pendingStart_.push_back(c);
            continue;
        }
        c->started_ = true;
        Guard(c, "Start", [c] { c->Start(); });
    }
}

void World::RunUpdates() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || c->pendingDestroy_ || !c->isActiveAndEnabled()) continue;
        Guard(c, "Update", [c] { c->Update(); });
    }
}

void World::RemoveFromLists(Component* c) {
    StopRoutines(c);
    ComponentTable().Remove(c->handle_);
    auto& list = byType_[c->typeIndex_];
    std::erase(list, c);
    std::erase(pendingStart_, c);
    for (auto& slot : components_)
        if (slot == c) slot = nullptr;
}

void World::DestroyNow(GameObject* o) {
    // Children first so a parent's destroy hook still sees itself whole.
    while (!o->children_.empty()) DestroyNow(o->children_.back());
    for (auto& c : o->components_) {
        if (c->enabledInWorld_) {
            c->enabledInWorld_ = false;
            Guard(c.get(), "OnDisable", [&c] { c->OnDisable(); });
        }
        if (c->awoken_) Guard(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
        RemoveFromLists(c.get());
    }
    if (o->parent_) std::erase(o->parent_->children_, o);
    ObjectTable().Remove(o->handle_);
    std::erase(batchObjects_, o);
    auto it = std::find_if(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; });
    if (it != objects_.end()) objects_.erase(it);
}

void World::DiscardDormant(GameObject* o) {
    if (std::any_of(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; })) DestroyNow(o);
}

void World::DestroyMarked() {
    // Destroy hooks may mark further objects; keep going until none are left.
    while (destroyMarked_) {
        destroyMarked_ = false;
        std::vector<GameObject*> doomed;
        for (auto& o : objects_)
            if (o->pendingDestroy_ && !(o->parent_ && o->parent_->pendingDestroy_)) doomed.push_back(o.get());
        for (GameObject* o : doomed) DestroyNow(o);
        // Components destroyed on their own.
        for (auto& o : objects_) {
            auto& comps = o->components_;
            for (size_t i = 0; i < comps.size();) {
                if (comps[i]->pendingDestroy_) {
                    std::unique_ptr<Component> c = std::move(comps[i]);
                    comps.erase(comps.begin() + static_cast<long>(i));
                    if (c->enabledInWorld_) {
                        c->enabledInWorld_ = false;
                        Guard(c.get(), "OnDisable", [&c] { c->OnDisable(); });
                    }
                    if (c->awoken_) Guard(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
                    RemoveFromLists(c.get());
                } else {
                    ++i;
                }
            }
        }
    }
    std::erase(components_, nullptr);
    SweepRoutines();
}

// --- scenes ----------------------------------------------------------------------

void World::LoadBuildList() {
    buildList_ = SceneLoader::ReadBuildList(assetRoot_);
}

void World::LoadScene(int buildIndex) { requestedScene_ = buildIndex; }

void World::UnloadScene(const std::vector<GameObject*>& keep) {
    for (GameObject* r : Roots())
        if (!r->survivesLoads_ && std::find(keep.begin(), keep.end(), r) == keep.end()) DestroyNow(r);
    std::erase(components_, nullptr);
    SweepRoutines();
    delayed_.clear();
}

void World::LoadSceneNow(int buildIndex) {
    if (buildList_.empty()) LoadBuildList();
    if (buildIndex < 0 || buildIndex >= sceneCount())
        throw SceneError("scene build index " + std::to_string(buildIndex) + " is not in the build list (" +
                         std::to_string(sceneCount()) + " scenes)");
    LoadSceneFileNow(assetRoot_ + "/scenes/" + buildList_[static_cast<size_t>(buildIndex)], buildIndex);
}

void World::LoadSceneFileNow(const std::string& path, int buildIndex) {
    // The new scene is read, built asleep beside the running one and given its mesh before
    // anything of the running scene goes: a file that fails at any of these steps leaves the
    // running scene as it was and builds nothing.
    auto scene = SceneLoader::ParseFile(path);
    {
        Batch batch(*this);  // the new objects wake when it closes, once the old scene has gone
        const std::vector<GameObject*> fresh = SceneLoader::BuildDormant(*this, *scene);
        NavWorld::Mesh mesh;
        try {
            mesh = nav_->Prepare(SceneLoader::Settings(*scene), fresh, path);
        } catch (...) {
            for (GameObject* r : fresh) DiscardDormant(r);
            throw;
        }
        UnloadScene(fresh);
        sceneIndex_ = buildIndex;
        scenePath_ = path;
        SetSceneSettings(SceneLoader::Settings(*scene));
        nav_->Use(std::move(mesh));  // agents join it as they wake
    }
    if (onSceneLoaded) onSceneLoaded(buildIndex);
}

// --- failures --------------------------------------------------------------------

void World::LogFailure(Component* c, const char* hook, std::exception_ptr error) {
    const std::string who = std::string(c ? c->TypeName() : "?") + " on '" +
                            (c ? c->gameObject().Path() : std::string("?")) + "'";
    try {
        std::rethrow_exception(error);
    } catch (const EmptyRefError& e) {
        std::string field = "a reference";
        if (c && c->type_ && c->type_->self) {
            const void* self = c->type_->self(c);
            for (const FieldInfo& f : c->type_->fields)
                if (f.address(self) == e.ref()) field = "field '" + f.name + "'";
        }
        log::Error("Empty reference: " + who + ", " + field + " names nothing (in " + hook + ")");
    } catch (const std::exception& e) {
        log::Error("Error in " + who + " (" + hook + "): " + e.what());
    } catch (...) {
        log::Error("Error in " + who + " (" + hook + ")");
    }
}

}  // namespace engine
