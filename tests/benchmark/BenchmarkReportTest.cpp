/*
 * Covers the text side of the benchmark: number formatting, the preview path derived from the
 * report path, the rows printed and collected during a run, and the table written to disk. Rows
 * are recorded in order into a shared list, which is then rendered as a Markdown table and put in
 * place of any earlier report. The formatting tests change the process locale and have to put it
 * back, and the file tests work in a folder of their own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "benchmark/BenchmarkReport.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they were written, so the text can be compared byte for byte.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test an empty folder named after the process and the test, so tests running in
// parallel do not meet.
class ReportFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("quorvel-benchmark-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died earlier may have left a folder of the same name, and its files would
        // upset the entry counts.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // A test may leave the folder without write permission, and its entries could then not be
        // deleted. Adding the owner's rights first makes the removal work after a failed test too.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST(BenchmarkFormat, RoundsAsPrintfInTheCLocaleWhateverTheProcessLocale) {
    // A locale with a decimal comma, when the machine has one; the digits must not change.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // When the locale is not installed, setlocale returns null and changes nothing; the cases then
    // run in the previous locale and still have to hold.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and 0.38. 2.675 is stored slightly below its decimal value, so it gives 2.67.
    struct Case {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {0.125, 2, "0.12"},  // halves to even in binary: printf's digits, not away from zero
        {0.375, 2, "0.38"},  {2.5, 0, "2"},     {3.5, 0, "4"},        {12.5, 1, "12.5"},
        {1234.567, 0, "1235"}, {0.0, 2, "0.00"}, {0.004, 2, "0.00"},  {2.675, 2, "2.67"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        char printed[64];
        // The reference digits need the C locale's decimal point. The comma locale is set again
        // before formatFixed runs, as that is the condition under test.
        std::setlocale(LC_NUMERIC, "C");
        std::snprintf(printed, sizeof printed, "%.*f", c.decimals, c.value);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected);
        EXPECT_EQ(formatFixed(c.value, c.decimals), printed);
    }
    EXPECT_EQ(formatMilliseconds(12.46, 1), "12.5 ms");
    // The locale is global to the process, so later tests would inherit it. The name was copied
    // into a string because later setlocale calls may overwrite the one returned.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(BenchmarkFormat, PeakMemoryIsWholeMebibytes) {
    const auto text = formatPeakMemory();
    // At least one digit plus the unit; a shorter text would make the unsigned size() - 3 wrap
    // around.
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), " MB");
    // The first character that is no digit is the space before the unit, which rules out a sign, a
    // decimal point and group separators.
    EXPECT_EQ(text.find_first_not_of("0123456789"), text.size() - 3);
}

TEST(BenchmarkPreviewPath, ReplacesOnlyTheFileNamesLastExtension) {
    struct Case {
        const char* report;
        const char* preview;
    } cases[] = {
        {"r", "r.jpg"},
        {"x.d/r", "x.d/r.jpg"},
        {"r.tar.md", "r.tar.jpg"},
        {"out/REPORT.md", "out/REPORT.jpg"},
        {"/a.b/c.d/report.jpg", "/a.b/c.d/report.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(benchmarkPreviewPath(c.report), fs::path(c.preview));
    }
}

TEST(BenchmarkRows, EachRecordIsPrintedAtOnceAndKeptInOrder) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    BenchmarkRows rows;
    recordBenchmarkRow("First edit preview (2560 px)", "12 ms", rows, out);
    recordBenchmarkRow("a | b", "n/a", rows, out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (BenchmarkRow{"a | b", "n/a"}));
    // A stream opened for update has to be repositioned between writing and reading.
    std::rewind(out);
    char buffer[256] = {};
    const auto length = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, length),
              "benchmark: First edit preview (2560 px) = 12 ms\nbenchmark: a | b = n/a\n");
}

TEST(BenchmarkReportText, HeaderRuleAndRowsWithCellsAsGiven) {
    const BenchmarkRows rows{{"Peak memory", "120 MB"}, {"pipe | inside", "x|y"}};
    EXPECT_EQ(benchmarkReportText(rows, "host", "2026-12-16 21:05"),
              "| Measure (host, 2026-12-16 21:05) | Result |\n"
              "|---|---|\n"
              "| Peak memory | 120 MB |\n"
              "| pipe | inside | x|y |\n");
    EXPECT_EQ(benchmarkReportText({}, "h", "d"), "| Measure (h, d) | Result |\n|---|---|\n");
}

TEST_F(ReportFolder, ReplacesAnExistingReportAndLeavesNoTemporaryFile) {
    const auto report = folder_ / "REPORT.md";
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the report is written.
    std::ofstream(report) << "old report that is longer than the new one\n";
    ASSERT_FALSE(writeBenchmarkReport({{"error", "nothing imported"}}, report));
    const auto text = readText(report);
    // rfind with position 0 matches only at the start of the text. The time after the host name
    // differs between runs and is left open.
    EXPECT_EQ(text.rfind("| Measure (" + benchmarkHostName() + ", ", 0), 0u) << text;
    EXPECT_NE(text.find("|---|---|\n| error | nothing imported |\n"), std::string::npos) << text;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ReportFolder, AnUnwritablePlaceIsAnErrorAndCreatesNothing) {
    EXPECT_TRUE(writeBenchmarkReport({}, folder_ / "missing" / "REPORT.md"));
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    // Root is not held back by permission bits, so the write would succeed and the expectation
    // would fail.
    if (geteuid() != 0) {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(writeBenchmarkReport({}, folder_ / "REPORT.md"));
        fs::permissions(folder_, fs::perms::owner_all);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace quorvel
