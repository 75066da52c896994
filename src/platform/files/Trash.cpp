/*
 * Passes a path to GIO's trash call and turns a failure into an errno-based error code, so callers
 * can compare with std::errc.
 */
#include "platform/files/Trash.hpp"

#include "platform/files/FileResult.hpp"

#include <cerrno>
#include <gio/gio.h>

namespace quorvel {

std::error_code moveToTrash(const std::filesystem::path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved) return {};
    // The switch reads codes of the G_IO_ERROR domain alone; other domains number theirs
    // differently, so they stay EIO.
    int code = EIO;
    if (error && error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_NOT_FOUND: code = ENOENT; break;
            case G_IO_ERROR_NOT_SUPPORTED: code = ENOTSUP; break;
            case G_IO_ERROR_PERMISSION_DENIED: code = EACCES; break;
            default: break;
        }
    }
    if (error) g_error_free(error);
    return errnoCode(code);
}

}  // namespace quorvel
