#pragma once
// A renderer for tests that mean "no portrait steps and no local masks": every step gives
// its image back unchanged, so apertures, studio looks and masks render as nothing. Tests
// of the program's own stages use LookRenderer::makeProduction instead. The classes are
// open so that a test can override the one step it watches.
#include "render/LookRenderer.hpp"

#include <memory>

namespace quorvel::testing {

class PassThroughPortraitStages : public PortraitStages {
public:
    std::optional<Image> studio(const Image&, PhotoLook, double, bool, const PortraitSubject* = nullptr) const override {
        return std::nullopt;
    }
    Image depthOfField(const Image& image, const LookRecipe&, const DepthMattes&, bool,
                       const PortraitSubject* = nullptr) const override {
        return image;
    }
    Image lookPreview(const Image& image, const LookRecipe&, const PortraitSubject* = nullptr) const override {
        return image;
    }
    void purge() const override {}
};

class PassThroughLocalMasks : public LocalMaskStage {
public:
    Image apply(const Image& image, std::span<const UserMask>, const CapturedPhoto&, const LookRecipe&,
                const std::function<Image()>&) const override {
        return image;
    }
    void purge() const override {}
};

// `rawDecoder` null: the renderer's own LibRaw decoder.
inline LookRenderer passThroughRenderer(std::shared_ptr<RawDecoder> rawDecoder = nullptr) {
    return LookRenderer(std::make_shared<PassThroughPortraitStages>(), std::make_shared<PassThroughLocalMasks>(),
                        std::move(rawDecoder));
}

inline std::shared_ptr<LookRenderer> makePassThroughRenderer(std::shared_ptr<RawDecoder> rawDecoder = nullptr) {
    return std::make_shared<LookRenderer>(std::make_shared<PassThroughPortraitStages>(),
                                          std::make_shared<PassThroughLocalMasks>(), std::move(rawDecoder));
}

}  // namespace quorvel::testing
