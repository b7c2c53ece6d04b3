/*
 * Lenient jsoncpp access for profile files. The const readers never throw or insert: a missing
 * member, an out-of-range index or a value of the wrong kind gives a shared static null. The
 * converters then turn that null into 0, false or an empty string. The mutable accessors prepare
 * for a write: AsObject and Element replace a value of the wrong type with an empty object or
 * array, noting it in a trace line, and Member and Element create the member or slot.
 */
#include "profiles/json_access.h"

#include <cmath>

#include "platform/trace.h"

namespace profiles::json {

namespace {

// A function-local static, so every reference handed out stays valid for the life of the program.
const Json::Value& Null() {
    static const Json::Value kNull;
    return kNull;
}

}  // namespace

const Json::Value& Get(const Json::Value& value, const char* key) {
    if (!value.isObject()) {
        return Null();
    }
    // find looks the key up without inserting it and returns null when the key is absent.
    const Json::Value* member = value.find(key, key + std::char_traits<char>::length(key));
    return member != nullptr ? *member : Null();
}

const Json::Value& At(const Json::Value& value, uint64_t index) {
    // The index is 64-bit, so a negative int cast by a caller lands far out of range instead of
    // wrapping to a valid ArrayIndex.
    if (!value.isArray() || index >= value.size()) {
        return Null();
    }
    return value[static_cast<Json::ArrayIndex>(index)];
}

uint32_t Size(const Json::Value& value) {
    // A non-array gives 0, so loops bounded by Size run zero times.
    return value.isArray() ? value.size() : 0;
}

// A real is truncated toward zero (3.9 gives 3, -3.9 gives -3), true is 1, and null, strings,
// arrays and objects are 0.
int64_t Int(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
            return value.asInt64();
        case Json::uintValue:
            return static_cast<int64_t>(value.asUInt64());
        case Json::realValue: {
            const double d = value.asDouble();
            // Beyond ±2^63 the conversion is undefined; such a value means nothing here.
            if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) {
                return 0;
            }
            return static_cast<int64_t>(d);
        }
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        default:
            return 0;
    }
}

// A real is tested directly, because Int would truncate it: 0.5 is true here, though Int(0.5) is
// 0.
bool Bool(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool();
    }
    if (value.isDouble()) {
        return value.asDouble() != 0.0;
    }
    return Int(value) != 0;
}

std::string Text(const Json::Value& value) {
    // Non-strings are not converted, so a numeric Guid, for example, reads as empty.
    return value.isString() ? value.asString() : "";
}

namespace {

// A member of the wrong type is replaced, never read as something it is not;
// a trace line says so (null is simply a member not there yet).
const char* TypeName(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return "number";
        case Json::stringValue:
            return "string";
        case Json::booleanValue:
            return "boolean";
        case Json::arrayValue:
            return "array";
        case Json::objectValue:
            return "object";
        default:
            return "null";
    }
}

void NoteReplaced(const Json::Value& value, const char* wanted) {
    if (!value.isNull()) {
        platform::TraceF("json: a %s stood where an %s belongs; replaced by an empty one",
                         TypeName(value), wanted);
    }
}

}  // namespace

// Returns value itself, now an object, so the caller can assign members. An existing object is
// left as it is.
Json::Value& AsObject(Json::Value& value) {
    if (!value.isObject()) {
        NoteReplaced(value, "object");
        value = Json::Value(Json::objectValue);
    }
    return value;
}

Json::Value& Member(Json::Value& value, const char* key) {
    return AsObject(value)[key];
}

Json::Value& Element(Json::Value& value, uint32_t index) {
    if (!value.isArray()) {
        NoteReplaced(value, "array");
        value = Json::Value(Json::arrayValue);
    }
    // The non-const operator[] makes the array reach index + 1, and earlier missing slots read as
    // null.
    return value[index];
}

}  // namespace profiles::json
