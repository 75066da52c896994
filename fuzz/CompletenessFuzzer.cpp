// The completeness check on outside bytes, under every type a caller could pass (import
// passes the sniffed type, but a wrong guess must not crash either).
#include "FuzzSupport.hpp"

#include "catalog/ImageFileCompleteness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    const ByteSpan bytes = bytesOf(data, size);
    for (ImageType type : {ImageType::unknown, ImageType::jpeg, ImageType::png, ImageType::tiff, ImageType::dng,
                           ImageType::rawImage, ImageType::heif, ImageType::avif, ImageType::webp})
        (void)isCompleteImageFile(bytes, type);
    return 0;
}
