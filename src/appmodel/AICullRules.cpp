/*
 * Judges one photo at a time for a culling run. A photo's measurements come from the environment's
 * scorer, two threshold tests turn them into rejections, and the choice of candidates repeats
 * those tests before it ranks anything. No state is kept between calls, and a missing measurement
 * never causes a blink or blur rejection.
 */
#include "appmodel/AICullRules.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "appmodel/AppModelEnvironment.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel::AICullRules {

// The limit is exclusive: a value of exactly 0.35 still passes.
bool closedEyes(const PhotoCullingScore& s) { return s.eyesOpen && *s.eyesOpen < kBlinkLimit; }
bool blurry(const PhotoCullingScore& s) { return s.sharpness && *s.sharpness < kBlurLimit; }

PhotoCullingScore score(const AppModelEnvironment& environment, const CatalogPhoto& photo, std::stop_token stop) {
    throwIfCancelled(stop);
    if (!environment.scoreForCull) throw std::runtime_error("No culling scorer.");
    return environment.scoreForCull(std::filesystem::path(photo.path), stop);
}

std::optional<Candidate> pickCandidate(const CatalogPhoto& photo, const Scores& scores, const Catalog& catalog) {
    const auto it = scores.find(photo.id);
    if (it == scores.end()) return std::nullopt;
    const PhotoCullingScore& s = it->second;
    if (closedEyes(s) || blurry(s)) return std::nullopt;
    const CatalogPhoto* current = findPhoto(catalog, photo.id);
    // Both copies are checked because the flag may have changed, or the photo may have gone, since
    // the run took its copy.
    if (!current || current->flag != PhotoFlag::none || photo.flag != PhotoFlag::none) return std::nullopt;
    if (!s.aesthetics) {
        if (!s.sharpness || *s.sharpness < kSharpnessOnlyLeast) return std::nullopt;
        // This rank is on the sharpness scale, 60 or more, so hasAesthetics must tell it apart
        // from ranks built on aesthetics.
        return Candidate{.id = photo.id, .rankScore = *s.sharpness, .hasAesthetics = false};
    }
    // Without a sharpness measure the bonus is that of a moderately sharp photo.
    const double bonus =
        s.sharpness ? kSharpnessWeight * std::min(*s.sharpness / kSharpnessScale, 1.0) : kSharpnessWeight * 0.2;
    // Sharpness 150 adds 0.2 * 0.5 = 0.1, and from 300 on the bonus stays at 0.2. No measurement
    // adds 0.04, as sharpness 60 would.
    return Candidate{.id = photo.id, .rankScore = *s.aesthetics + bonus, .hasAesthetics = true};
}

void applyResult(CatalogPhoto& photo, const std::unordered_map<Uuid, Result>& results) {
    const auto it = results.find(photo.id);
    if (it == results.end()) return;
    photo.cullingScore = it->second.score;
    // Without a new flag the photo keeps the one it has.
    if (it->second.flag) photo.flag = *it->second.flag;
}

}  // namespace quorvel::AICullRules
