/*
 * Parses JSON text under a nesting limit and reads typed values out of the document, reporting
 * refusals as JsonDecodingError. The readers are layered: the decode functions check a single
 * value, the required and optional ones first find the member and then pass it on with its key,
 * and the tolerant ones answer damage with a fallback or nothing instead of throwing. Lookups go
 * through member, so a JSON null counts as absent in all three of those member-reading families.
 * Returned pointers and references lead into the caller's document and are good only while it
 * lives and is not restructured.
 */
#include "platform/json/JsonDecoding.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace quorvel {

// The base class keeps the bare message; the record's name is put in front separately, so it can
// also be added later, once the error is on its way up.
JsonDecodingError::JsonDecodingError(Kind kind, std::string key, const std::string& message, std::string_view record)
    : std::runtime_error(message), kind_(kind), key_(std::move(key)) {
    nameRecord(record);
}

// The full text is built beforehand in nameRecord, because this function may not throw and the
// pointer it returns must outlive the call.
const char* JsonDecodingError::what() const noexcept {
    return record_.empty() ? std::runtime_error::what() : text_.c_str();
}

void JsonDecodingError::nameRecord(std::string_view record) {
    // The first name wins: an outer reader may call this on an error passing through without
    // replacing the name an inner one gave. An empty name changes nothing.
    if (!record_.empty() || record.empty()) return;
    record_ = std::string(record);
    // The base class is named explicitly because record_ is already set, so the class's own what()
    // would return text_, the very string being built.
    text_ = "Cannot decode " + record_ + ": " + std::runtime_error::what();
}

// For a value of the right JSON type whose content is unacceptable; wrongType below covers the
// other case.
JsonDecodingError JsonDecodingError::invalidValue(std::string_view key, const std::string& detail,
                                                  std::string_view record) {
    return JsonDecodingError(Kind::invalidValue, std::string(key),
                             "invalid value for \"" + std::string(key) + "\": " + detail, record);
}

namespace {

using Kind = JsonDecodingError::Kind;

// Does not return, so callers can read the value straight after their type check.
[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw JsonDecodingError(Kind::wrongType, std::string(key),
                            "\"" + std::string(key) + "\" is not " + expected);
}

// Exactly representable bounds of int64 as doubles: [-2^63, 2^63).
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

// The integer a JSON number holds, if it is integral and fits int64.
template <class J>
std::optional<std::int64_t> integralValue(const J& value) {
    // The library counts unsigned numbers as integers too, so they are excluded here and get their
    // own range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.template get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.template get<std::uint64_t>();
        // Without this check 9223372036854775808 would wrap to a negative number in the cast.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    // The caller must have checked that the value is a number. A float counts when it is whole:
    // 5.0 gives 5, while 5.5 gives nothing.
    const double d = value.template get<double>();
    // The upper bound is exclusive because 2^63 is a double but not an int64. The range test has
    // to come before the cast, which is undefined for values outside the range.
    if (!std::isfinite(d) || d != std::trunc(d) || d < kInt64Low || d >= kInt64High) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

}  // namespace

namespace {

// Builds the document through the library's public event interface, stopping at the first
// container past the nesting limit. Duplicate keys keep the last value, as the library's own
// parse does.
template <class J>
class NestingLimitedBuilder {
public:
    using number_integer_t = typename J::number_integer_t;
    using number_unsigned_t = typename J::number_unsigned_t;
    using number_float_t = typename J::number_float_t;
    using string_t = typename J::string_t;
    using binary_t = typename J::binary_t;

    // The document is built directly in the caller's object, which must outlive the builder and
    // may be left half filled when parsing stops.
    explicit NestingLimitedBuilder(J& root) : root_(root) {}

