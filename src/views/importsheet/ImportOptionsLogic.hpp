#pragma once
// What the import sheet's options column shows: the roll section (name fields, the chosen
// album's name and description, or neither), the destination items, the originals picker
// and its explanation, the automatic-looks card and the look tiles. It reads the sheet's
// roll fields, the session's settings, the library's collections and the user presets live,
// and writes choices back; QML never builds an ImportLook, it hands back a tile's key.
//
// A tile's key is a stable text form of its ImportLook: "natural", "film:<raw value>",
// "professional:<id>", "preset:<UUID>".
//
// Threading: main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

#include "import/ImportLook.hpp"
#include "import/ImportSource.hpp"
#include "catalog/PhotoCollection.hpp"
#include "platform/concurrency/Signal.hpp"
#include "views/importsheet/ImportSheetLogic.hpp"

namespace quorvel {

// The key of a look, and the look of a key (nothing for a key that names no look form).
std::string importLookKey(const ImportLook& look);
std::optional<ImportLook> importLookFromKey(const std::string& key);

// The originals section for a source kind and the session's copy setting.
struct OriginalsState {
    bool pickerEnabled = true;
    std::string explanation;
    bool ejectShown = false;
    bool operator==(const OriginalsState&) const = default;
};
OriginalsState originalsState(ImportSource::Kind kind, bool copyIntoLibrary);

// The develop section for the sheet's two switches.
struct DevelopState {
    bool cardShown = true;
    bool cardTextShown = true;
    bool cardAmberBorder = true;  // else the hairline
    bool chooserEnabled = false;
    double chooserOpacity = 0.35;
    bool operator==(const DevelopState&) const = default;
};
DevelopState developState(bool makeProject, bool automaticLooks);

class ImportOptionsLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::ImportSheetLogic* sheet READ sheet WRITE setSheet NOTIFY changed)
    // "fields", "album" or "none" (the roll section below its checkbox, while it is on).
    Q_PROPERTY(QString rollSection READ rollSection NOTIFY changed)
    Q_PROPERTY(QString albumName READ albumName NOTIFY changed)
    Q_PROPERTY(QString albumDescription READ albumDescription NOTIFY changed)
    // {title, id}: "New album / roll" with "", then the collections in catalog order.
    Q_PROPERTY(QVariantList destinations READ destinations NOTIFY changed)
    // The chosen destination's row; -1 for a chosen album that no longer exists.
    Q_PROPERTY(int destinationIndex READ destinationIndex NOTIFY changed)
    Q_PROPERTY(bool originalsEnabled READ originalsEnabled NOTIFY changed)
    // 0 "Copy into library", 1 "Add in place".
    Q_PROPERTY(int originalsIndex READ originalsIndex NOTIFY changed)
    Q_PROPERTY(QString originalsExplanation READ originalsExplanation NOTIFY changed)
    Q_PROPERTY(bool ejectShown READ ejectShown NOTIFY changed)
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY changed)
    Q_PROPERTY(bool cardTextShown READ cardTextShown NOTIFY changed)
    Q_PROPERTY(bool cardAmberBorder READ cardAmberBorder NOTIFY changed)
    Q_PROPERTY(bool chooserEnabled READ chooserEnabled NOTIFY changed)
    Q_PROPERTY(double chooserOpacity READ chooserOpacity NOTIFY changed)
    // {title, key, selected}: "Natural" and the films; the built-in then the user presets.
    Q_PROPERTY(QVariantList filmTiles READ filmTiles NOTIFY changed)
    Q_PROPERTY(QVariantList presetTiles READ presetTiles NOTIFY changed)

public:
    static constexpr const char* kNoDescription =
        "No roll description. Looks will use each photo's light and subjects.";

    explicit ImportOptionsLogic(QObject* parent = nullptr);
    ~ImportOptionsLogic() override;

    ImportSheetLogic* sheet() const { return sheet_.data(); }
    void setSheet(ImportSheetLogic* sheet);

    QString rollSection() const;
    QString albumName() const;
    QString albumDescription() const;
    QVariantList destinations() const;
    int destinationIndex() const;
    bool originalsEnabled() const { return originals().pickerEnabled; }
    int originalsIndex() const;
    QString originalsExplanation() const { return QString::fromStdString(originals().explanation); }
    bool ejectShown() const { return originals().ejectShown; }
    bool cardShown() const { return develop().cardShown; }
    bool cardTextShown() const { return develop().cardTextShown; }
    bool cardAmberBorder() const { return develop().cardAmberBorder; }
    bool chooserEnabled() const { return develop().chooserEnabled; }
    double chooserOpacity() const { return develop().chooserOpacity; }
    QVariantList filmTiles() const;
    QVariantList presetTiles() const;

    // The destination picker's row.
    Q_INVOKABLE void chooseDestination(int index);
    // The originals picker's segment.
    Q_INVOKABLE void chooseOriginals(int index);
    // A tile's click; a key that names no look changes nothing.
    Q_INVOKABLE void chooseLook(const QString& key);

signals:
    void changed();

private:
    void attach();
    const PhotoCollection* chosenAlbum() const;
    OriginalsState originals() const;
    DevelopState develop() const;
    QVariantList tile(const QString& title, const ImportLook& look) const;

    QPointer<ImportSheetLogic> sheet_;
    QPointer<ImportSessionObject> attachedSession_;
    Connection collections_;
    Connection presets_;
};

}  // namespace quorvel
