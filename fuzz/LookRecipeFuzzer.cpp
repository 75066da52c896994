// The look recipe decoder on outside JSON text (catalog rows, handoff and phone recipes):
// it gives a recipe or a JsonDecodingError, and whatever it accepts writes back and reads
// back unchanged.
#include "FuzzSupport.hpp"

#include "model/LookRecipe.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

#include <functional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    LookRecipe recipe;
    try {
        recipe = LookRecipe::decode(textOf(bytesOf(data, size)));
    } catch (const JsonDecodingError&) {
        return 0;
    }
    // The derived values the renderer reads from a recipe.
    (void)std::hash<LookRecipe>{}(recipe);
    (void)recipe.filmTexture();
    (void)recipe.unsupportedVersionMessage();
    (void)recipe.resolvedAdjustments().cubeKey().isIdentity();

    std::string text;
    try {
        text = recipe.encoded();
    } catch (const JsonEncodingError&) {
        finding("a decoded recipe cannot be written back");
    }
    LookRecipe back;
    try {
        back = LookRecipe::decode(text);
    } catch (const JsonDecodingError&) {
        finding("a written recipe is refused when read back");
    }
    if (!(back == recipe)) finding("a recipe changes between writing and reading");
    return 0;
}
