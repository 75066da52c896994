#pragma once
// What a drop on the main window imports: the local file locations it carries, in drop
// order. A drop with no URLs but text is read as file URLs, one per line. Web addresses, text
// that is no URL and empty drops add nothing; whether a location exists is the import's
// business.
#include <QList>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <vector>

namespace quorvel {

std::vector<std::filesystem::path> dropImportLocations(const QList<QUrl>& urls, const QString& text);

}  // namespace quorvel
