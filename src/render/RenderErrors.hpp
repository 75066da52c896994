#pragma once
// The renderer's failures, each with the one sentence the user sees. Every stage that can
// fail throws one of these two types; the sentences live in RenderErrors.cpp and nowhere else.
#include <stdexcept>
#include <string>
#include <utility>

namespace quorvel {

enum class RenderErrorKind {
    unsupportedRecipeVersion,  // carries the version
    filterFailed,              // carries the filter's name ("Look", "Exposure")
    invalidSource,
    rawUnavailable,
    invalidDimensions,
    encodingFailed,
};

class RenderError : public std::runtime_error {
public:
    // The sentence is the recipe's own (`LookRecipe::unsupportedVersionMessage`).
    static RenderError unsupportedRecipeVersion(int version, std::string message);
    static RenderError filterFailed(const std::string& name);
    static RenderError invalidSource();
    static RenderError rawUnavailable();
    static RenderError invalidDimensions();
    static RenderError encodingFailed();

    RenderErrorKind kind() const { return kind_; }
    int version() const { return version_; }                   // unsupportedRecipeVersion only
    const std::string& filterName() const { return filterName_; }  // filterFailed only

private:
    RenderError(RenderErrorKind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    RenderErrorKind kind_;
    int version_ = 0;
    std::string filterName_;
};

// A catalog photo whose original file is gone (a disk or card removed, a file deleted
// outside the program). One case; it names the photo's file.
class RenderFailure : public std::runtime_error {
public:
    static RenderFailure missingOriginal(const std::string& filename);
    const std::string& filename() const { return filename_; }

private:
    RenderFailure(const std::string& description, std::string filename)
        : std::runtime_error(description), filename_(std::move(filename)) {}
    std::string filename_;
};

namespace HealStage {

// No acceptable source patch: a stroke radius out of range, a stroke point without a
// candidate, an invalid spot built or met, or no mask. One case, one sentence.
class HealError : public std::runtime_error {
public:
    static HealError noSource();

private:
    explicit HealError(const std::string& description) : std::runtime_error(description) {}
};

}  // namespace HealStage

}  // namespace quorvel
