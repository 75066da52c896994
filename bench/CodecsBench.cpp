// Decode speed of 24 MP inputs made by the test-image generator.
//
// RAW: a table compares our decoder with LibRaw called directly on the same bytes with the
// same options (open_buffer, unpack, dcraw_process, dcraw_make_mem_image, nothing of ours),
// at full size with AHD and at half size, on 1 and 8 threads. Every figure comes from
// child processes of this program, started in turn (LibRaw, ours, LibRaw, ours, ...) so
// that both sides see the same machine load. Each child decodes once in a fresh process,
// which pays for faulting in every new page, then `--raw_repeats` more times; it reports
// the times and its peak resident memory. Children run with OMP_NUM_THREADS set to the
// row's thread count, as LibRaw's own tools would be run; our decoder caps itself anyway.
//
// A second table sets what a user would run instead beside ours, each as a whole fresh
// process: `dcraw_emu -T -o 1` (full size) and `dcraw_emu -T -o 1 -h` (half size), LibRaw's
// sample program writing a TIFF, against a child of ours that reads the file the way the
// original cache does and decodes it once. Times, user and system CPU and minor page faults
// come from the kernel's accounting of each child (wait4). It needs dcraw_emu (libraw-bin)
// on the PATH and is left out without it.
//
//   bench_codecs [--raw_runs=N] [--raw_repeats=M] [--raw_rows=full|half] [--dcraw_runs=K] [--keep_dng]
//                [Google Benchmark flags]
//
// N process pairs per row (default 5; 0 skips the table), M repeated decodes per child
// (default 3); `--raw_rows` keeps only the full-size or the half-size rows (of both tables);
// K process pairs per row of the dcraw_emu table (default 5; 0 skips it). `--keep_dng` prints the DNG's path and leaves it in place. The JPEG rows
// (full size and DCT-scaled to a quarter) and the encode rows (JPEG, HEIF, 16-bit TIFF of a
// 24 MP working image) are Google Benchmark rows that follow the table, as are the half-size
// RAW rows of the settled preview after a drag (a file kept unpacked against a fresh decode),
// and the RAW open check of new bytes in a forked child against the spawned check program.
#include "platform/base/SharedBytes.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/codecs/detail/RawOpenProbe.hpp"
#include "support/TestImages.hpp"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>
#include <omp.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace quorvel;

constexpr int kDngWidth = 6000;
constexpr int kDngHeight = 4000;

testing::Bytes makeDng24() {
    testing::DngOptions o;
    o.width = kDngWidth;
    o.height = kDngHeight;
    o.patchColumns = 6;
    o.patchRows = 4;
    o.iso.reset();
    o.exposureTime.reset();
    return testing::makeDng(o);
}

const testing::Bytes& jpeg24() {
    static const testing::Bytes bytes = testing::makeJpeg(testing::testPattern(kDngWidth, kDngHeight), 92);
    return bytes;
}

void decodeJpeg(benchmark::State& state, int denominator) {
    const auto& bytes = jpeg24();
    DecodeOptions options;
    options.scaleDenominator = denominator;
    for (auto _ : state) benchmark::DoNotOptimize(decodeImage(bytes, options));
}

void BM_JpegFull(benchmark::State& s) { decodeJpeg(s, 1); }
void BM_JpegQuarter(benchmark::State& s) { decodeJpeg(s, 4); }

