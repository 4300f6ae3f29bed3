#include "engine/io/SceneLoader.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/io/Json.h"
#include <cmath>

namespace engine {

using ojson = nlohmann::ordered_json;

struct FieldValue {
    const FieldInfo* field;
    json value;
    // A template's value decoded once when the template is first read, then only assigned to
    // each copy; empty where the value has to be read each time (references, template names).
    FieldAssign assign;
};

struct ComponentSpec {
    const TypeInfo* type;
    std::vector<FieldValue> fields;
};

struct ObjectSpec {
    std::string name;
    std::string path;  // for messages
    std::string file;  // where it was written (a template's own file for template parts)
    int layer = 0;
    std::string tag;
    bool active = true;
    bool templateRoot = false;  // "./" paths below resolve from here
    Vec2 position{};
    float depth = 0;
    float rotation = 0;
    Vec2 scale{1, 1};
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
};

struct SceneBlueprint {
    std::string file;
    std::string assetRoot;
    json settings = json::object();
    std::vector<ObjectSpec> roots;
    std::vector<SceneLoader::AddedLikeTemplateObject> addedLikeTemplate;
};

namespace {

// Parsed templates by asset root, then by name: looked up with the caller's strings as they are.
using TemplatesOfRoot = std::map<std::string, std::shared_ptr<const SceneBlueprint>, std::less<>>;
std::map<std::string, TemplatesOfRoot, std::less<>>& TemplateCache() {
    static std::map<std::string, TemplatesOfRoot, std::less<>> cache;
    return cache;
}

// Copies by recursion, whose depth is bounded because ParseText uses the default nesting limit of
// 256. Signed and unsigned integers are copied separately, so 18446744073709551615 stays an
// unsigned number and does not wrap to -1.
json ToJson(const ojson& v) {
    // Field values lose nothing but key order here, which fields do not depend on.
    switch (v.type()) {
        case ojson::value_t::object: {
            json o = json::object();
            for (auto& [k, e] : v.items()) o[k] = ToJson(e);
            return o;
        }
        case ojson::value_t::array: {
            json a = json::array();
            for (auto& e : v) a.push_back(ToJson(e));
            return a;
        }
        case ojson::value_t::string: return v.get<std::string>();
        case ojson::value_t::boolean: return v.get<bool>();
        case ojson::value_t::number_integer: return v.get<long long>();
        case ojson::value_t::number_unsigned: return v.get<unsigned long long>();
        case ojson::value_t::number_float: return v.get<double>();
        default: return nullptr;
    }
}

ojson ParseText(const std::string& path) {
    try {
        return ParseOrderedJson(ReadDataFile(path), path);
    } catch (const JsonError& e) {
        throw SceneError(e.what());
    }
}

// Limits on numbers an object may carry, so nothing out of reach of single precision or of
// the physics engine's tolerances gets into a transform.
constexpr double kMaxCoordinate = 1e6;
constexpr double kMaxScale = 1e4;
// Objects nested deeper than this (children, template instances) are refused.
constexpr int kMaxObjectDepth = 64;

// Checks values against the field types without keeping anything.
struct CheckContext : LoadContext {
    std::string assetRoot;
    // References cannot be followed yet because no object exists, so a wrong object path passes
    // the parser and is reported by Builder::Resolve.
    void Defer(Fixup) override {}
    GameObject* ResolvePath(const std::string&) override { return nullptr; }
    std::string ResolveTemplate(const std::string& name) override {
        if (!SceneLoader::TemplateExists(assetRoot, name)) throw ReflectError("no template named '" + name + "'");
        return name;
    }
    std::string ResolveAsset(const std::string& relative) override {
        CheckAssetName(relative);
        const std::string full = assetRoot + "/" + relative;
        if (!std::filesystem::exists(full)) throw ReflectError("no asset file '" + relative + "'");
        return full;
    }
};

// The objects a template copy brought, by name (the first path of each), so that an object its
// instance adds under one of those names can be pointed out.
using CopyNames = std::map<std::string, std::string, std::less<>>;

void CollectNames(const ObjectSpec& o, CopyNames& names) {
    for (const ObjectSpec& c : o.children) {
        names.emplace(c.name, c.path);
        CollectNames(c, names);
    }
}

class Parser {
public:
    // notes, when given, collects the objects added to template copies under a name the copy
    // already uses (shared with the parsers of the templates this file uses).
    Parser(std::string file, std::string assetRoot, std::vector<SceneLoader::AddedLikeTemplateObject>* notes = nullptr)
        : file_(std::move(file)), assetRoot_(std::move(assetRoot)), notes_(notes) {
        check_.assetRoot = assetRoot_;
    }

