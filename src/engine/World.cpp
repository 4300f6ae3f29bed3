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

// Never destroyed: a handle kept in another static (a service's advert overlay, say) may still
// be read while the process exits, after a table of this file would have gone.
HandleTable<GameObject>& ObjectTable() {
    static auto* t = new HandleTable<GameObject>;
    return *t;
}
HandleTable<Component>& ComponentTable() {
    static auto* t = new HandleTable<Component>;
    return *t;
}

// A pass's working list on loan from a list the world keeps for its room: empty on the way in,
// handed back emptied on the way out (if it grew the more), so a pass each frame allocates
// nothing once the lists have grown. A pass nested inside finds no room and makes its own.
template <class T>
class Borrowed {
public:
    explicit Borrowed(std::vector<T>& home) : home_(home), list_(std::move(home)) { list_.clear(); }
    ~Borrowed() {
        list_.clear();
        if (list_.capacity() > home_.capacity()) home_ = std::move(list_);
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    std::vector<T>& operator*() { return list_; }
    std::vector<T>* operator->() { return &list_; }

private:
    std::vector<T>& home_;
    std::vector<T> list_;
};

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
    for (uint32_t slot : routineOrder_) routinePool_[slot].handle.destroy();  // no owner is left: none is running
    routineOrder_.clear();
    routinePool_.clear();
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
    raw->slot_ = objects_.size();
    raw->order_ = nextObjectOrder_++;
    objects_.push_back(std::move(obj));
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
    }
    if (batchDepth_ > 0) batchObjects_.push_back(raw);
    return raw;
}

void World::OnAttached(Component* c, std::type_index type, const TypeInfo* info) {
    c->handle_ = ComponentTable().Add(c);
    c->typeIndex_ = type;
    c->type_ = info ? info : TypeRegistry::Get().Find(type);
    c->updates_ = !c->type_ || c->type_->updates;
    c->fixedUpdates_ = !c->type_ || c->type_->fixedUpdates;
    c->order_ = nextOrder_++;
    c->slot_ = components_.size();
    components_.push_back(c);
    TypeList& list = ListOf(c);
    c->typeSlot_ = list.items.size();
    list.items.push_back(c);
    if (batchDepth_ == 0 && c->gameObject().activeInHierarchy()) {
        c->awoken_ = true;
        Guard(c, "Awake", [c] { c->Awake(); });
        if (!c->pendingDestroy_) {
            c->enabledInWorld_ = true;
            Guard(c, "OnEnable", [c] { c->OnEnable(); });
        }
        pendingStart_.push_back(c->handle_);
    }
}

World::Batch::~Batch() {
    if (--w_.batchDepth_ > 0) return;
    // The list is handed over and a spare one put in its place.
    Borrowed<GameObject*> objs(w_.spareBatch_);
    objs->swap(w_.batchObjects_);
    for (GameObject* o : *objs)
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
            pendingStart_.push_back(c->handle_);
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
    MarkTree(object);
    destroyMarked_ = true;
}

void World::MarkTree(GameObject* o) {
    // The object, then its children in order (stopping routines runs none, so the tree holds still).
    o->pendingDestroy_ = true;
    markedObjects_.push_back(o->handle_);
    for (auto& c : o->components_) {
        c->pendingDestroy_ = true;
        StopRoutines(c.get());
    }
    for (GameObject* child : o->children_) MarkTree(child);
}

void World::Destroy(Component* component) {
    if (!component) return;
    component->pendingDestroy_ = true;
    markedComponents_.push_back(component->handle_);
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
        if (o && !o->parent_) roots.push_back(o.get());
    return roots;
}

