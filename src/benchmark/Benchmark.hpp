#pragma once
// The benchmark launch mode: with the user defaults "benchmark" (a file or folder to import)
// and "benchmarkOut" (the Markdown report) set, usually as "-key value" launch arguments,
// the application launches as usual and then imports the input into the library named by
// "libraryPath", times the main render and library operations, prints one line per result,
// writes the report with the first edit preview beside it and exits.
//
// The library it runs on becomes a scratch library: the imported photos and 10,000 synthetic
// copies of them stay in it.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class AppModel;
class RenderService;
class UserDefaults;

struct BenchmarkRequest {
    std::filesystem::path input;
    std::filesystem::path report;
};

struct BenchmarkServices {
    // The render service the run measures; null: the model's own, or when the model renders
    // nothing, one on the program's renderer (without a face detector) and the model's
    // defaults, caching preview bases unless "noPreviewCache" is set.
    std::shared_ptr<const RenderService> render;
    // Ends the process with the status; empty: flushes the standard streams and exits at
    // once, without running destructors of a window that is still up.
    std::function<void(int status)> exit;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// What the defaults ask for: nothing unless both "benchmark" and "benchmarkOut" are set.
// When they are but "libraryPath" is missing or empty (the catalog treats empty as unset),
// prints "benchmark: -libraryPath is required" to `out`, calls exit(2) and gives nothing.
std::optional<BenchmarkRequest> benchmarkRequest(const UserDefaults& defaults, std::FILE* out,
                                                 const std::function<void(int)>& exit);

// The model's launch hook: starts the run on the model's main executor and returns (or does
// nothing). The run ends the process: status 0 after the report, 1 when the report could not
// be written (the reason goes to `err`).
std::function<void(AppModel&)> benchmarkLaunchHook(BenchmarkServices services = {});

}  // namespace quorvel
