// JPEG decoding (libjpeg) and header reading (TurboJPEG) for decodeImage.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/codecs/detail/FormatDecoders.hpp"
#include "platform/codecs/detail/JpegError.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

using codecs::detail::JpegError;
using codecs::detail::jpegErrorExit;

// A file that ends early, or a scan whose data stops before the picture's last row (an end
// or other marker inside the coded data), is an error here, not the grey fill libjpeg would
// paint: a few hundred bytes could otherwise claim a 128-megapixel picture and cost seconds
// and gigabytes for nothing. Cameras and editors do write files that stop right after the
// coded data, without the end-of-image marker, so for a one-scan file the source running dry
// is only an error once the decoder actually needs bits that are not there (it then meets
// the end marker libjpeg puts in their place). A file of several scans is read whole before
// its first row, so there an end of data cannot be told from a missing scan.
struct JpegState;
bool jpegSourceMayEndBeforeItsMarker(j_common_ptr c);
void jpegEmitMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    const int code = c->err->msg_code;
    if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && !jpegSourceMayEndBeforeItsMarker(c))) jpegErrorExit(c);
}

// Every scan of a progressive file is a pass over the whole picture, and nothing in the
// format bounds their number; real files have about ten. The limit is TurboJPEG's own for
// hostile input.
constexpr int kMaxJpegScans = 500;

// Why a decode was stopped by our own checks rather than by libjpeg.
enum class JpegRefusal { none, oversize, tooLittleData, tooManyScans };

struct JpegState {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    jpeg_progress_mgr progress{};
    std::unique_ptr<ImageBuilder> builder;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> icc;
    JpegRefusal refusal = JpegRefusal::none;
    bool singleScan = false;  // known once the header is read
};

bool jpegSourceMayEndBeforeItsMarker(j_common_ptr c) {
    // Only the decompressor carries our state; the encoder shares the error handler.
    return c->is_decompressor && c->client_data && static_cast<const JpegState*>(c->client_data)->singleScan;
}

[[noreturn]] void refuseJpeg(JpegState& state, JpegRefusal why) {
    state.refusal = why;
    std::longjmp(state.error.jump, 1);
}

void jpegProgress(j_common_ptr c) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(c);
    if (cinfo->input_scan_number > kMaxJpegScans) refuseJpeg(*static_cast<JpegState*>(c->client_data), JpegRefusal::tooManyScans);
}

// Huffman coding spends at least one bit on every 8 x 8 block of every component, so a
// file with fewer bits than its largest component has blocks cannot hold its picture.
// Arithmetic coding may legally stop its data early, so it is left to the scan checks.
bool jpegTooShortForItsSize(const jpeg_decompress_struct& cinfo, std::size_t fileSize) {
    if (cinfo.arith_code) return false;
    std::uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks = std::max(blocks, std::uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks);
    return std::uint64_t(fileSize) * 8 < blocks;
}

}  // namespace

namespace codecs::detail {

Image decodeJpeg(std::span<const std::uint8_t> bytes, int denominator, std::vector<std::uint8_t>& icc) {
    const auto state = std::make_unique<JpegState>();
    jpeg_decompress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = jpegErrorExit;
    state->error.pub.emit_message = jpegEmitMessage;
    if (setjmp(state->error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        switch (state->refusal) {
        case JpegRefusal::oversize: fail(CodecErrorKind::invalidDimensions, "JPEG size is outside the limits");
        case JpegRefusal::tooLittleData: fail(CodecErrorKind::invalidSource, "JPEG: too little data for its size");
        case JpegRefusal::tooManyScans:
            fail(CodecErrorKind::invalidSource, "JPEG: more than " + std::to_string(kMaxJpegScans) + " scans");
        case JpegRefusal::none: break;
        }
        fail(CodecErrorKind::invalidSource, std::string("JPEG: ") + state->error.message);
    }
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = state.get();
    state->progress.progress_monitor = jpegProgress;
    cinfo.progress = &state->progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    state->singleScan = !jpeg_has_multiple_scans(&cinfo);
    if (!withinPixelLimits(cinfo.image_width, cinfo.image_height)) refuseJpeg(*state, JpegRefusal::oversize);
    // Checked before libjpeg takes its buffers, which for a claimed 128 megapixels are
    // gigabytes.
    if (jpegTooShortForItsSize(cinfo, bytes.size())) refuseJpeg(*state, JpegRefusal::tooLittleData);
    JOCTET* profile = nullptr;
    unsigned int profileSize = 0;
    if (jpeg_read_icc_profile(&cinfo, &profile, &profileSize)) {
        state->icc.assign(profile, profile + profileSize);
        std::free(profile);
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned int>(denominator);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    state->row.resize(std::size_t(width) * cinfo.output_components);
    const float* lut = codecs::detail::srgbToLinear8();
    const bool tagged = !codecs::detail::isSrgbProfile(state->icc) && !cmyk;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int r = int(cinfo.output_scanline);
        JSAMPROW rowPointer = state->row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        // The picture's buffer is taken once its first row has decoded, so a file claiming a
        // size it has no data for is refused before that memory is asked for.
        if (!state->builder) state->builder = std::make_unique<ImageBuilder>(width, height, 3);
        float* out = state->builder->scanline(r);
        const std::uint8_t* in = state->row.data();
        if (cmyk) {
            // Adobe writes CMYK inverted; this is a plain conversion without a press profile.
            for (int x = 0; x < width; ++x, in += 4)
                for (int c = 0; c < 3; ++c) out[x * 3 + c] = lut[(in[c] * in[3] + 127) / 255];
        } else if (tagged) {
            for (int i = 0; i < width * 3; ++i) out[i] = in[i] / 255.0f;
        } else {
            for (int i = 0; i < width * 3; ++i) out[i] = lut[in[i]];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    ImageBuilder builder = std::move(*state->builder);
    if (tagged) codecs::detail::encodedToWorking(builder.data(), std::size_t(width) * height, 3, state->icc);
    icc = std::move(state->icc);
    return std::move(builder).build(0, 0);
}

HeaderInfo readJpegHeader(std::span<const std::uint8_t> bytes) {
    HeaderInfo info;
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    const int rc = tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub, &cs);
    tjDestroy(tj);
    if (rc != 0) fail(CodecErrorKind::invalidSource, "JPEG: unreadable header");
    info.width = w;
    info.height = h;
    return info;
}

}  // namespace codecs::detail
}  // namespace quorvel
