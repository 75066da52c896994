#include "import/ImportSource.hpp"

namespace quorvel {

ImportSource ImportSource::files(std::vector<std::filesystem::path> paths) { return ImportSource(std::move(paths)); }
ImportSource ImportSource::card(CardVolume volume) { return ImportSource(std::move(volume)); }
ImportSource ImportSource::camera(ConnectedCamera camera) { return ImportSource(std::move(camera)); }

namespace {

// The last component as a URL gives it: a folder chosen as "/a/b/" is still "b".
std::string lastComponent(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    if (p == p.root_path()) return p.string();
    return p.filename().string();
}

}  // namespace

std::string ImportSource::id() const {
    switch (kind()) {
    case Kind::files: {
        std::string out = "files:";
        bool first = true;
        for (const auto& path : filePaths()) {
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
        if (paths.size() == 1) return lastComponent(paths.front());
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
