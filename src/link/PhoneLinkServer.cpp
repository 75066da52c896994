/*
 * Supplies the accepted original extensions; matching is exact, so ".jpg" or "JPG" misses.
 */
#include "link/PhoneLinkServer.hpp"

namespace quorvel {

const std::set<std::string, std::less<>>& PhoneLinkServer::acceptedExtensions() {
    static const std::set<std::string, std::less<>> extensions{"dng", "heic", "heif", "jpg", "jpeg"};
    return extensions;
}

}  // namespace quorvel
