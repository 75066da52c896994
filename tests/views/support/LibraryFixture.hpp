#pragma once
// A library folder filled through the real Catalog: N photos with chosen fields, tiny
// thumbnails where asked, and originals that exist or are missing. Written, closed and left
// for a model to open.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "support/TempFolder.hpp"

namespace quorvel::testing {

struct LibraryFixtureOptions {
    int photos = 0;
    // Adjusts photo i before it is added (ratings, labels, names, dates ...).
    std::function<void(int index, CatalogPhoto&)> fields;
    // Writes a tiny thumbnail for every photo.
    bool thumbnails = false;
    // Photo i's thumbnail file (JPEG bytes) instead of the tiny one; empty keeps the tiny one.
    std::function<std::string(int index)> thumbnail;
    // Photo i's original file (JPEG bytes) instead of the tiny one, as with `thumbnail`.
    std::function<std::string(int index)> original;
    // Photo i's original exists on disk unless this says it is missing.
    std::function<bool(int index)> originalMissing;
};

// A picture of that size, white with one black disc at its centre whose diameter is 70% of the
// shorter side, as JPEG: a panorama or a portrait whose shape a test can measure.
std::string discJpeg(int width, int height);

class LibraryFixture {
public:
    explicit LibraryFixture(LibraryFixtureOptions options = {});
    const std::filesystem::path& libraryFolder() const { return libraryFolder_; }
    const std::vector<CatalogPhoto>& photos() const { return photos_; }
    const std::filesystem::path& root() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::filesystem::path libraryFolder_;
    std::vector<CatalogPhoto> photos_;
};

}  // namespace quorvel::testing
