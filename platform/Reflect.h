// The one description of every component, record and enumeration: fields and operations by the
// names the code gives them. Scene data, template copies and scenario scripts all go through it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace dl {

// Each C++ type is turned into a TypeDesc, built on first request and kept for the run, through
// which code holding only names and void pointers reaches live values. typeOf picks the
// description at compile time. A record's describe block fills its description through a
// Describer, and the finished one enters the Registry for lookup by name. From there a FieldDesc
// turns an owner's address into a field's address, and an OpDesc turns a list of Scalars into
// typed arguments and makes the call.
class Component;
class GameObject;

// The kind tells which members of a TypeDesc are filled: Enum has the enum functions, List has
// element, count, at and resize, and the two reference kinds have target.
enum class Kind : uint8_t {
    Bool, Int, Float, Text, Enum, Vec2, Vec3, Quat, Color,
    ObjectRef, ComponentRef, Record, List, Event, Opaque
};

// A literal value as scene data and scripts write it: nothing, a flag, a whole number, a number,
// a text, or a list of numbers (vectors, colours).
using Scalar = std::variant<std::monostate, bool, int64_t, double, std::string, std::vector<double>>;

struct TypeDesc;

struct FieldDesc {
    std::string name;
    // A function, not a pointer to a finished description, so describing a record does not build
    // its fields' types. A record holding a list of itself would otherwise re-enter its own static
    // initialisation.
    const TypeDesc* (*type)() = nullptr;
    // Address of the field inside the owner (a record, or a Component* passed as void*).
    std::function<void*(void*)> addr;
    bool isStatic = false;
};

// An operation called by name with loosely typed arguments. Whatever the C++ function returns is
// dropped.
struct OpDesc {
    std::string name;
    std::vector<const TypeDesc* (*)()> params;
    // For a component, self must be a Component* turned into void*, the same convention as
    // FieldDesc::addr.
    std::function<void(void* self, const std::vector<Scalar>& args)> call;
    bool isStatic = false;
};

// One struct serves every kind, so the function members that do not apply stay empty. Look at kind
// before calling one: an empty std::function throws.
struct TypeDesc {
    std::string name;
    Kind kind = Kind::Opaque;
    // Records and components.
    bool isComponent = false;
    const TypeDesc* base = nullptr;
    std::vector<FieldDesc> fields;
    std::vector<OpDesc> ops;
    std::function<Component*(GameObject&)> addTo;
    // The per-frame steps a component class (or a base below Component) declares: the engine
    // visits a component only in those passes.
    static constexpr uint8_t kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4;
    // Starts as 1 | 2 | 4 = 7, every pass. A class with only the middle step would carry 2.
    uint8_t steps = kFixedUpdate | kUpdate | kLateUpdate;
    // Enumerations.
    std::vector<std::pair<std::string, int>> enumValues;
    // Enum values travel as int whatever their underlying type, so callers need not know how many
    // bytes the value takes.
    std::function<int(const void*)> enumGet;
    std::function<void(void*, int)> enumSet;
    // Lists.
    const TypeDesc* (*element)() = nullptr;
    // These functions take the address of the vector itself, not of its first element.
    std::function<size_t(const void*)> count;
    std::function<void*(void*, size_t)> at;
    // May move the elements, so addresses obtained from at before a resize must be fetched again.
    std::function<void(void*, size_t)> resize;
    // References: the declared target type.
    const TypeDesc* (*target)() = nullptr;

    const FieldDesc* findField(std::string_view n) const;
    const OpDesc* findOp(std::string_view n) const;
    bool isA(const TypeDesc* other) const;
    const char* enumName(int v) const;
    // The optional keeps an unknown name apart from an enumerator whose value is 0.
    std::optional<int> enumValue(std::string_view n) const;
};

// A typed view of a live value.
struct ValueRef {
    const TypeDesc* type = nullptr;
    void* ptr = nullptr;
    explicit operator bool() const { return type && ptr; }
};

