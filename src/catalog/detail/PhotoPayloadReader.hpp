#pragma once
// Internal to the catalog: the read path of stored photo payloads. A SIMD JSON parser reads
// the common shape of a photo straight into the record; whatever it does not take (damage,
// rare members it does not know, documents it refuses) goes to the strict reader
// (CatalogPhoto::fromJson over the platform's parse), so every payload reads as that reader
// reads it, with the same errors. Not thread-safe: one reader per thread.
#include <memory>
#include <optional>
#include <string_view>

#include "catalog/CatalogPhoto.hpp"

namespace quorvel::catalog::detail {

class PhotoPayloadReader {
public:
    PhotoPayloadReader();
    ~PhotoPayloadReader();
    PhotoPayloadReader(const PhotoPayloadReader&) = delete;
    PhotoPayloadReader& operator=(const PhotoPayloadReader&) = delete;

    // The photo of one payload; throws JsonDecodingError exactly as the strict reader does.
    CatalogPhoto read(std::string_view payload);
    // The same, written over `photo` in place (a load reads straight into the list's own
    // records). After a throw `photo` holds a valid record of no meaning.
    void readInto(std::string_view payload, CatalogPhoto& photo);
    // The fast reading alone: nothing when the payload is not one it takes.
    std::optional<CatalogPhoto> readFast(std::string_view payload);

private:
    // False when the fast reading hands the payload over; `photo` may be partly written then.
    bool readFastInto(std::string_view payload, CatalogPhoto& photo);

    struct Parser;
    std::unique_ptr<Parser> parser_;
};

}  // namespace quorvel::catalog::detail
