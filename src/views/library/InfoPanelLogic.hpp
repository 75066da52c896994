#pragma once
// What the info panel's frame and header show for the active photo: the empty state, the
// print's aspect, the format badge, the virtual-copy line, the metadata rows in order, the
// file's path with the home folder as "~", and the states of its two buttons. Pure over the
// photo's record, its missing state and the home folder; the capture texts come from the
// catalog's PhotoInfo helpers unchanged. Values are plain text, never markup.
#include <QString>

#include <optional>
#include <vector>

#include "catalog/CatalogPhoto.hpp"

namespace quorvel {

struct InfoPanelRow {
    QString title;
    QString value;
    bool monospaced = false;

    bool operator==(const InfoPanelRow&) const = default;
};

struct InfoPanelLogic {
    // `photo` absent: the empty state. `home` is the user's home folder.
    InfoPanelLogic(const std::optional<CatalogPhoto>& photo, bool isMissing, const QString& home);

    bool empty = true;  // "Select a photo"
    double aspect = 4.0 / 3.0;  // width / height, 0.62 ... 1.8
    QString filename;
    QString badge;             // "RAW", the upper-case extension, or empty
    bool badgeAmber = false;   // amber for RAW, else muted
    QString copyLine;          // "Virtual Copy · <name>"; empty: no line
    std::vector<InfoPanelRow> rows;
    QString path;              // the home folder shown as "~"
    QString fullPath;          // the path's help text
    bool pathAmber = false;    // the original is missing
    bool revealEnabled = false;
    bool relinkShown = false;
};

// The "Captured" text: the user's locale's medium date and short time, in the local zone.
QString infoCapturedText(Date date);
// The "File Size" text: SI units in the user's locale ("24.53 MB").
QString infoFileSizeText(std::int64_t bytes);

}  // namespace quorvel