// Holds plain pointers and frees nothing. Records and enumerations are added by their make
// functions; list and reference descriptions are not, since all lists share the name "list" and
// all references the name "ref".
class Registry {
public:
    static Registry& get();
    void add(const TypeDesc* t);
    const TypeDesc* find(std::string_view name) const;
    const std::vector<const TypeDesc*>& all() const { return types_; }

private:
    std::vector<const TypeDesc*> types_;
};

// ---- reading and writing leaves -------------------------------------------------------------
std::optional<Scalar> readScalar(ValueRef v);
bool writeScalar(ValueRef v, const Scalar& s);
// Follows a reference (absent target gives an empty view); anything else is returned unchanged.
ValueRef deref(ValueRef v);
ValueRef fieldOf(ValueRef owner, const FieldDesc& f);
ValueRef viewOf(Component* c);
ValueRef viewOf(GameObject* g);
std::string describeScalar(const Scalar& s);

// ---- type descriptions of C++ types -----------------------------------------------------------
template <class T, class = void>
struct TypeOf;

// Gives each type a plain function whose address fits the function pointers in FieldDesc, OpDesc
// and TypeDesc. A type without a TypeOf specialisation fails to compile here.
template <class T>
const TypeDesc* typeOf() { return TypeOf<T>::get(); }

const TypeDesc* builtinType(Kind k);
template <> struct TypeOf<bool> { static const TypeDesc* get() { return builtinType(Kind::Bool); } };
// Of the number types only int32_t and float are described, so a double or 64-bit field does not
// compile.
template <> struct TypeOf<int32_t> { static const TypeDesc* get() { return builtinType(Kind::Int); } };
template <> struct TypeOf<float> { static const TypeDesc* get() { return builtinType(Kind::Float); } };
template <> struct TypeOf<std::string> { static const TypeDesc* get() { return builtinType(Kind::Text); } };
template <> struct TypeOf<Vec2> { static const TypeDesc* get() { return builtinType(Kind::Vec2); } };
template <> struct TypeOf<Vec3> { static const TypeDesc* get() { return builtinType(Kind::Vec3); } };
template <> struct TypeOf<Quat> { static const TypeDesc* get() { return builtinType(Kind::Quat); } };
template <> struct TypeOf<Color> { static const TypeDesc* get() { return builtinType(Kind::Color); } };

// Components and records declare `static const TypeDesc& staticType()`.
template <class T>
struct TypeOf<T, std::void_t<decltype(T::staticType())>> {
    static const TypeDesc* get() { return &T::staticType(); }
};

// Enumerations are described with DL_ENUM, which defines dlEnumType(E*) found by lookup.
template <class T>
struct TypeOf<T, std::enable_if_t<std::is_enum_v<T>>> {
    // The null pointer is never read; its type selects the overload. Lookup goes by the enum's own
    // namespace, so DL_ENUM must stand in that namespace.
    static const TypeDesc* get() { return dlEnumType(static_cast<T*>(nullptr)); }
};

// The element type cannot be bool: std::vector<bool> packs its flags and has no element address
// for at to return.
template <class T>
struct TypeOf<std::vector<T>> {
    static const TypeDesc* get() {
        static const TypeDesc* d = [] {
            auto* t = new TypeDesc;
            t->name = "list";
            t->kind = Kind::List;
            t->element = &typeOf<T>;
            t->count = [](const void* p) { return static_cast<const std::vector<T>*>(p)->size(); };
            // The index is not checked, so it must be below count.
            t->at = [](void* p, size_t i) -> void* { return &(*static_cast<std::vector<T>*>(p))[i]; };
            // Growing appends default-constructed elements, so a record's member initialisers
            // apply; shrinking destroys the tail.
            t->resize = [](void* p, size_t n) { static_cast<std::vector<T>*>(p)->resize(n); };
            return t;
        }();
        return d;
    }
};

template <class T>
struct TypeOf<Ref<T>> {
    static const TypeDesc* get() {
        static const TypeDesc* d = [] {
            auto* t = new TypeDesc;
            t->name = "ref";
            // Any target other than GameObject counts as a component reference.
            t->kind = std::is_same_v<T, GameObject> ? Kind::ObjectRef : Kind::ComponentRef;
            // Kept as a function so two components that refer to each other can both be described.
            t->target = &typeOf<T>;
            return t;
        }();
        return d;
    }
};

