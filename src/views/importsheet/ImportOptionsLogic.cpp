/*
 * Presents the import options as values computed on demand from the sheet, its session and the app
 * model, and passes choices back to the sheet or session. Apart from its connections it keeps no
 * copy of the options, so each getter has to cope with an absent sheet, session or model. attach()
 * ties the signals of whichever session and model are current to the single changed() signal,
 * which tells bindings to read again. Looks travel to the tiles and back as text keys, made and
 * parsed by the first two functions.
 */
#include "views/importsheet/ImportOptionsLogic.hpp"

#include <QVariantMap>

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"

namespace quorvel {

// The key is the kind, then a colon and the payload where there is one. importLookFromKey() must
// accept each form written here, since a tile's key comes back through chooseLook().
std::string importLookKey(const ImportLook& look) {
    switch (look.kind()) {
        case ImportLook::Kind::natural: return "natural";
        case ImportLook::Kind::film: return "film:" + std::string(rawValue(look.filmLook()));
        case ImportLook::Kind::professional: return "professional:" + look.professionalID();
        case ImportLook::Kind::preset: return "preset:" + look.presetID().text();
    }
    return {};
}

std::optional<ImportLook> importLookFromKey(const std::string& key) {
    if (key == "natural") return ImportLook::natural();
    // Splits at the first colon only, so "professional:a:b" gives the kind "professional" and the
    // payload "a:b". A key without a colon, other than "natural", is rejected.
    const auto colon = key.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string kind = key.substr(0, colon);
    const std::string payload = key.substr(colon + 1);
    if (kind == "film") {
        if (const auto film = photoLookFromRaw(payload)) return ImportLook::film(*film);
    } else if (kind == "professional") {
        // The ID is taken as it is, without a lookup among the known presets, whereas film and
        // preset payloads must parse or the result is nullopt.
        return ImportLook::professional(payload);
    } else if (kind == "preset") {
        if (const auto id = Uuid::parse(payload)) return ImportLook::preset(*id);
    }
    return std::nullopt;
}

OriginalsState originalsState(ImportSource::Kind kind, bool copyIntoLibrary) {
    // For sources other than files, copyIntoLibrary is ignored and the text always describes
    // copying.
    if (kind != ImportSource::Kind::files) {
        return {false, "Copies into the library by capture date. The card stays untouched.",
                kind == ImportSource::Kind::card};
    }
    return {true,
            copyIntoLibrary ? "Copies into the library by capture date. Source originals stay untouched."
                            : "References originals in place. Keep their folder mounted when editing.",
            false};
}

DevelopState developState(bool makeProject, bool automaticLooks) {
    // Automatic looks count only while a project is made. With both on, the last two values are
    // false and 0.35; with makeProject off and automaticLooks on, they are true and 1.0.
    const bool inEffect = makeProject && automaticLooks;
    return {makeProject, automaticLooks, automaticLooks, !inEffect, inEffect ? 0.35 : 1.0};
}

ImportOptionsLogic::ImportOptionsLogic(QObject* parent) : QObject(parent) {}

ImportOptionsLogic::~ImportOptionsLogic() = default;

void ImportOptionsLogic::setSheet(ImportSheetLogic* sheet) {
    if (sheet_ == sheet) return;
    if (sheet_) disconnect(sheet_, nullptr, this, nullptr);
    sheet_ = sheet;
    if (sheet_) {
        connect(sheet_, &ImportSheetLogic::viewStateChanged, this, &ImportOptionsLogic::changed);
        // A new model can bring another session, so the inner connections are made afresh, not
        // just announced.
        connect(sheet_, &ImportSheetLogic::modelChanged, this, &ImportOptionsLogic::attach);
    }
    attach();
}

void ImportOptionsLogic::attach() {
    // Runs before the pointer is replaced; otherwise the old session would keep emitting through
    // this object, and attaching to the same session twice would double its signals.
    if (attachedSession_) disconnect(attachedSession_, nullptr, this, nullptr);
    attachedSession_ = sheet_ ? sheet_->sessionObject() : nullptr;
    if (attachedSession_) {
        connect(attachedSession_, &ImportSessionObject::changed, this, &ImportOptionsLogic::changed);
        connect(attachedSession_, &ImportSessionObject::lookChanged, this, &ImportOptionsLogic::changed);
    }
    // Cleared first, so that no connection to the former model is held when the sheet now has
    // none.
    collections_ = {};
    presets_ = {};
    // Collections and presets changed elsewhere while the sheet is open are read live.
    if (auto* model = sheet_ ? qobject_cast<AppModel*>(sheet_->model()) : nullptr) {
        collections_ = model->catalog().propertyDidChange.connect([this](CatalogProperty property) {
            if (property == CatalogProperty::collections) emit changed();
        });
        presets_ = model->presets().didChange.connect([this] { emit changed(); });
    }
    emit changed();
}

// Null when no album is chosen, there is no model, or the chosen ID is not in the catalog. The
// result points into the catalog's list, so it is for immediate use and must not be kept across a
// catalog change.
const PhotoCollection* ImportOptionsLogic::chosenAlbum() const {
    if (!sheet_ || !sheet_->existingAlbumID()) return nullptr;
    auto* model = qobject_cast<AppModel*>(sheet_->model());
    if (!model) return nullptr;
    const auto& all = model->catalog().collections();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const PhotoCollection& c) { return c.id == *sheet_->existingAlbumID(); });
    return found == all.end() ? nullptr : &*found;
}

