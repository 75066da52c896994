// Preset file import on outside bytes: presets or a TransferError, and the presets it
// accepts export and import again with the same names, looks and adjustments.
#include "FuzzSupport.hpp"

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "model/PresetTransfer.hpp"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    using PresetTransfer::TransferError;
    std::vector<UserPreset> presets;
    try {
        // Only TransferError counts as a refusal. Another exception type leaves the function
        // uncaught, and the fuzzer records it as a crash.
        presets = PresetTransfer::importPresets(textOf(bytesOf(data, size)));
    } catch (const TransferError&) {
        return 0;
    }
    (void)PresetTransfer::fileName(presets);

    std::string file;
    try {
        file = PresetTransfer::exportData(presets);
    } catch (const JsonEncodingError&) {
        finding("imported presets cannot be exported");
    }
    std::vector<UserPreset> back;
    try {
        // Reads the text just written, not the input, so a file that spells the same presets
        // differently is no finding.
        back = PresetTransfer::importPresets(file);
    } catch (const TransferError&) {
        finding("an exported preset file is refused");
    }
    // The counts are compared first because the loop below uses positions of back to index
    // presets.
    if (back.size() != presets.size()) finding("a preset file changes its preset count on the way");
    for (std::size_t i = 0; i < back.size(); ++i) {
        const UserPreset& a = presets[i];
        const UserPreset& b = back[i];
        // Just these five fields are compared; a difference in another part of a preset would pass
        // unnoticed here.
        if (a.name != b.name || a.look != b.look || a.strength != b.strength || a.exposure != b.exposure ||
            a.adjustments != b.adjustments)
            finding("a preset changes between export and import");
    }
    return 0;
}