    // within: the names of the template copy this object is added to, if any.
    ObjectSpec Object(const ojson& j, const std::string& parentPath, std::set<std::string>& templateStack, int depth,
                      const CopyNames* within) {
        if (!j.is_object()) Fail(parentPath.empty() ? "(root)" : parentPath, "an object must be a JSON object");
        if (depth > kMaxObjectDepth)
            Fail(parentPath, "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        ObjectSpec o;
        o.file = file_;
        std::string name;
        if (j.contains("name")) {
            if (!j["name"].is_string()) Fail(parentPath, "\"name\" must be a string");
            name = j["name"].get<std::string>();
        }
        // A template instance starts as a copy of the template's root.
        if (j.contains("template")) {
            if (!j["template"].is_string()) Fail(parentPath, "\"template\" must be a string");
            const std::string t = j["template"].get<std::string>();
            if (templateStack.count(t)) Fail(parentPath, "template '" + t + "' contains itself");
            if (!SceneLoader::TemplateExists(assetRoot_, t)) Fail(Join(parentPath, name), "no template named '" + t + "'");
            Parser inner(assetRoot_ + "/templates/" + t + ".json", assetRoot_, notes_);
            templateStack.insert(t);
            ObjectSpec base = inner.TemplateRoot(templateStack, depth);
            templateStack.erase(t);
            o = std::move(base);
            o.templateRoot = true;
            if (name.empty()) name = o.name;
        }
        if (name.empty()) Fail(Join(parentPath, "?"), "object without a \"name\"");
        if (name.find('/') != std::string::npos || name.find(':') != std::string::npos)
            Fail(Join(parentPath, name), "an object name may not contain '/' or ':'");
        o.name = name;
        o.path = Join(parentPath, name);
        RePath(o, parentPath);
        if (within) Note(o, *within);
        // Below a template copy its own objects are what additions are compared with; below a
        // new object, those of the copy it was added to.
        CopyNames names;
        if (o.templateRoot && notes_ && j.contains("children")) CollectNames(o, names);
        Apply(o, j, templateStack, depth, o.templateRoot ? &names : within);
        return o;
    }

    // The keys of j over o (a new object, or a template's object being overridden).
    void Apply(ObjectSpec& o, const ojson& j, std::set<std::string>& templateStack, int depth, const CopyNames* within) {
        static const std::set<std::string> known = {"name", "template", "layer", "tag", "active", "position",
                                                    "depth", "rotation", "scale", "components", "children"};
        for (auto& [k, v] : j.items())
            if (!known.count(k)) Fail(o.path, "unknown object key \"" + k + "\"");
        if (j.contains("layer")) {
            // Compared as 64-bit: 4294967301 must not wrap round to 5.
            if (!j["layer"].is_number_integer() || j["layer"].get<long long>() < 0 || j["layer"].get<long long>() > 31)
                Fail(o.path, "\"layer\" must be an integer 0..31");
            o.layer = static_cast<int>(j["layer"].get<long long>());
        }
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) Fail(o.path, "\"tag\" must be a string");
            o.tag = j["tag"].get<std::string>();
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) Fail(o.path, "\"active\" must be a bool");
            o.active = j["active"].get<bool>();
        }
        o.position = VecKey(j, "position", o.path, o.position, kMaxCoordinate);
        o.scale = VecKey(j, "scale", o.path, o.scale, kMaxScale);
        o.depth = NumKey(j, "depth", o.path, o.depth, kMaxCoordinate);
        o.rotation = NumKey(j, "rotation", o.path, o.rotation, kMaxCoordinate);

