/*
 * Looks symbol names up in a constant table and hands back a glyph code with its turn in degrees.
 * SymbolMap::glyph is the one search; the two singleton methods convert a QString, call it
 * separately, and turn a miss into a plain value QML can use. The name list comes from the same
 * table, so every listed name is one the lookup finds. The table is fixed at compile time, so
 * calls need no set-up and share no changing state.
 */
#include "views/style/SymbolMap.hpp"

#include <utility>

namespace quorvel {
namespace {

// One row of the table. The lookup goes through the rows one by one, so it does not depend on
// their alphabetical order, which only helps people find a name. Two names may share a glyph, as
// "photo.stack" and "photo" could, and "arrow.left.and.right" and "arrow.left.arrow.right" do with
// 0xe8d4.
struct Entry {
    // A view of a string literal, which lives as long as the program, so the row owns nothing and
    // copies of the view stay valid.
    std::string_view name;
    // The code must fit one 16-bit unit, since the singleton builds its string from a single
    // QChar. The turn is 0 except for "triangle.fill", where 270 degrees clockwise makes the
    // right-pointing play arrow point up.
    SymbolGlyph glyph;
};

// Material Icons code points (the font's ligature names in the comments).
constexpr Entry kEntries[] = {
    {"arrow.clockwise", {0xe5d5, 0}},                // refresh
    {"arrow.down", {0xe5db, 0}},                     // arrow_downward
    {"arrow.left.and.right", {0xe8d4, 0}},           // swap_horiz
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", {0xe3e8, 0}}, // flip
    {"arrow.left.arrow.right", {0xe8d4, 0}},         // swap_horiz
    {"arrow.triangle.2.circlepath", {0xe627, 0}},    // sync
    {"arrow.up", {0xe5d8, 0}},                       // arrow_upward
    {"arrow.uturn.backward", {0xe166, 0}},            // undo
    {"bandage", {0xe3f3, 0}},                    // healing
    {"camera", {0xe412, 0}},                         // photo_camera
    {"camera.aperture", {0xe3af, 0}},            // camera
    {"camera.metering.spot", {0xe3b4, 0}},           // center_focus_strong
    {"checkmark", {0xe5ca, 0}},                      // check
    {"checkmark.circle.fill", {0xe86c, 0}},          // check_circle
    {"chevron.down", {0xe5cf, 0}},                   // expand_more
    {"chevron.left", {0xe5cb, 0}},                   // chevron_left
    {"chevron.right", {0xe5cc, 0}},                  // chevron_right
    {"chevron.up", {0xe5ce, 0}},                     // expand_less
    {"chevron.up.chevron.down", {0xe5d7, 0}},        // unfold_more
    {"circle", {0xe836, 0}},                         // radio_button_unchecked
    {"circle.dashed", {0xe3a2, 0}},              // blur_circular
    {"circle.fill", {0xe061, 0}},                    // fiber_manual_record
    {"circle.lefthalf.filled", {0xe427, 0}},     // tonality
    {"clock.arrow.circlepath", {0xe8b3, 0}},         // restore
    {"clock.arrow.trianglehead.counterclockwise.rotate.90", {0xe889, 0}},  // history
    {"cloud.sun", {0xe42d, 0}},                       // wb_cloudy
    {"cpu", {0xe322, 0}},                            // memory
    {"crop", {0xe3be, 0}},                       // crop
    {"doc.on.doc", {0xe14d, 0}},                     // content_copy
    {"eject", {0xe8fb, 0}},                          // eject
    {"ellipsis.circle", {0xe5d3, 0}},                // more_horiz
    {"exclamationmark.triangle.fill", {0xe002, 0}},  // warning
    {"eye", {0xe8f4, 0}},                             // visibility
    {"eye.slash", {0xe8f5, 0}},                       // visibility_off
    {"film", {0xe3b3, 0}},                           // camera_roll
    {"flag", {0xe16e, 0}},                           // outlined_flag
    {"flag.fill", {0xe153, 0}},                      // flag
    {"folder", {0xe2c7, 0}},                         // folder
    {"folder.badge.plus", {0xe2cc, 0}},              // create_new_folder
    {"info.circle", {0xe88f, 0}},                    // info_outline
    {"iphone", {0xe325, 0}},                         // phone_iphone
    {"iphone.and.arrow.forward", {0xe0e7, 0}},       // mobile_screen_share
    {"iphone.gen3", {0xe32c, 0}},                    // smartphone
    {"iphone.slash", {0xe201, 0}},                   // mobile_off
    {"keyboard", {0xe312, 0}},                       // keyboard
    {"link", {0xe157, 0}},                           // link
    {"link.badge.plus", {0xe178, 0}},                // add_link
    {"lock.shield", {0xe32a, 0}},                    // security
    {"macwindow.badge.plus", {0xe89e, 0}},       // open_in_new
    {"magnifyingglass", {0xe8b6, 0}},                // search
    {"paintpalette", {0xe40a, 0}},               // palette
    {"person.2", {0xe7fb, 0}},                        // people
    {"photo", {0xe410, 0}},                          // photo
    {"photo.on.rectangle", {0xe3b6, 0}},             // collections
    {"photo.on.rectangle.angled", {0xe3b6, 0}},      // collections
    {"photo.stack", {0xe413, 0}},                    // photo_library
    {"plus", {0xe145, 0}},                           // add
    {"plus.circle", {0xe148, 0}},                     // add_circle_outline
    {"plus.square.on.square", {0xe02e, 0}},          // library_add
    {"point.topleft.down.to.point.bottomright.curvepath", {0xe6e1, 0}}, // show_chart
    {"rectangle", {0xe3c3, 0}},                      // crop_landscape
    {"rectangle.grid.2x2", {0xe8f0, 0}},             // view_module
    {"rectangle.lefthalf.inset.filled", {0xe3e9, 0}}, // gradient
    {"rectangle.on.rectangle", {0xe3e0, 0}},         // filter_none
    {"rectangle.portrait.and.arrow.forward", {0xe890, 0}}, // input
    {"rectangle.split.2x1", {0xe3b9, 0}},            // compare
    {"rectangle.stack", {0xe3e0, 0}},                // filter_none
    {"rotate.left", {0xe419, 0}},                     // rotate_left
    {"rotate.right", {0xe41a, 0}},                    // rotate_right
    {"sdcard", {0xe623, 0}},                         // sd_card
    {"sidebar.right", {0xe949, 0}},                  // vertical_split
    {"slash.circle", {0xe14b, 0}},                   // block
    {"slider.horizontal.3", {0xe429, 0}},            // tune
    {"sparkle.magnifyingglass", {0xe43f, 0}},        // image_search
    {"sparkles", {0xe65f, 0}},                       // auto_awesome
    {"square", {0xe3c6, 0}},                         // crop_square
    {"square.2.layers.3d.bottom.filled", {0xe53b, 0}}, // layers
    {"square.and.arrow.down", {0xe2c4, 0}},          // file_download
    {"square.and.arrow.up", {0xe2c6, 0}},            // file_upload
    {"square.and.arrow.up.on.square", {0xe0c3, 0}},  // import_export
    {"square.grid.2x2", {0xe42a, 0}},                // view_comfy
    {"square.grid.3x3", {0xe5c3, 0}},                // apps
    {"square.split.2x1", {0xe949, 0}},               // vertical_split
    {"square.stack.3d.up", {0xe53b, 0}},         // layers
    {"star", {0xe83a, 0}},                           // star_border
    {"star.fill", {0xe838, 0}},                      // star
    {"sun.max", {0xe430, 0}},                    // wb_sunny
    {"tag", {0xe54e, 0}},                            // local_offer
    {"thermometer.medium", {0xe891, 0}},         // invert_colors
    {"trash", {0xe872, 0}},                           // delete
    {"tray.full", {0xe156, 0}},                      // inbox
    {"triangle", {0xe86b, 0}},                       // change_history
    {"triangle.fill", {0xe037, 270}},                // play_arrow, turned to point up
    {"viewfinder.circle", {0xe3b5, 0}},               // center_focus_weak
    {"wand.and.stars", {0xe663, 0}},                 // auto_fix_high
    {"xmark", {0xe5cd, 0}},                          // close
    {"xmark.circle", {0xe888, 0}},                   // highlight_off
    {"xmark.circle.fill", {0xe5c9, 0}},              // cancel
};

}  // namespace

// Compares whole names, case included, with no fallback to a shorter one: "flag.fill" has its own
// row, and "flag.other" would find nothing rather than the glyph of "flag". The search is linear
// over about a hundred short rows.
std::optional<SymbolGlyph> SymbolMap::glyph(std::string_view name) {
    for (const auto& entry : kEntries) {
        // The first match wins, so a second row with the same name would never be reached. The
        // glyph is returned by value and does not refer to the caller's string.
        if (entry.name == name) return entry.glyph;
    }
    // An empty optional keeps a missing name apart from a real glyph with no turn.
    return std::nullopt;
}

// Lists the names in table order, building a new vector on each call. The views point to the
// table's literals, so they outlive the vector; a name entered twice would be listed twice.
std::vector<std::string_view> SymbolMap::names() {
    std::vector<std::string_view> all;
    for (const auto& entry : kEntries) all.push_back(entry.name);
    return all;
}

QString SymbolsSingleton::glyph(const QString& name) const {
    // The temporary UTF-8 string lives until the end of this statement, which is long enough for
    // the view passed to the lookup because the result holds only numbers.
    const auto found = SymbolMap::glyph(name.toStdString());
    // The result is a one-character string to be drawn in the icon font: "plus" gives the
    // character U+E145. In another font these private-use codes have no agreed shape.
    return found ? QString(QChar(found->codepoint)) : QString();
}

// Searches again on its own, so the caller needs both calls with the same name: "triangle.fill"
// gives U+E037 from glyph and 270 from here.
int SymbolsSingleton::rotation(const QString& name) const {
    const auto found = SymbolMap::glyph(name.toStdString());
    // Zero stands both for an upright glyph and for an unknown name; only the empty string from
    // glyph tells the two apart.
    return found ? found->rotation : 0;
}

}  // namespace quorvel
