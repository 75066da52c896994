/*
 * Checks how settings are looked up, converted and stored. Pairs from the command line lie over
 * the stored values, and a typed getter converts what it finds or returns nullopt. The in-memory
 * variant is used for the conversions, while the persisted one is checked against its JSON file in
 * a temporary folder. Several tests close an inner scope before they read the file, because
 * destroying the object writes whatever is still pending.
 */
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"

#include "platform/files/FileOperations.hpp"
#include "support/FileModes.hpp"
#include "support/TempFolder.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <thread>

using namespace quorvel;
using nlohmann::json;
using quorvel::testing::modeOf;
using quorvel::testing::readText;
using quorvel::testing::TempFolder;
using quorvel::testing::writeText;

namespace {

// Parsing throws on malformed text, so a half-written settings file fails the test that reads it.
json readJson(const std::filesystem::path& path) { return json::parse(readText(path)); }

}  // namespace

TEST(ArgumentDomain, TakesKeyValuePairs) {
    // A key takes the next word as its value unless that word is itself a key. So -b, followed by
    // -c, gets nothing and is ignored, while -3 counts as a value despite its dash.
    const ArgumentDomain args({"photo.jpg", "-a", "1", "-b", "-c", "x y", "-n", "-3", "-c", "z",
                               "-last"});
    EXPECT_EQ(*args.value("a"), "1");
    EXPECT_EQ(args.value("b"), nullptr);  // followed by another key
    EXPECT_EQ(*args.value("c"), "z");     // the later pair wins
    EXPECT_EQ(*args.value("n"), "-3");    // negative numbers are values
    EXPECT_EQ(args.value("last"), nullptr);
    EXPECT_EQ(args.value("photo.jpg"), nullptr);
    const std::vector<std::string> ignored = {"photo.jpg", "-b", "-last"};
    EXPECT_EQ(args.ignored(), ignored);
    // The first URL becomes the value of -a. The second then has no key before it and is ignored,
    // without disturbing the pair that follows.
    EXPECT_EQ(ArgumentDomain({"-a", "quorvel://x", "quorvel://y", "-b", "2"}).ignored(),
              std::vector<std::string>{"quorvel://y"});

    // The array form starts with the program name, which is neither key nor value: a count of 1
    // gives an empty domain.
    const char* argv[] = {"quorvel", "-libraryPath", "/tmp/lib"};
    EXPECT_EQ(*ArgumentDomain(3, argv).value("libraryPath"), "/tmp/lib");
    EXPECT_TRUE(ArgumentDomain(1, argv).empty());
}