        if (j.contains("components")) {
            const ojson& comps = j["components"];
            if (!comps.is_object()) Fail(o.path, "\"components\" must be an object of type names");
            for (auto& [typeName, fields] : comps.items()) {
                ComponentSpec* spec = nullptr;
                for (auto& existing : o.components)
                    if (existing.type->name == typeName) spec = &existing;  // overrides a template's
                if (!spec) {
                    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
                    if (!type || !type->create) Fail(o.path, "unknown component type \"" + typeName + "\"");
                    o.components.push_back({type, {}});
                    spec = &o.components.back();
                }
                Fields(*spec, fields, o.path);
            }
        }
        if (j.contains("children")) {
            if (!j["children"].is_array()) Fail(o.path, "\"children\" must be an array");
            // The children o has before this are a template's (a copy, or one of its objects
            // reached by name): a child named like one of them changes it (its active flag, a
            // field, its own children the same way, at any depth) instead of adding a second one.
            // A new object has none, so all its children are its own.
            const size_t brought = o.children.size();
            for (auto& c : j["children"]) {
                if (ObjectSpec* own = TemplateChild(o, brought, c)) {
                    Apply(*own, c, templateStack, depth + 1, within);
                    continue;
                }
                o.children.push_back(Object(c, o.path, templateStack, depth + 1, within));
            }
        }
    }

    // A child with its own "template" is a new copy, never a change to one the template has.
    static ObjectSpec* TemplateChild(ObjectSpec& o, size_t brought, const ojson& c) {
        if (!c.is_object() || c.contains("template") || !c.contains("name") || !c["name"].is_string()) return nullptr;
        const std::string& name = c["name"].get_ref<const std::string&>();
        for (size_t i = 0; i < brought; ++i)
            if (o.children[i].name == name) return &o.children[i];
        return nullptr;
    }

    ObjectSpec TemplateRoot(std::set<std::string>& templateStack, int depth) {
        const ojson j = ParseText(file_);
        if (!j.is_object()) throw SceneError(file_ + ": a template must be one JSON object");
        ObjectSpec o = Object(j, "", templateStack, depth, nullptr);
        o.templateRoot = true;
        return o;
    }

    SceneBlueprint Scene() {
        const ojson j = ParseText(file_);
        SceneBlueprint s;
        s.file = file_;
        s.assetRoot = assetRoot_;
        if (!j.is_object()) throw SceneError(file_ + ": a scene must be a JSON object with \"objects\"");
        for (auto& [k, v] : j.items())
            if (k != "objects" && k != "settings") throw SceneError(file_ + ": unknown scene key \"" + k + "\"");
        if (j.contains("settings")) {
            if (!j["settings"].is_object()) throw SceneError(file_ + ": \"settings\" must be an object");
            s.settings = ToJson(j["settings"]);
        }
        if (!j.contains("objects") || !j["objects"].is_array())
            throw SceneError(file_ + ": a scene needs an \"objects\" array");
        std::set<std::string> stack;
        notes_ = &s.addedLikeTemplate;
        for (auto& o : j["objects"]) s.roots.push_back(Object(o, "", stack, 1, nullptr));
        notes_ = nullptr;
        return s;
    }

private:
    [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
        throw SceneError(file_ + ": object '" + path + "': " + what);
    }

    // Each template is read again for each copy: a note it gives is kept once.
    void Note(const ObjectSpec& o, const CopyNames& names) {
        auto it = names.find(o.name);
        if (!notes_ || it == names.end()) return;
        SceneLoader::AddedLikeTemplateObject n{file_, o.path, it->second};
        for (const auto& seen : *notes_)
            if (seen.file == n.file && seen.path == n.path && seen.templatePath == n.templatePath) return;
        notes_->push_back(std::move(n));
    }

    static std::string Join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    static void RePath(ObjectSpec& o, const std::string& parentPath) {
        o.path = Join(parentPath, o.name);
        for (auto& c : o.children) RePath(c, o.path);
    }

