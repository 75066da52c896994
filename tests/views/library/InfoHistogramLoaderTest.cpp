// The info panel's histogram loader with its reads and main-thread hand-backs held by the test:
// fast switching with reads still running, results arriving in any order, version changes,
// unreadable files, and the loader gone before its reads end.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "views/library/InfoHistogramLoader.hpp"

namespace quorvel::testing {
namespace {

// Photo n's files are "<n>.thumb" and "<n>.original"; a picture read from photo n is n + 1
// pixels wide, and its "histogram" has that width as its peak, so a stored result names its photo.
struct Rig {
    std::vector<InfoHistogramServices::Job> reads;
    std::vector<InfoHistogramServices::Job> mains;
    std::vector<std::string> filesRead;
    std::map<std::string, bool> unreadable;
    std::function<void(const std::string& file)> duringRead;
    int analyses = 0;
    int changes = 0;
    std::unique_ptr<InfoHistogramLoader> loader;
    std::vector<Uuid> ids{Uuid::random(), Uuid::random(), Uuid::random()};

    Rig() {
        InfoHistogramServices services;
        services.runRead = [this](InfoHistogramServices::Job job) { reads.push_back(std::move(job)); };
        services.postMain = [this](InfoHistogramServices::Job job) { mains.push_back(std::move(job)); };
        services.readPicture = [this](const std::filesystem::path& file, int maxEdge) -> std::optional<Image> {
            EXPECT_EQ(maxEdge, 256);
            const std::string name = file.string();
            filesRead.push_back(name);
            if (duringRead) duringRead(name);
            if (unreadable[name]) return std::nullopt;
            const int photo = std::stoi(name);
            return Image::filled(Rect{0, 0, static_cast<double>(photo + 1), 1}, 3, Color{0.5, 0.5, 0.5, 1});
        };
        services.analyse = [this](const Image& picture) -> std::optional<Histogram> {
            ++analyses;
            Histogram histogram;
            histogram.peak = static_cast<float>(picture.extent().width);
            return histogram;
        };
        loader = std::make_unique<InfoHistogramLoader>(std::move(services));
        loader->onChanged = [this] { ++changes; };
    }
    void request(int photo, int version = 1) {
        loader->request(ids[static_cast<std::size_t>(photo)], version, std::to_string(photo) + ".thumb",
                        std::to_string(photo) + ".original");
    }
    // The photo whose histogram is shown; -1 for none.
    int shown() const { return loader->histogram() ? static_cast<int>(loader->histogram()->peak) - 1 : -1; }
    void runRead(std::size_t i) { reads.at(i)(); }
    void runMain(std::size_t i) { mains.at(i)(); }
    void runAll() {
        for (std::size_t i = 0; i < reads.size(); ++i) reads[i]();
        for (std::size_t i = 0; i < mains.size(); ++i) mains[i]();
        reads.clear();
        mains.clear();
    }
};

TEST(InfoHistogramLoader, KeyIsTheUpperCaseIdAndTheVersion) {
    const auto id = Uuid::parse("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    ASSERT_TRUE(id);
    EXPECT_EQ(InfoHistogramLoader::keyFor(*id, 3), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9-3");
}

// A -> B -> C while A's and B's reads are running; their results come back in any order.
TEST(InfoHistogramLoader, FastSwitchingKeepsOnlyTheLastPhoto) {
    const std::vector<std::vector<std::size_t>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        Rig rig;
        rig.request(0);
        // A's read is under way when B is asked for, and B's when C is.
        rig.duringRead = [&](const std::string& file) {
            if (file == "0.thumb") rig.request(1);
            if (file == "1.thumb") rig.request(2);
        };
        rig.runRead(0);
        rig.runRead(1);
        rig.duringRead = nullptr;
        rig.runRead(2);
        ASSERT_EQ(rig.mains.size(), 3u);
        std::vector<int> seen;
        for (std::size_t i : order) {
            rig.runMain(i);
            seen.push_back(rig.shown());
        }
        EXPECT_EQ(rig.shown(), 2);
        // B's never appears, before or after C's.
        for (int photo : seen) EXPECT_NE(photo, 1);
        // Only C's picture was measured; A's and B's reads were not stopped but their work ends there.
        EXPECT_EQ(rig.analyses, 1);
    }
}

TEST(InfoHistogramLoader, QueuedStaleReadReadsNothingAndTheOldHistogramStays) {
    Rig rig;
    rig.request(0);
    rig.runAll();
    EXPECT_EQ(rig.shown(), 0);
    rig.filesRead.clear();
    rig.request(1);
    rig.request(2);
    // Until C's result arrives A's histogram stays.
    EXPECT_EQ(rig.shown(), 0);
    rig.runRead(0);
    EXPECT_TRUE(rig.filesRead.empty());
    rig.runRead(1);
    EXPECT_EQ(rig.filesRead, (std::vector<std::string>{"2.thumb"}));
    EXPECT_EQ(rig.shown(), 0);
    // The stale read handed nothing back.
    ASSERT_EQ(rig.mains.size(), 1u);
    rig.runMain(0);
    EXPECT_EQ(rig.shown(), 2);
}

TEST(InfoHistogramLoader, VersionsAndFiles) {
    Rig rig;
    rig.request(0, 2);
    rig.runAll();
    EXPECT_EQ(rig.analyses, 1);
    // A rewritten thumbnail: once; the same version again: nothing.
    rig.request(0, 3);
    rig.runAll();
    EXPECT_EQ(rig.analyses, 2);
    rig.request(0, 3);
    EXPECT_TRUE(rig.reads.empty());
    EXPECT_EQ(rig.loader->key(), InfoHistogramLoader::keyFor(rig.ids[0], 3));

    // No thumbnail file: the original. Neither: no histogram, nothing else.
    rig.filesRead.clear();
    rig.unreadable["1.thumb"] = true;
    rig.request(1);
    rig.runAll();
    EXPECT_EQ(rig.filesRead, (std::vector<std::string>{"1.thumb", "1.original"}));
    EXPECT_EQ(rig.shown(), 1);
    rig.unreadable["2.thumb"] = rig.unreadable["2.original"] = true;
    const int changes = rig.changes;
    rig.request(2);
    rig.runAll();
    EXPECT_EQ(rig.shown(), -1);
    EXPECT_EQ(rig.changes, changes + 1);
}

TEST(InfoHistogramLoader, GoneBeforeItsReadsEnd) {
    Rig rig;
    rig.request(0);
    rig.runRead(0);
    rig.request(1);
    rig.loader.reset();
    rig.runAll();
    EXPECT_EQ(rig.changes, 0);
}

}  // namespace
}  // namespace quorvel::testing
