/*
 * Looks up component types, fields and methods by name and moves values between JSON and live
 * objects. Access by name goes from the component's TypeInfo to a FieldInfo or MethodInfo, whose
 * stored function does the typed work on the pointer that self returns. Codecs check a value and
 * throw ReflectError when it does not fit, and ReadRecord adds the field name as the error passes
 * up. The registry is shared by the whole program and holds pointers only.
 */
#include "engine/Reflection.h"

#include "engine/World.h"

namespace engine {

// Linear search, so the first of two fields with one name wins. The result points into the fields
// vector and is valid only while that vector is unchanged.
const FieldInfo* TypeInfo::Field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::Method(std::string_view n) const {
    for (const MethodInfo& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
    // Built on the first call, so components that register during static initialisation find it
    // ready whatever the order of the .cpp files.
    static TypeRegistry r;
    return r;
}

// Keeps the pointer, so info must outlive the registry; ComponentInfo passes a function-local
// static. A second Add with the same name or type replaces the earlier entry in that map.
void TypeRegistry::Add(TypeInfo* info) {
    byName_[info->name] = info;
    byType_[info->type] = info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> names;
    for (auto& [n, i] : byName_) names.push_back(n);
    return names;
}

std::string JsonTypeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a bool";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a value";
    }
}

void CheckAssetName(const std::string& n) {
    // Two dots are refused anywhere, so "a..b.png" fails as well as "../b.png". An empty name
    // passes.
    if (n.find("..") != std::string::npos || n.find('\\') != std::string::npos || (!n.empty() && n[0] == '/'))
        throw ReflectError("'" + n + "' is not a plain asset name (assets are named inside the assets folder)");
}

void CheckFieldNumber(double d) {
    // Written as a negated <= because every comparison with NaN is false, so NaN is refused too.
    if (!(std::fabs(d) <= kMaxFieldMagnitude))
        throw ReflectError("number " + json(d).dump() + " is out of range (finite, at most 1e6 in size)");
}

void Codec<Vec2>::Read(const json& v, Vec2& out, LoadContext&) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw ReflectError("expected [x, y], got " + JsonTypeName(v));
    // Both numbers are checked before out is assigned, so a refused value leaves the old vector in
    // place.
    CheckFieldNumber(v[0].get<double>());
    CheckFieldNumber(v[1].get<double>());
    out = {v[0].get<float>(), v[1].get<float>()};
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void Codec<Color>::Read(const json& v, Color& out, LoadContext&) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            // Each pass reads the two digits after position i. "#ff8000" runs for i = 0, 2, 4 and
            // gives 1, about 0.502 and 0, leaving alpha at its default 1; nine characters add a
            // fourth pass for alpha.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ok = false;
                else ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                out = {ch[0], ch[1], ch[2], ch[3]};
                return;
            }
        }
        throw ReflectError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        throw ReflectError("expected a colour [r, g, b] or [r, g, b, a], got " + JsonTypeName(v));
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) throw ReflectError("colour channels must be numbers 0..1");
        CheckFieldNumber(v[i].get<double>());
        ch[i] = v[i].get<float>();
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
}

namespace detail {

GameObject* ResolveRefPath(LoadContext& ctx, const json& v) { return ctx.ResolvePath(v.get_ref<const std::string&>()); }

std::string PathOrNull(const GameObject* o) { return o ? o->Path() : std::string(); }

}  // namespace detail

// Fields missing from v keep their values, and those read before an error stay changed.
void ReadRecord(const TypeInfo& info, void* self, const json& v, LoadContext& ctx) {
    if (!v.is_object()) throw ReflectError("expected an object, got " + JsonTypeName(v));
    for (auto& [k, value] : v.items()) {
        const FieldInfo* f = info.Field(k);
        if (!f) throw ReflectError("unknown field \"" + k + "\"");
        try {
            f->read(self, value, ctx);
        } catch (const ReflectError& e) {
            // Nested records each add their key on the way out, giving messages such as "outer:
            // inner: expected a bool, got null".
            throw ReflectError(k + ": " + e.what());
        }
    }
}

json WriteRecord(const TypeInfo& info, const void* self) {
    json o = json::object();
    for (const FieldInfo& f : info.fields) o[f.name] = f.write(self);
    return o;
}

namespace {
struct ScriptContext : LoadContext {
    // Runs the fixup at once, since paths are looked up in the current world and no file is still
    // being loaded. The references it holds are still valid inside WriteField's call.
    void Defer(Fixup fixup) override { fixup(*this); }
    GameObject* ResolvePath(const std::string& path) override {
        bool ambiguous = false;
        GameObject* o = World::Current().FindPath(path, &ambiguous);
        // Tested before the null check so that several matches get their own message, whatever
        // pointer came back.
        if (ambiguous) throw ReflectError("path '" + path + "' names more than one object");
        if (!o) throw ReflectError("no object at path '" + path + "'");
        return o;
    }
    std::string ResolveTemplate(const std::string& name) override { return name; }
    std::string ResolveAsset(const std::string& relative) override {
        CheckAssetName(relative);
        return World::Current().assetRoot() + "/" + relative;
    }
};
}  // namespace

json ReadField(Component& c, std::string_view field) {
    const TypeInfo* t = c.type();
    const FieldInfo* f = t ? t->Field(field) : nullptr;
    if (!f) throw ReflectError(std::string(c.TypeName()) + " has no field '" + std::string(field) + "'");
    // The stored functions cast from void* straight to the registered type, so they need the
    // pointer from self; a Component address could differ from it when there are several bases.
    return f->write(t->self(&c));
}

void WriteField(Component& c, std::string_view field, const json& value) {
    const TypeInfo* t = c.type();
    const FieldInfo* f = t ? t->Field(field) : nullptr;
    if (!f) throw ReflectError(std::string(c.TypeName()) + " has no field '" + std::string(field) + "'");
    ScriptContext ctx;
    f->read(t->self(&c), value, ctx);
}

void CallMethod(Component& c, std::string_view method, const std::vector<json>& args) {
    const TypeInfo* t = c.type();
    const MethodInfo* m = t ? t->Method(method) : nullptr;
    if (!m) throw ReflectError(std::string(c.TypeName()) + " has no method '" + std::string(method) + "'");
    // The stored call checks the argument count and decodes each argument. A null reference
    // argument is accepted, but an object path throws because ArgFrom's context refuses Defer.
    m->call(t->self(&c), args);
}

}  // namespace engine
