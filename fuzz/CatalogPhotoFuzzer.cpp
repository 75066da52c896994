// The catalog's photo record decoder on damaged rows: a photo or a JsonDecodingError,
// and a photo it accepts is saved and loaded back unchanged.
#include "FuzzSupport.hpp"

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "catalog/CatalogPhoto.hpp"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    CatalogPhoto photo;
    try {
        photo = CatalogPhoto::decode(textOf(bytesOf(data, size)));
    } catch (const JsonDecodingError&) {
        return 0;
    }
    (void)photo.duplicateKey();
    (void)photo.isEdited();

    std::string row;
    try {
        row = photo.encoded();
    } catch (const JsonEncodingError&) {
        finding("a loaded photo cannot be saved");
    }
    CatalogPhoto back;
    try {
        back = CatalogPhoto::decode(row);
    } catch (const JsonDecodingError&) {
        finding("a saved photo is refused when loaded");
    }
    if (!(back == photo)) finding("a photo changes between saving and loading");
    return 0;
}