// ---- conversion of operation arguments ---------------------------------------------------------
bool scalarToInt(const Scalar& s, int64_t& out);
bool scalarToDouble(const Scalar& s, double& out);

// Conversion has no way to report failure: results of the scalarTo functions are ignored, and the
// zero set beforehand stands if nothing was written.
template <class T>
T argFrom(const Scalar& s) {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        if (auto* b = std::get_if<bool>(&s)) return *b;
        int64_t i = 0; scalarToInt(s, i); return i != 0;
    } else if constexpr (std::is_enum_v<U>) {
        const TypeDesc* d = typeOf<U>();
        // An unknown name becomes value 0, whether or not the enumeration has such an enumerator.
        if (auto* str = std::get_if<std::string>(&s)) return static_cast<U>(d->enumValue(*str).value_or(0));
        int64_t i = 0; scalarToInt(s, i); return static_cast<U>(i);
    } else if constexpr (std::is_integral_v<U>) {
        // Narrowing wraps: 4294967297 given to an int32_t parameter arrives as 1.
        int64_t i = 0; scalarToInt(s, i); return static_cast<U>(i);
    } else if constexpr (std::is_floating_point_v<U>) {
        double v = 0; scalarToDouble(s, v); return static_cast<U>(v);
    } else if constexpr (std::is_same_v<U, std::string>) {
        // Only a text converts to text; a number given here yields the empty string, not its
        // digits.
        if (auto* str = std::get_if<std::string>(&s)) return *str;
        return std::string{};
    } else {
        // The condition depends on U, so it fails only when such a parameter is really used. A
        // Vec3 parameter is rejected here even though Vec3 fields can be described.
        static_assert(sizeof(U) == 0, "operation parameter type cannot be given from a script or scene");
    }
}

// ---- the describer used in DL_DESCRIBE blocks ----------------------------------------------------
template <class C>
class Describer {
public:
    explicit Describer(TypeDesc& t) : t_(t) {}

    template <class F>
    Describer& field(const char* name, F C::*m) {
        FieldDesc f;
        f.name = name;
        f.type = &typeOf<F>;
        // Captures the member pointer, not an address, so one description serves every instance.
        f.addr = [m](void* self) -> void* { return &(cast(self)->*m); };
        t_.fields.push_back(std::move(f));
        return *this;
    }
    template <class F>
    Describer& staticField(const char* name, F* p) {
        FieldDesc f;
        f.name = name;
        f.type = &typeOf<F>;
        // The owner is ignored, so a static field can be reached with a null one.
        f.addr = [p](void*) -> void* { return p; };
        f.isStatic = true;
        t_.fields.push_back(std::move(f));
        return *this;
    }
    // Matches non-const member functions only; a const one does not fit this signature.
    template <class R, class... A>
    Describer& op(const char* name, R (C::*fn)(A...)) {
        OpDesc o;
        o.name = name;
        o.params = {&typeOf<std::decay_t<A>>...};
        o.call = [fn](void* self, const std::vector<Scalar>& args) { invokeWith(cast(self), fn, args, std::index_sequence_for<A...>{}); };
        t_.ops.push_back(std::move(o));
        return *this;
    }
    template <class R, class... A>
    Describer& staticOp(const char* name, R (*fn)(A...)) {
        OpDesc o;
        o.name = name;
        o.params = {&typeOf<std::decay_t<A>>...};
        o.isStatic = true;
        o.call = [fn](void*, const std::vector<Scalar>& args) { invokeStatic(fn, args, std::index_sequence_for<A...>{}); };
        t_.ops.push_back(std::move(o));
        return *this;
    }
    TypeDesc& desc() { return t_; }

private:
    // A component must go back through Component* first, because its Component part need not lie
    // at the start of C and a direct cast from void* would skip that adjustment.
    static C* cast(void* self) {
        if constexpr (std::is_base_of_v<Component, C>) return static_cast<C*>(static_cast<Component*>(self));
        else return static_cast<C*>(self);
    }
    // Pairs each parameter with the argument at its position. Missing arguments become an empty
    // Scalar and surplus ones are ignored; C++ default arguments play no part. A function taking a
    // flag and a text, given {true}, receives true and "".
    template <class R, class... A, size_t... I>
    static void invokeWith(C* self, R (C::*fn)(A...), const std::vector<Scalar>& args, std::index_sequence<I...>) {
        (self->*fn)(argFrom<std::decay_t<A>>(I < args.size() ? args[I] : Scalar{})...);
    }
    template <class R, class... A, size_t... I>
    static void invokeStatic(R (*fn)(A...), const std::vector<Scalar>& args, std::index_sequence<I...>) {
        fn(argFrom<std::decay_t<A>>(I < args.size() ? args[I] : Scalar{})...);
    }
    TypeDesc& t_;
};

