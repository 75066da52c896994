/*
 * Brings encoded pixel values into linear sRGB and builds the ICC profiles to embed.
 * encodedToWorking first asks isSrgbProfile, then either runs an lcms2 transform into a linear
 * profile from makeRgbProfile or applies the sRGB curve itself. The lookup table and both saved
 * profiles are function-local statics, built on first use and then shared by later callers.
 */
#include "platform/codecs/detail/ColorConversion.hpp"

#include "platform/codecs/detail/ExifBridge.hpp"
#include "platform/imaging/Color.hpp"

#include <lcms2.h>

#include <array>
#include <memory>
#include <mutex>

namespace quorvel::codecs::detail {
namespace {

// Takes ownership of `p` and closes it, so the caller must not use the handle afterwards. The
// first save, with a null buffer, only reports the size; the second fills the vector.
std::vector<std::uint8_t> saveProfile(cmsHPROFILE p, const char* description) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

cmsHPROFILE makeRgbProfile(const cmsCIExyYTRIPLE& primaries, bool linear) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    // sRGB curve as parametric type 4: Y = (aX + b)^g above d, cX below.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = linear ? cmsBuildGamma(nullptr, 1.0) : cmsBuildParametricToneCurve(nullptr, 4, srgb);
    // One curve serves all three channels. lcms2 copies it into the profile, so it is freed once,
    // not three times.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

constexpr cmsCIExyYTRIPLE kSrgbPrimaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kP3Primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};

}  // namespace

const float* srgbToLinear8() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = float(imaging::color::srgbDecode(i / 255.0));
        return t;
    }();
    return table.data();
}

bool isSrgbProfile(std::span<const std::uint8_t> icc) {
    if (icc.empty()) return true;
    const auto name = iccDescription(icc);
    // A prefix test, so "sRGB IEC61966-2.1" matches. A profile without a readable description does
    // not, and goes through lcms2.
    return name && (name->rfind("sRGB", 0) == 0);
}

void encodedToWorking(float* pixels, std::size_t count, int channels, std::span<const std::uint8_t> icc) {
    cmsHPROFILE in = isSrgbProfile(icc) ? nullptr : cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    if (in && cmsGetColorSpace(in) != cmsSigRgbData) {
        cmsCloseProfile(in);
        in = nullptr;
    }
    if (in) {
        cmsHPROFILE out = makeRgbProfile(kSrgbPrimaries, true);
        const cmsUInt32Number format = channels == 4 ? TYPE_RGBA_FLT : TYPE_RGB_FLT;
        cmsHTRANSFORM t = cmsCreateTransform(in, format, out, format, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
        cmsCloseProfile(out);
        cmsCloseProfile(in);
        if (t) {
            cmsDoTransform(t, pixels, pixels, cmsUInt32Number(count));
            cmsDeleteTransform(t);
            return;
        }
    }
    // Also reached when the profile cannot be opened or the transform cannot be created. The
    // stride is `channels`, but only the first three are decoded, which leaves alpha alone.
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            float& v = pixels[i * channels + c];
            v = float(imaging::color::srgbDecode(v));
        }
}

const std::vector<std::uint8_t>& srgbProfile() {
    static const std::vector<std::uint8_t> bytes = saveProfile(makeRgbProfile(kSrgbPrimaries, false), "sRGB IEC61966-2.1");
    return bytes;
}

const std::vector<std::uint8_t>& displayP3Profile() {
    static const std::vector<std::uint8_t> bytes = saveProfile(makeRgbProfile(kP3Primaries, false), "Display P3");
    return bytes;
}

}  // namespace quorvel::codecs::detail