QString ImportOptionsLogic::rollSection() const {
    if (!sheet_ || !sheet_->existingAlbumID()) return QStringLiteral("fields");
    // "none" covers an album ID that is set but no longer found: neither the fields for a new
    // album nor the details of an existing one apply.
    return chosenAlbum() ? QStringLiteral("album") : QStringLiteral("none");
}

QString ImportOptionsLogic::albumName() const {
    const PhotoCollection* album = chosenAlbum();
    return album ? QString::fromStdString(album->name) : QString();
}

QString ImportOptionsLogic::albumDescription() const {
    const PhotoCollection* album = chosenAlbum();
    if (!album) return {};
    return album->tripDescription ? QString::fromStdString(*album->tripDescription) : QString::fromUtf8(kNoDescription);
}

QVariantList ImportOptionsLogic::destinations() const {
    // The new-album entry comes first with an empty ID and is there even without a model. It
    // shifts the collections by one against the catalog's order, which destinationIndex() has to
    // match.
    QVariantList list{QVariantMap{{QStringLiteral("title"), QStringLiteral("New album / roll")}, {QStringLiteral("id"), QString()}}};
    auto* model = sheet_ ? qobject_cast<AppModel*>(sheet_->model()) : nullptr;
    if (!model) return list;
    for (const PhotoCollection& collection : model->catalog().collections()) {
        list.append(QVariantMap{{QStringLiteral("title"), QString::fromStdString(collection.name)},
                                {QStringLiteral("id"), QString::fromStdString(collection.id.text())}});
    }
    return list;
}

int ImportOptionsLogic::destinationIndex() const {
    if (!sheet_ || !sheet_->existingAlbumID()) return 0;
    auto* model = qobject_cast<AppModel*>(sheet_->model());
    if (!model) return -1;
    const auto& all = model->catalog().collections();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const PhotoCollection& c) { return c.id == *sheet_->existingAlbumID(); });
    // The added 1 skips the new-album entry: the third collection, at offset 2, gives index 3. A
    // chosen album that is missing gives -1, so no entry is selected.
    return found == all.end() ? -1 : static_cast<int>(found - all.begin()) + 1;
}

void ImportOptionsLogic::chooseDestination(int index) {
    if (!sheet_ || index < 0) return;
    const QVariantList list = destinations();
    if (index >= list.size()) return;
    sheet_->setExistingAlbum(list[index].toMap().value(QStringLiteral("id")).toString());
}

OriginalsState ImportOptionsLogic::originals() const {
    ImportSession* session = sheet_ ? sheet_->session() : nullptr;
    // Without a session the state is that of files referenced in place, in line with
    // originalsIndex() returning 1.
    if (!session) return originalsState(ImportSource::Kind::files, false);
    return originalsState(session->source().kind(), session->copyIntoLibrary());
}

int ImportOptionsLogic::originalsIndex() const {
    ImportSession* session = sheet_ ? sheet_->session() : nullptr;
    return session && session->copyIntoLibrary() ? 0 : 1;
}

void ImportOptionsLogic::chooseOriginals(int index) {
    ImportSession* session = sheet_ ? sheet_->session() : nullptr;
    // The picker's state is checked here as well as in the view, so a call cannot change the copy
    // setting for a source that leaves no choice.
    if (!session || !originals().pickerEnabled || index < 0 || index > 1) return;
    session->setCopyIntoLibrary(index == 0);
}

DevelopState ImportOptionsLogic::develop() const {
    if (!sheet_) return developState(true, true);
    return developState(sheet_->makeProject(), sheet_->automaticLooks());
}

QVariantList ImportOptionsLogic::tile(const QString& title, const ImportLook& look) const {
    ImportSession* session = sheet_ ? sheet_->session() : nullptr;
    // A list of one map, because += on a QVariantList then appends the tile itself. Without a
    // session no tile is selected.
    return {QVariantMap{{QStringLiteral("title"), title},
                        {QStringLiteral("key"), QString::fromStdString(importLookKey(look))},
                        {QStringLiteral("selected"), session && session->look() == look}}};
}

QVariantList ImportOptionsLogic::filmTiles() const {
    QVariantList tiles = tile(QStringLiteral("Natural"), ImportLook::natural());
    for (const PhotoLook film : currentFilms()) {
        // Natural already has the first tile, made with its own look kind, so the film value of
        // that name would show it twice.
        if (film == PhotoLook::natural || film == PhotoLook::auto_) continue;
        tiles += tile(QString::fromUtf8(displayName(film).data(), static_cast<qsizetype>(displayName(film).size())),
                      ImportLook::film(film));
    }
    return tiles;
}

QVariantList ImportOptionsLogic::presetTiles() const {
    QVariantList tiles;
    // These presets need no model, so they are listed even before a sheet is set; the user's own
    // follow once a model is there.
    for (const ProfessionalPreset& preset : ProfessionalPreset::all()) {
        tiles += tile(QString::fromStdString(preset.name), ImportLook::professional(preset.id));
    }
    auto* model = sheet_ ? qobject_cast<AppModel*>(sheet_->model()) : nullptr;
    if (model) {
        for (const UserPreset& preset : model->presets().presets()) {
            tiles += tile(QString::fromStdString(preset.name), ImportLook::preset(preset.id));
        }
    }
    return tiles;
}

void ImportOptionsLogic::chooseLook(const QString& key) {
    ImportSession* session = sheet_ ? sheet_->session() : nullptr;
    if (!session || !develop().chooserEnabled) return;
    // An unreadable key is ignored, and choosing the look already set does not call setLook()
    // again.
    if (const auto look = importLookFromKey(key.toStdString()); look && !(session->look() == *look)) session->setLook(*look);
}

}  // namespace quorvel
