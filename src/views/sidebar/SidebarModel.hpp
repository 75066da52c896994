#pragma once
// The library sidebar as one list model: every row of its sections in order (Library, Smart
// Collections, Rolls, Collections, Folders, Devices), its own view state (the rolls toggle,
// the rename field, the "New Smart Collection" alert) and every operation its rows start.
// The QML list only lays the rows out and forwards clicks, drops and menu choices here.
//
// Rules:
// - The rows are derived anew on every change of the application model, its sidebar
//   summaries or the view state; a change inserts, removes, moves and updates rows by key and
//   never resets the model, so an open name field and a hovered row survive it.
// - The list selection follows AppModel::source, except that no row is selected while To
//   Cull is active (the To Cull row then draws the highlight itself).
// - Every change goes through the application model or the catalog. Main thread only.
//
//   SidebarModel sidebar;
//   sidebar.setModel(&appModel);
//   sidebar.choose(sidebar.rowOf("library/picks"));   // shows the picks
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/LibrarySource.hpp"
#include "appmodel/Roll.hpp"
#include "catalog/LibraryFilter.hpp"
#include "import/CardVolume.hpp"
#include "import/ConnectedCamera.hpp"
#include "platform/base/Uuid.hpp"
#include "views/sidebar/SidebarDevicesLogic.hpp"
#include "views/sidebar/SidebarRow.hpp"

