// The import that ImportKillTest kills: imports a folder into a library with copies on. It
// says "copied" on its standard output after each copy lands, and "rows N" whenever the
// catalog has saved N photos. Copies after the first `hold` land and then never return, as
// a run stuck on a slow card would, so the test kills it at a known point. Arguments: the
// source folder, the library folder, hold.
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    using namespace quorvel;
    namespace fs = std::filesystem;
    if (argc != 4) return 2;
    const int hold = std::atoi(argv[3]);
    ManualExecutor executor;
    TaskPool pool(4);
    Catalog catalog(CatalogServices{&executor, nullptr, nullptr, &pool}, fs::path(argv[2]));
    catalog.load();
    if (catalog.loadFailed()) return 3;
    ImportServices services{&executor, &pool, nullptr};
    std::atomic<int> copies{0};
    services.copyFile = [&copies, hold](const fs::path& source, const fs::path& folder, std::string_view name) {
        auto landed = copyNoReplace(source, folder, name);
        if (landed) {
            std::fputs("copied\n", stdout);
            std::fflush(stdout);
            if (++copies > hold)
                for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return landed;
    };
    ImportSession session(ImportSource::files({fs::path(argv[1])}), services);
    // The executor's clock follows the real one, so the run's batch timer fires.
    auto last = std::chrono::steady_clock::now();
    std::size_t reported = 0;
    auto drainUntil = [&](auto done) {
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            const std::size_t ran = executor.advance(std::chrono::duration<double>(now - last).count());
            last = now;
            if (catalog.photos().size() != reported && !catalog.isDirty() && !catalog.hasPendingSave()) {
                reported = catalog.photos().size();
                std::printf("rows %zu\n", reported);
                std::fflush(stdout);
            }
            if (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    bool scanned = false;
    session.scan(catalog, [&] { scanned = true; });
    drainUntil([&] { return scanned; });
    session.setCopyIntoLibrary(true);
    std::optional<std::vector<Uuid>> ids;
    session.importSelected(catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    drainUntil([&] { return ids.has_value(); });
    catalog.flush();
    std::fputs("done\n", stdout);
    return 0;
}