    Vec2 VecKey(const ojson& j, const char* key, const std::string& path, Vec2 def, double limit) const {
        if (!j.contains(key)) return def;
        const ojson& v = j[key];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(path, std::string("\"") + key + "\" must be [x, y]");
        return {Limited(v[0], key, path, limit), Limited(v[1], key, path, limit)};
    }

    float NumKey(const ojson& j, const char* key, const std::string& path, float def, double limit) const {
        if (!j.contains(key)) return def;
        if (!j[key].is_number()) Fail(path, std::string("\"") + key + "\" must be a number");
        return Limited(j[key], key, path, limit);
    }

    // Compares as double before narrowing, so 1e39 is refused here instead of overflowing the
    // float. The negated <= also refuses NaN, for which the comparison is false.
    float Limited(const ojson& v, const char* key, const std::string& path, double limit) const {
        const double d = v.get<double>();
        if (!(std::fabs(d) <= limit))
            Fail(path, std::string("\"") + key + "\" must be a finite number of at most " + Short(limit) + " in size");
        return static_cast<float>(d);
    }

    // std::to_string(1e6) would put 1000000.000000 in the message.
    static std::string Short(double limit) { return limit == 1e6 ? "1e6" : limit == 1e4 ? "1e4" : std::to_string(limit); }

    // Test-reads the values into a throwaway component and stores the JSON, not the decoded
    // result. The probe belongs to no object, so a property setter that a file can reach has to
    // work on a component that is detached and not registered, as
    // NavMeshAgent::SetDestinationProperty does by just storing its target.
    void Fields(ComponentSpec& spec, const ojson& fields, const std::string& path) {
        if (!fields.is_object()) Fail(path, spec.type->name + ": fields must be a JSON object");
        std::unique_ptr<Component> probe = spec.type->create();
        void* self = spec.type->self(probe.get());
        for (auto& [fieldName, value] : fields.items()) {
            const FieldInfo* f = spec.type->Field(fieldName);
            if (!f) Fail(path, spec.type->name + "." + fieldName + ": unknown field");
            json v = ToJson(value);
            try {
                f->read(self, v, check_);
            } catch (const ReflectError& e) {
                Fail(path, spec.type->name + "." + fieldName + ": " + e.what());
            }
            // A field set twice keeps its first place in the list with the last value: speed 3
            // from the template and 5 from the instance leave one entry of 5. assign needs no
            // reset, as Prepare runs after parsing is done.
            bool replaced = false;
            for (auto& existing : spec.fields)
                if (existing.field == f) {
                    existing.value = v;
                    replaced = true;
                }
            if (!replaced) spec.fields.push_back({f, std::move(v), nullptr});
        }
    }

    std::string file_;
    std::string assetRoot_;
    std::vector<SceneLoader::AddedLikeTemplateObject>* notes_;
    CheckContext check_;
};

// Builds objects, then resolves references with the whole tree in place.
class Builder : public LoadContext {
public:
    // assetRoot outlives the builder (the world's or the blueprint's).
    Builder(World& world, const std::string& assetRoot) : world_(world), assetRoot_(assetRoot) {}

    // Creates the object, then its components, then its children by recursion, so a parent exists
    // before what hangs below it. templateRoot is the nearest enclosing template instance, or null
    // outside a template.
    GameObject* Make(const ObjectSpec& spec, GameObject* parent, GameObject* templateRoot) {
        GameObject* o = world_.CreateObject(spec.name, parent);
        // Just the outermost object is recorded, since its children go with it. It is noted right
        // after creation so that a field that throws further down still leaves it for Discard.
        if (makeDepth_ == 0) made_.push_back(o);
        // Counts down on an exception as well, which keeps makeDepth_ at 0 for the next outermost
        // Make.
        struct Nest {
            int& depth;
            ~Nest() { --depth; }
        } nest{++makeDepth_};
        o->layer = spec.layer;
        o->tag = spec.tag;
        o->transform().SetLocalPosition(spec.position);
        o->transform().SetLocalRotation(spec.rotation);
        o->transform().SetLocalScale(spec.scale);
        o->transform().SetDepth(spec.depth);
        if (!spec.active) o->SetActive(false);
        // From here down, "./" means this instance; a template nested inside takes over for its
        // own part.
        if (spec.templateRoot) templateRoot = o;
        o->ReserveComponents(spec.components.size());
        for (const ComponentSpec& cs : spec.components) {
            Component* c = o->Attach(cs.type->create(), cs.type->type, cs.type);
            void* self = cs.type->self(c);
            for (const FieldValue& fv : cs.fields) {
                // Set before the read because Defer stores a copy of it and Fail takes its names
                // from it.
                current_ = {&spec, cs.type, fv.field, templateRoot};
                try {
                    if (fv.assign) fv.assign(self);
                    else fv.field->read(self, fv.value, *this);
                } catch (const ReflectError& e) {
                    Fail(e.what());
                }
            }
        }
        for (const ObjectSpec& child : spec.children) Make(child, o, templateRoot);
        return o;
    }