template <class C>
TypeDesc* makeRecordType(const char* name, void (*describe)(Describer<C>&)) {
    auto* t = new TypeDesc;
    t->name = name;
    t->kind = Kind::Record;
    Describer<C> d(*t);
    describe(d);
    // Added after describe has run, so the registry never lists a half-filled record. The static
    // in staticType makes this happen once per record.
    Registry::get().add(t);
    return t;
}

// Registration happens on first use and, through the static below each DL_DESCRIBE, at start-up.
struct AutoRegister {
    // The call is made for its side effect of building and registering the type. Start-up order
    // between source files does not matter to field types, which are only resolved when asked for.
    explicit AutoRegister(const TypeDesc& (*f)()) { f(); }
};

}  // namespace dl

// Inside a record's body: declares its description.
#define DL_RECORD(C)                             \
public:                                          \
    static const ::dl::TypeDesc& staticType();   \
    friend void dlDescribe_##C(::dl::Describer<C>& d);

// Describes a record: DL_DESCRIBE_RECORD(LevelInfo) { d.field("levelObject", &LevelInfo::levelObject); }
#define DL_DESCRIBE_RECORD(C)                                                                        \
    void dlDescribe_##C(::dl::Describer<C>& d);                                                     \
    const ::dl::TypeDesc& C::staticType() {                                                          \
        static const ::dl::TypeDesc* t = ::dl::makeRecordType<C>(#C, &dlDescribe_##C);               \
        return *t;                                                                                   \
    }                                                                                                \
    static ::dl::AutoRegister dlAutoRegister_##C(&C::staticType);                                    \
    void dlDescribe_##C([[maybe_unused]] ::dl::Describer<C>& d)

// Describes an enumeration by its value names, in a header next to the enum:
// DL_ENUM(GameModes, RaceMode, StuntMode, ArenaMode, ChallengeMode)
#define DL_ENUM(E, ...)                                                                              \
    inline const ::dl::TypeDesc* dlEnumType(E*) {                                                    \
        static const ::dl::TypeDesc* t = [] {                                                        \
            using enum E;                                                                            \
            return ::dl::makeEnumType<E>(#E, #__VA_ARGS__, {__VA_ARGS__});                           \
        }();                                                                                         \
        return t;                                                                                    \
    }

namespace dl {
// Names come from the macro's text, values from the enumerators themselves.
std::vector<std::string> splitEnumNames(const char* text);
// Both lists come from the same macro arguments, so the name at a position belongs to the value at
// that position.
template <class E>
TypeDesc* makeEnumType(const char* name, const char* names, std::initializer_list<E> values) {
    auto* t = new TypeDesc;
    t->name = name;
    t->kind = Kind::Enum;
    auto n = splitEnumNames(names);
    size_t i = 0;
    // The index advances only while names remain; a value beyond the last name is stored with an
    // empty one.
    for (E v : values) t->enumValues.emplace_back(i < n.size() ? n[i++] : std::string{}, static_cast<int>(v));
    t->enumGet = [](const void* p) { return static_cast<int>(*static_cast<const E*>(p)); };
    // Stores any number, including one that matches no enumerator.
    t->enumSet = [](void* p, int v) { *static_cast<E*>(p) = static_cast<E>(v); };
    Registry::get().add(t);
    return t;
}
}  // namespace dl