GameObject* World::FindPath(std::string_view path, bool* ambiguous) const {
    if (ambiguous) *ambiguous = false;
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    GameObject* found = nullptr;
    for (auto& o : objects_) {
        if (!o || o->parent_ || o->name_ != rootName || o->pendingDestroy_) continue;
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
    for (Component* c : it->second.items)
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
    uint32_t slot;
    if (!freeRoutines_.empty()) {
        slot = freeRoutines_.back();
        freeRoutines_.pop_back();
    } else {
        slot = static_cast<uint32_t>(routinePool_.size());
        routinePool_.emplace_back();
    }
    RoutineEntry& e = routinePool_[slot];
    e = RoutineEntry{};
    e.owner = owner;
    e.handle = h;
    e.chained = true;
    e.nextOfOwner = owner->firstRoutine_;
    if (owner->firstRoutine_ != kNoRoutine) routinePool_[owner->firstRoutine_].prevOfOwner = slot;
    owner->firstRoutine_ = slot;
    routineOrder_.push_back(slot);
    RunRoutine(slot);
}

void World::RunRoutine(uint32_t slot) {
    // The pool may grow while the routine runs (it starts others): index it again after.
    Routine::Handle h = routinePool_[slot].handle;
    Component* owner = routinePool_[slot].owner;
    routinePool_[slot].running = true;
    h.resume();
    RoutineEntry& e = routinePool_[slot];
    e.running = false;
    if (h.promise().error) {
        LogFailure(owner, "a timed routine", h.promise().error);
        h.promise().error = nullptr;
        e.cancelled = true;
    }
    if (h.done()) e.cancelled = true;
}

void World::Unchain(uint32_t slot) {
    RoutineEntry& e = routinePool_[slot];
    if (!e.chained) return;
    if (e.prevOfOwner != kNoRoutine) routinePool_[e.prevOfOwner].nextOfOwner = e.nextOfOwner;
    else e.owner->firstRoutine_ = e.nextOfOwner;
    if (e.nextOfOwner != kNoRoutine) routinePool_[e.nextOfOwner].prevOfOwner = e.prevOfOwner;
    e.chained = false;
    e.prevOfOwner = e.nextOfOwner = kNoRoutine;
}

void World::StopRoutines(Component* owner) {
    // Cancelled routines leave the owner's chain at once: the owner may be gone by the sweep.
    for (uint32_t slot = owner->firstRoutine_; slot != kNoRoutine;) {
        RoutineEntry& e = routinePool_[slot];
        const uint32_t next = e.nextOfOwner;
        e.cancelled = true;
        e.chained = false;
        e.prevOfOwner = e.nextOfOwner = kNoRoutine;
        slot = next;
    }
    owner->firstRoutine_ = kNoRoutine;
}

void World::ResumeRoutines() {
    resuming_ = true;
    const size_t n = routineOrder_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t slot = routineOrder_[i];
        if (routinePool_[slot].cancelled) continue;
        const auto& p = routinePool_[slot].handle.promise();
        if (Time::frameCount > p.waitFrame && Time::time >= p.wakeAt) RunRoutine(slot);
    }
    resuming_ = false;
    SweepRoutines();
}

