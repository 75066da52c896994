/*
 * Gives library sources their titles and hash, and sort keys their stored names. The path helpers
 * work on text alone and never touch the disk; title() uses one of them for folders. The sort
 * functions share one name table, so both directions of the conversion agree.
 */
#include "appmodel/LibrarySource.hpp"

#include <array>

namespace quorvel {

namespace {

// Trailing slashes are not a component of their own, except for the root itself.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

// "/a/b/" gives "b", a path without a slash comes back whole, and an empty path stays empty.
std::string lastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    // The parent of "/a" is the root; cutting at slash 0 would leave an empty string.
    if (slash == 0) return "/";
    // Trimmed again because slashes may be doubled: "/a//b" is cut to "/a/" and then to "/a".
    return std::string(withoutTrailingSlashes(path.substr(0, slash)));
}

std::string LibrarySource::title() const {
    switch (kind_) {
        case Kind::all: return "All Photos";
        case Kind::lastImport: return "Last Import";
        case Kind::picks: return "Picks";
        case Kind::fiveStar: return "5 Stars";
        case Kind::edited: return "Edited";
        case Kind::rejected: return "Rejected";
        case Kind::collection: return "Collection";
        case Kind::smartCollection: return "Smart Collection";
        case Kind::roll: return "Roll";
        case Kind::folder: return lastPathComponent(path_);
    }
    return "";
}

namespace {
// Must follow the declaration order of LibrarySort: the enumerator's value is the index here, and
// the index is cast back when a name is read.
constexpr std::array<std::string_view, 4> kSortNames{"captureDate", "importDate", "filename", "rating"};
}

std::string_view rawValue(LibrarySort sort) { return kSortNames[static_cast<std::size_t>(sort)]; }

std::optional<LibrarySort> librarySortFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kSortNames.size(); ++i)
        if (kSortNames[i] == raw) return static_cast<LibrarySort>(i);
    // The match is exact, case included; the choice of a fallback is left to the caller.
    return std::nullopt;
}

const std::vector<LibrarySort>& allLibrarySorts() {
    static const std::vector<LibrarySort> all{LibrarySort::captureDate, LibrarySort::importDate,
                                              LibrarySort::filename, LibrarySort::rating};
    return all;
}

}  // namespace quorvel

// Mixes in the same three fields that operator== compares, so equal sources get equal hashes. A
// field added to one belongs in the other.
std::size_t std::hash<quorvel::LibrarySource>::operator()(const quorvel::LibrarySource& s) const noexcept {
    std::size_t h = static_cast<std::size_t>(s.kind());
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<quorvel::Uuid>{}(s.id()));
    mix(std::hash<std::string>{}(s.path()));
    return h;
}
