/*
 * Wraps the chosen paths, a card or a camera in one variant whose active alternative decides the
 * kind, and so which branch builds the id and the title; the alternatives have to stay in the
 * order of Kind for this.
 */
#include "import/ImportSource.hpp"

#include "platform/files/FileOperations.hpp"

namespace quorvel {

ImportSource ImportSource::files(std::vector<std::filesystem::path> paths) { return ImportSource(std::move(paths)); }
ImportSource ImportSource::card(CardVolume volume) { return ImportSource(std::move(volume)); }
ImportSource ImportSource::camera(ConnectedCamera camera) { return ImportSource(std::move(camera)); }

namespace {

// A folder chosen as "/a/b/" is still "b"; the root, which has no last component, shows as
// chosen.
std::string titleOf(const std::filesystem::path& path) {
    std::string last = lastComponent(path.native());
    return last.empty() ? path.string() : last;
}

}  // namespace

std::string ImportSource::id() const {
    switch (kind()) {
    case Kind::files: {
        std::string out = "files:";
        bool first = true;
        for (const auto& path : filePaths()) {
            // The separator goes only between paths: "/a" and "/b" give "files:/a|/b", and an
            // empty list gives just "files:".
            if (!first) out += '|';
            out += path.string();
            first = false;
        }
        return out;
    }
    case Kind::card:
        return "card:" + cardVolume().url.string();
    case Kind::camera:
        return "camera:" + connectedCamera().id;
    }
    return {};
}

std::string ImportSource::title() const {
    switch (kind()) {
    case Kind::files: {
        const auto& paths = filePaths();
        if (paths.size() == 1) return titleOf(paths.front());
        // An empty list lands here too and reads "0 items".
        return std::to_string(paths.size()) + " items";
    }
    case Kind::card:
        return cardVolume().name;
    case Kind::camera:
        return connectedCamera().name;
    }
    return {};
}

}  // namespace quorvel
