#pragma once
// Where the library's photo list comes from, and the key it is sorted by.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Uuid.hpp"

namespace quorvel {

class LibrarySource {
public:
    // Declaration order; it also feeds the hash.
    enum class Kind { all, lastImport, picks, fiveStar, edited, rejected, collection, smartCollection, roll, folder };

    LibrarySource() = default;
    static LibrarySource all() { return LibrarySource(Kind::all); }
    static LibrarySource lastImport() { return LibrarySource(Kind::lastImport); }
    static LibrarySource picks() { return LibrarySource(Kind::picks); }
    static LibrarySource fiveStar() { return LibrarySource(Kind::fiveStar); }
    static LibrarySource edited() { return LibrarySource(Kind::edited); }
    static LibrarySource rejected() { return LibrarySource(Kind::rejected); }
    static LibrarySource collection(const Uuid& id) { return LibrarySource(Kind::collection, id); }
    static LibrarySource smartCollection(const Uuid& id) { return LibrarySource(Kind::smartCollection, id); }
    static LibrarySource roll(const Uuid& batch) { return LibrarySource(Kind::roll, batch); }
    static LibrarySource folder(std::string path) {
        LibrarySource s(Kind::folder);
        s.path_ = std::move(path);
        return s;
    }

    Kind kind() const { return kind_; }
    // The payload of collection, smartCollection and roll; a zero id for the others.
    const Uuid& id() const { return id_; }
    // The payload of folder; empty for the others.
    const std::string& path() const { return path_; }

    // "All Photos", ..., the fixed word of a collection or roll, a folder's last component.
    std::string title() const;

    // Same case and equal payload; folder paths compare character for character.
    bool operator==(const LibrarySource& other) const {
        return kind_ == other.kind_ && id_ == other.id_ && path_ == other.path_;
    }

private:
    explicit LibrarySource(Kind kind, Uuid id = {}) : kind_(kind), id_(id) {}
    Kind kind_ = Kind::all;
    Uuid id_{};
    std::string path_;
};

enum class LibrarySort { captureDate, importDate, filename, rating };

std::string_view rawValue(LibrarySort sort);
std::optional<LibrarySort> librarySortFromRaw(std::string_view raw);
const std::vector<LibrarySort>& allLibrarySorts();

// The platform's rule: everything before the last path component ("/a/b/c.dng" -> "/a/b").
std::string deletingLastPathComponent(std::string_view path);
std::string lastPathComponent(std::string_view path);

}  // namespace quorvel

template <>
struct std::hash<quorvel::LibrarySource> {
    std::size_t operator()(const quorvel::LibrarySource& s) const noexcept;
};
