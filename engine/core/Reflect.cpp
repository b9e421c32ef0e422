/*
 * Lets code read, write and print fields by name at run time. A TypeDesc lists a type's fields and
 * operations and points to its base; a ValueRef pairs such a descriptor with an address.
 * readScalar and writeScalar switch on the descriptor's kind to move a value between that address
 * and the general Scalar form. viewOf, deref and fieldOf produce the ValueRefs, and failure shows
 * as an empty result or false.
 */
#include "platform/Reflect.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/GameObject.h"

namespace dl {

Registry& Registry::get() {
    // Built on first use, so types can register from static initialisers whatever order the source
    // files are initialised in.
    static Registry r;
    return r;
}

// Only the pointer is kept, so a descriptor must live as long as the registry uses it. Adding the
// same one twice has no effect.
void Registry::add(const TypeDesc* t) {
    for (const TypeDesc* e : types_)
        if (e == t) return;
    types_.push_back(t);
}

const TypeDesc* Registry::find(std::string_view name) const {
    for (const TypeDesc* t : types_)
        if (t->name == name) return t;
    return nullptr;
}

const FieldDesc* TypeDesc::findField(std::string_view n) const {
    // Searches the type itself before its bases, so a field of a derived type hides one of the
    // same name further up. findOp follows the same order.
    for (const TypeDesc* t = this; t; t = t->base)
        for (const FieldDesc& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OpDesc* TypeDesc::findOp(std::string_view n) const {
    for (const TypeDesc* t = this; t; t = t->base)
        for (const OpDesc& o : t->ops)
            if (o.name == n) return &o;
    return nullptr;
}

bool TypeDesc::isA(const TypeDesc* other) const {
    for (const TypeDesc* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

const char* TypeDesc::enumName(int v) const {
    // The first entry with this value wins, and the returned text belongs to the descriptor.
    for (auto& [n, val] : enumValues)
        if (val == v) return n.c_str();
    return nullptr;
}

std::optional<int> TypeDesc::enumValue(std::string_view n) const {
    for (auto& [name, val] : enumValues)
        if (name == n) return val;
    return std::nullopt;
}

// Splits a comma-separated list of enumerators into bare names: "Red, Green = 4," gives Red and
// Green. The terminating zero closes the last name as a comma would, and empty pieces are dropped.
std::vector<std::string> splitEnumNames(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == 0) {
            size_t b = cur.find_first_not_of(" \t\n"), e = cur.find_last_not_of(" \t\n");
            std::string name = b == std::string::npos ? std::string{} : cur.substr(b, e - b + 1);
            // Cuts off the value and the spaces before it: in "Green = 4" the sign is at 6 and the
            // last non-space before it at 4, so 5 characters stay.
            if (auto eq = name.find('='); eq != std::string::npos) name = name.substr(0, name.find_last_not_of(" ", eq - 1) + 1);
            if (!name.empty()) out.push_back(name);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

// The table is indexed by the numeric value of the kind, so its order must follow the enum. The
// descriptors are made once and shared, so two values of one built-in kind can be matched by
// comparing type pointers.
const TypeDesc* builtinType(Kind k) {
    static const TypeDesc* table[] = {
        [] { auto* t = new TypeDesc; t->name = "bool"; t->kind = Kind::Bool; return t; }(),
        [] { auto* t = new TypeDesc; t->name = "int"; t->kind = Kind::Int; return t; }(),
        [] { auto* t = new TypeDesc; t->name = "float"; t->kind = Kind::Float; return t; }(),
        [] { auto* t = new TypeDesc; t->name = "text"; t->kind = Kind::Text; return t; }(),
        nullptr,
        [] { auto* t = new TypeDesc; t->name = "Vec2"; t->kind = Kind::Vec2; return t; }(),
        [] { auto* t = new TypeDesc; t->name = "Vec3"; t->kind = Kind::Vec3; return t; }(),
        [] { auto* t = new TypeDesc; t->name = "Quat"; t->kind = Kind::Quat; return t; }(),
        [] { auto* t = new TypeDesc; t->name = "Color"; t->kind = Kind::Color; return t; }(),
    };
    size_t i = static_cast<size_t>(k);
    return i < std::size(table) ? table[i] : nullptr;
}

// Accepts a double only when it is whole: 3.0 gives 3, while 3.5 and NaN are refused. A bool
// counts as 1 or 0; text and lists fail.
bool scalarToInt(const Scalar& s, int64_t& out) {
    if (auto* i = std::get_if<int64_t>(&s)) { out = *i; return true; }
    if (auto* d = std::get_if<double>(&s)) {
        if (std::floor(*d) != *d) return false;
        out = static_cast<int64_t>(*d);
        return true;
    }
    if (auto* b = std::get_if<bool>(&s)) { out = *b ? 1 : 0; return true; }
    return false;
}

bool scalarToDouble(const Scalar& s, double& out) {
    if (auto* d = std::get_if<double>(&s)) { out = *d; return true; }
    if (auto* i = std::get_if<int64_t>(&s)) { out = static_cast<double>(*i); return true; }
    return false;
}

static std::vector<double> floatsOf(const float* p, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(p[i]);
    return v;
}

std::optional<Scalar> readScalar(ValueRef v) {
    if (!v) return std::nullopt;
    switch (v.type->kind) {
        case Kind::Bool: return Scalar{*static_cast<bool*>(v.ptr)};
        case Kind::Int: return Scalar{static_cast<int64_t>(*static_cast<int32_t*>(v.ptr))};
        case Kind::Float: return Scalar{static_cast<double>(*static_cast<float*>(v.ptr))};
        case Kind::Text: return Scalar{*static_cast<std::string*>(v.ptr)};
        case Kind::Enum: {
            int val = v.type->enumGet(v.ptr);
            const char* n = v.type->enumName(val);
            // A value without a name is handed out as its number. writeScalar accepts numbers for
            // enums too, so such a value survives a copy by way of Scalar.
            return n ? Scalar{std::string(n)} : Scalar{static_cast<int64_t>(val)};
        }
        // The vector kinds are read as consecutive floats starting at the first member, so those
        // members must stay side by side and in order.
        case Kind::Vec2: return Scalar{floatsOf(&static_cast<Vec2*>(v.ptr)->x, 2)};
        case Kind::Vec3: return Scalar{floatsOf(&static_cast<Vec3*>(v.ptr)->x, 3)};
        case Kind::Quat: return Scalar{floatsOf(&static_cast<Quat*>(v.ptr)->x, 4)};
        case Kind::Color: return Scalar{floatsOf(&static_cast<Color*>(v.ptr)->r, 4)};
        default: return std::nullopt;
    }
}

static bool writeFloats(float* p, int n, const Scalar& s) {
    auto* l = std::get_if<std::vector<double>>(&s);
    // The length is checked before the first write, so a list of the wrong size leaves the target
    // untouched.
    if (!l || static_cast<int>(l->size()) != n) return false;
    for (int i = 0; i < n; ++i) p[i] = static_cast<float>((*l)[i]);
    return true;
}

bool writeScalar(ValueRef v, const Scalar& s) {
    if (!v) return false;
    switch (v.type->kind) {
        case Kind::Bool:
            if (auto* b = std::get_if<bool>(&s)) { *static_cast<bool*>(v.ptr) = *b; return true; }
            return false;
        case Kind::Int: {
            int64_t i;
            // scalarToInt would turn true into 1, so a bool is refused here separately.
            if (!scalarToInt(s, i) || std::holds_alternative<bool>(s)) return false;
            // A number that does not fit 32 bits is refused rather than cut down.
            if (i < INT32_MIN || i > INT32_MAX) return false;
            *static_cast<int32_t*>(v.ptr) = static_cast<int32_t>(i);
            return true;
        }
        case Kind::Float: {
            double d;
            if (!scalarToDouble(s, d)) return false;
            *static_cast<float*>(v.ptr) = static_cast<float>(d);
            return true;
        }
        case Kind::Text:
            if (auto* t = std::get_if<std::string>(&s)) { *static_cast<std::string*>(v.ptr) = *t; return true; }
            return false;
        case Kind::Enum: {
            if (auto* t = std::get_if<std::string>(&s)) {
                auto val = v.type->enumValue(*t);
                if (!val) return false;
                v.type->enumSet(v.ptr, *val);
                return true;
            }
            int64_t i;
            if (!scalarToInt(s, i)) return false;
            v.type->enumSet(v.ptr, static_cast<int>(i));
            return true;
        }
        case Kind::Vec2: return writeFloats(&static_cast<Vec2*>(v.ptr)->x, 2, s);
        case Kind::Vec3: return writeFloats(&static_cast<Vec3*>(v.ptr)->x, 3, s);
        case Kind::Quat: return writeFloats(&static_cast<Quat*>(v.ptr)->x, 4, s);
        case Kind::Color: return writeFloats(&static_cast<Color*>(v.ptr)->r, 4, s);
        default: return false;
    }
}

ValueRef viewOf(Component* c) {
    if (!c) return {};
    return {&c->type(), static_cast<void*>(c)};
}

ValueRef viewOf(GameObject* g) {
    if (!g) return {};
    return {&GameObject::staticType(), static_cast<void*>(g)};
}

// Follows a reference to a view of its target. A reference with no object behind it gives an empty
// view, and a value that is not a reference comes back unchanged.
ValueRef deref(ValueRef v) {
    if (!v) return {};
    if (v.type->kind == Kind::ObjectRef) {
        auto* o = static_cast<RefBase*>(v.ptr)->object();
        return o ? viewOf(static_cast<GameObject*>(o)) : ValueRef{};
    }
    if (v.type->kind == Kind::ComponentRef) {
        auto* o = static_cast<RefBase*>(v.ptr)->object();
        return o ? viewOf(static_cast<Component*>(o)) : ValueRef{};
    }
    return v;
}

ValueRef fieldOf(ValueRef owner, const FieldDesc& f) {
    // A static field needs no owner, so it can be reached even through an empty view.
    if (f.isStatic) return {f.type(), f.addr(nullptr)};
    if (!owner) return {};
    return {f.type(), f.addr(owner.ptr)};
}

static std::string formatNumber(double d) {
    char buf[64];
    // Whole numbers print without decimals, 3 rather than 3.0. The size limit also sends infinity
    // to the other format, whose nine digits are enough to tell two floats apart.
    if (std::floor(d) == d && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
    else std::snprintf(buf, sizeof buf, "%.9g", d);
    return buf;
}

std::string describeScalar(const Scalar& s) {
    struct V {
        std::string operator()(std::monostate) const { return "absent"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return formatNumber(d); }
        std::string operator()(const std::string& t) const { return t; }
        std::string operator()(const std::vector<double>& l) const {
            std::string r;
            for (size_t i = 0; i < l.size(); ++i) r += (i ? " " : "") + formatNumber(l[i]);
            return r;
        }
    };
    return std::visit(V{}, s);
}

}  // namespace dl
