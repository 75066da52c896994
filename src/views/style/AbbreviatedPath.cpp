/*
 * Shortens a path by comparing strings only, so neither path has to exist; the one-argument
 * overload passes Qt's home path to the other one.
 */
#include "views/style/AbbreviatedPath.hpp"

#include <QDir>

namespace quorvel {

QString abbreviatingWithTilde(const QString& path, const QString& home) {
    QString root = home;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    // Without this test an empty root would match every absolute path and turn "/usr" into
    // "~/usr".
    if (root.isEmpty() || root == QLatin1String("/")) return path;
    if (path == root) return QStringLiteral("~");
    // The index is in range: the path starts with root and, after the equality test, must be
    // longer.
    if (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/')) {
        return QLatin1Char('~') + path.mid(root.size());
    }
    return path;
}

QString abbreviatingWithTilde(const QString& path) { return abbreviatingWithTilde(path, QDir::homePath()); }

}  // namespace quorvel
