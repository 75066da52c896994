/*
 * Orders names with ICU collators that compare digit runs by value, either pair by pair or through
 * a precomputed byte key. Both paths go through makeCollator, which keeps a collator in the
 * calling thread and rebuilds it once textLocale() returns another name. The pairwise path uses
 * tertiary strength, so case can break a tie; the key path uses secondary strength, so it cannot.
 * Without a collator, both fall back to the order of the UTF-8 bytes.
 */
#include "platform/text/NaturalOrder.hpp"

#include "platform/text/TextLocale.hpp"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace quorvel {

namespace {

// Collators are costly to make and not meant for sharing across threads: one per thread,
// remade when the text locale changes.
icu::Collator* makeCollator(icu::Collator::ECollationStrength strength, std::string& name,
                            std::unique_ptr<icu::Collator>& instance) {
    const std::string current = textLocale();
    if (!instance || name != current) {
        UErrorCode status = U_ZERO_ERROR;
        instance.reset(icu::Collator::createInstance(icu::Locale(current.c_str()), status));
        if (U_FAILURE(status)) instance.reset();
        if (instance) {
            instance->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            instance->setStrength(strength);
        }
        // Recorded even when creation failed: the null instance alone makes the next call try
        // again.
        name = current;
    }
    // The caller's thread_local still owns the collator; the pointer holds until a later call on
    // this thread finds another locale.
    return instance.get();
}

icu::Collator* collator() {
    thread_local std::string name;
    thread_local std::unique_ptr<icu::Collator> instance;
    return makeCollator(icu::Collator::TERTIARY, name, instance);
}

// Secondary strength: case no longer tells names apart, accents still do.
icu::Collator* sortKeyCollator() {
    thread_local std::string name;
    thread_local std::unique_ptr<icu::Collator> instance;
    return makeCollator(icu::Collator::SECONDARY, name, instance);
}

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    icu::Collator* c = collator();
    if (!c) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

std::string naturalSortKey(std::string_view text) {
    icu::Collator* c = sortKeyCollator();
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (!c) {
        std::string out;
        u.toUTF8String(out);
        return out;
    }
    // A first guess at the key's size, to avoid a second pass: 10 UTF-16 units give 56 bytes.
    std::string key(static_cast<std::size_t>(u.length()) * 4 + 16, '\0');
    int32_t size = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    // ICU returns the full length needed even when the buffer was too small, so one retry at
    // exactly that size is enough.
    if (size > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(size));
        size = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), size);
    }
    // The key ends in a zero byte; dropping it keeps plain order and equality intact.
    key.resize(size > 0 ? static_cast<std::size_t>(size - 1) : 0);
    return key;
}

}  // namespace quorvel
