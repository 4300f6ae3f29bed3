#include "scenecheck/SceneCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/io/SceneLoader.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/VirtualCamera.h"
#include "game/boss/BossLives.h"
#include "game/enemies/Bombspawner.h"
#include "game/enemies/SniperEnemy.h"
#include "game/flow/DiedMenu.h"
#include "game/player/Player_Movement.h"
#include "game/rooms/CinemachieneSwitcher.h"
#include "game/rooms/CombatDoor.h"
#include "game/rooms/CombatRaumManager.h"
#include "game/rooms/DoorOpening.h"
#include "game/rooms/DoorTrigger.h"
#include "game/shared/Layers.h"

namespace scenecheck {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using nlohmann::json;

// A spawner, sniper or waypoint this far from the mesh stands in a wall or outside the floor.
constexpr float kOnMeshTolerance = 0.3f;

// The cast to unsigned char matters: tolower has undefined behaviour for negative values, which
// non-ASCII bytes can be where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A member of a rules object, or an empty array when absent.
const json& Member(const json& j, const char* key) {
    // Static, so the returned reference stays valid after the call. Since find on a non-object
    // gives end(), calls can be nested: a missing "boss" section yields the empty array, its "one"
    // yields it again, and the loop runs zero times.
    static const json kNone = json::array();
    auto it = j.find(key);
    return it == j.end() ? kNone : *it;
}

// Rules may name a type the engine does not know; the level checks skip such names instead of
// reporting them as absent from the scene.
bool Registered(const std::string& type) { return engine::TypeRegistry::Get().Find(type) != nullptr; }

// Compares the exact type name, so a derived component does not count as its base, unlike the
// dynamic_cast in All and AllOn.
bool HasType(const GameObject* o, std::string_view type) {
    for (const auto& c : o->components())
        if (c->TypeName() == type) return true;
    return false;
}

// Serves one scene and one Run. The rules are held by reference and must outlive the object.
class Checker {
public:
    Checker(const std::string& root, const SceneToCheck& scene, const json& rules)
        : root_(root), scene_(scene), rules_(rules), world_(root) {}

    std::vector<std::string> Run() {
        try {
            world_.LoadBuildList();
        } catch (const std::exception&) {
            // A missing or broken build list is reported on its own; the scene still loads.
        }
        try {
            // Without a loaded scene there is nothing to check, so the load error becomes the sole
            // entry in the result.
            world_.LoadSceneFileNow(scene_.path, scene_.buildIndex);
        } catch (const std::exception& e) {
            problems_.push_back(e.what());
            return problems_;
        }
        for (GameObject* r : world_.Roots()) Collect(r);

        const bool hasRooms = !All<game::CombatRaumManager>().empty();
        if (scene_.kind == Kind::Level) CheckLevelList();
        if (hasRooms) CheckRooms();
        CheckBoss();
        // Has to run before CheckRoute, which replaces the mesh with one built with open doors;
        // here positions are measured on the mesh as loaded.
        CheckOnMesh();
        if (scene_.kind == Kind::Level) CheckRoute();
        return problems_;
    }

private:
    // Parents come before their children, depth first, and this order decides which of several
    // duplicates counts as the second one in a report.
    void Collect(GameObject* o) {
        objects_.push_back(o);
        for (GameObject* c : o->children()) Collect(c);
    }

    // Builds lines such as "path: object 'Door': active: text". A null object or an empty field
    // leaves its part out, which suits problems that belong to the scene as a whole.
    void Problem(const GameObject* o, const std::string& field, const std::string& what) {
        std::string line = scene_.path + ": ";
        if (o) line += "object '" + o->Path() + "': ";
        if (!field.empty()) line += field + ": ";
        problems_.push_back(line + what);
    }

