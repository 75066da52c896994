// Saves a large catalog over and over until it is killed, for the crash-safety test.
//   catalog_crash_writer <library folder> <photo count>
// Every photo carries one keyword "g<N>" naming the generation of the last save, and the
// library holds <photo count> + N photos. Each round rewrites every photo's keyword, adds
// one photo and flushes; every fifth round first closes the database, so the flush is a
// whole rewrite. After each successful flush "<N>\n" is written to standard output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"

using namespace quorvel;

namespace {

CatalogPhoto makePhoto(long n, long generation) {
    CatalogPhoto photo;
    photo.filename = "IMG_" + std::to_string(n) + ".CR3";
    photo.path = "/photos/" + photo.filename;
    photo.fileSize = 25'000'000 + n;
    photo.importedAt = Date::fromSecondsSince1970(1'750'000'000 + double(n));
    photo.captureDate = Date::fromSecondsSince1970(1'749'000'000 + double(n));
    photo.pixelWidth = 6000;
    photo.pixelHeight = 4000;
    photo.info.make = "Maker";
    photo.info.model = "Model " + std::to_string(n % 7);
    photo.recipe.exposure = 0.01 * static_cast<double>(n % 100);
    photo.keywords = {"g" + std::to_string(generation)};
    return photo;
}

void report(long generation) {
    const std::string line = std::to_string(generation) + "\n";
    if (::write(1, line.data(), line.size()) < 0) std::_Exit(5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: catalog_crash_writer <library folder> <photo count>\n");
        return 2;
    }
    const long base = std::atol(argv[2]);
    ManualExecutor executor;
    CatalogServices services;
    services.executor = &executor;
    Catalog catalog(services, std::filesystem::path(argv[1]));
    catalog.load();
    if (catalog.loadFailed()) {
        std::fprintf(stderr, "%s\n", catalog.errorMessage().value_or("load failed").c_str());
        return 3;
    }

    long generation = 0;
    if (catalog.photos().empty()) {
        std::vector<CatalogPhoto> photos;
        for (long n = 0; n < base; ++n) photos.push_back(makePhoto(n, 0));
        catalog.addPhotos(photos, Uuid::random(), true);
        if (!catalog.flush()) return 4;
    } else {
        generation = std::atol(catalog.photos().front().keywords.at(0).c_str() + 1);
    }
    report(generation);

    for (;;) {
        ++generation;
        const std::string keyword = "g" + std::to_string(generation);
        std::unordered_set<Uuid> ids;
        for (const CatalogPhoto& photo : catalog.photos()) ids.insert(photo.id);
        catalog.updatePhotos(ids, [&keyword](CatalogPhoto& photo) { photo.keywords = {keyword}; });
        catalog.addPhotos({makePhoto(base + generation, generation)}, Uuid::random(), true);
        if (generation % 5 == 0) catalog.closeStore();
        if (!catalog.flush()) {
            std::fprintf(stderr, "%s\n", catalog.errorMessage().value_or("flush failed").c_str());
            return 4;
        }
        report(generation);
    }
}
