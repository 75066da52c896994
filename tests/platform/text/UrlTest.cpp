/*
 * Covers the path of a link from raw text to query value. The splitter refuses malformed text and
 * cuts the rest into parts that stay escaped; the matcher and the query lookup then decode bytes
 * only while comparing. Splitting before decoding matters, because an escaped "/" or "&" must not
 * act as a separator.
 */
#include "platform/text/Url.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quorvel;

TEST(Url, SplitsComponentsWithoutDecodingThem) {
    struct Case { const char* url; const char* scheme; const char* host; const char* path; const char* query; };
    // User name and port are left out of the host, while brackets and letter case stay. An empty
    // host counts as absent, but an empty query after "?" counts as present. A "?" behind "#"
    // belongs to the fragment and starts no query.
    const Case cases[] = {
        {"https://user@Example.org:8080/a%2Fb?x=1&y#frag", "https", "Example.org", "/a%2Fb", "x=1&y"},
        {"http://[::1]:80/p", "http", "[::1]", "/p", nullptr},
        {"http://[::1]/p", "http", "[::1]", "/p", nullptr},
        {"quorvel://film?film=1", "quorvel", "film", "", "film=1"},
        {"mailto:someone@example.org", "mailto", nullptr, "someone@example.org", nullptr},
        {"http:///path?", "http", nullptr, "/path", ""},
        {"a+b.c-d:x#?not-a-query", "a+b.c-d", nullptr, "x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = splitUrl(c.url);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->scheme, c.scheme);
        EXPECT_EQ(parts->host.has_value(), c.host != nullptr);
        if (c.host && parts->host) { EXPECT_EQ(*parts->host, c.host); }
        EXPECT_EQ(parts->path, c.path);
        EXPECT_EQ(parts->query.has_value(), c.query != nullptr);
        if (c.query && parts->query) { EXPECT_EQ(*parts->query, c.query); }
    }
}

TEST(Url, RefusesTextsThatAreNotUrls) {
    // Broken escapes matter most: the decoder reads two bytes after every "%" unchecked.
    const char* refused[] = {
        "", "no-scheme", ":no-scheme", "1http://h/", "ht tp://h/", "http://h/a b",
        "http://h/%", "http://h/%4", "http://h/%4g", "http://h/?film=%", "http://h/%%41",
        "http://h/#a#b", "http://h:8o/", "http://h:80x/", "http://h/\xC3\xA9", "http://h/\"",
    };
    // Besides escapes, the list covers a missing scheme or one starting with a digit, a second
    // "#", letters in the port, and raw spaces, quotes and non-ASCII bytes.
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(splitUrl(url));
    }
}

TEST(Url, PercentDecodingComparesDecodedBytes) {
    // The expected text is a string_view because the "%00" case needs a length of one; a plain C
    // string would end at its zero byte.
    struct Case { const char* raw; std::string_view expected; bool foldCase, whole, matches; };
    const Case cases[] = {
        {"%66ilm", "film", false, true, true},
        {"%46ILM", "film", true, true, true},    // case folded after decoding
        {"%46ILM", "film", false, true, false},
        {"FILM", "film", true, true, true},
        {"film", "film", false, true, true},
        {"filmx", "film", false, true, false},   // whole: no bytes may follow
        {"filmx", "film", false, false, true},   // prefix
        {"fil", "film", false, false, false},    // runs out first
        {"%2Fquorvel/x", "/quorvel", false, false, true},
        {"%2fquorvel", "/quorvel", false, true, true},  // lower-case hex digits
        {"%00", {"\0", 1}, false, true, true},
        {"", "", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(percentDecodedMatches(c.raw, c.expected, c.foldCase, c.whole), c.matches);
    }
    std::string decoded;
    // Decoding yields bytes, not characters: %FF and %e9 come through as they are, though they
    // form no valid UTF-8.
    PercentDecodedBytes bytes("a%20b%FF%e9");
    for (char c; bytes.next(c);) decoded += c;
    EXPECT_EQ(decoded, std::string("a b\xFF\xE9"));
}

TEST(Url, FirstQueryValueMatchesTheDecodedNameExactly) {
    struct Case { const char* query; bool found; const char* value; };
    const Case cases[] = {
        {"a=1&film=2&film=3", true, "2"},
        {"fi%6Cm=x%20y", true, "x%20y"},  // name decoded, value kept escaped
        {"films=1&film", true, nullptr},  // an item without "=" has no value
        {"film=", true, ""},
        {"Film=1", false, nullptr},
        {"", false, nullptr},
        {"&&film=a=b", true, "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Starts as true so that the cases without a match prove the lookup writes false.
        bool found = true;
        // The first match wins, empty items are passed over, and only the first "=" splits an
        // item, so "film=a=b" gives "a=b".
        const auto value = firstQueryValue(c.query, "film", found);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(value.has_value(), c.value != nullptr);
        if (c.value && value) { EXPECT_EQ(*value, c.value); }
    }
}
