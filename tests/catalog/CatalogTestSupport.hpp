#pragma once
// Small fixtures shared by the catalog tests.
#include <cstdint>
#include <filesystem>
#include <string>

#include "catalog/CatalogFile.hpp"
#include "support/TempFolder.hpp"

namespace quorvel::testing {

// A photo with every field a value, varied by `n`, with whole-second dates so it survives
// the JSON form unchanged.
CatalogPhoto samplePhoto(int n);
// `photos` photos, two collections and two smart collections, with a last import.
CatalogFile sampleCatalog(int photos);

std::string readBytes(const std::filesystem::path& path);

// What SQLite's integrity check says of a database file ("ok" when sound, "cannot open").
std::string integrityCheck(const std::filesystem::path& database);

}  // namespace quorvel::testing
