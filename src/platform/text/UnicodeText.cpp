/*
 * Compares, normalizes, segments, folds and trims UTF-8 text through ICU, reading string views and
 * returning owned strings. Normalization and case mapping go through a UTF-16 UnicodeString and
 * back, so malformed input bytes come out as U+FFFD. Cutting a prefix and trimming work on byte
 * offsets in the original text, so the bytes they keep are unchanged. Counting and prefix cutting
 * share one grapheme walker, which reports each boundary to a visitor until that returns false.
 */
#include "platform/text/UnicodeText.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace quorvel {

namespace {

// U8_NEXT moves `i` past one sequence and sets `c` negative when it is malformed, so the first bad
// sequence ends the scan. Empty text is valid.
bool validUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

icu::UnicodeString toUnicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

const icu::Normalizer2* nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

// Falls back to the text as decoded when ICU has no NFC data or the normalization fails, so
// callers still get a usable string, though composed and decomposed forms then stay different.
icu::UnicodeString normalized(std::string_view s) {
    const icu::UnicodeString u = toUnicode(s);
    const icu::Normalizer2* n = nfcNormalizer();
    if (!n) return u;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = n->normalize(u, status);
    return U_SUCCESS(status) ? out : u;
}

// Byte offsets of the grapheme boundaries of `s` after the start, up to `limit` of them.
// A break iterator is costly to make, so each thread keeps one.
template <class Visit>
void forEachGraphemeEnd(std::string_view s, Visit visit) {
    // The initializer runs once per thread. If it fails, the pointer stays null and that thread
    // uses the code point fallback from then on.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    UErrorCode status = U_ZERO_ERROR;
    // A UText over UTF-8 has byte offsets as its native indexes, so the iterator's boundaries can
    // cut `s` directly; a UnicodeString would give UTF-16 offsets.
    UText* text = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    if (!iterator || U_FAILURE(status)) {
        utext_close(text);
        // Without ICU data, fall back to code points.
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        const int32_t n = static_cast<int32_t>(s.size());
        // Combining marks count separately here: "e" + U+0301 gives ends 1 and 3, where the
        // iterator gives just 3.
        for (int32_t i = 0; i < n;) {
            U8_FWD_1(p, i, n);
            if (!visit(static_cast<size_t>(i))) return;
        }
        return;
    }
    iterator->setText(text, status);
    // The first next() moves past offset 0, so empty text makes no visit and counts as zero
    // graphemes.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
        if (!visit(static_cast<size_t>(end))) break;
    // Detach before closing the text the iterator points into.
    iterator->setText(icu::UnicodeString());
    utext_close(text);
}

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Invalid bytes would all read as U+FFFD and compare equal to each other.
    if (!validUtf8(a) || !validUtf8(b)) return false;
    return normalized(a) == normalized(b);
}

std::string nfc(std::string_view text) { return toUtf8(normalized(text)); }

std::size_t graphemeCount(std::string_view text) {
    std::size_t count = 0;
    forEachGraphemeEnd(text, [&](size_t) { ++count; return true; });
    return count;
}

std::string prefixGraphemes(std::string_view text, std::size_t count) {
    // Zero needs its own exit: the visitor compares after incrementing, so it would otherwise cut
    // after the first cluster.
    if (count == 0) return {};
    // `cut` starts at the full length, so a text with fewer than `count` clusters comes back
    // whole. For "e" + U+0301 + "x" and a count of 1, the first end is 3 and the result is the
    // three bytes of the accented letter.
    std::size_t seen = 0, cut = text.size();
    forEachGraphemeEnd(text, [&](size_t end) {
        if (++seen < count) return true;
        cut = end;
        return false;
    });
    return std::string(text.substr(0, cut));
}

std::string lowercased(std::string_view text) { return toUtf8(toUnicode(text).toLower(icu::Locale::getRoot())); }

// Folding does not normalize, so canonically equal texts in different forms can still fold to
// different bytes.
std::string caseFolded(std::string_view text) { return toUtf8(toUnicode(text).foldCase(U_FOLD_CASE_DEFAULT)); }

namespace {

// The text without the code points `trim` takes at either end; text that is not valid UTF-8
// stops the trim where it starts.
template <class Trim>
std::string trimmedBy(std::string_view text, Trim trim) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < n) {
        // U8_NEXT advances this copy; `start` follows only once the code point is known to be
        // trimmed.
        int32_t i = start;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0 || !trim(c)) break;
        start = i;
    }
    int32_t end = n;
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        // `start` is the lower bound of the backward step, so it can't reach into what the first
        // loop removed. If that loop took everything, `end` equals `start` and the result is
        // empty.
        U8_PREV(p, start, i, c);
        if (c < 0 || !trim(c)) break;
        end = i;
    }
    return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

}  // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
    return trimmedBy(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string trimmedWhitespace(std::string_view text) {
    // Tab is tested by value because its Unicode category is control, not space separator. Line
    // feed (control) and U+2028 (line separator) fail both tests and so stay.
    return trimmedBy(text, [](UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; });
}

}  // namespace quorvel
