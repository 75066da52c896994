/*
 * Checks a text value that reads like an optional string while equal texts share one stored copy.
 * Comparisons, conversions and value_or must treat absent and empty as different, as std::optional
 * does. Sharing is checked through the address of the text, first on one thread and then with many
 * threads interning the same texts at once.
 */
#include "platform/base/InternedText.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;

TEST(InternedText, ReadsLikeAnOptionalStringWithAbsentAndEmptyApart) {
    const InternedText absent;
    const InternedText empty = std::string();
    const InternedText canon = "Canon";
    const std::optional<std::string> none;

    EXPECT_FALSE(absent);
    EXPECT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, "");
    EXPECT_NE(absent, empty);
    EXPECT_EQ(absent, std::nullopt);
    EXPECT_EQ(absent, none);
    EXPECT_NE(empty, none);
    EXPECT_NE(absent, "");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(canon, "Canon");
    EXPECT_EQ(canon, std::string("Canon"));
    EXPECT_EQ(canon, std::optional<std::string>("Canon"));
    EXPECT_NE(canon, "canon");
    EXPECT_EQ(canon->size(), 5u);
    EXPECT_EQ(absent.value_or("-"), "-");
    EXPECT_EQ(canon.value_or("-"), "Canon");
    EXPECT_THROW((void)absent.value(), std::bad_optional_access);
    EXPECT_EQ(std::optional<std::string>(canon), std::optional<std::string>("Canon"));
    EXPECT_EQ(std::optional<std::string>(absent), std::nullopt);
    EXPECT_EQ(InternedText(none), absent);
    EXPECT_EQ(InternedText(std::optional<std::string>("")), empty);

    InternedText changed = canon;
    changed = std::nullopt;
    EXPECT_FALSE(changed);
    EXPECT_EQ(canon, "Canon") << "a copy's change leaves the shared text alone";
}

TEST(InternedText, EqualTextsShareOneCopyAndHashAsTheirOptional) {
    // Put together at run time, so its characters lie elsewhere than the literal's and equal
    // addresses below can only come from interning.
    const std::string built = std::string("RF24-70mm ") + "F2.8 L IS USM";
    const InternedText a = built;
    const InternedText b = std::string_view("RF24-70mm F2.8 L IS USM");
    EXPECT_EQ(&*a, &*b);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, InternedText("RF24-70mm F2.8 L IS USM "));
    // The hash is that of the characters, not of the shared address.
    EXPECT_EQ(std::hash<InternedText>{}(a), std::hash<std::string>{}(built));
}

// Decoding runs on pool threads: every thread interning the same texts gets the same copies.
TEST(InternedText, ThreadsInterningTheSameTextsAtOnceGetOneCopyEach) {
    constexpr int kThreads = 8;
    constexpr int kTexts = 200;
    // The count may already include texts from other tests in this process, so only its growth is
    // checked.
    const std::size_t before = InternedText::internedCount();
    std::vector<std::vector<const std::string*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < kTexts; ++i) {
                    // 7 shares no factor with 200, so each thread meets all the texts once per
                    // round; thread 1 starts 13, 20, 27.
                    const int n = (i * 7 + t * 13) % kTexts;  // each thread in its own order
                    const InternedText text = "concurrent lens " + std::to_string(n);
                    // Each thread appends only to its own list, and the outer vector was sized
                    // before the threads started, so no lock is needed.
                    if (round == 0) seen[static_cast<std::size_t>(t)].push_back(&*text);
                    if (*text != "concurrent lens " + std::to_string(n)) ADD_FAILURE() << *text;
                }
        });
    for (std::thread& thread : threads) thread.join();
    // The values made in the threads are gone by now, so this also shows that a text stays
    // interned after its last user.
    EXPECT_EQ(InternedText::internedCount(), before + kTexts);
    std::set<const std::string*> distinct;
    for (const auto& list : seen) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kTexts));
}
