/*
 * Gathers candidate URLs from the list, or from the text when the list is empty, then filters both
 * through one loop.
 */
#include "views/shell/DropImport.hpp"

#include <QStringList>

namespace quorvel {

std::vector<std::filesystem::path> dropImportLocations(const QList<QUrl>& urls, const QString& text) {
    QList<QUrl> carried = urls;
    if (carried.isEmpty()) {
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Trimming drops the "\r" of CRLF text; strict parsing makes malformed lines invalid,
            // so the loop below skips them.
            carried.append(QUrl(line.trimmed(), QUrl::StrictMode));
        }
    }
    std::vector<std::filesystem::path> locations;
    for (const QUrl& url : carried) {
        if (!url.isValid() || !url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        locations.emplace_back(path.toStdString());
    }
    return locations;
}

}  // namespace quorvel
