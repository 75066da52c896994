// The built program in its benchmark launch mode, end to end: spawned offscreen with its
// own HOME, on a generated input folder and a fresh library.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <cctype>
#include <thread>
#include <vector>

#include "catalog/Catalog.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "support/TestImages.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status; -1 when killed or timed out
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing report shows up as a wrong
// line count and not as an exception.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline adds no empty last entry, and empty text gives no lines at all.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Keeps only lines that start with the prefix, so anything else the program prints to standard
// output does not disturb the counts.
std::vector<std::string> benchmarkLines(const std::string& out) {
    std::vector<std::string> result;
    for (auto& line : lines(out))
        if (line.rfind("benchmark:", 0) == 0) result.push_back(line);
    return result;
}

// Whether `text` has the shape: 'N' stands for one or more digits, 'd' for exactly one, every
// other character for itself.
bool hasShape(std::string_view text, std::string_view shape) {
    std::size_t t = 0;
    for (const char c : shape) {
        if (c == 'N' || c == 'd') {
            const auto begin = t;
            // 'N' takes all the digits it can, while 'd' stops after one because t no longer
            // equals begin. For "12.34 ms" against "N.dd ms", N takes 12 and the two d take 3 and
            // 4. "1.234 ms" fails, as the 4 meets the space.
            while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])) && (c == 'N' || t == begin))
                ++t;
            if (t == begin) return false;
        } else {
            if (t >= text.size() || text[t] != c) return false;
            ++t;
        }
    }
    // Text left over after the shape is used up is a mismatch too.
    return t == text.size();
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read straight after.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class BenchmarkLaunch : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share the input and output folders and each must
    // use report names of its own. The process id keeps parallel runs apart, and the removal
    // clears what an earlier process with the same id may have left.
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("quorvel-benchmark-launch-" + std::to_string(getpid()));
        fs::remove_all(root_);
        for (const char* folder : {"home/.config", "home/.local/share", "home/.cache", "in", "out"})
            fs::create_directories(root_ / folder);
        // Named and created in this order; the large one carries camera EXIF.
        testing::JpegOptions large(2600, 1800, 90);
        large.exif = testing::sampleCameraExif();
        writeBytes(root_ / "in" / "a-large.jpg", testing::makeJpeg(large));
        writeBytes(root_ / "in" / "b-small.jpg", testing::makeJpeg(testing::JpegOptions(64, 48, 90)));
        writeBytes(root_ / "in" / "c-small.dng", testing::makeDng(testing::DngOptions{}));
    }
    // Setting the environment variable to any value, even an empty one, keeps the files for
    // inspection.
    static void TearDownTestSuite() {
        if (!std::getenv("QUORVEL_KEEP_TEST_FILES")) fs::remove_all(root_);
    }

    // Runs the program to its end and returns its status and output. Both output files are
    // truncated by the next launch, so they are read into the Outcome before returning.
    static Outcome launch(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QUORVEL_EXECUTABLE);
        std::vector<char*> argv;
        // These pointers lead into the strings themselves, so neither the vector nor its strings
        // may change until the spawn is done. The same holds for the environment below.
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string home = (root_ / "home").string();
        // The environment is built from nothing, not copied, so the settings of whoever runs the
        // tests cannot reach the program. Its home, config, data and cache folders all lie under
        // the suite's root.
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen",
                                             "QT_QUICK_BACKEND=software",
                                             "HOME=" + home,
                                             "XDG_CONFIG_HOME=" + home + "/.config",
                                             "XDG_DATA_HOME=" + home + "/.local/share",
                                             "XDG_CACHE_HOME=" + home + "/.cache",
                                             "XDG_RUNTIME_DIR=" + home,
                                             "LC_ALL=C.UTF-8"};
        // Only these are passed on, and only when set: the search path and the sanitizer options,
        // without which a sanitizer build would run with other settings than the test.
        for (const char* inherited : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(inherited)) environment.push_back(std::string(inherited) + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        const auto outFile = root_ / "stdout.txt";
        const auto errFile = root_ / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to files, not pipes. A pipe that nobody reads while the loop below waits
        // could fill up and block the program.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        Outcome outcome;
        // A failed spawn returns the error instead of starting anything, so there is no process to
        // wait for and the status stays -1.
        if (spawned != 0) return outcome;
        // Bounded: a hung run is killed and fails the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(8);
        int status = 0;
        // With WNOHANG the call returns 0 while the program is still running, so the loop polls
        // every 100 ms and can look at the deadline in between.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            // The second wait blocks until the killed process is collected, so no zombie is left.
            // Its status then says signalled, not exited, and the outcome keeps -1.
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
        outcome.out = readText(outFile);
        outcome.err = readText(errFile);
        return outcome;
    }

    static fs::path root_;
};

