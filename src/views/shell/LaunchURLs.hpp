#pragma once
// Links handed to the program: the loose launch arguments that are URLs (a scheme, then ":"),
// in order. Other loose words (file names, stray text) are not links and are dropped; links of
// any scheme are kept, so the model reports the ones it cannot read.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

bool looksLikeURL(std::string_view argument);
std::vector<std::string> launchURLs(const std::vector<std::string>& looseArguments);

}  // namespace quorvel
