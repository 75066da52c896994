#pragma once
// Small fixtures shared by the catalog tests.
#include <cstdint>
#include <filesystem>
#include <string>

#include "catalog/CatalogFile.hpp"

namespace quorvel::testing {

// A photo with every field a value, varied by `n`, with whole-second dates so it survives
// the JSON form unchanged.
CatalogPhoto samplePhoto(int n);
// `photos` photos, two collections and two smart collections, with a last import.
CatalogFile sampleCatalog(int photos);

// A fresh empty folder under the system temp folder, removed when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string readBytes(const std::filesystem::path& path);

}  // namespace quorvel::testing
