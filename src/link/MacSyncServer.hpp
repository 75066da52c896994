#pragma once
// The listening end of the phone link. For now only what the handoff store shares with it:
// the kinds of original the link and the handoff folder take in.
#include <functional>
#include <set>
#include <string>

namespace quorvel {

class MacSyncServer {
public:
    // "dng", "heic", "heif", "jpg", "jpeg": lower case, so a file's extension is lower-cased
    // before the lookup. Made once, on first use.
    static const std::set<std::string, std::less<>>& acceptedExtensions();
};

}  // namespace quorvel
