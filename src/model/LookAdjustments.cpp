/*
 * Turns a photo's slider stack into JSON and back, into hash values and into the key of the
 * adjustment colour cube. Apart from the neutral value, the public functions walk the field table
 * and hand each member to a helper family (hashField, cubePart, writeField, readField), where
 * overload resolution on the member's type picks the work. A row of a new type must therefore be
 * accepted by every family that meets it. Writing is strict and throws on a number JSON cannot
 * carry, while reading recovers from damage field by field.
 */
#include "model/LookAdjustments.hpp"

#include <algorithm>

#include "model/LookAdjustmentsFields.hpp"
#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

namespace {

constexpr const char* kRecord = "LookAdjustments";

// ---- hashing: one overload per field type ---------------------------------------------

void hashField(std::size_t& h, double v) { hashCombineDouble(h, v); }

// The flag keeps an absent value apart from a present 0: absent mixes in 0 alone, a present 0
// mixes in 1 and then the number.
void hashField(std::size_t& h, const std::optional<double>& v) {
    hashCombine(h, v ? 1u : 0u);
    if (v) hashCombineDouble(h, *v);
}

template <class Record>
void hashField(std::size_t& h, const Record& r) {
    hashCombine(h, std::hash<Record>{}(r));
}

template <class Record>
void hashField(std::size_t& h, const std::optional<Record>& r) {
    hashCombineOptional(h, r);
}

// The standard library has no hash for a vector, so the list needs this overload; being no
// template, it wins over the optional-record one.
void hashField(std::size_t& h, const std::optional<std::vector<UserMask>>& masks) {
    hashCombine(h, masks ? 1u : 0u);
    if (!masks) return;
    hashCombine(h, masks->size());
    for (const auto& m : *masks) hashCombine(h, std::hash<UserMask>{}(m));
}

// ---- the cube key ---------------------------------------------------------------------

double cubePart(double v, CubeShare share) {
    // Highlights of 40 stay 40 and highlights of -30 become 0, while shadows of 20 become 0. Edits
    // that differ only in the half left out thus share one cube key.
    switch (share) {
        case CubeShare::aboveZero: return std::max(v, 0.0);
        case CubeShare::belowZero: return std::min(v, 0.0);
        case CubeShare::whole: break;
    }
    return v;
}

// Records enter whole (checked on the table).
template <class T>
const T& cubePart(const T& v, CubeShare) {
    // A double prefers the plain overload above. Optional types also land here, but only to
    // compile, since their rows have no cube member.
    return v;
}

// ---- JSON: one writer and one reader per field type -----------------------------------

void writeField(ordered_json& j, std::string_view key, double v) { model::detail::setEncodable(j, key, v, kRecord); }

void writeField(ordered_json& j, std::string_view key, const std::optional<double>& v) {
    if (v) writeField(j, key, *v);
}

template <class Record>
void writeField(ordered_json& j, std::string_view key, const Record& r) {
    r.writeJson(setJsonMember(j, key));
}

template <class Record>
void writeField(ordered_json& j, std::string_view key, const std::optional<Record>& r) {
    if (r) writeField(j, key, *r);
}

// A present empty list is written as an empty array.
void writeField(ordered_json& j, std::string_view key, const std::optional<std::vector<UserMask>>& masks) {
    if (!masks) return;
    // The reference points into j, whose members nlohmann's ordered_json keeps in a vector, so no
    // other member may be added to j while the masks are appended.
    ordered_json& list = setJsonMember(j, key);
    makeJsonArray(list);
    for (const auto& m : *masks) m.writeJson(appendJsonElement(list));
}

// Reads an optional part; a damaged value gives nothing instead of failing the adjustments.
template <class T>
std::optional<T> tolerant(const json& obj, std::string_view key) {
    const json* v = model::detail::member(obj, key);
    if (!v) return std::nullopt;
    try {
        // Only a decoding failure is swallowed; any other exception, such as one for lack of
        // memory, still reaches the caller.
        return T::fromJson(*v);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

// Missing, null, not a number or not finite: the field keeps its neutral value.
void readField(const json& j, std::string_view key, ValueRange range, double& out) {
    // A contrast of 150 is read as 100 and a grain of -5 as 0.
    if (auto v = model::detail::finiteNumber(j, key)) out = range.clamp(*v);
}

void readField(const json& j, std::string_view key, ValueRange range, std::optional<double>& out) {
    if (auto v = model::detail::finiteNumber(j, key)) out = range.clamp(*v);
}

template <class Record>
void readField(const json& j, std::string_view key, ValueRange, Record& out) {
    if (auto r = tolerant<Record>(j, key)) out = std::move(*r);
}

template <class Record>
void readField(const json& j, std::string_view key, ValueRange, std::optional<Record>& out) {
    out = tolerant<Record>(j, key);
}

// One damaged mask drops the whole list; an empty list is stored as absent.
void readField(const json& j, std::string_view key, ValueRange, std::optional<std::vector<UserMask>>& out) {
    const json* list = model::detail::member(j, key);
    if (!list || !isJsonArray(*list)) return;
    std::vector<UserMask> masks;
    try {
        for (std::size_t i = 0, n = jsonArraySize(*list); i < n; ++i)
            masks.push_back(UserMask::fromJson(jsonElement(*list, i)));
    } catch (const JsonDecodingError&) {
        // If the third of five masks fails, the two already read are dropped too, and the field
        // stays absent.
        masks.clear();
    }
    if (!masks.empty()) out = std::move(masks);
}

}  // namespace

// The local static is initialised once even with several threads, and the reference stays good
// until the program ends.
const LookAdjustments& LookAdjustments::defaultValue() {
    static const LookAdjustments neutral{};
    return neutral;
}

bool LookAdjustments::CubeKey::isIdentity() const {
    bool identity = true;
    forEachLookAdjustmentsField([&](const auto& f) {
        // The null test is a run-time one, so this line must compile for every row type, including
        // those the cube leaves out; changesNothing needs an overload for each.
        if (f.cube.member && !changesNothing(this->*f.cube.member)) identity = false;
    });
    return identity;
}

LookAdjustments::CubeKey LookAdjustments::cubeKey() const {
    CubeKey k;
    forEachLookAdjustmentsField([&](const auto& f) {
        // Rows without a cube member are skipped, so moving temperature or clarity leaves the key,
        // and with it a cached cube, as it was.
        if (f.cube.member) k.*f.cube.member = cubePart(this->*f.member, f.cube.share);
    });
    return k;
}

void LookAdjustments::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    forEachLookAdjustmentsField([&](const auto& f) { writeField(j, f.key, this->*f.member); });
}

// Starting from a fresh value is what makes skipped fields neutral: the readers leave a member
// alone or empty when its JSON is unusable.
LookAdjustments LookAdjustments::fromJson(const json& j) {
    model::detail::requireObject(j, kRecord);
    LookAdjustments a;
    forEachLookAdjustmentsField([&](const auto& f) { readField(j, f.key, f.range, a.*f.member); });
    return a;
}

}  // namespace quorvel

std::size_t std::hash<quorvel::LookAdjustments>::operator()(const quorvel::LookAdjustments& a) const noexcept {
    std::size_t h = 0;
    quorvel::forEachLookAdjustmentsField([&](const auto& f) { quorvel::hashField(h, a.*f.member); });
    return h;
}

std::size_t std::hash<quorvel::LookAdjustments::CubeKey>::operator()(
    const quorvel::LookAdjustments::CubeKey& k) const noexcept {
    std::size_t h = 0;
    quorvel::forEachLookAdjustmentsField([&](const auto& f) {
        // Must cover the same members as the key's ==, which holds as long as each CubeKey member
        // is named by a row.
        if (f.cube.member) quorvel::hashField(h, k.*f.cube.member);
    });
    return h;
}
