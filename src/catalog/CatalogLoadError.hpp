#pragma once
// Why a loaded catalog was refused before anything was installed.
#include <stdexcept>
#include <string>

namespace quorvel {

class CatalogLoadError : public std::runtime_error {
public:
    enum class Kind { unsupportedVersion, duplicatePhotoIDs };

    static CatalogLoadError unsupportedVersion(int version);
    static CatalogLoadError duplicatePhotoIDs();

    Kind kind() const { return kind_; }
    // The version of an unsupported catalog; 0 otherwise.
    int version() const { return version_; }
    // The text shown to people; the same as what().
    std::string errorDescription() const { return what(); }

private:
    CatalogLoadError(Kind kind, int version, const std::string& text)
        : std::runtime_error(text), kind_(kind), version_(version) {}

    Kind kind_;
    int version_;
};

}  // namespace quorvel