TEST(UserDefaults, ArgumentTextIsParsedToTheAskedType) {
    // Arguments remain text until a getter asks for a type, so one entry can answer several:
    // "3.75" reads as 3.75 for a double and as 3 for an integer.
    InMemoryUserDefaults d(ArgumentDomain(
        {"-yes", "YES", "-no", "no", "-t", "true", "-zero", "0", "-maybe", "maybe", "-n", "42",
         "-neg", "-7", "-frac", "3.75", "-list", R"(["a","b c"])", "-badList", "[1]", "-s", "hello"}));
    EXPECT_EQ(d.getBool("yes"), true);
    EXPECT_EQ(d.getBool("no"), false);
    EXPECT_EQ(d.getBool("t"), true);
    EXPECT_EQ(d.getBool("zero"), false);
    // Unrecognised text gives nullopt rather than false, so a caller can tell a bad value from a
    // real no.
    EXPECT_EQ(d.getBool("maybe"), std::nullopt);
    EXPECT_EQ(d.getInt("n"), 42);
    EXPECT_EQ(d.getInt("neg"), -7);
    EXPECT_EQ(d.getInt("frac"), 3);
    EXPECT_EQ(d.getDouble("frac"), 3.75);
    EXPECT_EQ(d.getInt("s"), std::nullopt);
    EXPECT_EQ(d.getStringList("list"), (std::vector<std::string>{"a", "b c"}));
    // The text is valid JSON, but its element is a number. The list is refused rather than
    // converted.
    EXPECT_EQ(d.getStringList("badList"), std::nullopt);
    EXPECT_EQ(d.getString("s"), "hello");
    EXPECT_EQ(d.getData("s"), (DefaultsData{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(d.getString("absent"), std::nullopt);
}

TEST(UserDefaults, StoredNumbersAndBooleansConvertOthersDoNot) {
    InMemoryUserDefaults d;
    d.setInt("i", 3);
    d.setDouble("d", -2.9);
    d.setBool("b", true);
    d.setStringList("l", {"x"});
    // Stored values convert between numbers and booleans only. Fractions are cut toward zero, so
    // -2.9 becomes -2, and true becomes 1. A number is not turned into a string, nor a list into
    // anything else.
    EXPECT_EQ(d.getDouble("i"), 3.0);
    EXPECT_EQ(d.getBool("i"), true);
    EXPECT_EQ(d.getInt("d"), -2);
    EXPECT_EQ(d.getInt("b"), 1);
    EXPECT_EQ(d.getString("i"), std::nullopt);
    EXPECT_EQ(d.getInt("l"), std::nullopt);
    EXPECT_EQ(d.getString("l"), std::nullopt);

    // JSON has no form for NaN or infinity. The setter returns false and the earlier value, -2.9,
    // stays in place.
    EXPECT_FALSE(d.setDouble("d", std::nan("")));
    EXPECT_FALSE(d.setDouble("d", INFINITY));
    EXPECT_EQ(d.getDouble("d"), -2.9);

    EXPECT_TRUE(d.has("l"));
    d.remove("l");
    EXPECT_FALSE(d.has("l"));
    EXPECT_EQ(d.getStringList("l"), std::nullopt);
}

TEST(PersistedUserDefaults, EveryTypeSurvivesAReloadInAPrivateFile) {
    TempFolder dir;
    const auto file = dir / "config" / "Quorvel" / "defaults.json";
    // Lengths 0 to 4, with bytes such as 0 and 0xff that JSON text cannot hold raw, so the stored
    // form must restore both length and content exactly.
    const DefaultsData blobs[] = {{}, {0}, {1, 2}, {0xff, 0, 0x7f}, {'a', 'b', 'c', 'd'}};
    {
        PersistedUserDefaults d(file);
        d.setBool("flag", true);
        // This is 2^53 + 1, the first whole number a double cannot hold. A trip through floating
        // point would bring back 9007199254740992.
        d.setInt("big", 9007199254740993);
        d.setInt("negative", -1);
        d.setDouble("ratio", 0.1);
        d.setDouble("whole", 2.0);
        d.setString("libraryPath", "/home/u/Pictures/Quorvel Library");
        d.setStringList("userPresets.v1", {"Warm", "Ümlaut", ""});
        for (size_t i = 0; i < std::size(blobs); ++i) d.setData("blob" + std::to_string(i), blobs[i]);
        // flush returns an error code, which converts to false when there was no error.
        EXPECT_FALSE(d.flush());
    }
    // Settings are for their owner only. The folders did not exist before, so the write also had
    // to create the parent with mode 0700.
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);

    PersistedUserDefaults d(file);
    EXPECT_EQ(d.getBool("flag"), true);
    EXPECT_EQ(d.getInt("big"), 9007199254740993);
    EXPECT_EQ(d.getInt("negative"), -1);
    EXPECT_EQ(d.getDouble("ratio"), 0.1);
    EXPECT_EQ(d.getDouble("whole"), 2.0);
    EXPECT_EQ(d.getString("libraryPath"), "/home/u/Pictures/Quorvel Library");
    EXPECT_EQ(d.getStringList("userPresets.v1"), (std::vector<std::string>{"Warm", "Ümlaut", ""}));
    for (size_t i = 0; i < std::size(blobs); ++i)
        EXPECT_EQ(d.getData("blob" + std::to_string(i)), blobs[i]) << i;

    // The file is read while d is still alive and without a flush, so the removal must already
    // have reached the disk.
    d.remove("flag");
    EXPECT_FALSE(readJson(file).contains("flag"));
}

TEST(PersistedUserDefaults, ArgumentsOverrideTheFileAndAreNeverWritten) {
    TempFolder dir;
    const auto file = dir / "defaults.json";
    writeText(file, R"({"libraryPath": "/from/file", "count": 1})");
    {
        PersistedUserDefaults d(file, ArgumentDomain({"-libraryPath", "/from/args", "-debug", "YES"}));
        EXPECT_EQ(d.getString("libraryPath"), "/from/args");
        EXPECT_EQ(d.getInt("count"), 1);
        EXPECT_TRUE(d.has("debug"));

        d.setInt("count", 2);
        // Setting an overridden key changes the stored layer only. The new path goes to the file
        // and shows once the program starts without that argument.
        d.setString("libraryPath", "/set/by/user");
        EXPECT_EQ(d.getString("libraryPath"), "/from/args");  // the argument still wins
        // remove also acts on the stored layer alone, so a key given as an argument remains
        // visible.
        d.remove("debug");
        EXPECT_EQ(d.getBool("debug"), true);
    }
    // Comparing the whole document also proves that neither debug nor /from/args leaked into the
    // file.
    EXPECT_EQ(readJson(file), (json{{"count", 2}, {"libraryPath", "/set/by/user"}}));
    EXPECT_EQ(PersistedUserDefaults(file).getString("libraryPath"), "/set/by/user");
}

TEST(PersistedUserDefaults, DamagedFileIsKeptAsideBeforeTheFirstWrite) {
    TempFolder dir;
    const auto file = dir / "defaults.json";
    const std::string damaged = "{\"userPresets.v1\": [\"Warm\"";  // cut off
    writeText(file, damaged);
    // With the first name for a damaged file already taken, the next one has to go to a numbered
    // name instead of replacing the older copy.
    writeText(dir / "defaults.json.unreadable", "an older damaged file");

    PersistedUserDefaults d(file);
    EXPECT_FALSE(d.has("userPresets.v1"));
    EXPECT_EQ(readText(file), damaged);  // reading alone changes nothing

    // The first write sets the damaged file aside, then starts a new one holding only the new
    // value.
    d.setBool("seen", true);
    EXPECT_EQ(readText(dir / "defaults.json-2.unreadable"), damaged);
    EXPECT_EQ(readText(dir / "defaults.json.unreadable"), "an older damaged file");
    EXPECT_EQ(modeOf(dir / "defaults.json-2.unreadable"), 0600u);
    EXPECT_EQ(readJson(file), (json{{"seen", true}}));

    d.setBool("again", true);  // kept aside once only
    // The three names are the settings file and the two damaged ones; setting the file aside again
    // would make a fourth.
    EXPECT_EQ(dir.names().size(), 3u);
}

TEST(PersistedUserDefaults, NestingBeyondTheLimitIsDamageKeptAside) {
    // 100,000 levels once overflowed the stack at every start; 10,000 were written back
    // indented, ten thousand times larger.
    for (const int levels : {100'000, 10'000}) {
        SCOPED_TRACE(levels);
        TempFolder dir;
        const auto file = dir / "defaults.json";
        // The brackets balance, so this is well-formed JSON and its depth alone makes it count as
        // damage.
        const std::string deep = "{\"k\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
        writeText(file, deep);

        PersistedUserDefaults d(file);
        EXPECT_FALSE(d.has("k"));
        d.setBool("seen", true);
        EXPECT_EQ(readText(dir / "defaults.json.unreadable"), deep);
        EXPECT_EQ(readJson(file), (json{{"seen", true}}));
    }
}

TEST(PersistedUserDefaults, FailedWritesKeepTheOldFileAndAreRetried) {
    TempFolder dir;
    const auto file = dir / "defaults.json";
    writeText(file, "not json");
    {
        PersistedUserDefaults d(file);
        {
            ScopedFileFault fault(FileFaultPoint::WriteData, ENOSPC);
            // The value is kept in memory although it cannot be written, so reads see it at once
            // and flush reports the error.
            d.setString("k", "v");
            EXPECT_EQ(d.getString("k"), "v");
            EXPECT_EQ(d.flush(), std::errc::no_space_on_device);
        }
        EXPECT_EQ(readText(file), "not json");
        // The failed attempt leaves no temporary, and the unreadable file still has its own name.
        EXPECT_EQ(dir.names(), std::set<std::string>{"defaults.json"});
    }  // the value pending at the end is written then
    EXPECT_EQ(readText(dir / "defaults.json.unreadable"), "not json");
    EXPECT_EQ(readJson(file), (json{{"k", "v"}}));
}

TEST(PersistedUserDefaults, ValuesOfUnknownFormSurviveARewrite) {
    TempFolder dir;
    const auto file = dir / "defaults.json";
    // No typed getter fits these entries: the last number is 2^64 - 1, beyond a signed 64-bit
    // integer. They must still be carried through when another key is set.
    writeText(file, R"({"n": null, "o": {"a": 1}, "mixed": [1, "x"], "huge": 18446744073709551615})");
    PersistedUserDefaults d(file);
    EXPECT_TRUE(d.has("o"));
    EXPECT_EQ(d.getStringList("mixed"), std::nullopt);
    d.setInt("new", 1);
    EXPECT_EQ(readJson(file), json::parse(R"({"n": null, "o": {"a": 1}, "mixed": [1, "x"],
                                             "huge": 18446744073709551615, "new": 1})"));
}

TEST(PersistedUserDefaults, ConcurrentWritersLoseNothing) {
    TempFolder dir;
    const auto file = dir / "defaults.json";
    {
        PersistedUserDefaults d(file);
        std::vector<std::thread> threads;
        // Four threads write ten distinct keys each, t0.0 to t3.9, with reads mixed in. A lost
        // update would leave fewer than 40.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&d, t] {
                for (int i = 0; i < 10; ++i) {
                    d.setInt("t" + std::to_string(t) + "." + std::to_string(i), i);
                    (void)d.getInt("t0.0");
                }
            });
        // The threads use d by reference, so they must end before the scope destroys it.
        for (auto& thread : threads) thread.join();
    }
    EXPECT_EQ(readJson(file).size(), 40u);
}
