// Fills described records from JSON objects by exact key name, through the registry's descriptions,
// so the records are described once and game code never sees the JSON library.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/AppServices.h"
#include "services/JsonNesting.h"

namespace dl::app {

namespace {
using json = nlohmann::json;

const char* jsonKind(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a flag";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "a whole number";
        case json::value_t::number_float: return "a number with a fraction";
        case json::value_t::string: return "a text";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "something else";
    }
}

const char* wanted(Kind k) {
    switch (k) {
        case Kind::Bool: return "a flag";
        case Kind::Int: return "a whole number";
        case Kind::Float: return "a number";
        case Kind::Text: return "a text";
        case Kind::Record: return "an object";
        default: return "a value";
    }
}

// Adds one readable line per mismatch, such as "key a.b should be a flag, not a text; it keeps its
// default". A null list means the caller does not want the reasons; the field is left alone either
// way.
void wrongType(std::vector<std::string>* problems, const std::string& path, Kind k, const json& v, const char* extra = "") {
    if (!problems) return;
    problems->push_back("key " + path + " should be " + wanted(k) + extra + ", not " + jsonKind(v) + "; it keeps its default");
}

// Walks the fields of the record, not the keys of the object, so unknown keys pass unnoticed. A
// missing key is no problem and keeps the field's default. A mismatch is noted and the loop goes
// on, so one bad value does not stop the others. Nested records recurse with a longer prefix.
void fill(const json& object, ValueRef record, const std::string& prefix, std::vector<std::string>* problems) {
    for (const FieldDesc& f : record.type->fields) {
        if (f.isStatic) continue;
        // find() matches the key exactly: no case folding, no trimming.
        auto it = object.find(f.name);
        if (it == object.end()) continue;
        const json& v = *it;
        ValueRef field = fieldOf(record, f);
        if (!field) continue;
        // The dotted path tells nested keys apart: field "b" inside record "a" is reported as
        // "a.b".
        const std::string path = prefix.empty() ? f.name : prefix + "." + f.name;
        switch (field.type->kind) {
            case Kind::Bool:
                if (v.is_boolean()) *static_cast<bool*>(field.ptr) = v.get<bool>();
                else wrongType(problems, path, Kind::Bool, v);
                break;
            case Kind::Int: {
                bool ok = false;
                // The library calls unsigned values integers as well, so they are excluded here
                // and handled below; reading a huge unsigned value as int64_t would change it.
                if (v.is_number_integer() && !v.is_number_unsigned()) {
                    int64_t n = v.get<int64_t>();
                    ok = n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
                    if (ok) *static_cast<int32_t*>(field.ptr) = static_cast<int32_t>(n);
                } else if (v.is_number_unsigned()) {
                    uint64_t n = v.get<uint64_t>();
                    // The comparison is made in 64 bits before narrowing: 3000000000 exceeds
                    // 2147483647 and is refused instead of wrapping to a negative number.
                    ok = n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
                    if (ok) *static_cast<int32_t*>(field.ptr) = static_cast<int32_t>(n);
                }
                // " of 32 bits" is added when the value was whole but out of range; otherwise the
                // message would say a whole number should be a whole number.
                if (!ok) wrongType(problems, path, Kind::Int, v, v.is_number_integer() ? " of 32 bits" : "");
                break;
            }
            case Kind::Float: {
                // A double beyond the float range has no float value: converting it is undefined.
                const bool ok = v.is_number() && std::fabs(v.get<double>()) <= std::numeric_limits<float>::max();
                if (ok) *static_cast<float*>(field.ptr) = static_cast<float>(v.get<double>());
                else wrongType(problems, path, Kind::Float, v, v.is_number() ? " of 32 bits" : "");
                break;
            }
            case Kind::Text:
                if (v.is_string()) *static_cast<std::string*>(field.ptr) = v.get<std::string>();
                else wrongType(problems, path, Kind::Text, v);
                break;
            case Kind::Record:
                // The nested record is filled in place. The depth check in readDocument() bounds
                // this recursion.
                if (v.is_object()) fill(v, field, path, problems);
                else wrongType(problems, path, Kind::Record, v);
                break;
            default:
                // The documents hold only flags, numbers, texts and objects.
                break;
        }
    }
}
}  // namespace

// Read means the text was a JSON object, even if some fields were refused; those are listed in
// problems, which is appended to and never cleared here. The record is not touched for the other
// results.
DocumentStatus readDocument(std::string_view text, ValueRef into, std::vector<std::string>* problems) {
    // Depth is measured on the raw text, before a tree is built from it. Too deep a document is
    // reported as NotJson, with the reason in problems.
    if (jsonNestingDepth(text) > kMaxJsonDepth) {
        if (problems) problems->push_back("the document nests deeper than " + std::to_string(kMaxJsonDepth) + " levels; it is not read");
        return DocumentStatus::NotJson;
    }
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return DocumentStatus::NotJson;
    if (!j.is_object()) return DocumentStatus::NotObject;
    // A null target is allowed and turns the call into a check of the document's form.
    if (into) fill(j, into, "", problems);
    return DocumentStatus::Read;
}

}  // namespace dl::app
