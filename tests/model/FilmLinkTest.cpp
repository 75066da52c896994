/*
 * Checks film links in both directions: a preset becomes a JSON dictionary and then a URL, and a
 * URL yields a payload that is decoded back into a preset. The payload is the version character 1
 * followed by the base64url form of raw deflate data holding the JSON. The helpers pack and unpack
 * that form on their own with zlib, so a test can read what the writer wrote or hand the reader
 * text the writer would not produce. Damaged links must end as an empty optional, while values
 * that can be repaired are clamped or dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "model/FilmLink.hpp"
#include "model/LookRecipe.hpp"
#include "model/UserPreset.hpp"

namespace quorvel {
namespace {

using nlohmann::json;

// Bits gather in acc and leave six at a time; older bits shift out of the unsigned value without
// harm, as fewer than 14 are in use. The single byte "M" (77, 01001101) gives 19, then the
// left-over 01 filled to 010000 = 16, so "TQ". No padding sign is added, because the reader
// refuses it.
std::string base64Url(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += alphabet[(acc << (6 - bits)) & 63];
    return out;
}

// Window bits of -15 ask zlib for a raw stream without header or checksum, the form the reader
// expects. Level 0 stores the bytes uncompressed, which lets a test set the packed length exactly.
std::string deflateRaw(const std::string& text, int level = Z_DEFAULT_COMPRESSION) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream and gives room enough for one Z_FINISH call to
    // write everything.
    std::string out(deflateBound(&zs, text.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return out;
}

std::string inflateRaw(const std::string& bytes) {
    z_stream zs{};
    inflateInit2(&zs, -15);
    // 1 MiB is far more than the 16,383 bytes of JSON the reader takes, so one call is enough for
    // the links used here.
    std::string out(1 << 20, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    inflate(&zs, Z_FINISH);
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

// Undoes base64Url for text that uses its alphabet alone. "TQ" gives 19 * 64 + 16 = 1232, and 1232
// >> 4 = 77, the byte "M"; the four bits left at the end are filler and are discarded.
std::string decodeBase64Url(const std::string& text) {
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        const auto pos = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_").find(c);
        acc = (acc << 6) | static_cast<unsigned>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// Builds a version 1 link by hand. The text is not checked, so a test may pass damaged or
// out-of-range JSON on purpose.
std::string linkFor(const std::string& jsonText, int level = Z_DEFAULT_COMPRESSION) {
    return FilmLink::landingAddress() + "?film=1" + base64Url(deflateRaw(jsonText, level));
}

// The JSON text a link carries.
std::string jsonTextOf(const std::string& link) {
    const auto p = FilmLink::payload(link);
    if (!p || p->empty()) return {};
    return inflateRaw(decodeBase64Url(p->substr(1)));
}

UserPreset presetWith(PhotoLook look, double strength, double exposure, std::optional<LookAdjustments> a = {},
                      std::string name = "Film") {
    LookRecipe r;
    r.look = look;
    r.strength = strength;
    r.exposure = exposure;
    r.adjustments = std::move(a);
    return UserPreset::make(std::move(name), r);
}

TEST(FilmLinkTest, NeutralPresetCarriesOnlyNameLookAndStrength) {
    const UserPreset p = presetWith(PhotoLook::natural, 0.6, 0, std::nullopt, "  My\u200B look\n");
    const std::string link = FilmLink::url(p, FilmLink::kCopyLinkMaxLength);
    EXPECT_TRUE(link.starts_with(FilmLink::landingAddress() + "?film=1")) << link;
    EXPECT_EQ(link.find('='), link.find("?film=") + 5);  // no padding
    // nlohmann::json sorts object keys, so the text is stable: l, n, s. The zero exposure and the
    // missing adjustments leave no trace, and the name has lost its outer blanks, the newline and
    // the zero-width space.
    EXPECT_EQ(jsonTextOf(link), R"({"l":"natural","n":"My look","s":0.6})");

    // A name that cleans to nothing is written as the look's display name.
    EXPECT_EQ(FilmLink::dictionary(presetWith(PhotoLook::hdr, 0.6, 0, std::nullopt, " \t\u0007 "), true)["n"], "HDR");
}

TEST(FilmLinkTest, WriterRoundsClampsAndDropsNeutralValues) {
    struct Case {
        double strength, exposure;
        json s;
        std::optional<json> e;
    };
    // Halves round away from zero: 0.125 becomes 0.13 and 0.005 becomes 0.01. An exposure that
    // rounds to 0 is dropped, but strength is written even at 0, as -0.2 shows. The limits are 0
    // to 1 for strength and -2 to 2 for exposure.
    const Case cases[] = {
        {1.3, -3, 1, json(-2)},
        {0.456, 0.004, 0.46, std::nullopt},
        {0.125, 0.005, 0.13, json(0.01)},
        {-0.2, 2.5, 0, json(2)},
    };
    for (const Case& c : cases) {
        const json d = FilmLink::dictionary(presetWith(PhotoLook::neon, c.strength, c.exposure), true);
        EXPECT_EQ(d["s"], c.s) << c.strength;
        EXPECT_EQ(d.contains("e") ? std::optional<json>(d["e"]) : std::nullopt, c.e) << c.exposure;
    }

    LookAdjustments a;
    a.contrast = 0.004;   // rounds to 0: dropped
    a.highlights = -12.345;
    a.halation = 0;       // present: written even at 0
    a.curves.green = {0, 0.25, 0.5, 0.75, 0.996};
    a.hsl.saturation[3] = 5;
    a.grading.shadowHue = 210;   // default hue: dropped
    a.grading.highlightHue = 41;
    a.denoise = DenoiseSettings{DenoiseMode::manual, 30};
    a.masks = std::vector<UserMask>{UserMask{}};
    const json d = FilmLink::dictionary(presetWith(PhotoLook::neon, 0.5, 0, a), true);
    const json expected = json::parse(R"({
        "h": -12.35, "ha": 0,
        "cu": {"g": [0, 0.25, 0.5, 0.75, 1]},
        "hs": {"s": [0, 0, 0, 5, 0, 0, 0, 0]},
        "gr": {"hh": 41}})");
    EXPECT_EQ(d["a"], expected);
    EXPECT_FALSE(FilmLink::dictionary(presetWith(PhotoLook::neon, 0.5, 0, a), false).contains("a"));
}

TEST(FilmLinkTest, RoundTripKeepsTheLookAndDropsDenoiseAndMasks) {
    LookAdjustments a;
    a.contrast = 12.5;
    a.temperature = -30;
    a.grain = 7;
    a.bloom = 18;
    a.curves.master = {0.02, 0.21, 0.49, 0.76, 0.97};
    a.hsl.hue = {1, 2, 3, 4, 5, 6, 7, 8};
    a.grading = ColorGrading{195, 16, 36, 10, -5};
    // The extras go on a copy, so that a stays the exact value expected back.
    LookAdjustments withExtras = a;
    withExtras.denoise = DenoiseSettings{DenoiseMode::auto_, 50};
    withExtras.masks = std::vector<UserMask>{UserMask{}};
    const UserPreset original = presetWith(PhotoLook::afterhours, 0.68, -0.5, withExtras, "Tokyo/Rain ✓");
    const auto parsed = FilmLink::preset(FilmLink::url(original, 4000));
    ASSERT_TRUE(parsed);
    EXPECT_NE(parsed->id, original.id);
    EXPECT_EQ(parsed->name, "Tokyo/Rain ✓");
    EXPECT_EQ(parsed->look, PhotoLook::afterhours);
    EXPECT_EQ(parsed->strength, 0.68);
    EXPECT_EQ(parsed->exposure, -0.5);
    EXPECT_EQ(parsed->adjustments, a);

    // The scheme link carries the same payload.
    const auto p = FilmLink::payload(FilmLink::url(original, 4000));
    ASSERT_TRUE(p);
    const auto viaScheme = FilmLink::preset("quorvel://film?film=" + *p);
    ASSERT_TRUE(viaScheme);
    EXPECT_EQ(viaScheme->adjustments, a);
}

TEST(FilmLinkTest, ReducedFormPastTheLengthLimit) {
    // Values without a pattern, so that compression cannot hide them.
    std::mt19937 rng(11);
    const auto value = [&](double lo, double hi) {
        return std::round((lo + (hi - lo) * double(rng() % 10000) / 10000.0) * 100) / 100;
    };
    LookAdjustments a;
    // Values from 1 to 99 fit both kinds of range, -100 to 100 and 0 to 100, and never hit 0, so
    // no scalar is dropped and the link stays long.
    for (const FilmLink::ScalarKey& k : FilmLink::scalarKeys()) a.*(k.member) = value(1, 99);
    for (auto* bands : {&a.hsl.hue, &a.hsl.saturation, &a.hsl.luminance})
        for (double& v : *bands) v = value(-99, 99);
    for (auto* curve : {&a.curves.master, &a.curves.red, &a.curves.green, &a.curves.blue})
        for (double& v : *curve) v = value(0.01, 0.99);
    const UserPreset p = presetWith(PhotoLook::kiosk, 0.48, 0.25, a, "Nordic Pine, misty slate blues & emerald");
    const std::string full = FilmLink::url(p, 100000);
    // Without this the limit might not be exceeded, and the reduced form would go untested.
    ASSERT_GT(full.size(), FilmLink::kCopyLinkMaxLength);
    const std::string link = FilmLink::url(p, FilmLink::kCopyLinkMaxLength);
    EXPECT_LT(link.size(), full.size());
    const auto parsed = FilmLink::preset(link);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->adjustments, std::nullopt);
    EXPECT_EQ(parsed->exposure, 0.25);
    // The reduced link is returned even when it is longer than the limit too.
    EXPECT_EQ(FilmLink::url(p, 10), link);
}

TEST(FilmLinkTest, LinkAcceptance) {
    const std::string host = std::string(FilmLink::host());
    std::string upperHost = host;
    for (char& c : upperHost) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string url;
        std::optional<std::string> payload;
    };
    const std::vector<Case> cases = {
        {"https://" + host + "/quorvel/?film=1abc", "1abc"},
        {"HTTPS://" + upperHost + "/quorvel/?film=1abc", "1abc"},
        {"http://www." + host + "/quorvel?x=2&film=1abc#top", "1abc"},
        {"https://" + host + ":443/quorvel/?film=1a%2Db", "1a-b"},
        {"quorvel://film?film=1abc", "1abc"},
        {"QUORVEL://FILM/?film=1abc", "1abc"},
        {"https://" + host + "/Quorvel/?film=1abc", std::nullopt},
        {"https://" + host + "/other/?film=1abc", std::nullopt},
        {"https://evil.example/quorvel/?film=1abc", std::nullopt},
        {"https://" + host + ".evil.example/quorvel/?film=1abc", std::nullopt},
        {"https://" + host + "@evil.example/quorvel/?film=1abc", std::nullopt},
        {"https://w." + host + "/quorvel/?film=1abc", std::nullopt},
        {"ftp://" + host + "/quorvel/?film=1abc", std::nullopt},
        {"quorvel://other?film=1abc", std::nullopt},
        {"quorvel:film?film=1abc", std::nullopt},
        {host + "/quorvel/?film=1abc", std::nullopt},
        {"https://" + host + "/quorvel/", std::nullopt},
        {"https://" + host + "/quorvel/?film=", std::nullopt},
        {"https://" + host + "/quorvel/?film", std::nullopt},
        {"https://" + host + "/quorvel/?film=&film=1abc", std::nullopt},
        {"https://" + host + "/quorvel/?Film=1abc", std::nullopt},
        {"https://" + host + "/quorvel/?film=1a b", std::nullopt},
        {"https://" + host + "/quorvel/?film=1a%zz", std::nullopt},
        {"https://" + host + ":44x/quorvel/?film=1abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FilmLink::payload(c.url), c.payload) << c.url;
}

TEST(FilmLinkTest, ReaderRefusesDamagedLinks) {
    const std::string good = R"({"l":"cover","s":0.5})";
    const std::string payload = base64Url(deflateRaw(good));
    const std::string base = FilmLink::landingAddress() + "?film=";
    // Proves that the undamaged payload is accepted, so the refusals below come from the damage
    // and not from the base text.
    ASSERT_TRUE(FilmLink::preset(base + "1" + payload));

    // For "1 mod 4" the added letters make the encoded length leave a remainder of 1: from a
    // remainder of 2, (5 - 2) % 4 = 3 are added, and 2 + 3 = 5. One spare base64url character
    // holds six bits, too few for a byte. Look, strength and exposure are strict: a wrong type, or
    // a number beyond double such as 1e999, refuses the whole link instead of falling back to a
    // default.
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"version 2", base + "2" + payload},
        {"version only", base + "1"},
        {"padding", base + "1" + payload + "=="},
        {"blank", base + "1" + payload.substr(0, 4) + "%20" + payload.substr(4)},
        {"plus sign", base + "1" + payload.substr(0, 4) + "+" + payload.substr(4)},
        {"1 mod 4", base + "1" + payload + std::string((5 - payload.size() % 4) % 4, 'A')},
        {"wrong host", "https://evil.example/quorvel/?film=1" + payload},
        {"not deflate", base + "1" + base64Url("this is not a deflate stream at all")},
        {"cut deflate", base + "1" + base64Url(deflateRaw(good).substr(0, 8))},
        {"zlib wrapper", base + "1" + base64Url(std::string("\x78\x9c", 2) + deflateRaw(good))},
        {"not json", base + "1" + base64Url(deflateRaw("{\"l\":\"cover\""))},
        {"array", base + "1" + base64Url(deflateRaw(R"(["l","cover"])"))},
        {"no look", base + "1" + base64Url(deflateRaw(R"({"s":0.5})"))},
        {"unknown look", base + "1" + base64Url(deflateRaw(R"({"l":"Cover"})"))},
        {"look not text", base + "1" + base64Url(deflateRaw(R"({"l":3})"))},
        {"strength true", base + "1" + base64Url(deflateRaw(R"({"l":"cover","s":true})"))},
        {"strength text", base + "1" + base64Url(deflateRaw(R"({"l":"cover","s":"0.5"})"))},
        {"strength huge", base + "1" + base64Url(deflateRaw(R"({"l":"cover","s":1e999})"))},
        {"exposure null", base + "1" + base64Url(deflateRaw(R"({"l":"cover","e":null})"))},
        {"empty", base + "1" + base64Url(deflateRaw(""))},
    };
    for (const auto& [what, link] : refused) EXPECT_FALSE(FilmLink::preset(link)) << what;
}

TEST(FilmLinkTest, ReaderDefaultsClampsAndDropsBadMembers) {
    const auto read = [](const std::string& text) { return FilmLink::preset(linkFor(text)); };
    // Only the look is required, and auto is read as natural. The rest falls back to strength 0.6,
    // exposure 0, the look's display name and no adjustments.
    auto p = read(R"({"l":"auto"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->look, PhotoLook::natural);
    EXPECT_EQ(p->strength, 0.6);
    EXPECT_EQ(p->exposure, 0);
    EXPECT_EQ(p->name, "Natural");
    EXPECT_EQ(p->adjustments, std::nullopt);

    // Numbers out of range are clamped, unlike values of a wrong type, and an "a" that is not an
    // object is ignored rather than refused. The name holds only blanks, control characters and a
    // direction mark, so it cleans to nothing.
    p = read(R"({"l":"hdr","s":7,"e":-9,"n":" \u0001\t\u200E ","a":"flat"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->strength, 1);
    EXPECT_EQ(p->exposure, -2);
    EXPECT_EQ(p->name, "HDR");

    // Inside "a" a bad member is dropped alone and its neighbours still count. A list must have
    // its exact length: four curve points or nine bands give the neutral list, while a full list
    // is kept and its values clamped, 1.4 to 1 and 200 to 100. Text and true are not numbers, so
    // contrast stays 0 and halation stays unset.
    p = read(R"({"l":"hdr","a":{"c":"12","t":12,"ha":true,"bl":250,
                 "cu":{"m":[0,0.3,0.5,0.7],"r":[0,0.3,0.5,0.7,1.4]},
                 "hs":{"h":[1,2,3,4,5,6,7,8,9],"s":[200,0,0,0,0,0,0,0]},
                 "gr":{"sh":400,"b":"x"}}})");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->adjustments);
    const LookAdjustments& a = *p->adjustments;
    EXPECT_EQ(a.temperature, 12);
    EXPECT_EQ(a.contrast, 0);
    EXPECT_EQ(a.halation, std::nullopt);
    EXPECT_EQ(a.bloom, 100.0);
    EXPECT_EQ(a.curves.master, ToneCurves::identityCurve());
    EXPECT_EQ(a.curves.red, (std::vector<double>{0, 0.3, 0.5, 0.7, 1}));
    EXPECT_EQ(a.hsl.hue, HSLAdjustments::zeroBands());
    EXPECT_EQ(a.hsl.saturation[0], 100);
    EXPECT_EQ(a.grading.shadowHue, 360);
    EXPECT_EQ(a.grading.balance, 0);

    // Adjustments that read back neutral are no adjustments.
    p = read(R"({"l":"hdr","a":{"c":0,"cu":{},"dn":{"mode":"manual"}}})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->adjustments, std::nullopt);

    const std::string name(60, 'x');
    p = read(R"({"l":"hdr","n":")" + name + R"("})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, std::string(40, 'x'));
}

TEST(FilmLinkTest, ReaderBounds) {
    // Inflated JSON: 16,383 bytes are read, 16,384 are not.
    const auto padded = [](std::size_t total) {
        // A long run of one letter compresses to very little, so only the inflated size is near a
        // limit here, not the payload length. The total counts the whole JSON text: the filler
        // takes what head and tail leave.
        const std::string head = R"({"l":"cover","n":")";
        const std::string tail = R"("})";
        return head + std::string(total - head.size() - tail.size(), 'a') + tail;
    };
    EXPECT_TRUE(FilmLink::preset(linkFor(padded(16383))));
    EXPECT_FALSE(FilmLink::preset(linkFor(padded(16384))));

    // Payload characters: stored (uncompressed) blocks make the length exact. 3,066 bytes of
    // JSON give 3,071 compressed bytes, 4,095 base64url characters and a 4,096-character payload.
    const auto stored = [](std::size_t jsonBytes) {
        std::mt19937 rng(7);
        const std::string head = R"({"l":"cover","x":")";
        std::string filler;
        // The + 2 leaves room for the closing quote and brace. The member x is unknown to the
        // reader, which ignores it.
        for (std::size_t i = head.size() + 2; i < jsonBytes; ++i) filler += static_cast<char>('a' + rng() % 26);
        return linkFor(head + filler + R"("})", 0);
    };
    const auto atLimit = FilmLink::payload(stored(3066));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->size(), FilmLink::kMaxPayloadCharacters);
    EXPECT_TRUE(FilmLink::preset(stored(3066)));
    // One byte more gives 3,072 packed bytes, 4,096 characters and, with the version, 4,097: one
    // over the limit.
    EXPECT_FALSE(FilmLink::preset(stored(3067)));
}

// Random input of every shape must give nothing or a preset, never a crash; the sanitizer
// build runs the same loop.
TEST(FilmLinkTest, RandomPayloadsNeverCrash) {
    std::mt19937_64 rng(20240601);
    const std::string base = FilmLink::landingAddress() + "?film=";
    const std::vector<std::string> fragments = {
        "{", "}", "[", "]", ",", ":", "\"l\"", "\"cover\"", "\"a\"", "\"s\"", "\"e\"", "\"n\"", "\"cu\"",
        "\"hs\"", "\"gr\"", "\"m\"", "0.5", "-1e308", "1e999", "true", "null", "\"\\u0000\"", "[0,0.25,0.5,0.75,1]"};
    const std::vector<std::string> keys = {"c", "h", "sh", "t", "g", "sp", "nr", "ha", "bl", "cu", "hs", "gr",
                                           "m", "r", "b", "s", "l", "e", "n", "hh", "sa", "a"};
    const auto randomValue = [&]() -> json {
        switch (rng() % 7) {
            // Runs from about -142.9 to 142.7, so it passes the limit of 100 on both sides. The
            // cast to signed comes before the subtraction, which would wrap in unsigned
            // arithmetic.
            case 0: return static_cast<double>(static_cast<std::int64_t>(rng() % 2000) - 1000) / 7.0;
            case 1: return rng() % 2 == 0;
            case 2: return nullptr;
            case 3: return std::string(rng() % 5, 'x');
            case 4: {
                json list = json::array();
                // Lengths run from 0 to 9, so the valid ones, 5 for curves and 8 for bands, turn
                // up among wrong ones.
                for (int k = int(rng() % 10); k > 0; --k) list.push_back(static_cast<double>(rng() % 300) / 100.0);
                return list;
            }
            case 5: return json{{"m", json::array({0, 0.25, 0.5, 0.75, 1})}, {"sh", 400}, {"h", json::array()}};
            default: return json::object();
        }
    };
    std::size_t accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string link;
        switch (i % 5) {
            case 0: {  // random compressed bytes
                std::string bytes(rng() % 64, '\0');
                for (char& c : bytes) c = static_cast<char>(rng());
                link = base + "1" + base64Url(bytes);
                break;
            }
            case 1: {  // random JSON-like text, properly compressed
                std::string text;
                const std::size_t n = rng() % 24;
                for (std::size_t k = 0; k < n; ++k) text += fragments[rng() % fragments.size()];
                link = base + "1" + base64Url(deflateRaw(text));
                break;
            }
            case 4: {  // a random object of known and unknown members
                json a = json::object();
                for (int k = int(rng() % 12); k > 0; --k) a[keys[rng() % keys.size()]] = randomValue();
                // A valid look in about seven of eight objects lets the reader go on to the
                // members; the extra top-level keys added next may overwrite it or "a".
                json top = {{"l", rng() % 8 ? json("cover") : randomValue()}, {"a", a}};
                for (int k = rng() % 4; k > 0; --k) top[keys[rng() % keys.size()]] = randomValue();
                link = base + "1" + base64Url(deflateRaw(top.dump()));
                break;
            }
            case 2: {  // random characters after the version
                std::string text(rng() % 80, '\0');
                // Printable ASCII from 32 to 126. base ends at the equals sign, so the first of
                // these characters takes the version's place.
                for (char& c : text) c = static_cast<char>(rng() % 95 + 32);
                link = base + text;
                break;
            }
            default: {  // random bytes as the whole link
                std::string text(rng() % 80, '\0');
                for (char& c : text) c = static_cast<char>(rng());
                link = text;
                break;
            }
        }
        if (FilmLink::preset(link)) ++accepted;
    }
    EXPECT_GT(accepted, 0u);  // the JSON branch reaches the reader's last steps
}

}  // namespace
}  // namespace quorvel