void World::SweepRoutines() {
    if (resuming_) return;  // the resume pass sweeps when it is done
    std::erase_if(routineOrder_, [this](uint32_t slot) {
        RoutineEntry& e = routinePool_[slot];
        if (!e.cancelled || e.running) return false;
        e.handle.destroy();
        Unchain(slot);
        e = RoutineEntry{};
        freeRoutines_.push_back(slot);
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
    if (sceneRequested_ || reloadRequested_) {
        const int index = requestedScene_;
        const bool byIndex = sceneRequested_;
        sceneRequested_ = reloadRequested_ = false;
        try {
            if (byIndex) LoadSceneNow(index);
            else LoadSceneFileNow(std::string(scenePath_), sceneIndex_);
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
        if (!c || !c->fixedUpdates_ || !c->started_ || c->pendingDestroy_ || !c->isActiveAndEnabled()) continue;
        Guard(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    }
}

void World::RunStarts() {
    // Starts may create further components; those wait for the next frame's pass.
    Borrowed<Handle> batch(startScratch_);
    batch->swap(pendingStart_);
    for (Handle h : *batch) {
        Component* c = ComponentTable().Get(h);
        if (!c || c->pendingDestroy_) continue;
        if (!c->isActiveAndEnabled()) {
            pendingStart_.push_back(h);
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
        if (!c || !c->updates_ || !c->started_ || c->pendingDestroy_ || !c->isActiveAndEnabled()) continue;
        Guard(c, "Update", [c] { c->Update(); });
    }
}

World::TypeList& World::ListOf(const Component* c) {
    if (!c->type_) return byType_[c->typeIndex_];
    TypeList*& list = listsByInfo_[c->type_];
    if (!list) list = &byType_[c->typeIndex_];  // entries of byType_ stay where they are
    return *list;
}

void World::RemoveFromLists(Component* c) {
    StopRoutines(c);
    ComponentTable().Remove(c->handle_);
    TypeList& list = ListOf(c);
    list.items[c->typeSlot_] = nullptr;
    if (++list.holes * 2 > list.items.size()) {
        std::erase(list.items, nullptr);
        list.holes = 0;
        for (size_t i = 0; i < list.items.size(); ++i) list.items[i]->typeSlot_ = i;
    }
    components_[c->slot_] = nullptr;
    ++componentHoles_;
}

void World::CompactLists() {
    // Only between the frame's passes over the lists, never during one.
    if (componentHoles_ * 2 > components_.size()) {
        std::erase(components_, nullptr);
        componentHoles_ = 0;
        for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
    }
    if (objectHoles_ * 2 > objects_.size()) {
        std::erase(objects_, nullptr);
        objectHoles_ = 0;
        for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
    }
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
    if (GameObject* p = o->parent_) {
        if (!p->children_.empty() && p->children_.back() == o) p->children_.pop_back();  // the usual case
        else std::erase(p->children_, o);
    }
    ObjectTable().Remove(o->handle_);
    if (!batchObjects_.empty()) std::erase(batchObjects_, o);
    const size_t slot = o->slot_;
    if (slot < objects_.size() && objects_[slot].get() == o) {
        ++objectHoles_;
        objects_[slot].reset();
    }
}

void World::DiscardDormant(GameObject* o) {
    if (std::any_of(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; })) DestroyNow(o);
}

void World::DestroyMarked() {
    // Destroy hooks may mark further objects; keep going until none are left. Each pass goes in
    // creation order: the objects marked (those whose parent is not going with them), then the
    // components destroyed on their own.
    auto byObjectOrder = [](const GameObject* a, const GameObject* b) { return a->order_ < b->order_; };
    auto byComponentOrder = [](const Component* a, const Component* b) {
        const auto ka = a->object_->order_, kb = b->object_->order_;
        return ka != kb ? ka < kb : a->order_ < b->order_;
    };
    while (destroyMarked_) {
        destroyMarked_ = false;
        {
            Borrowed<Handle> marked(markedScratch_);
            marked->swap(markedObjects_);
            Borrowed<GameObject*> doomed(doomedScratch_);
            for (Handle h : *marked)
                if (GameObject* o = ObjectTable().Get(h))
                    if (o->pendingDestroy_ && !(o->parent_ && o->parent_->pendingDestroy_)) doomed->push_back(o);
            std::sort(doomed->begin(), doomed->end(), byObjectOrder);
            doomed->erase(std::unique(doomed->begin(), doomed->end()), doomed->end());
            for (GameObject* o : *doomed) DestroyNow(o);
        }

        // Components destroyed on their own; one whose hook marks a later one takes it in this pass.
        std::vector<Component*> single;
        auto take = [&](std::vector<Handle>& from, const Component* after) {
            for (auto it = from.begin(); it != from.end();) {
                Component* c = ComponentTable().Get(*it);
                if (!c || !c->pendingDestroy_) {
                    it = from.erase(it);
                } else if (!after || byComponentOrder(after, c)) {
                    single.insert(std::upper_bound(single.begin(), single.end(), c, byComponentOrder), c);
                    it = from.erase(it);
                } else {
                    ++it;
                }
            }
        };
        std::vector<Handle> comps;
        comps.swap(markedComponents_);
        take(comps, nullptr);
        single.erase(std::unique(single.begin(), single.end()), single.end());
        for (size_t k = 0; k < single.size(); ++k) {
            Component* raw = single[k];
            if (ComponentTable().Get(raw->handle_) != raw) continue;  // went with its object meanwhile
            auto& list = raw->object_->components_;
            auto at = std::find_if(list.begin(), list.end(), [raw](auto& p) { return p.get() == raw; });
            std::unique_ptr<Component> c = std::move(*at);
            list.erase(at);
            if (c->enabledInWorld_) {
                c->enabledInWorld_ = false;
                Guard(c.get(), "OnDisable", [&c] { c->OnDisable(); });
            }
            if (c->awoken_) Guard(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
            RemoveFromLists(c.get());
            single[k] = nullptr;
            if (!markedComponents_.empty()) {
                // Later ones join this pass, earlier ones wait for the next.
                std::vector<Component*> rest(single.begin() + static_cast<long>(k) + 1, single.end());
                single.swap(rest);
                k = static_cast<size_t>(-1);
                take(markedComponents_, c.get());
                single.erase(std::unique(single.begin(), single.end()), single.end());
            }
        }
    }
    CompactLists();
    SweepRoutines();
}

// --- scenes ----------------------------------------------------------------------

void World::LoadBuildList() {
    buildList_ = SceneLoader::ReadBuildList(assetRoot_);
}

void World::LoadScene(int buildIndex) {
    requestedScene_ = buildIndex;
    sceneRequested_ = true;  // an index outside the build is reported when the load runs
    reloadRequested_ = false;
}

void World::ReloadScene() {
    if (sceneIndex_ >= 0) {
        LoadScene(sceneIndex_);
        return;
    }
    sceneRequested_ = false;
    reloadRequested_ = !scenePath_.empty();
}

void World::UnloadScene(const std::vector<GameObject*>& keep) {
    std::vector<GameObject*> kept(keep);
    std::sort(kept.begin(), kept.end());
    for (GameObject* r : Roots())
        if (!r->survivesLoads_ && !std::binary_search(kept.begin(), kept.end(), r)) DestroyNow(r);
    CompactLists();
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
    // A scene opened by path still knows the build's length (the last level, the exit). A broken
    // build list is reported when a scene is loaded by index.
    if (buildList_.empty() && !assetRoot_.empty()) {
        try {
            LoadBuildList();
        } catch (const std::exception&) {
        }
    }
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
        // Each scene starts its fixed steps afresh: a level plays the same from its first
        // frame whichever way it was reached, so a run of it replays on its own.
        accumulator_ = 0;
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