    // The parser goes on while an event returns true. place returns the address of the stored
    // value, so the scalar events let it continue.
    bool null() { return place(J(nullptr)) != nullptr; }
    bool boolean(bool v) { return place(J(v)) != nullptr; }
    bool number_integer(number_integer_t v) { return place(J(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return place(J(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return place(J(v)) != nullptr; }
    bool string(string_t& v) { return place(J(std::move(v))) != nullptr; }
    bool binary(binary_t& v) { return place(J::binary(std::move(v))) != nullptr; }

    // The depth is checked before the container is stored, so one past the limit never enters the
    // document. The size argument is ignored.
    bool start_object(std::size_t) { return enter() && open(J::object()); }
    bool key(string_t& k) {
        // Finds or creates the slot that the next value will fill. For {"a":1,"a":2} the second
        // key finds the first one's slot, and 2 overwrites 1.
        element_ = &(*stack_.back())[std::move(k)];
        return true;
    }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter() && open(J::array()); }
    bool end_array() { return leave(); }

    bool parse_error(std::size_t, const std::string&, const typename J::exception& e) {
        // Keeps the message for parseJson to throw later; returning false ends the parse.
        error_ = e.what();
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    // The library's message for text that is not JSON; "" when there was none.
    const std::string& error() const { return error_; }

private:
    // Stores a value where the document expects the next one and returns where it is.
    J* place(J&& v) {
        // With no container open, the value is the whole document.
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        J& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            // The address is taken after the push, since growing the array may move its elements.
            return &top.back();
        }
        *element_ = std::move(v);
        // The slot comes from the key event just before this value.
        return element_;
    }
    bool open(J&& container) {
        // Pushes the address of the stored container, not of the parameter, whose contents have
        // been moved away.
        stack_.push_back(place(std::move(container)));
        return true;
    }
    bool enter() {
        // A container exactly at the limit is accepted and the next level is refused. The count is
        // not put back on refusal, because the parse ends there.
        if (++depth_ <= kJsonMaxNesting) return true;
        tooDeep_ = true;
        return false;
    }
    bool leave() {
        // depth_ and stack_ move together: each accepted start has one matching end.
        --depth_;
        stack_.pop_back();
        return true;
    }

    J& root_;
    // The open containers, outermost first. The pointers stay good because values are added only
    // to the innermost one; a parent, whose growth could move its children, gets nothing new until
    // the child has closed.
    std::vector<J*> stack_;
    // Need not be restored when a nested object closes, since the next member of the outer object
    // brings its own key event.
    J* element_ = nullptr;
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
    std::string error_;
};

}  // namespace

template <class J>
J parseJson(std::string_view text) {
    J out;
    NestingLimitedBuilder<J> builder(out);
    bool complete = false;
    try {
        complete = J::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) {
        // Library exceptions that escape the parser become the same error type as refused text, so
        // callers have one type to catch.
        throw JsonDecodingError(Kind::malformed, "", e.what());
    }
    // Tested before complete, because exceeding the limit also stops the parse but leaves error()
    // empty.
    if (builder.tooDeep())
        throw JsonDecodingError(Kind::malformed, "",
                                "JSON nested deeper than " + std::to_string(kJsonMaxNesting) + " levels");
    if (!complete) throw JsonDecodingError(Kind::malformed, "", builder.error());
    return out;
}

// Only refused text turns into nullopt; other exceptions, such as a failed allocation, still reach
// the caller.
template <class J>
std::optional<J> tryParseJson(std::string_view text) {
    try {
        return parseJson<J>(text);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

// Strict: neither the numbers 0 and 1 nor the string "true" is converted.
template <class J>
bool decodeBool(const J& value, std::string_view key) {
    if (!value.is_boolean()) wrongType(key, "a Boolean");
    return value.template get<bool>();
}

template <class J>
std::int64_t decodeInt(const J& value, std::string_view key) {
    if (!value.is_number()) wrongType(key, "a number");
    // The string "7" has already failed as a wrong type; 7.0 is read as 7, and 7.5 falls through
    // to the invalid value below.
    if (auto i = integralValue(value)) return *i;
    throw JsonDecodingError::invalidValue(key, "not an integer in range: " + value.dump());
}

template <class J>
double decodeDouble(const J& value, std::string_view key) {
    if (!value.is_number()) wrongType(key, "a number");
    const double d = value.template get<double>();
    // A document built in code can hold a NaN or an infinity even though JSON text has no way to
    // write one.
    if (!std::isfinite(d)) throw JsonDecodingError::invalidValue(key, "not a finite number");
    return d;
}

template <class J>
std::string decodeString(const J& value, std::string_view key) {
    if (!value.is_string()) wrongType(key, "a string");
    return value.template get<std::string>();
}

template <class J>
Uuid decodeUuid(const J& value, std::string_view key) {
    const std::string text = decodeString(value, key);
    if (auto u = Uuid::parse(text)) return *u;
    throw JsonDecodingError::invalidValue(key, "not a UUID: \"" + text + "\"");
}

template <class J>
std::vector<std::string> decodeStringList(const J& value, std::string_view key) {
    if (!value.is_array()) wrongType(key, "an array");
    std::vector<std::string> out;
    out.reserve(value.size());
    // One bad element, null included, refuses the whole list, and the error carries the list's key
    // without the position.
    for (const auto& e : value) out.push_back(decodeString(e, key));
    return out;
}

template <class J>
const J& requireObject(const J& value, std::string_view key) {
    // An empty key means the value is the record itself, so the message leaves out the quoted
    // name.
    if (!value.is_object())
        throw JsonDecodingError(Kind::notAnObject, std::string(key),
                                key.empty() ? std::string("not a JSON object")
                                            : "\"" + std::string(key) + "\" is not a JSON object");
    // Hands back the same reference, so the check can be chained into a return.
    return value;
}

template <class J>
const J* member(const J& object, std::string_view key) {
    // A non-object simply has no members here. The tolerant readers depend on that; the strict
    // ones call requireObject first.
    if (!object.is_object()) return nullptr;
    const auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

template <class J>
const J& requiredMember(const J& object, std::string_view key) {
    // Checked without the key, as the fault would lie in the enclosing object and not in the
    // member.
    requireObject(object);
    if (const J* v = member(object, key)) return *v;
    // Also reached for a member that is present but null.
    throw JsonDecodingError(Kind::missingKey, std::string(key), "missing key \"" + std::string(key) + "\"");
}

// The required readers pass the key twice, once to find the member and once so that an error about
// its value names it.
template <class J>
bool requiredBool(const J& o, std::string_view k) { return decodeBool(requiredMember(o, k), k); }
template <class J>
std::int64_t requiredInt(const J& o, std::string_view k) { return decodeInt(requiredMember(o, k), k); }
template <class J>
double requiredDouble(const J& o, std::string_view k) { return decodeDouble(requiredMember(o, k), k); }
template <class J>
std::string requiredString(const J& o, std::string_view k) { return decodeString(requiredMember(o, k), k); }
template <class J>
Uuid requiredUuid(const J& o, std::string_view k) { return decodeUuid(requiredMember(o, k), k); }
template <class J>
Date requiredDate(const J& o, std::string_view k, JsonDateForm form) {
    // The argument order differs: decodeDate takes the form before the key.
    return decodeDate(requiredMember(o, k), form, k);
}
template <class J>
std::vector<std::string> requiredStringList(const J& o, std::string_view k) {
    return decodeStringList(requiredMember(o, k), k);
}
// The reference leads into o, so a temporary document must not be passed. The same holds for
// requiredArray and for the two optional readers that return pointers.
template <class J>
const J& requiredObject(const J& o, std::string_view k) { return requireObject(requiredMember(o, k), k); }
template <class J>
const J& requiredArray(const J& o, std::string_view k) {
    const J& v = requiredMember(o, k);
    if (!v.is_array()) wrongType(k, "an array");
    return v;
}

namespace {
// The present, non-null member of an object (the object itself must be one).
template <class J>
const J* present(const J& object, std::string_view key) {
    // Keeps a damaged record apart from an absent member: the first throws, the second gives
    // nullptr.
    requireObject(object);
    return member(object, key);
}
}  // namespace

// The optional readers forgive only absence or null; a member of the wrong type or with an invalid
// value still throws.
template <class J>
std::optional<bool> optionalBool(const J& o, std::string_view k) {
    if (const J* v = present(o, k)) return decodeBool(*v, k);
    return std::nullopt;
}
template <class J>
std::optional<std::int64_t> optionalInt(const J& o, std::string_view k) {
    if (const J* v = present(o, k)) return decodeInt(*v, k);
    return std::nullopt;
}
template <class J>
std::optional<double> optionalDouble(const J& o, std::string_view k) {
    if (const J* v = present(o, k)) return decodeDouble(*v, k);
    return std::nullopt;
}
template <class J>
std::optional<std::string> optionalString(const J& o, std::string_view k) {
    if (const J* v = present(o, k)) return decodeString(*v, k);
    return std::nullopt;
}
template <class J>
std::optional<Uuid> optionalUuid(const J& o, std::string_view k) {
    if (const J* v = present(o, k)) return decodeUuid(*v, k);
    return std::nullopt;
}
template <class J>
std::optional<Date> optionalDate(const J& o, std::string_view k, JsonDateForm form) {
    if (const J* v = present(o, k)) return decodeDate(*v, form, k);
    return std::nullopt;
}
template <class J>
std::optional<std::vector<std::string>> optionalStringList(const J& o, std::string_view k) {
    if (const J* v = present(o, k)) return decodeStringList(*v, k);
    return std::nullopt;
}
template <class J>
const J* optionalObject(const J& o, std::string_view k) {
    const J* v = present(o, k);
    // Called only for its exception; the pointer already in hand is what gets returned.
    if (v) requireObject(*v, k);
    return v;
}
template <class J>
const J* optionalArray(const J& o, std::string_view k) {
    const J* v = present(o, k);
    if (v && !v->is_array()) wrongType(k, "an array");
    return v;
}

// Out-of-range numbers are pulled in and not dropped: with bounds 0 and 1, 1.7 gives 1, while the
// string "1.7" gives nothing. lo must not exceed hi, as std::clamp requires.
template <class J>
std::optional<double> tolerantOptionalDouble(const J& o, std::string_view k, double lo, double hi) {
    const J* v = member(o, k);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->template get<double>();
    // An infinity counts as damage and is not clamped; a NaN would pass through std::clamp
    // unchanged.
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, lo, hi);
}

template <class J>
double tolerantDouble(const J& o, std::string_view k, double fallback, double lo, double hi) {
    // The fallback is returned as given, even when it lies outside lo and hi.
    return tolerantOptionalDouble(o, k, lo, hi).value_or(fallback);
}

// With bounds 0 and 100: 250 gives 100, 3.0 gives 3, 1e30 gives 100, -1e30 gives 0, and 3.5 or a
// string gives the fallback.
template <class J>
std::int64_t tolerantInt(const J& o, std::string_view k, std::int64_t fallback, std::int64_t lo,
                         std::int64_t hi) {
    const J* v = member(o, k);
    if (!v || !v->is_number()) return fallback;
    if (auto i = integralValue(*v)) return std::clamp(*i, lo, hi);
    // Integral but beyond int64: clamp by sign; fractional or non-finite: damage.
    if (v->is_number_unsigned()) return hi;
    const double d = v->template get<double>();
    // integralValue has already taken the whole numbers that fit int64, so a whole one here is too
    // large in magnitude and its sign picks the bound.
    if (std::isfinite(d) && d == std::trunc(d)) return d < 0 ? lo : hi;
    return fallback;
}

template <class J>
bool tolerantBool(const J& o, std::string_view k, bool fallback) {
    const J* v = member(o, k);
    // No conversion: a 0 or 1 gives the fallback, as does a missing member.
    return v && v->is_boolean() ? v->template get<bool>() : fallback;
}

template <class J>
std::string tolerantString(const J& o, std::string_view k, std::string fallback) {
    const J* v = member(o, k);
    // The fallback is this function's own copy, so it can be moved out.
    return v && v->is_string() ? v->template get<std::string>() : std::move(fallback);
}

// The two document types the project uses.
#define QUORVEL_JSON_DECODING(J)                                                                          \
    template J parseJson<J>(std::string_view);                                                            \
    template std::optional<J> tryParseJson<J>(std::string_view);                                          \
    template bool decodeBool<J>(const J&, std::string_view);                                              \
    template std::int64_t decodeInt<J>(const J&, std::string_view);                                       \
    template double decodeDouble<J>(const J&, std::string_view);                                          \
    template std::string decodeString<J>(const J&, std::string_view);                                     \
    template Uuid decodeUuid<J>(const J&, std::string_view);                                              \
    template std::vector<std::string> decodeStringList<J>(const J&, std::string_view);                    \
    template const J& requireObject<J>(const J&, std::string_view);                                       \
    template const J* member<J>(const J&, std::string_view);                                              \
    template const J& requiredMember<J>(const J&, std::string_view);                                      \
    template bool requiredBool<J>(const J&, std::string_view);                                            \
    template std::int64_t requiredInt<J>(const J&, std::string_view);                                     \
    template double requiredDouble<J>(const J&, std::string_view);                                        \
    template std::string requiredString<J>(const J&, std::string_view);                                   \
    template Uuid requiredUuid<J>(const J&, std::string_view);                                            \
    template Date requiredDate<J>(const J&, std::string_view, JsonDateForm);                              \
    template std::vector<std::string> requiredStringList<J>(const J&, std::string_view);                  \
    template const J& requiredObject<J>(const J&, std::string_view);                                      \
    template const J& requiredArray<J>(const J&, std::string_view);                                       \
    template std::optional<bool> optionalBool<J>(const J&, std::string_view);                             \
    template std::optional<std::int64_t> optionalInt<J>(const J&, std::string_view);                      \
    template std::optional<double> optionalDouble<J>(const J&, std::string_view);                         \
    template std::optional<std::string> optionalString<J>(const J&, std::string_view);                    \
    template std::optional<Uuid> optionalUuid<J>(const J&, std::string_view);                             \
    template std::optional<Date> optionalDate<J>(const J&, std::string_view, JsonDateForm);               \
    template std::optional<std::vector<std::string>> optionalStringList<J>(const J&, std::string_view);   \
    template const J* optionalObject<J>(const J&, std::string_view);                                      \
    template const J* optionalArray<J>(const J&, std::string_view);                                       \
    template double tolerantDouble<J>(const J&, std::string_view, double, double, double);                \
    template std::optional<double> tolerantOptionalDouble<J>(const J&, std::string_view, double, double); \
    template std::int64_t tolerantInt<J>(const J&, std::string_view, std::int64_t, std::int64_t,          \
                                         std::int64_t);                                                   \
    template bool tolerantBool<J>(const J&, std::string_view, bool);                                      \
    template std::string tolerantString<J>(const J&, std::string_view, std::string);

// The bodies are visible only in this source file, so a new reader meant for other sources needs a
// line in the macro, which then covers both document types.
QUORVEL_JSON_DECODING(nlohmann::json)
QUORVEL_JSON_DECODING(nlohmann::ordered_json)
#undef QUORVEL_JSON_DECODING

}  // namespace quorvel