    // Runs after the outermost objects are built, so a field may refer to an object that comes
    // later in the file. A fixup must not call Defer, which would add to the vector being walked
    // here.
    void Resolve() {
        for (auto& [ctx, fixup] : fixups_) {
            // Restores the context of the field that deferred, so ResolvePath picks the right
            // template root and Fail names the right field.
            current_ = ctx;
            try {
                fixup(*this);
            } catch (const ReflectError& e) {
                Fail(e.what());
            }
        }
        fixups_.clear();
    }

    // The copied context points into the specs, so the blueprint has to outlive Resolve.
    void Defer(Fixup fixup) override { fixups_.emplace_back(current_, std::move(fixup)); }

    // A scene built beside the one still loaded resolves its paths among its own roots and
    // the objects that survive loads, never among the objects about to go.
    void ScopeTo(std::vector<GameObject*> roots) { scope_ = std::move(roots); }
    // Every top-level object Make has created, finished or not.
    std::vector<GameObject*> made() const { return {made_.begin(), made_.end()}; }

    // Takes back what was made, before it ever woke.
    void Discard() {
        for (GameObject* o : made_) world_.DiscardDormant(o);
        made_.clear();
    }

    // Takes three forms: "." is the template instance itself, "./Eye" is looked up below it, and a
    // path such as Yard/Gate starts from the top-level objects. Failures are thrown as
    // ReflectError and get file, object and field added by the catch in Make or Resolve.
    GameObject* ResolvePath(const std::string& path) override {
        if (path == "." || path.rfind("./", 0) == 0) {
            if (!current_.templateRoot) throw ReflectError("'" + path + "': a './' path is only for templates");
            if (path == ".") return current_.templateRoot;
            GameObject* o = current_.templateRoot->Find(std::string_view(path).substr(2));
            if (!o) throw ReflectError("no object at './" + path.substr(2) + "' inside the template");
            return o;
        }
        bool ambiguous = false;
        // BuildDormant sets a scope; Instantiate does not, so a template copy searches the whole
        // world.
        GameObject* o = scope_ ? FindIn(*scope_, path, &ambiguous) : world_.FindPath(path, &ambiguous);
        if (ambiguous) throw ReflectError("path '" + path + "' names more than one object (duplicate names)");
        if (!o) throw ReflectError("no object at path '" + path + "'");
        return o;
    }

    std::string ResolveTemplate(const std::string& name) override {
        if (!SceneLoader::TemplateExists(assetRoot_, name)) throw ReflectError("no template named '" + name + "'");
        return name;
    }
    std::string ResolveAsset(const std::string& relative) override {
        CheckAssetName(relative);
        return assetRoot_ + "/" + relative;
    }

private:
    struct Where {
        const ObjectSpec* object = nullptr;
        const TypeInfo* type = nullptr;
        const FieldInfo* field = nullptr;
        GameObject* templateRoot = nullptr;
    };

    [[noreturn]] void Fail(const std::string& what) const {
        const ObjectSpec* o = current_.object;
        throw SceneError((o ? o->file : std::string("?")) + ": object '" + (o ? o->path : std::string("?")) + "': " +
                         (current_.type ? current_.type->name : std::string("?")) + "." +
                         (current_.field ? current_.field->name : std::string("?")) + ": " + what);
    }

