#pragma once
// One registry of component types: their fields (set by name from scene files, read and written
// by the headless runner) and their name-callable methods (UI controls, animation events,
// scripts). Field values travel as JSON through a Codec per C++ type.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Prefab.h"
#include "engine/Ref.h"

namespace engine {

using json = nlohmann::json;

// A field or argument value that does not fit; the loader adds file, object and field.
class ReflectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoadContext;

// A value decoded once (an animation key, say) and assigned to the field as often as needed.
using FieldAssign = std::function<void(void* self)>;

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<void(void* self, const json& value, LoadContext& ctx)> read;
    std::function<json(const void* self)> write;
    std::function<const void*(const void* self)> address;
    // Typed writes for animation tracks, empty where the field's type has none: numbers (one for
    // a float, two for a vector, four for a colour) straight into the field, whether it holds
    // them already, and a value decoded once into an assignment.
    std::function<void(void* self, const float* numbers)> setNumbers;
    std::function<bool(const void* self, const float* numbers)> holdsNumbers;
    std::function<FieldAssign(const json& value, LoadContext& ctx)> prepare;
};

// Types whose Codec reads a whole value (nothing of the old one kept), so a value read once can
// be assigned again and again instead of read each time.
template <class T>
struct AssignableValue
    : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, Vec2> || std::is_same_v<T, Color>> {};

namespace detail {
template <class F>
constexpr int NumberWidth() {
    if constexpr (std::is_same_v<F, float>) return 1;
    else if constexpr (std::is_same_v<F, Vec2>) return 2;
    else if constexpr (std::is_same_v<F, Color>) return 4;
    else return 0;
}
template <class F>
F FromNumbers(const float* n) {
    if constexpr (std::is_same_v<F, float>) return n[0];
    else if constexpr (std::is_same_v<F, Vec2>) return Vec2{n[0], n[1]};
    else return Color{n[0], n[1], n[2], n[3]};
}
template <class F>
bool SameNumbers(const F& v, const float* n) {
    if constexpr (std::is_same_v<F, float>) return v == n[0];
    else if constexpr (std::is_same_v<F, Vec2>) return v.x == n[0] && v.y == n[1];
    else return v.r == n[0] && v.g == n[1] && v.b == n[2] && v.a == n[3];
}
}  // namespace detail

struct MethodInfo {
    std::string name;
    std::vector<std::string> parameterTypes;
    std::function<void(void* self, const std::vector<json>& args)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for plain records
    std::function<void*(Component*)> self;                // component → its most derived object
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // False when the type keeps Component's empty hook: the frame's passes skip it.
    bool updates = true;
    bool fixedUpdates = true;

    const FieldInfo* Field(std::string_view n) const;
    const MethodInfo* Method(std::string_view n) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(TypeInfo* info);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, TypeInfo*, std::less<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

class LoadContext;
// Work that needs every object of the file to exist, handed the context that runs it. It keeps
// nothing but references (it fits std::function's own room): the value being read, which lives
// in the parsed file until the fixups have run, and the field it sets.
using Fixup = std::function<void(LoadContext& ctx)>;

// Resolves object paths for references while a scene or template is being read.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Queues work that needs every object of the file to exist (references).
    virtual void Defer(Fixup fixup) = 0;
    // The single object at path; throws ReflectError for no object or several.
    virtual GameObject* ResolvePath(const std::string& path) = 0;
    // A template name as written in a field: checked for existence.
    virtual std::string ResolveTemplate(const std::string& name) = 0;
    // Asset files (sprites, clips): the path checked and made absolute.
    virtual std::string ResolveAsset(const std::string& relative) = 0;
};

std::string JsonTypeName(const json& v);

// Asset names written in data stay inside the asset folder: throws ReflectError for a name
// with "..", a backslash or a leading '/'.
void CheckAssetName(const std::string& name);

template <class T, class Enable = void>
struct Codec;

template <>
struct Codec<bool> {
    static constexpr const char* name = "bool";
    static void Read(const json& v, bool& out, LoadContext&) {
        if (!v.is_boolean()) throw ReflectError("expected a bool, got " + JsonTypeName(v));
        out = v.get<bool>();
    }
    static json Write(const bool& v) { return v; }
};