namespace quorvel {

// The entries of a row's context menu, in order.
enum class SidebarMenuAction { addSelectedPhotos, rename, deleteCollection, deleteSmartCollection, revealFolder, relinkFolder };

struct SidebarMenuEntry {
    SidebarMenuAction action;
    std::string title;
    bool enabled = true;
    bool destructive = false;
    // A divider comes before this entry.
    bool dividerBefore = false;
    bool operator==(const SidebarMenuEntry&) const = default;
};

class SidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool isToCullActive READ isToCullActive NOTIFY stateChanged)
    Q_PROPERTY(bool showAllRolls READ showAllRolls NOTIFY stateChanged)
    Q_PROPERTY(QString renaming READ renamingText NOTIFY stateChanged)
    Q_PROPERTY(QString newName READ newNameText WRITE setNewNameText NOTIFY stateChanged)
    Q_PROPERTY(bool showingNewSmartCollection READ showingNewSmartCollection NOTIFY stateChanged)
    Q_PROPERTY(QString smartCollectionName READ smartCollectionNameText WRITE setSmartCollectionNameText NOTIFY
                   stateChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        SymbolRole,
        BadgeRole,
        SelectedRole,
        EnabledRole,
        HelpRole,
        MarkedRole,
        ActionRole,
        ActionHelpRole,
        ActionNameRole,
        TargetRole,
    };

    // Rolls shown before the user asks for all of them.
    static constexpr std::size_t kCollapsedRolls = 8;

    explicit SidebarModel(QObject* parent = nullptr);
    ~SidebarModel() override;

    AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    QObject* modelObject() const;
    void setModelObject(QObject* model);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<SidebarRow>& rows() const { return rows_; }
    // The row with that key; -1 when none has it.
    Q_INVOKABLE int rowOf(const QString& key) const;

    // ---- Derived state ---------------------------------------------------------------------
    // Source `all`, the flag filter asking for unflagged photos and unrated-only on.
    bool isToCullActive() const;
    // The list's selected value: none while To Cull is active, else the model's source.
    std::optional<LibrarySource> listSelection() const;
    // The rolls shown: all of them when asked for or when there are at most eight.
    std::vector<Roll> displayedRolls() const;
    // The folders (a photo's path without its last component) of the missing photos.
    std::set<std::string> missingFolderPaths() const;
    // The Library section's rows after its header: each fixed source with its count in
    // `counts` (5 Stars and Edited fall back to their own figures, the others to no badge)
    // and the To Cull row.
    static std::vector<SidebarRow> libraryRows(const SourceCounts& counts, int toCullCount, int fiveStarCount,
                                               int editedCount);
    // The name "New Smart Collection" suggests for this filter.
    static std::string suggestedSmartCollectionName(const LibraryFilter& filter);

    // ---- View state ------------------------------------------------------------------------
    bool showAllRolls() const { return showAllRolls_; }
    const std::optional<Uuid>& renaming() const { return renaming_; }
    const std::string& newName() const { return newName_; }
    void setNewName(std::string name);
    bool showingNewSmartCollection() const { return showingNewSmartCollection_; }
    const std::string& smartCollectionName() const { return smartCollectionName_; }
    void setSmartCollectionName(std::string name);

    // ---- Library, To Cull, rolls -------------------------------------------------------------
    // A click on a row: a selectable row becomes the list selection; the To Cull row, the
    // rolls toggle and the device rows run their action; other rows do nothing.
    Q_INVOKABLE void choose(int row);
    // The list reports a new selected value (none: nothing happens).
    void select(const std::optional<LibrarySource>& value);
    // The unflagged, unrated photos of the whole library, in the library workspace.
    Q_INVOKABLE void showToCull();
    Q_INVOKABLE void toggleAllRolls();
    // The button at a row's end: a header's plus, a card's eject.
    Q_INVOKABLE void runAction(int row);

    // ---- Smart collections -------------------------------------------------------------------
    // Opens the alert with the name suggested by the current filter.
    Q_INVOKABLE void beginNewSmartCollection();
    // "Save": the current filter under the trimmed name ("Smart Collection" when blank), shown
    // in the library.
    Q_INVOKABLE void saveSmartCollection();
    Q_INVOKABLE void cancelNewSmartCollection();
    void deleteSmartCollection(const Uuid& id);

    // ---- Collections -------------------------------------------------------------------------
    // A collection of the targets (only when something is selected) named "New Collection",
    // its row in rename mode.
    Q_INVOKABLE void newCollection();
    void beginRename(const Uuid& id);
    // The trimmed new name replaces the old one unless blank; rename mode ends either way.
    void commitRename(const Uuid& id);
    Q_INVOKABLE void commitRename(const QString& id);
    void deleteCollection(const Uuid& id);
    void addSelectedPhotos(const Uuid& id);
    // Drag text of photo ids joined by ","; whether at least one id was read (the drop is
    // accepted). Ids the collection holds already are not added again.
    bool dropPhotos(const std::vector<std::string>& texts, const std::string& collectionID);
    Q_INVOKABLE bool dropPhotos(const QStringList& texts, const QString& collectionID);

    // ---- Context menus -----------------------------------------------------------------------
    // The row's menu as it is when opened; empty for rows without one.
    std::vector<SidebarMenuEntry> menu(int row);
    // The same for QML: maps of title, enabled, destructive and dividerBefore.
    Q_INVOKABLE QVariantList menuEntries(int row);
    Q_INVOKABLE void runMenuEntry(int row, int entry);

    // ---- Devices -----------------------------------------------------------------------------
    // Inputs of the Devices section as the model shows them now.
    SidebarDeviceInputs deviceInputs() const;

signals:
    void modelChanged();
    void stateChanged();
    // "Reveal Folder in File Manager": the view hands the path to the desktop services.
    void revealFolderRequested(const QString& path);

private:
    QString renamingText() const;
    QString newNameText() const { return QString::fromStdString(newName_); }
    void setNewNameText(const QString& name) { setNewName(name.toStdString()); }
    QString smartCollectionNameText() const { return QString::fromStdString(smartCollectionName_); }
    void setSmartCollectionNameText(const QString& name) { setSmartCollectionName(name.toStdString()); }

    std::vector<SidebarRow> buildRows() const;
    // Brings the shown rows to `rows` by key: removals, moves, insertions, then updates.
    void applyRows(std::vector<SidebarRow> rows);
    void refresh();
    void stateDidChange();
    void runDevice(const SidebarRow& row);
    void eject(const std::string& path);

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    std::unique_ptr<SidebarDevicesLogic> devices_;
    std::vector<SidebarRow> rows_;

    bool showAllRolls_ = false;
    std::optional<Uuid> renaming_;
    std::string newName_;
    bool showingNewSmartCollection_ = false;
    std::string smartCollectionName_;
};

}  // namespace quorvel
