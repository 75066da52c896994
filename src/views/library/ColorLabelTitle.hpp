#pragma once
// The titles people read for colour labels: "None", "Red", "Yellow", "Green", "Blue",
// "Purple"; one list for the library's bars and menus.
#include <string_view>

#include "catalog/ColorLabel.hpp"

namespace quorvel {

constexpr std::string_view colorLabelTitle(ColorLabel label) {
    switch (label) {
        case ColorLabel::none: return "None";
        case ColorLabel::red: return "Red";
        case ColorLabel::yellow: return "Yellow";
        case ColorLabel::green: return "Green";
        case ColorLabel::blue: return "Blue";
        case ColorLabel::purple: return "Purple";
    }
    return "None";
}

}  // namespace quorvel
