#include "platform/text/NaturalOrder.hpp"

#include "platform/text/TextLocale.hpp"

#include <unicode/coll.h>

#include <memory>
#include <string>

namespace quorvel {

namespace {

// Collators are costly to make and not meant for sharing across threads: one per thread,
// remade when the text locale changes.
icu::Collator* collator() {
    thread_local std::string name;
    thread_local std::unique_ptr<icu::Collator> instance;
    const std::string current = textLocale();
    if (!instance || name != current) {
        UErrorCode status = U_ZERO_ERROR;
        instance.reset(icu::Collator::createInstance(icu::Locale(current.c_str()), status));
        if (U_FAILURE(status)) instance.reset();
        if (instance) {
            instance->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            instance->setStrength(icu::Collator::TERTIARY);
        }
        name = current;
    }
    return instance.get();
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

}  // namespace quorvel
