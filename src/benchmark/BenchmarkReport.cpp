/*
 * Collects benchmark results as text rows, echoes each one as it is recorded, and later turns the
 * collected rows into a Markdown table on disk. Callers format their numbers with the helpers here
 * first, since a row stores finished text. The host name and time are read when the report is
 * written, not when a row is recorded.
 */
#include "benchmark/BenchmarkReport.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <ctime>

#include "platform/files/FileOperations.hpp"

namespace quorvel {

void recordBenchmarkRow(std::string measure, std::string result, BenchmarkRows& rows, std::FILE* out) {
    // Built before the strings are moved into the row; afterwards they could no longer be relied
    // on for printing.
    std::string line = "benchmark: " + measure + " = " + result + "\n";
    rows.push_back({std::move(measure), std::move(result)});
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

std::string benchmarkReportText(const BenchmarkRows& rows, const std::string& hostName, const std::string& dateTime) {
    std::string text = "| Measure (" + hostName + ", " + dateTime + ") | Result |\n|---|---|\n";
    for (const auto& row : rows) text += "| " + row.measure + " | " + row.result + " |\n";
    return text;
}

std::error_code writeBenchmarkReport(const BenchmarkRows& rows, const std::filesystem::path& report) {
    return writeFileAtomically(report, benchmarkReportText(rows, benchmarkHostName(), benchmarkLocalDateTime()));
}

std::filesystem::path benchmarkPreviewPath(const std::filesystem::path& report) {
    auto preview = report;
    preview.replace_extension("jpg");
    return preview;
}

std::string benchmarkHostName() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    // The last byte is withheld from the call and stays zero, so the name is terminated even if it
    // fills the rest.
    if (gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return "unknown";
    return name.data();
}

std::string benchmarkLocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    const auto length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local);
    return std::string(text.data(), length);
}

std::string formatFixed(double value, int decimals) {
    // Large enough for any double in fixed notation with a few decimals.
    std::array<char, 400> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed, decimals);
    // Reached when the text does not fit the buffer, so "nan" can also stand for a number with too
    // many decimals.
    if (error != std::errc{}) return "nan";
    return std::string(text.data(), end);
}

std::string formatMilliseconds(double milliseconds, int decimals) {
    return formatFixed(milliseconds, decimals) + " ms";
}

std::string formatPeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kibibytes: 204800 becomes 209715200 bytes and prints as "200 MB".
    const double bytes = double(usage.ru_maxrss) * 1024.0;
    return formatFixed(bytes / 1048576.0, 0) + " MB";
}

double elapsedMilliseconds(double startSeconds, double endSeconds) {
    // Both readings are in seconds: 1.25 and 1.5 give 250.
    return (endSeconds - startSeconds) * 1000.0;
}

}  // namespace quorvel
