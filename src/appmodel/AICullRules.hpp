#pragma once
// The AI Cull's judgement of one photo: a blink or a blurry photo is rejected, which photos
// may become picks and how they rank, and what the run writes into a photo. Pure functions of
// the scores and the catalog; the run (AppModelAICull.cpp) applies them to its photos.
#include <cstddef>
#include <optional>
#include <stop_token>
#include <unordered_map>

#include "catalog/PhotoCullingScore.hpp"
#include "catalog/PhotoFlag.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class Catalog;
struct AppModelEnvironment;
struct CatalogPhoto;

namespace AICullRules {

// A photo that may become a pick, with the score it is ranked by.
struct Candidate {
    Uuid id;
    double rankScore = 0;
    bool hasAesthetics = false;
    bool operator==(const Candidate&) const = default;
};
// What the run writes into one photo: its new score, and its new flag when it gets one.
struct Result {
    PhotoCullingScore score;
    std::optional<PhotoFlag> flag;
};
using Scores = std::unordered_map<Uuid, PhotoCullingScore>;

inline constexpr double kBlinkLimit = 0.35;
inline constexpr double kBlurLimit = 20;
inline constexpr double kSharpnessOnlyLeast = 60;
inline constexpr double kSharpnessScale = 300;
inline constexpr double kSharpnessWeight = 0.2;
inline constexpr double kPickShare = 0.25;
inline constexpr double kPickScore = 0.1;
inline constexpr std::size_t kSmallRun = 3;

// Eyes measured as closed: the photo is a blink.
bool closedEyes(const PhotoCullingScore& score);
// Sharpness measured below the limit.
bool blurry(const PhotoCullingScore& score);
// Scores one photo off the main thread: nothing once `stop` is requested (TaskCancelled),
// else the scorer's score or its error.
PhotoCullingScore score(const AppModelEnvironment& environment, const CatalogPhoto& photo, std::stop_token stop);
// The photo of the run as a pick candidate, judged by its score and by its flag both as
// handed to the run and as the catalog holds it now; nothing when it may not be picked.
std::optional<Candidate> pickCandidate(const CatalogPhoto& photo, const Scores& scores, const Catalog& catalog);
// The catalog edit of the run's write: the new score, and the new flag when there is one.
void applyResult(CatalogPhoto& photo, const std::unordered_map<Uuid, Result>& results);

}  // namespace AICullRules
}  // namespace quorvel