// Numbers from data files and scripts: finite and at most this large, so nothing out of reach
// of single precision (or of the physics engine's tolerances) gets into a component.
inline constexpr double kMaxFieldMagnitude = 1e6;
// Throws ReflectError unless |d| <= kMaxFieldMagnitude (NaN and infinities fail too).
void CheckFieldNumber(double d);

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* name = "int";
    static void Read(const json& v, T& out, LoadContext&) {
        // Compared before converting: 4294967301 must not wrap round to 5.
        if (v.is_number_unsigned()) {
            if (v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<T>::max())) OutOfRange(v);
            out = static_cast<T>(v.get<unsigned long long>());
            return;
        }
        if (v.is_number_integer()) {
            const long long i = v.get<long long>();
            if (i < static_cast<long long>(std::numeric_limits<T>::min()) ||
                (i > 0 && static_cast<unsigned long long>(i) > static_cast<unsigned long long>(std::numeric_limits<T>::max())))
                OutOfRange(v);
            out = static_cast<T>(i);
            return;
        }
        if (v.is_number_float()) {
            const double d = v.get<double>();
            if (d == std::trunc(d)) {
                if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                      d <= static_cast<double>(std::numeric_limits<T>::max())))
                    OutOfRange(v);
                out = static_cast<T>(d);
                return;
            }
        }
        throw ReflectError("expected an integer, got " + JsonTypeName(v));
    }
    [[noreturn]] static void OutOfRange(const json& v) {
        throw ReflectError("integer " + v.dump() + " is out of range (" + std::to_string(std::numeric_limits<T>::min()) +
                           ".." + std::to_string(std::numeric_limits<T>::max()) + ")");
    }
    static json Write(const T& v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* name = "float";
    static void Read(const json& v, T& out, LoadContext&) {
        if (!v.is_number()) throw ReflectError("expected a number, got " + JsonTypeName(v));
        CheckFieldNumber(v.get<double>());
        out = static_cast<T>(v.get<double>());
    }
    static json Write(const T& v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr const char* name = "int";
    static void Read(const json& v, T& out, LoadContext& ctx) {
        std::underlying_type_t<T> raw{};
        Codec<std::underlying_type_t<T>>::Read(v, raw, ctx);
        out = static_cast<T>(raw);
    }
    static json Write(const T& v) { return static_cast<std::underlying_type_t<T>>(v); }
};

template <>
struct Codec<std::string> {
    static constexpr const char* name = "string";
    static void Read(const json& v, std::string& out, LoadContext&) {
        if (!v.is_string()) throw ReflectError("expected a string, got " + JsonTypeName(v));
        out = v.get<std::string>();
    }
    static json Write(const std::string& v) { return v; }
};

template <>
struct Codec<Vec2> {
    static constexpr const char* name = "vector [x, y]";
    static void Read(const json& v, Vec2& out, LoadContext&);
    static json Write(const Vec2& v) { return json::array({v.x, v.y}); }
};

template <>
struct Codec<Color> {
    static constexpr const char* name = "colour [r, g, b(, a)] or \"#rrggbb(aa)\"";
    static void Read(const json& v, Color& out, LoadContext&);
    static json Write(const Color& c) { return json::array({c.r, c.g, c.b, c.a}); }
};

template <>
struct Codec<Prefab> {
    static constexpr const char* name = "template name";
    static void Read(const json& v, Prefab& out, LoadContext& ctx) {
        if (v.is_null()) {
            out.name.clear();
            return;
        }
        if (!v.is_string()) throw ReflectError("expected a template name, got " + JsonTypeName(v));
        out.name = ctx.ResolveTemplate(v.get<std::string>());
    }
    static json Write(const Prefab& p) { return p.name.empty() ? json(nullptr) : json(p.name); }
};

namespace detail {
// Finds the object a reference field names and checks it carries the component type.
GameObject* ResolveRefPath(LoadContext& ctx, const json& v);
std::string PathOrNull(const GameObject* o);
}  // namespace detail

template <class T>
struct Codec<Ref<T>> {
    static constexpr const char* name = "reference (object path)";
    static void Read(const json& v, Ref<T>& out, LoadContext& ctx) {
        if (v.is_null()) {
            out.Reset();
            return;
        }
        if (!v.is_string()) throw ReflectError("expected an object path, got " + JsonTypeName(v));
        // Resolved once every object of the file exists; errors there name this field too.
        const json* path = &v;
        ctx.Defer([&out, path](LoadContext& resolver) {
            const json& written = *path;
            GameObject* o = detail::ResolveRefPath(resolver, written);
            if constexpr (std::is_same_v<T, GameObject>) {
                out.Reset(o);
            } else if constexpr (std::is_same_v<T, Transform>) {
                out.Reset(&o->transform());
            } else {
                T* c = o->GetComponent<T>();
                if (!c)
                    throw ReflectError("object '" + written.get<std::string>() + "' has no " +
                                       std::string(ComponentName()) + " component");
                out.Reset(c);
            }
        });
    }
    static json Write(const Ref<T>& r) {
        T* p = r.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) return detail::PathOrNull(p);
        else return detail::PathOrNull(&p->gameObject());
    }
    static const char* ComponentName() {
        const TypeInfo* t = TypeRegistry::Get().Find(std::type_index(typeid(T)));
        return t ? t->name.c_str() : "such";
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static constexpr const char* name = "array";
    static void Read(const json& v, std::vector<T>& out, LoadContext& ctx) {
        if (!v.is_array()) throw ReflectError("expected an array, got " + JsonTypeName(v));
        // Sized first: references inside the elements keep their addresses until fixed up.
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            try {
                Codec<T>::Read(v[i], out[i], ctx);
            } catch (const ReflectError& e) {
                throw ReflectError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
    static json Write(const std::vector<T>& v) {
        json a = json::array();
        for (const T& e : v) a.push_back(Codec<T>::Write(e));
        return a;
    }
};

template <class T>
class Type;

template <class T>
const TypeInfo& RecordInfo();

// Plain records with a static Reflect(Type<T>&), read from a JSON object by field name.
void ReadRecord(const TypeInfo& info, void* self, const json& v, LoadContext& ctx);
json WriteRecord(const TypeInfo& info, const void* self);

template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(T::Reflect(std::declval<Type<T>&>()))>> : std::true_type {};

template <class T>
struct Codec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Component, T> && HasReflect<T>::value>> {
    static constexpr const char* name = "object";
    static void Read(const json& v, T& out, LoadContext& ctx) { ReadRecord(RecordInfo<T>(), &out, v, ctx); }
    static json Write(const T& v) { return WriteRecord(RecordInfo<T>(), &v); }
};

namespace detail {
template <class A>
using Plain = std::remove_cvref_t<A>;

template <class A>
Plain<A> ArgFrom(const json& v) {
    Plain<A> out{};
    struct NoRefs : LoadContext {
        void Defer(Fixup) override { throw ReflectError("references cannot be passed here"); }
        GameObject* ResolvePath(const std::string&) override { return nullptr; }
        std::string ResolveTemplate(const std::string& n) override { return n; }
        std::string ResolveAsset(const std::string& n) override { return n; }
    } ctx;
    Codec<Plain<A>>::Read(v, out, ctx);
    return out;
}

template <class T, class R, class... A, size_t... I>
void CallWith(T* self, R (T::*fn)(A...), const std::vector<json>& args, std::index_sequence<I...>) {
    (self->*fn)(ArgFrom<A>(args[I])...);
}
}  // namespace detail

// Builder handed to T::Reflect.
template <class T>
class Type {
public:
    explicit Type(TypeInfo& info) : info_(info) {}

    template <class F, class C>
    Type& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.typeName = Codec<F>::name;
        f.read = [member](void* self, const json& v, LoadContext& ctx) {
            Codec<F>::Read(v, static_cast<T*>(self)->*member, ctx);
        };
        f.write = [member](const void* self) { return Codec<F>::Write(static_cast<const T*>(self)->*member); };
        f.address = [member](const void* self) -> const void* { return &(static_cast<const T*>(self)->*member); };
        if constexpr (detail::NumberWidth<F>() > 0) {
            f.setNumbers = [member](void* self, const float* n) { static_cast<T*>(self)->*member = detail::FromNumbers<F>(n); };
            f.holdsNumbers = [member](const void* self, const float* n) {
                return detail::SameNumbers(static_cast<const T*>(self)->*member, n);
            };
        }
        if constexpr (AssignableValue<F>::value) {
            f.prepare = [member](const json& v, LoadContext& ctx) -> FieldAssign {
                F value{};
                Codec<F>::Read(v, value, ctx);
                return [member, value](void* self) { static_cast<T*>(self)->*member = value; };
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A value read and written through member functions (a body's velocity, say).
    template <class F, class C, class G>
    Type& property(const char* name, F (C::*getter)() const, void (C::*setter)(G)) {
        using V = std::remove_cvref_t<F>;
        FieldInfo f;
        f.name = name;
        f.typeName = Codec<V>::name;
        f.read = [setter](void* self, const json& v, LoadContext& ctx) {
            V value{};
            Codec<V>::Read(v, value, ctx);
            (static_cast<C*>(static_cast<T*>(self))->*setter)(value);
        };
        f.write = [getter](const void* self) {
            return Codec<V>::Write((static_cast<const C*>(static_cast<const T*>(self))->*getter)());
        };
        f.address = [](const void*) -> const void* { return nullptr; };
        if constexpr (detail::NumberWidth<V>() > 0)
            f.setNumbers = [setter](void* self, const float* n) {
                (static_cast<C*>(static_cast<T*>(self))->*setter)(detail::FromNumbers<V>(n));
            };
        if constexpr (AssignableValue<V>::value) {
            f.prepare = [setter](const json& v, LoadContext& ctx) -> FieldAssign {
                V value{};
                Codec<V>::Read(v, value, ctx);
                return [setter, value](void* self) { (static_cast<C*>(static_cast<T*>(self))->*setter)(value); };
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class C, class... A>
    Type& method(const char* name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        MethodInfo m;
        m.name = name;
        m.parameterTypes = {Codec<detail::Plain<A>>::name...};
        m.call = [fn, name](void* self, const std::vector<json>& args) {
            if (args.size() != sizeof...(A))
                throw ReflectError(std::string(name) + " takes " + std::to_string(sizeof...(A)) +
                                   " argument(s), got " + std::to_string(args.size()));
            detail::CallWith<C>(static_cast<C*>(static_cast<T*>(self)), fn, args, std::index_sequence_for<A...>{});
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
const TypeInfo& RecordInfo() {
    static TypeInfo info = [] {
        TypeInfo i;
        i.type = typeid(T);
        Type<T> t(i);
        T::Reflect(t);
        return i;
    }();
    return info;
}

// Whether T keeps Component's empty Update (FixedUpdate): a hook declared in T or a base between
// makes the member another type; one declared out of reach counts as declared.
template <class T>
constexpr bool InheritsEmptyUpdate() {
    if constexpr (requires { &T::Update; }) return std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    else return false;
}
template <class T>
constexpr bool InheritsEmptyFixedUpdate() {
    if constexpr (requires { &T::FixedUpdate; })
        return std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
    else return false;
}

template <class T>
TypeInfo& ComponentInfo(const char* name) {
    static TypeInfo info = [name] {
        TypeInfo i;
        i.name = name;
        i.type = typeid(T);
        i.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        i.self = [](Component* c) -> void* { return static_cast<T*>(c); };
        i.updates = !InheritsEmptyUpdate<T>();
        i.fixedUpdates = !InheritsEmptyFixedUpdate<T>();
        Type<T> t(i);
        T::Reflect(t);
        return i;
    }();
    return info;
}

template <class T>
bool RegisterComponent(const char* name) {
    TypeRegistry::Get().Add(&ComponentInfo<T>(name));
    return true;
}

// Placed once in the component's .cpp file.
#define SCHILDWACHT_COMPONENT(T) \
    [[maybe_unused]] static const bool schildwacht_registered_##T = ::engine::RegisterComponent<T>(#T)

// Reads or writes a component field by name, or calls a method, with messages for scripts.
json ReadField(Component& c, std::string_view field);
void WriteField(Component& c, std::string_view field, const json& value);
void CallMethod(Component& c, std::string_view method, const std::vector<json>& args);

}  // namespace engine