    // Walks the path level by level, keeping every match that is not about to be destroyed. With
    // two objects named A of which one has a child B, A/B finds that B without ambiguity; if both
    // have one, two are left at the end and *ambiguous is set.
    static GameObject* FindIn(const std::vector<GameObject*>& roots, const std::string& path, bool* ambiguous) {
        *ambiguous = false;
        std::vector<std::string_view> parts;
        for (size_t start = 0;;) {
            const size_t slash = path.find('/', start);
            parts.emplace_back(std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        std::vector<GameObject*> level;
        for (GameObject* r : roots)
            if (r->name() == parts[0] && !r->pendingDestroy()) level.push_back(r);
        for (size_t i = 1; i < parts.size() && !level.empty(); ++i) {
            std::vector<GameObject*> next;
            for (GameObject* l : level)
                for (GameObject* c : l->children())
                    if (c->name() == parts[i] && !c->pendingDestroy()) next.push_back(c);
            level.swap(next);
        }
        if (level.size() > 1) *ambiguous = true;
        return level.empty() ? nullptr : level.front();
    }

    World& world_;
    const std::string& assetRoot_;
    std::optional<std::vector<GameObject*>> scope_;
    // From the block pool, like the fixups: a template copy's one entry needs no allocation.
    std::vector<GameObject*, detail::PoolAllocator<GameObject*>> made_;
    int makeDepth_ = 0;
    Where current_;
    // From the block pool: a copy's few references need no allocation of their own.
    std::vector<std::pair<Where, Fixup>, detail::PoolAllocator<std::pair<Where, Fixup>>> fixups_;
};

// Decodes a template's field values once, as the builder would read them; what needs the copy
// itself (references, anything that fails here) stays to be read at each copy.
class PrepareContext : public LoadContext {
public:
    explicit PrepareContext(const std::string& assetRoot) : assetRoot_(assetRoot) {}
    // Throwing makes Prepare leave assign empty, which sends the field to the normal read for each
    // copy, where a live object and a fixup queue exist.
    void Defer(Fixup) override { throw ReflectError("read at each copy"); }
    GameObject* ResolvePath(const std::string&) override { throw ReflectError("read at each copy"); }
    std::string ResolveTemplate(const std::string&) override { throw ReflectError("read at each copy"); }
    std::string ResolveAsset(const std::string& relative) override {
        CheckAssetName(relative);
        return assetRoot_ + "/" + relative;
    }

private:
    const std::string& assetRoot_;
};

// Has to run before the blueprint goes into the cache, from where it is const. A field without a
// prepare function keeps an empty assign.
void Prepare(ObjectSpec& spec, PrepareContext& ctx) {
    for (ComponentSpec& cs : spec.components)
        for (FieldValue& fv : cs.fields) {
            if (!fv.field->prepare) continue;
            try {
                fv.assign = fv.field->prepare(fv.value, ctx);
            } catch (const std::exception&) {
                fv.assign = nullptr;  // each copy reads it and reports what is wrong
            }
        }
    for (ObjectSpec& child : spec.children) Prepare(child, ctx);
}

// For game/scenes/forest/a.json the walk goes from forest up to scenes and returns game. For
// game/templates/guard.json no folder on the way is called scenes, and the parent of templates is
// returned, again game.
std::string AssetRootOf(const std::string& path) {
    // scenes/ and templates/ sit in the asset root; a scene may sit in a folder below scenes/.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (std::filesystem::path p = folder; p.has_relative_path(); p = p.parent_path())
        if (p.filename() == "scenes") return p.parent_path().string();
    return folder.parent_path().string();
}

}  // namespace

// The position in the returned list is the build index, so the order of the file is kept. Names
// are returned as written, without checking that the files exist.
std::vector<std::string> SceneLoader::ReadBuildList(const std::string& assetRoot) {
    const std::string path = assetRoot + "/scenes/build.json";
    const ojson j = ParseText(path);
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        throw SceneError(path + ": expected {\"scenes\": [file names by build index]}");
    std::vector<std::string> list;
    for (auto& s : j["scenes"]) {
        if (!s.is_string()) throw SceneError(path + ": scene names must be strings");
        list.push_back(s.get<std::string>());
    }
    return list;
}

std::shared_ptr<const SceneBlueprint> SceneLoader::ParseFile(const std::string& path) {
    std::string root = AssetRootOf(path);
    // A current world with an asset root wins over the one worked out from the path.
    if (World* w = World::CurrentOrNull(); w && !w->assetRoot().empty()) root = w->assetRoot();
    Parser p(path, root);
    return std::make_shared<SceneBlueprint>(p.Scene());
}

std::vector<GameObject*> SceneLoader::BuildDormant(World& world, const SceneBlueprint& scene) {
    World::Batch batch(world);  // the caller's batch wakes them; this one only keeps them asleep here
    Builder b(world, scene.assetRoot);
    try {
        for (const ObjectSpec& o : scene.roots) b.Make(o, nullptr, nullptr);
        std::vector<GameObject*> scope = b.made();
        // Survivors join the new roots in one scope, so a new Player beside a surviving Player
        // makes the path Player ambiguous, and a reference to it fails the build.
        for (GameObject* r : world.Roots())
            if (r->survivesLoads()) scope.push_back(r);
        b.ScopeTo(std::move(scope));
        b.Resolve();
    } catch (...) {
        b.Discard();
        throw;
    }
    return b.made();
}

const json& SceneLoader::Settings(const SceneBlueprint& scene) { return scene.settings; }

const std::vector<SceneLoader::AddedLikeTemplateObject>& SceneLoader::AddedLikeTemplateObjects(const SceneBlueprint& scene) {
    return scene.addedLikeTemplate;
}

// A name may hold a folder, as enemies/guard for templates/enemies/guard.json, but one with two
// dots in a row anywhere is refused, so a..b fails too.
bool SceneLoader::TemplateExists(const std::string& assetRoot, const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    return std::filesystem::is_regular_file(assetRoot + "/templates/" + name + ".json");
}

// Parses on the first use of a name and builds from the cached blueprint after that. The entry is
// added once parsing has succeeded, so a template that failed is read from disk again at the next
// call.
GameObject* SceneLoader::Instantiate(World& world, const std::string& name, Vec2 position, GameObject* parent) {
    auto& cache = TemplateCache();
    auto root = cache.find(world.assetRoot());
    if (root == cache.end()) root = cache.emplace(world.assetRoot(), TemplatesOfRoot{}).first;
    auto it = root->second.find(name);
    if (it == root->second.end()) {
        if (!TemplateExists(world.assetRoot(), name))
            throw SceneError("no template named '" + name + "' in " + world.assetRoot() + "/templates");
        const std::string file = world.assetRoot() + "/templates/" + name + ".json";
        Parser p(file, world.assetRoot());
        // Starts with the template's own name, which no Parser::Object call has added, so that a
        // template nesting itself is caught at the first repeat.
        std::set<std::string> stack{name};
        auto bp = std::make_shared<SceneBlueprint>();
        bp->file = file;
        bp->assetRoot = world.assetRoot();
        bp->roots.push_back(p.TemplateRoot(stack, 1));
        PrepareContext prepare(bp->assetRoot);
        Prepare(bp->roots.front(), prepare);
        it = root->second.emplace(name, std::move(bp)).first;
    }
    // Declared before the Builder and the try, so a failed copy is discarded while still asleep,
    // and a good one wakes after its final position is set below.
    World::Batch batch(world);
    Builder b(world, world.assetRoot());
    GameObject* made = nullptr;
    try {
        made = b.Make(it->second->roots.front(), parent, nullptr);
        b.Resolve();
    } catch (...) {
        b.Discard();  // a copy that cannot be made whole is not made at all
        throw;
    }
    // Replaces the root's own rotation and position from the template; its scale and depth stay.
    // Make uses the local setters and these are the plain ones, so position is not taken relative
    // to parent.
    made->transform().SetRotation(0);
    made->transform().SetPosition(position);
    return made;
}

void SceneLoader::ClearCache() { TemplateCache().clear(); }

}  // namespace engine
