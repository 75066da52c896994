/*
 * Feeds six command lines to benchmarkRequest and checks whether a request comes back, which exit
 * status is asked for and what is printed. Each case has its own defaults, built from its
 * arguments, and its own temporary file to print to. The exit call is a lambda that only stores
 * the status, so a refusal does not end the test process. Lacking the input or the report means a
 * silent no; with both present, a missing or empty library is refused with status 2.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/Benchmark.hpp"
#include "platform/defaults/ArgumentDomain.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel {
namespace {

// The rewind is required: the stream was last written to, and C demands a repositioning before it
// is read.
std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (const auto n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
}

TEST(BenchmarkRequest, StartsOnlyWithInputAndReportAndRequiresALibrary) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        bool starts;
        // Empty means that the exit callback must not be called at all, which differs from a call
        // with status 0.
        std::optional<int> exitStatus;
        const char* printed;
    } cases[] = {
        {"nothing", {"quorvel"}, false, std::nullopt, ""},
        {"input only", {"quorvel", "-benchmark", "in", "-libraryPath", "lib"}, false, std::nullopt, ""},
        {"report only", {"quorvel", "-benchmarkOut", "out.md", "-libraryPath", "lib"}, false, std::nullopt, ""},
        {"no library",
         {"quorvel", "-benchmark", "in", "-benchmarkOut", "out.md"},
         false,
         2,
         "benchmark: -libraryPath is required\n"},
        {"empty library",
         {"quorvel", "-benchmark", "in", "-benchmarkOut", "out.md", "-libraryPath", ""},
         false,
         2,
         "benchmark: -libraryPath is required\n"},
        {"everything",
         {"quorvel", "-benchmark", "in dir/a.jpg", "-benchmarkOut", "x.d/out", "-libraryPath", "lib"},
         true,
         std::nullopt,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InMemoryUserDefaults defaults{ArgumentDomain(c.arguments)};
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        std::optional<int> status;
        const auto request = benchmarkRequest(defaults, out, [&](int s) { status = s; });
        EXPECT_EQ(request.has_value(), c.starts);
        EXPECT_EQ(status, c.exitStatus);
        EXPECT_EQ(contents(out), c.printed);
        std::fclose(out);
        // Only the last case gets here; its space and dots show that the paths come through
        // unchanged.
        if (request) {
            EXPECT_EQ(request->input, "in dir/a.jpg");
            EXPECT_EQ(request->report, "x.d/out");
        }
    }
}

}  // namespace
}  // namespace quorvel