fs::path BenchmarkLaunch::root_;

// The three launches build on each other and their order matters: the first fills the library, the
// second finds the same input already there, and the third repeats that with a report path that
// cannot be written.
TEST_F(BenchmarkLaunch, MeasuresAScratchLibraryThenFindsNothingNewToImport) {
    const auto library = (root_ / "Library").string();
    const auto input = (root_ / "in").string();
    const auto report = root_ / "out" / "REPORT.md";
    const auto first = launch({"-libraryPath", library, "-benchmark", input, "-benchmarkOut", report.string()});
    ASSERT_EQ(first.status, 0) << first.out << first.err;

    // Results as shapes: N is one or more digits, d exactly one.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Import, per file (3 files)", "N ms"},
        {"First edit preview (2560 px)", "N ms"},
        {"Slider tick, preview 2560 px (avg of 8)", "N ms"},
        {"Slider tick, preview 1280 px (avg of 8)", "N ms"},
        {"Interactive draft tick (Exposure), 1280 px (avg of 8)", "N ms"},
        {"Interactive draft tick (Temp + Tint), 1280 px (avg of 8)", "N ms"},
        {"Look-only slider tick (contrast), 2560 px (avg of 8)", "N ms"},
        {"Cached vs uncached preview, mean / max channel difference (0-255)", "N.dd / N"},
        {"Film stills (24 films)", "N ms"},
        {"Auto film, one photo", "N ms"},
        {"1:1 fullImage render, per photo", "N ms"},
        {"Full-resolution render, per photo", "N ms"},
        {"HEIF encode of the 1:1 render, per photo", "N ms"},
        {"Full-resolution render / (1:1 render + HEIF encode)", "N.dd x"},
        {"SQLite 10k catalog initial save", "N.d ms"},
        {"SQLite 10k catalog load (10003 photos)", "N.d ms"},
        {"SQLite 10k incremental 1-row update + save (avg of 10)", "N.dd ms"},
        {"SidebarSummary + rolls full recompute, 10k photos (avg of 10)", "N.dd ms"},
        {"visiblePhotos, 10003 photos (per call)", "N.dd ms"},
        {"targets (per call)", "N.dd ms"},
        {"Sidebar counts + folders (per redraw)", "N.dd ms"},
        {"Recipe change + view reads, 10k library (per tick)", "N.dd ms"},
        {"Peak memory", "N MB"},
    };
    const auto printed = benchmarkLines(first.out);
    // Stops the test on a wrong count, since the loop below indexes both lists by the position of
    // the expected row.
    ASSERT_EQ(printed.size(), expected.size()) << first.out;
    const auto reportLines = lines(readText(report));
    // The two extra lines are the table header and its separator, which is why the loop reads the
    // report at i + 2.
    ASSERT_EQ(reportLines.size(), expected.size() + 2) << readText(report);
    // One byte is held back so that the zeroed array still ends the string if the name is cut
    // short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(reportLines[0].rfind("| Measure (" + std::string(host) + ", ", 0), 0u) << reportLines[0];
    // The tail is exactly 12 characters long. What stands between the host name and the closing
    // bracket is left unchecked.
    EXPECT_EQ(reportLines[0].substr(reportLines[0].size() - 12), ") | Result |");
    EXPECT_EQ(reportLines[1], "|---|---|");
    // Each measure is checked in both forms, for instance "benchmark: Peak memory = 812 MB" and "|
    // Peak memory | 812 MB |". Timings differ from run to run, so only the label and the shape of
    // the value are fixed.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(printed[i]);
        const auto& [measure, shape] = expected[i];
        const std::string printedStart = "benchmark: " + measure + " = ";
        ASSERT_EQ(printed[i].rfind(printedStart, 0), 0u);
        EXPECT_TRUE(hasShape(std::string_view(printed[i]).substr(printedStart.size()), shape));
        const std::string cellStart = "| " + measure + " | ";
        ASSERT_EQ(reportLines[i + 2].rfind(cellStart, 0), 0u) << reportLines[i + 2];
        EXPECT_TRUE(hasShape(std::string_view(reportLines[i + 2]).substr(cellStart.size()), shape + " |"));
    }

    // The first edit preview beside the report.
    const auto previewBytes = readText(root_ / "out" / "REPORT.jpg");
    const auto preview =
        decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(previewBytes.data()), previewBytes.size()));
    // Only the longer side is checked, so the orientation does not matter.
    EXPECT_EQ(std::max(preview.width(), preview.height()), 2560);

    {
        // Opens the library that the finished program left on disk. The block and the explicit
        // close end this use of the store before the next launch opens the same library.
        ManualExecutor executor;
        Catalog catalog(CatalogServices{&executor, nullptr, {}, nullptr}, library);
        catalog.load();
        EXPECT_EQ(catalog.photos().size(), 10'003u);
        int synthetic = 0;
        for (const auto& photo : catalog.photos()) {
            if (photo.filename.rfind("synthetic-", 0) == 0) ++synthetic;
            if (photo.filename == "synthetic-7.dng") {
                EXPECT_EQ(photo.rating, 1);
                ASSERT_TRUE(photo.captureDate);
                EXPECT_EQ(photo.captureDate->secondsSince1970(), 1'700'002'940.0);
            }
        }
        // The 3 imported files and these 10,000 make up the 10,003 photos checked above.
        EXPECT_EQ(synthetic, 10'000);
        catalog.closeStore();
    }

    // Same library and same input, so there is nothing new to import. The run still exits with 0
    // and replaces the long report with a header, a separator and one error row, three lines in
    // all.
    const auto second = launch({"-libraryPath", library, "-benchmark", input, "-benchmarkOut", report.string()});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(benchmarkLines(second.out), std::vector<std::string>{"benchmark: error = nothing imported"});
    const auto shortReport = lines(readText(report));
    ASSERT_EQ(shortReport.size(), 3u);
    EXPECT_EQ(shortReport[2], "| error | nothing imported |");

    // A report that cannot be written is an error, not a quiet success.
    const auto missing = root_ / "missing" / "REPORT.md";
    // The parent folder does not exist and must not be created. Standard output is the same as in
    // the second run, which exited with 0, so the status 1 here comes from the unwritten report.
    const auto third = launch({"-libraryPath", library, "-benchmark", input, "-benchmarkOut", missing.string()});
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(benchmarkLines(third.out), std::vector<std::string>{"benchmark: error = nothing imported"});
    EXPECT_NE(third.err.find("benchmark: report not written: "), std::string::npos) << third.err;
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// The refusal is printed on standard output, and neither the report nor the preview image that
// would lie beside it may appear.
TEST_F(BenchmarkLaunch, WithoutALibraryExitsWithStatus2AndImportsNothing) {
    const auto report = root_ / "out" / "NOLIB.md";
    const auto outcome = launch({"-benchmark", (root_ / "in").string(), "-benchmarkOut", report.string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(benchmarkLines(outcome.out), std::vector<std::string>{"benchmark: -libraryPath is required"});
    EXPECT_FALSE(fs::exists(report));
    EXPECT_FALSE(fs::exists(root_ / "out" / "NOLIB.jpg"));
}

}  // namespace
}  // namespace quorvel