BENCHMARK(BM_JpegFull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Half-size decodes of the 24 MP DNG on the renderer's two decode threads, with another
// exposure each time, as the editor's settled pictures after a drag: of a file the editor
// keeps unpacked, against the same decode opening and unpacking the file afresh.
void decodeRawHalf(benchmark::State& state, bool kept) {
    static const SharedBytes dng = shareBytes(makeDng24());
    const auto decoder = makeLibRawDecoder(2);
    auto decode = [&](double exposure) {
        auto filter = decoder->makeFilter(dng, ImageType::dng);
        filter->settings.scaleFactor = 0.5;
        filter->settings.exposure = exposure;
        filter->keepsUnpackedData = kept;
        return filter->outputImage();
    };
    releaseKeptRawData();
    benchmark::DoNotOptimize(decode(0));
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(decode(0.1 * (++i % 10)));
    releaseKeptRawData();
}

void BM_RawHalfFresh(benchmark::State& s) { decodeRawHalf(s, false); }
void BM_RawHalfKept(benchmark::State& s) { decodeRawHalf(s, true); }

BENCHMARK(BM_RawHalfFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawHalfKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// The RAW open check of the 24 MP DNG, in a forked child (arg 0 = 0) or the spawned check
// program (1), while this process holds arg 1 MiB of memory it writes between checks, as the
// other threads of a library busy with an import do. After a fork each such write is a
// copy-on-write fault until the child is gone; minflt/check counts them with the check's own.
void BM_RawOpenCheck(benchmark::State& state) {
    static const testing::Bytes dng = makeDng24();
    const bool spawned = state.range(0) == 1;
    const char* program = codecs::detail::rawCheckProgram();
    if (spawned && !program) {
        state.SkipWithError("no RAW check program");
        return;
    }
    std::vector<char> busy(std::size_t(state.range(1)) << 20, 1);
    const long page = sysconf(_SC_PAGESIZE);
    auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    const long start = faults();
    for (auto _ : state) {
        const auto result = spawned ? codecs::detail::runInSpawnedProgram(program, dng)
                                    : std::optional(codecs::detail::probeRawOpenInFork(dng));
        if (result != codecs::detail::RawProbeResult::opens) state.SkipWithError("the DNG did not open");
        for (std::size_t at = 0; at < busy.size(); at += std::size_t(page)) busy[at] = char(busy[at] + 1);
    }
    benchmark::DoNotOptimize(busy.data());
    state.counters["minflt/check"] = benchmark::Counter(double(faults() - start), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_RawOpenCheck)
    ->ArgNames({"spawned", "busyMiB"})
    ->ArgsProduct({{0, 1}, {0, 1024}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Encoding of a 24 MP working image (the test pattern as floats) in each export format, at
// the qualities renditions use: JPEG 0.94, HEIF 0.9 (libheif's x265 defaults), 16-bit TIFF.
const Image& image24() {
    static const Image image = [] {
        const testing::Rgb8 p = testing::testPattern(kDngWidth, kDngHeight);
        return Image::fromInterleaved8(p.pixels.data(), p.width, p.height, 3, std::size_t(p.width) * 3);
    }();
    return image;
}

void BM_EncodeJpeg(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(encodeJPEG(image24(), 0.94));
}
void BM_EncodeHeif(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(encodeHEIF(image24(), 0.9));
}
void BM_EncodeTiff16(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(encodeTIFF16(image24()));
}

BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeHeif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the child: one side, one row ---------------------------------------------------------

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

void check(int rc, const char* step) {
    if (rc != LIBRAW_SUCCESS) throw std::runtime_error(std::string(step) + ": " + libraw_strerror(rc));
}

// LibRaw alone, with the options our decoder passes for the as-shot white balance.
double decodeWithLibRaw(const std::vector<std::uint8_t>& bytes, bool half, int threads) {
    const Clock::time_point start = Clock::now();
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    check(raw->open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()), "open_buffer");
    auto& p = raw->imgdata.params;
    const float* camMul = raw->imgdata.color.cam_mul;
    for (int c = 0; c < 3; ++c) p.user_mul[c] = camMul[c] / camMul[1];
    p.user_mul[3] = 1.0f;
    p.use_camera_wb = 0;
    p.use_auto_wb = 0;
    p.output_color = 0;
    p.output_bps = 16;
    p.gamm[0] = 1.0;
    p.gamm[1] = 1.0;
    p.no_auto_bright = 1;
    p.bright = 1.0f;
    p.adjust_maximum_thr = 0.0f;
    p.user_flip = -1;
    p.half_size = half ? 1 : 0;
    p.user_qual = 3;
    p.highlight = 0;
    omp_set_num_threads(threads);
    check(raw->unpack(), "unpack");
    check(raw->dcraw_process(), "dcraw_process");
    int rc = LIBRAW_SUCCESS;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
    check(rc, "dcraw_make_mem_image");
    benchmark::DoNotOptimize(image->data[image->data_size - 1]);
    LibRaw::dcraw_clear_mem(image);
    raw.reset();
    return millisecondsSince(start);
}

double decodeWithOurs(RawDecoder& decoder, const SharedBytes& bytes, bool half) {
    const Clock::time_point start = Clock::now();
    {
        auto filter = decoder.makeFilter(bytes, ImageType::dng);
        filter->settings.scaleFactor = half ? 0.5 : 1.0;
        filter->settings.decoderVersion = "9";
        const Image image = filter->outputImage();
        benchmark::DoNotOptimize(image.scanline(image.height() - 1)[0]);
    }
    return millisecondsSince(start);
}

// Prints "first peakAfterFirst peakAfterAll repeat..." (milliseconds, MiB).
int runChild(const std::string& side, bool half, int threads, int repeats, const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return 2;
    std::vector<std::uint8_t> bytes(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    const bool libraw = side == "libraw";
    SharedBytes shared;
    std::unique_ptr<RawDecoder> decoder;
    if (!libraw) {
        shared = shareBytes(std::move(bytes));
        decoder = makeLibRawDecoder(threads);
    }
    auto decodeOnce = [&] { return libraw ? decodeWithLibRaw(bytes, half, threads) : decodeWithOurs(*decoder, shared, half); };
    std::vector<double> times;
    times.push_back(decodeOnce());
    const double peakFirst = peakResidentMiB();
    for (int i = 0; i < repeats; ++i) times.push_back(decodeOnce());
    std::printf("%.3f %.1f %.1f", times[0], peakFirst, peakResidentMiB());
    for (std::size_t i = 1; i < times.size(); ++i) std::printf(" %.3f", times[i]);
    std::printf("\n");
    return 0;
}

// Reads `path` as the original cache does, then decodes once; prints nothing.
int runReadChild(bool half, int threads, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    struct stat st {};
    SharedBytes bytes;
    const bool ok = ::fstat(fd, &st) == 0 && readSharedBytes(fd, std::size_t(st.st_size), bytes) == 0;
    ::close(fd);
    if (!ok) return 2;
    const auto decoder = makeLibRawDecoder(threads);
    decodeWithOurs(*decoder, bytes, half);
    return 0;
}

// --- the parent: the tables ---------------------------------------------------------------

struct ChildResult {
    double firstMs = 0;
    double peakFirstMiB = 0;
    double peakAllMiB = 0;
    std::vector<double> repeatMs;
};

// A child's argument list and this process's environment with OMP_NUM_THREADS=threads, in
// the null-ended forms posix_spawn takes; the pointers stay valid while this lives.
struct SpawnLists {
    SpawnLists(const std::vector<std::string>& args, int threads) : args_(args) {
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0) env_.emplace_back(*e);
        env_.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
        for (auto& a : args_) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    SpawnLists(const SpawnLists&) = delete;
    SpawnLists& operator=(const SpawnLists&) = delete;
    std::vector<char*> argv, envp;

private:
    std::vector<std::string> args_, env_;
};

std::optional<ChildResult> spawnChild(const std::vector<std::string>& args, int threads) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    SpawnLists lists(args, threads);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, lists.argv.data(), lists.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string output;
    if (rc == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::istringstream fields(output);
    ChildResult r;
    if (!(fields >> r.firstMs >> r.peakFirstMiB >> r.peakAllMiB)) return std::nullopt;
    for (double t; fields >> t;) r.repeatMs.push_back(t);
    return r;
}

struct ProcessFigures {
    double wallS = 0, userS = 0, systemS = 0, minorFaults = 0;
};

// Runs `args` (searched on the PATH) with OMP_NUM_THREADS=threads and its output discarded;
// what the kernel accounted to it, or nothing when it failed.
std::optional<ProcessFigures> runMeasured(const std::vector<std::string>& args, int threads) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    SpawnLists lists(args, threads);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, lists.argv[0], &actions, nullptr, lists.argv.data(), lists.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    ProcessFigures f;
    f.wallS = millisecondsSince(start) / 1000.0;
    f.userS = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    f.systemS = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    f.minorFaults = double(usage.ru_minflt);
    return f;
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct SideFigures {
    std::vector<double> first, repeated, peakFirst, peakAll;
    void add(const ChildResult& r) {
        first.push_back(r.firstMs);
        repeated.insert(repeated.end(), r.repeatMs.begin(), r.repeatMs.end());
        peakFirst.push_back(r.peakFirstMiB);
        peakAll.push_back(r.peakAllMiB);
    }
};

bool printRawTable(const std::string& path, std::size_t fileBytes, int runs, int repeats, const std::string& rows) {
    const double imageMiB = double(kDngWidth) * kDngHeight * 3 * sizeof(float) / (1 << 20);
    const double fileMiB = double(fileBytes) / (1 << 20);
    std::printf("RAW decode of a %d x %d DNG: file %.1f MiB, float image %.1f MiB, 1.5 x image + file = %.1f MiB\n",
                kDngWidth, kDngHeight, fileMiB, imageMiB, 1.5 * imageMiB + fileMiB);
    std::printf("%d process pairs per row, LibRaw and ours in turn; first = the decode of a fresh process, repeated = "
                "%d more in each; medians; peak = the process's peak resident memory (after the first decode, or after "
                "all)\n\n",
                runs, repeats);
    std::printf("%-30s %11s %11s %9s %12s %12s\n", "row", "LibRaw ms", "ours ms", "ratio", "LibRaw MiB", "ours MiB");
    bool ok = true;
    for (const bool half : {false, true})
        for (const int threads : {1, 8}) {
            if (!rows.empty() && rows != (half ? "half" : "full")) continue;
            SideFigures libraw, ours;
            for (int run = 0; run < runs; ++run)
                for (const char* side : {"libraw", "ours"}) {
                    const auto r = spawnChild({"bench_codecs", "--raw_child", side, half ? "1" : "0", std::to_string(threads),
                                               std::to_string(repeats), path},
                                              threads);
                    if (!r) {
                        std::fprintf(stderr, "bench_codecs: a %s child failed\n", side);
                        ok = false;
                        continue;
                    }
                    (std::strcmp(side, "libraw") == 0 ? libraw : ours).add(*r);
                }
            const std::string name = std::string(half ? "half size" : "full AHD") + ", " + std::to_string(threads) +
                                     (threads == 1 ? " thread" : " threads");
            const double bf = median(libraw.first), of = median(ours.first);
            const double br = median(libraw.repeated), orr = median(ours.repeated);
            std::printf("%-30s %11.0f %11.0f %8.2fx %12.0f %12.0f\n", (name + ", first").c_str(), bf, of, of / bf,
                        median(libraw.peakFirst), median(ours.peakFirst));
            if (repeats > 0)
                std::printf("%-30s %11.0f %11.0f %8.2fx %12.0f %12.0f\n", (name + ", repeated").c_str(), br, orr,
                            orr / br, median(libraw.peakAll), median(ours.peakAll));
            std::fflush(stdout);
        }
    std::printf("\n");
    return ok;
}

bool printDcrawTable(const std::string& path, int runs, const std::string& rows) {
    if (!onPath("dcraw_emu")) {
        std::printf("dcraw_emu (libraw-bin) is not installed: no table against it\n\n");
        return true;
    }
    std::printf("Whole processes on the same DNG, dcraw_emu -T -o 1 [-h] and ours (read as the original cache "
                "does, then one decode), %d pairs per row in turn; medians\n\n",
                runs);
    std::printf("%-22s %21s %21s %21s %21s\n", "row", "wall s (dc/ours/x)", "user s (dc/ours/x)", "sys s (dc/ours/x)",
                "minflt k (dc/ours)");
    bool ok = true;
    const std::string self = "/proc/self/exe";
    char exe[4096] = {};
    const ssize_t n = ::readlink(self.c_str(), exe, sizeof exe - 1);
    const std::string ours = n > 0 ? std::string(exe, std::size_t(n)) : "bench_codecs";
    for (const bool half : {false, true})
        for (const int threads : {1, 8}) {
            if (!rows.empty() && rows != (half ? "half" : "full")) continue;
            std::vector<double> dw, du, ds, df, ow, ou, os, of;
            for (int run = 0; run < runs; ++run) {
                std::vector<std::string> dcraw = {"dcraw_emu", "-T", "-o", "1"};
                if (half) dcraw.push_back("-h");
                dcraw.push_back(path);
                const auto d = runMeasured(dcraw, threads);
                const auto o = runMeasured({ours, "--raw_read_child", half ? "1" : "0", std::to_string(threads), path}, threads);
                if (!d || !o) {
                    std::fprintf(stderr, "bench_codecs: a %s process failed\n", d ? "decoding" : "dcraw_emu");
                    ok = false;
                    continue;
                }
                dw.push_back(d->wallS), du.push_back(d->userS), ds.push_back(d->systemS), df.push_back(d->minorFaults);
                ow.push_back(o->wallS), ou.push_back(o->userS), os.push_back(o->systemS), of.push_back(o->minorFaults);
            }
            std::remove((path + ".tiff").c_str());
            if (dw.empty()) continue;
            const std::string name = std::string(half ? "half size" : "full AHD") + ", " + std::to_string(threads) +
                                     (threads == 1 ? " thread" : " threads");
            auto cell = [](double a, double b) {
                char text[64];
                std::snprintf(text, sizeof text, "%.2f/%.2f/%.2fx", a, b, a > 0 ? b / a : 0.0);
                return std::string(text);
            };
            char faults[64];
            std::snprintf(faults, sizeof faults, "%.1f/%.1f", median(df) / 1000, median(of) / 1000);
            std::printf("%-22s %21s %21s %21s %21s\n", name.c_str(), cell(median(dw), median(ow)).c_str(),
                        cell(median(du), median(ou)).c_str(), cell(median(ds), median(os)).c_str(), faults);
            std::fflush(stdout);
        }
    std::printf("\n");
    return ok;
}

std::optional<int> intFlag(const char* arg, const char* name) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return std::nullopt;
    return std::atoi(arg + n + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "--raw_child") == 0)
        return runChild(argv[2], std::strcmp(argv[3], "1") == 0, std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    if (argc == 5 && std::strcmp(argv[1], "--raw_read_child") == 0)
        return runReadChild(std::strcmp(argv[2], "1") == 0, std::atoi(argv[3]), argv[4]);

    bool keep = false;
    int runs = 5, repeats = 3, dcrawRuns = 5;
    std::string rows;
    int kept = 0;
    // Google Benchmark rejects flags it does not know, so ours are taken out first.
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--keep_dng") == 0) {
            keep = true;
        } else if (auto v = intFlag(argv[i], "--raw_runs")) {
            runs = std::max(0, *v);
        } else if (auto d = intFlag(argv[i], "--dcraw_runs")) {
            dcrawRuns = std::max(0, *d);
        } else if (auto r = intFlag(argv[i], "--raw_repeats")) {
            repeats = std::max(0, *r);
        } else if (std::strncmp(argv[i], "--raw_rows=", 11) == 0) {
            rows = argv[i] + 11;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bool ok = true;
    if (runs > 0 || dcrawRuns > 0 || keep) {
        const testing::Bytes dng = makeDng24();
        const std::string path = testing::writeTemporaryFile(dng, ".dng");
        if (keep) std::printf("DNG: %s\n", path.c_str());
        if (runs > 0) ok = printRawTable(path, dng.size(), runs, repeats, rows);
        if (dcrawRuns > 0) ok = printDcrawTable(path, dcrawRuns, rows) && ok;
        if (!keep) std::remove(path.c_str());
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
