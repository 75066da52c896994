#pragma once
// The studio look of the four studio films (studioGrey, lowKey, highKey, corvane): the
// backdrop behind the person darker or lighter, less saturated and slightly soft; skin
// smoothed; a key and a fill light painted on as radial gain fields placed by the faces; eyes
// sharpened and lifted; the restyled subject composited over the restyled backdrop through
// the subject mask. Also the two vision building blocks the subject masks share.
//
// E is the image's extent, S its long side; s the strength clamped to 0...1 (not a number
// counts as 0). Stateless; nothing throws; an absent result means "keep the image".
#include "model/PhotoLook.hpp"
#include "platform/imaging/Image.hpp"
#include "platform/vision/MaskQuality.hpp"
#include "platform/vision/VisionService.hpp"
#include "render/SceneMasks.hpp"

#include <optional>
#include <vector>

namespace quorvel {

struct StudioStage {
    double backgroundStops = 0;       // EV of the backdrop at full strength
    double backgroundSaturation = 1;  // saturation of the backdrop at full strength
    double key = 1;                   // gain at the key light's centre
    double fill = 1;                  // gain far from the faces
    VisionPoint keyOffset;            // key centre from a face's centre, in face widths (y up)

    // One detected face: bounds, and the left then the right eye's rectangle when found.
    struct Face {
        Rect bounds;
        std::vector<Rect> eyes;
    };

    // The table row of a studio look; nothing for every other look.
    static std::optional<StudioStage> presets(PhotoLook look);

    // ---- Vision building blocks (shared with the subject masks) ----
    // The image moved to the origin and, when S > 1536, scaled (area) to a long side of 1536.
    static Image visionInput(const Image& image);
    // Person segmentation at `quality`, stretched onto E.
    static std::optional<Image> personMask(const VisionService& vision, const Image& image, MaskQuality quality);

    // ---- The stage ----
    // Strength 0 or less: nothing. Mask: the given one unchanged, else the accepted person
    // mask (nothing when there is none). Not at fast quality: faces and skin smoothing. Then
    // lights, eyes, backdrop (from the input: EV backgroundStops x s, saturation
    // 1 - (1 - backgroundSaturation) s, blur 0.0006 S s) and the blend through the mask.
    static std::optional<Image> apply(const VisionService& vision, const Image& image, MaskQuality quality,
                                      const std::optional<Image>& mask, const StudioStage& params,
                                      const SceneMasks::CoverageMeter& meter, double strength);
    // The same after the background blur, with the subject mask found there.
    static std::optional<Image> relight(const VisionService& vision, const Image& image, MaskQuality quality,
                                        const SceneMasks::CoverageMeter& meter, const std::optional<Image>& mask,
                                        double strength, const StudioStage& params);
    // The person mask blurred by 0.004 S, kept when its coverage c is 0.04 < c < 0.92.
    static std::optional<Image> acceptedPersonMask(const VisionService& vision, const Image& image,
                                                   MaskQuality quality, const SceneMasks::CoverageMeter& meter);
    // Faces widest first (stable), at most six, only those at least a third as wide as the
    // widest; boxes and eye rectangles in E's coordinates.
    static std::vector<Face> faces(const VisionService& vision, const Image& image);
    // Every pixel multiplied by the union (maximum) of one radial field per light box: gain
    // 1 + (key - 1) s within 0.7 box widths of the key centre, 1 + (fill - 1) s beyond 3.5.
    // Boxes: the faces' bounds, else one 0.24 W square centred across, lower edge at 0.6 H.
    static Image lights(const Image& image, const std::vector<Face>& faces, const Rect& extent, double strength,
                        const StudioStage& params);
    // image - 0.45 s (blur(0.0012 S) - blur(0.006 S)), applied through the skin weight.
    static Image smoothSkin(const Image& image, double longSide, double strength);
    // Each eye: a patch of the input around it, unsharp-masked (radius 0.02 face widths,
    // intensity 0.5 s) and lifted by 0.1 s EV, blended in through a radial weight.
    static Image enhanceEyes(const Image& image, const Face& face, double strength);
    // Strength clamped to 0...1, not a number as 0.
    static double clampedStrength(double strength);
};

}  // namespace quorvel