    // Also finds components derived from T, and an object carrying two of them appears twice in
    // the result.
    template <class T>
    std::vector<T*> All() const {  // active or not, in scene order
        std::vector<T*> out;
        for (GameObject* o : objects_)
            for (const auto& c : o->components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }

    // Lists each matching object once, however many components of the type it holds, so the counts
    // in the level rules are counts of objects.
    std::vector<GameObject*> WithType(const std::string& type) const {
        std::vector<GameObject*> out;
        for (GameObject* o : objects_)
            if (HasType(o, type)) out.push_back(o);
        return out;
    }

    // --- what every level holds -------------------------------------------------------------
    void CheckLevelList() {
        const json& level = Member(rules_, "level");
        for (const auto& type : Member(level, "one")) {
            const std::string t = type.get<std::string>();
            if (!Registered(t)) continue;
            const auto found = WithType(t);
            // With too many, the second object is named, since the first alone would have been
            // fine. With none there is no object to point at, and the line names just the scene
            // and the type.
            if (found.size() != 1)
                Problem(found.size() > 1 ? found[1] : nullptr, t,
                        "a level holds exactly one " + t + ", found " + std::to_string(found.size()));
        }
        for (const auto& type : Member(level, "atMostOne")) {
            const std::string t = type.get<std::string>();
            if (!Registered(t)) continue;
            const auto found = WithType(t);
            if (found.size() > 1) Problem(found[1], t, "a level holds at most one " + t);
        }
        for (const auto& type : Member(level, "some")) {
            const std::string t = type.get<std::string>();
            if (Registered(t) && WithType(t).empty()) Problem(nullptr, t, "a level holds at least one " + t);
        }
        // Here the rules hold an object, not a list: the key is a path in the scene and the value
        // the type expected there. A missing object is reported once, without a second line about
        // its component.
        for (const auto& [path, type] : Member(level, "paths").items()) {
            const std::string t = type.get<std::string>();
            GameObject* o = world_.FindPath(path);
            if (!o) Problem(nullptr, path, "a level needs an object at '" + path + "'");
            else if (Registered(t) && !HasType(o, t)) Problem(o, t, "needs a " + t);
        }

        // The player: the run's look-ups and the enemies' layer tests expect this shape.
        auto movers = All<game::Player_Movement>();
        // The checks on layer, components and shield need one definite player, so they are skipped
        // when there are none or several.
        if (movers.size() != 1) {
            Problem(nullptr, "Player_Movement", "a level holds one player, found " + std::to_string(movers.size()));
        } else {
            GameObject& p = movers[0]->gameObject();
            if (p.layer != game::layers::Player)
                Problem(&p, "layer", "the player is on layer 7, not " + std::to_string(p.layer));
            for (const auto& t : Member(level, "player"))
                if (Registered(t.get<std::string>()) && !HasType(&p, t.get<std::string>()))
                    Problem(&p, t.get<std::string>(), "the player needs a " + t.get<std::string>());
            // The shield is identified by position, as child 0, so putting another child before it
            // in the scene is reported even if the shield itself is unchanged.
            GameObject* shield = p.Child(0);
            if (!shield || shield->layer != game::layers::Shield)
                Problem(&p, "children[0]", "the player's first child is its shield on layer 3");
        }
        for (auto* died : All<game::DiedMenu>())
            if (!died->DiedPanel) Problem(&died->gameObject(), "DiedMenu.DiedPanel", "not set");
        // The boss rules apply when BossEnemy is a registered type and the level counts as a boss
        // level; otherwise the whole block is skipped.
        if (const char* boss = "BossEnemy"; Registered(boss)) {
            if (IsBossLevel())
                for (const auto& type : Member(Member(rules_, "boss"), "one")) {
                    const std::string t = type.get<std::string>();
                    if (Registered(t) && WithType(t).size() != 1)
                        Problem(nullptr, t, "the boss level holds exactly one " + t + ", found " +
                                                std::to_string(WithType(t).size()));
                }
        }
    }

    // A boss level is one that fights a boss, from the start or once its boss room wakes.
    bool IsBossLevel() const {
        // One sign is enough: a manager flagged as a boss fight, a BossEnemy, or a
        // BossRoomCompanion. Inactive objects count too, so a boss that wakes later is still seen.
        for (auto* m : All<game::CombatRaumManager>())
            if (m->isBossFight) return true;
        return !WithType("BossEnemy").empty() || !WithType("BossRoomCompanion").empty();
    }

    // The boss's end trigger (inactive until the death) and its health bar.
    void CheckBoss() {
        for (auto* b : All<game::BossLives>()) {
            GameObject* o = &b->gameObject();
            if (o->layer != 11) Problem(o, "layer", "the boss's health sits on layer 11, where the projectile finds it");
            if (!b->bossHealthBar) Problem(o, "BossLives.bossHealthBar", "not set");
            if (!b->bossEndTrigger) Problem(o, "BossLives.bossEndTrigger", "not set");
            else if (b->bossEndTrigger->activeSelf())
                Problem(b->bossEndTrigger.get(), "active", "the boss's end trigger waits inactive until the boss dies");
        }
    }

    // --- combat rooms -----------------------------------------------------------------------
    void CheckRooms() {
        auto managers = All<game::CombatRaumManager>();
        // Everything below reads the room lists of one manager. With a second one it would be
        // unclear whose lists count, so the room checks stop here.
        if (managers.size() != 1) {
            Problem(managers.size() > 1 ? &managers[1]->gameObject() : nullptr, "CombatRaumManager",
                    "a scene with rooms holds exactly one, found " + std::to_string(managers.size()));
            return;
        }
        game::CombatRaumManager& m = *managers[0];
        GameObject* mo = &m.gameObject();
        auto switchers = All<game::CinemachieneSwitcher>();
        // Stays null unless there is exactly one switcher. The room checks go on without it, and
        // CheckClearPath leaves out its camera part.
        game::CinemachieneSwitcher* cams = switchers.size() == 1 ? switchers[0] : nullptr;
        if (!cams) Problem(nullptr, "CinemachieneSwitcher", "a scene with rooms holds exactly one, found " +
                                                              std::to_string(switchers.size()));
        if (!m.camManager) Problem(mo, "CombatRaumManager.camManager", "not set");
        if (!m.playerMovement) Problem(mo, "CombatRaumManager.playerMovement", "not set");
        if (!m.player_Joystick) Problem(mo, "CombatRaumManager.player_Joystick", "not set");
        if (!m.PlayerUI) Problem(mo, "CombatRaumManager.PlayerUI", "not set");
        if (IsBossLevel() && !m.BossHealthbar) Problem(mo, "CombatRaumManager.BossHealthbar", "not set in a boss fight");
        if (cams && !cams->mainCam) Problem(&cams->gameObject(), "CinemachieneSwitcher.mainCam", "not set");

        // Entry triggers name the rooms; so do rooms with enemies.
        std::map<int, game::DoorTrigger*> entries;
        for (auto* t : All<game::DoorTrigger>()) {
            GameObject* o = &t->gameObject();
            if (!t->combatDoor) Problem(o, "DoorTrigger.combatDoor", "not set");
            if (!t->combatRaumManager) Problem(o, "DoorTrigger.combatRaumManager", "not set");
            bool trigger = false;
            // One trigger collider among several is enough, so a door object may also carry solid
            // ones.
            for (auto* c : AllOn<engine::Collider>(o)) trigger = trigger || c->isTrigger;
            if (!trigger) Problem(o, "DoorTrigger", "needs a collider with isTrigger");
            // A trigger with isOpen belongs to the cleared room's door, not to its entrance;
            // CheckClearPath looks at those. The reference and collider checks above apply to both
            // kinds.
            if (t->isOpen) continue;
            if (t->RaumIndex < 1 || t->RaumIndex > 3) {
                Problem(o, "DoorTrigger.RaumIndex", "an entry trigger names room 1..3, not " + std::to_string(t->RaumIndex));
                // An index outside 1..3 must not reach the map, because its keys later index
                // arrays of three.
                continue;
            }
            if (entries.count(t->RaumIndex))
                Problem(o, "DoorTrigger.RaumIndex", "room " + std::to_string(t->RaumIndex) + " has a second entry trigger");
            // A second trigger replaces the first in the map, which is harmless because just the
            // keys are used afterwards.
            entries[t->RaumIndex] = t;
            if (!o->activeInHierarchy()) Problem(o, "active", "an entry trigger is active until the player reaches it");
        }
        const std::vector<engine::Ref<GameObject>>* enemies[3] = {&m.EnemiesRoom1, &m.EnemiesRoom2, &m.EnemiesRoom3};
        // A room exists if it has an entry trigger or a non-empty enemy list, so either half
        // without the other is noticed. With triggers for rooms 1 and 2 and enemies in
        // EnemiesRoom3, the set is {1, 2, 3}, and room 3 is reported for lacking an entry trigger.
        std::set<int> rooms;
        for (auto& [k, t] : entries) rooms.insert(k);
        for (int k = 1; k <= 3; ++k)
            if (!enemies[k - 1]->empty()) rooms.insert(k);

        for (int k : rooms) {
            const std::string n = std::to_string(k);
            if (!entries.count(k)) Problem(mo, "EnemiesRoom" + n, "room " + n + " has enemies but no entry trigger");
            if (enemies[k - 1]->empty()) {
                Problem(mo, "CombatRaumManager.EnemiesRoom" + n, "room " + n + " has no enemies");
            }
            for (size_t i = 0; i < enemies[k - 1]->size(); ++i) {
                const std::string f = "CombatRaumManager.EnemiesRoom" + n + "[" + std::to_string(i) + "]";
                GameObject* e = (*enemies[k - 1])[i].get();
                // Tests the state in the hierarchy, so enemies kept under an inactive parent pass
                // even if their own flag is on.
                if (!e) Problem(mo, f, "not set");
                else if (e->activeInHierarchy()) Problem(e, "active", "a room's enemies wait inactive until it is entered");
            }
            CheckClearPath(m, k, true);
        }
        // The first level's shield unlock opens the door of the room the scene names.
        for (GameObject* u : WithType("ShieldUnlocker")) {
            // The range is tested first because CheckClearPath uses the room number to index
            // three-element arrays. A room already in the set was checked above and would be
            // reported twice, so it is left out. This room needs no full view, as no enemies wake
            // in it.
            if (m.currentRoomIndex < 1 || m.currentRoomIndex > 3)
                Problem(mo, "CombatRaumManager.currentRoomIndex",
                        "the shield unlock opens room 1..3's door, not " + std::to_string(m.currentRoomIndex));
            else if (!rooms.count(m.currentRoomIndex)) CheckClearPath(m, m.currentRoomIndex, false);
            (void)u;
        }
        for (auto* d : All<game::DoorOpening>())
            if (!d->HidePos) Problem(&d->gameObject(), "DoorOpening.HidePos", "not set");
        for (auto* d : All<game::CombatDoor>())
            if (!d->doorOpeningScript) Problem(&d->gameObject(), "CombatDoor.doorOpeningScript", "not set");
    }

    // What the cleared sequence of room k uses: its door, its inactive door-open trigger and
    // its cameras (the full view only where enemies wake).
    void CheckClearPath(game::CombatRaumManager& m, int k, bool fullView) {
        GameObject* mo = &m.gameObject();
        const std::string n = std::to_string(k);
        // Rooms count from 1 but the lists from 0, so room 2 is reported as doorOpeningScripts[1],
        // the entry to look for in the scene file.
        const std::string at = "[" + std::to_string(k - 1) + "]";
        game::DoorOpening* door = nullptr;
        // The size is tested before the element, since a scene may list fewer doors than it has
        // rooms. Without a door the pointer stays null and the later door checks are skipped, so
        // one gap gives one line.
        if (static_cast<int>(m.doorOpeningScripts.size()) < k || !m.doorOpeningScripts[k - 1])
            Problem(mo, "CombatRaumManager.doorOpeningScripts" + at, "room " + n + " has no door");
        else door = m.doorOpeningScripts[k - 1].get();
        if (door && !door->GetComponent<game::CombatDoor>())
            Problem(&door->gameObject(), "CombatDoor", "room " + n + "'s door needs a CombatDoor");
        if (static_cast<int>(m.DoorOpenTriggers.size()) < k || !m.DoorOpenTriggers[k - 1]) {
            Problem(mo, "CombatRaumManager.DoorOpenTriggers" + at, "room " + n + " has no door-open trigger");
        } else {
            // The trigger must be switched off itself, carry a DoorTrigger with isOpen, and lead
            // to the same door as the room's entry in doorOpeningScripts. That comparison needs
            // both doors, so a missing one is not reported again here.
            GameObject* t = m.DoorOpenTriggers[k - 1].get();
            auto* trig = t->GetComponent<game::DoorTrigger>();
            if (t->activeSelf()) Problem(t, "active", "room " + n + "'s door-open trigger waits inactive until the room is cleared");
            if (!trig || !trig->isOpen) Problem(t, "DoorTrigger.isOpen", "room " + n + "'s door-open trigger needs a DoorTrigger with isOpen");
            else if (door && trig->combatDoor && trig->combatDoor->doorOpeningScript.get() != door)
                Problem(t, "DoorTrigger.combatDoor", "opens another door than room " + n + "'s");
        }
        auto switchers = All<game::CinemachieneSwitcher>();
        // Returns silently because CheckRooms has already reported a missing or second switcher.
        if (switchers.size() != 1) return;
        game::CinemachieneSwitcher& s = *switchers[0];
        // Index k - 1 picks the camera, while the name built from k must match the field: room 3
        // checks Tür3Cam and, with fullView, Full3Cam. k has to be 1..3.
        const engine::Ref<engine::VirtualCamera>* doorCams[3] = {&s.Tür1Cam, &s.Tür2Cam, &s.Tür3Cam};
        const engine::Ref<engine::VirtualCamera>* fullCams[3] = {&s.Full1Cam, &s.Full2Cam, &s.Full3Cam};
        CheckCamera(s, *doorCams[k - 1], "Tür" + n + "Cam");
        if (fullView) CheckCamera(s, *fullCams[k - 1], "Full" + n + "Cam");
    }

    void CheckCamera(game::CinemachieneSwitcher& s, const engine::Ref<engine::VirtualCamera>& cam, const std::string& name) {
        // Setting the reference is not enough: the camera's object must also bear the field's
        // name, so renaming it in the scene breaks the link.
        if (!cam) Problem(&s.gameObject(), "CinemachieneSwitcher." + name, "not set");
        else if (cam->gameObject().name() != name)
            Problem(&cam->gameObject(), "name", "the switcher finds this camera by the name \"" + name + "\"");
    }

    // Searches the given object alone, not its children.
    template <class T>
    static std::vector<T*> AllOn(GameObject* o) {
        std::vector<T*> out;
        for (const auto& c : o->components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }

    // --- navigation -------------------------------------------------------------------------
    void CheckOnMesh() {
        auto spawners = All<game::Bombspawner>();
        auto snipers = All<game::SniperEnemy>();
        // A scene without spawners and snipers needs no mesh for this check, so its absence is not
        // a problem here.
        if (spawners.empty() && snipers.empty()) return;
        engine::NavWorld& nav = world_.navigation();
        if (!nav.hasMesh()) {
            Problem(nullptr, "settings.navigation", "bomb spawners and snipers walk on a mesh: the scene has none");
            return;
        }
        auto onMesh = [&](GameObject* o, const std::string& field, engine::Vec2 p) {
            engine::Vec2 q;
            // A point passes if the mesh has a nearest point within 0.3 units. For a spawner at
            // (2.0, 1.0), a nearest point of (2.2, 1.2) is 0.28 away and passes, while (2.4, 1.0)
            // is 0.4 away and is reported.
            if (!nav.NearestPoint(p, &q) || std::hypot(q.x - p.x, q.y - p.y) > kOnMeshTolerance)
                Problem(o, field, "stands off the navigation mesh at (" + Num(p.x) + ", " + Num(p.y) + ")");
        };
        for (auto* s : spawners) onMesh(&s->gameObject(), "position", s->transform().position());
        for (auto* s : snipers) {
            onMesh(&s->gameObject(), "position", s->transform().position());
            if (s->wayPoints.empty()) Problem(&s->gameObject(), "SniperEnemy.wayPoints", "a sniper patrols at least one waypoint");
            for (size_t i = 0; i < s->wayPoints.size(); ++i) {
                const std::string f = "SniperEnemy.wayPoints[" + std::to_string(i) + "]";
                // A waypoint off the mesh is reported under its own object, not the sniper's,
                // because that is the object to move. An unset entry is reported under the sniper.
                if (!s->wayPoints[i]) Problem(&s->gameObject(), f, "not set");
                else onMesh(&s->wayPoints[i]->gameObject(), "position", s->wayPoints[i]->position());
            }
        }
    }

    static std::string Num(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", v);
        return b;
    }

    // The way from the start to every room and to the exit, with the doors open.
    void CheckRoute() {
        std::vector<GameObject*> exits;
        // Where the exit component is not a registered type, an object at the path "Exit" stands
        // in for it. The message below names whichever of the two was looked for.
        if (Registered("LoadNxtLV")) exits = WithType("LoadNxtLV");
        else if (GameObject* e = world_.FindPath("Exit")) exits.push_back(e);
        if (exits.empty()) {
            Problem(nullptr, Registered("LoadNxtLV") ? "LoadNxtLV" : "Exit", "a level has an exit");
            return;
        }
        auto movers = All<game::Player_Movement>();
        if (movers.size() != 1) return;  // reported with the level list
        engine::NavWorld& nav = world_.navigation();
        if (!nav.hasMesh()) {
            Problem(nullptr, "settings.navigation", "a level has a mesh, so the way to its exit can be checked");
            return;
        }
        // Doors stand where they are placed, closed; open them all and measure again.
        for (auto* d : All<game::DoorOpening>())
            for (auto* c : AllOn<engine::Collider>(&d->gameObject())) c->enabled = false;
        try {
            // The mesh must be built again after the colliders are off; the one from loading still
            // has the closed doors in it, and rooms behind them would seem cut off. If building
            // fails, its error is added and no route is tested.
            nav.Build(scene_.path);
        } catch (const std::exception& e) {
            problems_.push_back(e.what());
            return;
        }
        const engine::Vec2 start = movers[0]->transform().position();
        engine::Vec2 q;
        // With the start off the mesh the path searches would have no valid beginning, so one line
        // here replaces a misleading one per exit and trigger.
        if (!nav.NearestPoint(start, &q)) {
            Problem(&movers[0]->gameObject(), "position", "the player starts off the navigation mesh");
            return;
        }
        // Every exit must be reachable, not just one of them.
        for (GameObject* e : exits)
            if (nav.FindPath(start, e->transform().position()).empty())
                Problem(e, "position", "no way leads from the player's start to the exit, even with every door open");
        // Triggers with isOpen are passed over, so the routes tested are those to room entrances.
        for (auto* t : All<game::DoorTrigger>())
            if (!t->isOpen && nav.FindPath(start, t->transform().position()).empty())
                Problem(&t->gameObject(), "position", "no way leads from the player's start to this entry trigger");
    }

    std::string root_;
    SceneToCheck scene_;
    const json& rules_;
    engine::World world_;
    // Plain pointers into the tree held by world_, valid as long as that scene stays loaded.
    std::vector<GameObject*> objects_;
    std::vector<std::string> problems_;
};

}  // namespace

// Scenes from the build list come first, with their list position as build index; other JSON files
// under scenes follow with index -1. A path is compared in canonical form, so a file reached by
// two spellings is checked once, and a repeated entry keeps its first index.
std::vector<SceneToCheck> ScenesOf(const std::string& assetRoot) {
    std::vector<SceneToCheck> out;
    std::set<std::string> seen;
    const fs::path scenes = fs::path(assetRoot) / "scenes";
    const auto list = engine::SceneLoader::ReadBuildList(assetRoot);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string p = (scenes / list[i]).string();
        if (!seen.insert(fs::weakly_canonical(p).string()).second) continue;
        // The first entry in the list is not treated as a level; those from index 1 on are.
        out.push_back({p, static_cast<int>(i), i >= 1 ? Kind::Level : Kind::Other});
    }
    std::vector<fs::path> rest;
    for (const auto& e : fs::recursive_directory_iterator(scenes))
        if (e.is_regular_file() && e.path().extension() == ".json" && e.path().filename() != "build.json")
            rest.push_back(e.path());
    // Directory iteration has no defined order, so sorting keeps the reports in the same order
    // from run to run.
    std::sort(rest.begin(), rest.end());
    for (const auto& p : rest) {
        if (!seen.insert(fs::weakly_canonical(p).string()).second) continue;
        // A prefix test that ignores case: "Level2.json" is a level, "OldLevel.json" is not.
        const bool level = Lower(p.filename().string()).rfind("level", 0) == 0;
        out.push_back({p.string(), -1, level ? Kind::Level : Kind::Other});
    }
    return out;
}

json LoadRules(const std::string& assetRoot) {
    const fs::path p = fs::path(assetRoot) / "config" / "scene-check.json";
    std::ifstream in(p);
    if (!in) throw std::runtime_error(p.string() + ": cannot read the scene checker's rules");
    try {
        json r = json::parse(in);
        // Thrown inside the try on purpose, so the handler puts the file's path in front of it, as
        // it does for parse errors.
        if (!r.is_object()) throw std::runtime_error("not an object");
        return r;
    } catch (const std::exception& e) {
        throw std::runtime_error(p.string() + ": " + e.what());
    }
}

// Works on process-wide engine state, so scenes must be checked one after another, not in
// parallel. The resets come before the Checker is made, so its World starts with silent audio,
// fresh input and an empty scene cache instead of leftovers from the scene before.
std::vector<std::string> CheckScene(const std::string& assetRoot, const SceneToCheck& scene, const json& rules) {
    engine::log::SetConsole(false);
    engine::PlayerPrefs::OpenInMemory();
    engine::Input::Reset();
    engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
    engine::SceneLoader::ClearCache();
    std::vector<std::string> problems;
    {
        Checker c(assetRoot, scene, rules);
        problems = c.Run();
    }
    // The inner block has already destroyed the Checker and its World, so this reset has the last
    // word and the next scene starts at normal speed.
    engine::Time::timeScale = 1;
    return problems;
}

std::vector<std::string> WarnScene(const std::string& assetRoot, const SceneToCheck& scene) {
    engine::log::SetConsole(false);
    const engine::World world(assetRoot);  // templates are read from this root, wherever the file is
    std::shared_ptr<const engine::SceneBlueprint> parsed;
    try {
        parsed = engine::SceneLoader::ParseFile(scene.path);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<std::string> warnings;
    for (const auto& a : engine::SceneLoader::AddedLikeTemplateObjects(*parsed))
        warnings.push_back(a.file + ": warning: object '" + a.path + "': added as a new object, though the template copy has '" +
                           a.templatePath + "' by that name (an override whose path misses or misspells a step?)");
    return warnings;
}

}  // namespace scenecheck
