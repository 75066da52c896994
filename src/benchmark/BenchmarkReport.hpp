#pragma once
// The benchmark's result rows, their printed lines, the Markdown report and the number
// formats of the results. Numbers are written with the C locale's digits whatever the process
// locale is (Qt calls setlocale), and rounded as printf rounds them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quorvel {

struct BenchmarkRow {
    std::string measure;
    std::string result;
    bool operator==(const BenchmarkRow&) const = default;
};
using BenchmarkRows = std::vector<BenchmarkRow>;

// Appends the row and prints "benchmark: measure = result" to `out`, flushed at once: on a
// pipe stdout is block-buffered and the process may exit before the buffer drains.
void recordBenchmarkRow(std::string measure, std::string result, BenchmarkRows& rows, std::FILE* out = stdout);

// The report: a header naming the host and the time, "|---|---|", then one line per row;
// every line ends with a line feed and cells are written as they are.
std::string benchmarkReportText(const BenchmarkRows& rows, const std::string& hostName, const std::string& dateTime);
// Writes the report atomically (replacing any file there) with this machine's host name and
// the local time; the system's reason when it cannot.
std::error_code writeBenchmarkReport(const BenchmarkRows& rows, const std::filesystem::path& report);

// Where the first edit preview goes: the report path with its last extension replaced by
// "jpg", or "jpg" added when the file name has none (a dot in a folder name does not count).
std::filesystem::path benchmarkPreviewPath(const std::filesystem::path& report);

// The host name, "unknown" when the system gives none.
std::string benchmarkHostName();
// The local date and time as "YYYY-MM-DD HH:MM".
std::string benchmarkLocalDateTime();

// `value` with `decimals` digits after the point, as printf's "%.Nf" writes it in the C locale.
std::string formatFixed(double value, int decimals);
// "%.Nf ms" of a time in milliseconds.
std::string formatMilliseconds(double milliseconds, int decimals);
// The process's peak resident memory as "%.0f MB" (mebibytes).
std::string formatPeakMemory();
// Elapsed milliseconds between two readings of monotonicSeconds().
double elapsedMilliseconds(double startSeconds, double endSeconds);

}  // namespace quorvel
