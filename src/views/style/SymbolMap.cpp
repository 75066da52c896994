#include "views/style/SymbolMap.hpp"

#include <array>
#include <utility>

namespace quorvel {
namespace {

struct Entry {
    std::string_view name;
    SymbolGlyph glyph;
};

// Material Icons code points (the font's ligature names in the comments).
constexpr std::array<Entry, 44> kEntries{{
    {"arrow.down", {0xe5db, 0}},                     // arrow_downward
    {"arrow.left.and.right", {0xe8d4, 0}},           // swap_horiz
    {"arrow.left.arrow.right", {0xe8d4, 0}},         // swap_horiz
    {"arrow.triangle.2.circlepath", {0xe627, 0}},    // sync
    {"arrow.up", {0xe5d8, 0}},                       // arrow_upward
    {"camera.metering.spot", {0xe3b4, 0}},           // center_focus_strong
    {"chevron.left", {0xe5cb, 0}},                   // chevron_left
    {"chevron.right", {0xe5cc, 0}},                  // chevron_right
    {"circle.fill", {0xe061, 0}},                    // fiber_manual_record
    {"clock.arrow.trianglehead.counterclockwise.rotate.90", {0xe889, 0}},  // history
    {"cpu", {0xe322, 0}},                            // memory
    {"doc.on.doc", {0xe14d, 0}},                     // content_copy
    {"ellipsis.circle", {0xe5d3, 0}},                // more_horiz
    {"exclamationmark.triangle.fill", {0xe002, 0}},  // warning
    {"flag", {0xe16e, 0}},                           // outlined_flag
    {"flag.fill", {0xe153, 0}},                      // flag
    {"folder", {0xe2c7, 0}},                         // folder
    {"info.circle", {0xe88f, 0}},                    // info_outline
    {"keyboard", {0xe312, 0}},                       // keyboard
    {"link", {0xe157, 0}},                           // link
    {"link.badge.plus", {0xe178, 0}},                // add_link
    {"lock.shield", {0xe32a, 0}},                    // security
    {"magnifyingglass", {0xe8b6, 0}},                // search
    {"photo", {0xe410, 0}},                          // photo
    {"photo.stack", {0xe413, 0}},                    // photo_library
    {"rectangle.grid.2x2", {0xe8f0, 0}},             // view_module
    {"rectangle.split.2x1", {0xe3b9, 0}},            // compare
    {"sidebar.right", {0xe949, 0}},                  // vertical_split
    {"slash.circle", {0xe14b, 0}},                   // block
    {"slider.horizontal.3", {0xe429, 0}},            // tune
    {"sparkles", {0xe65f, 0}},                       // auto_awesome
    {"square", {0xe3c6, 0}},                         // crop_square
    {"square.and.arrow.down", {0xe2c4, 0}},          // file_download
    {"square.and.arrow.up", {0xe2c6, 0}},            // file_upload
    {"square.grid.2x2", {0xe42a, 0}},                // view_comfy
    {"square.grid.3x3", {0xe5c3, 0}},                // apps
    {"star", {0xe83a, 0}},                           // star_border
    {"star.fill", {0xe838, 0}},                      // star
    {"tag", {0xe54e, 0}},                            // local_offer
    {"triangle", {0xe86b, 0}},                       // change_history
    {"triangle.fill", {0xe037, 270}},                // play_arrow, turned to point up
    {"wand.and.stars", {0xe663, 0}},                 // auto_fix_high
    {"xmark", {0xe5cd, 0}},                          // close
    {"xmark.circle.fill", {0xe5c9, 0}},              // cancel
}};

}  // namespace

std::optional<SymbolGlyph> SymbolMap::glyph(std::string_view name) {
    for (const auto& entry : kEntries) {
        if (entry.name == name) return entry.glyph;
    }
    return std::nullopt;
}

std::vector<std::string_view> SymbolMap::names() {
    std::vector<std::string_view> all;
    for (const auto& entry : kEntries) all.push_back(entry.name);
    return all;
}

QString SymbolsSingleton::glyph(const QString& name) const {
    const auto found = SymbolMap::glyph(name.toStdString());
    return found ? QString(QChar(found->codepoint)) : QString();
}

int SymbolsSingleton::rotation(const QString& name) const {
    const auto found = SymbolMap::glyph(name.toStdString());
    return found ? found->rotation : 0;
}

}  // namespace quorvel
