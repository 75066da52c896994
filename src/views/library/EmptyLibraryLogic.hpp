#pragma once
// The photo area's empty state as the QML binds it: "Load your first roll" while the whole
// library holds no photo (whatever the source), else "Nothing matches"; and its one button,
// "Import Photos…" (the import panel) or "Clear Filters" (shown while a filter criterion other
// than the grid's "Show Rejected" is set; it writes the default filter and nothing else).
//
//   EmptyLibraryLogic { model: Env.model }
//   logic.texts.title           // "Nothing matches"
//   logic.press()               // the button's action
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <string>

#include "catalog/LibraryFilter.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;

enum class EmptyLibraryState { firstRoll, nothingMatches };
enum class EmptyLibraryButton { none, importPhotos, clearFilters };

struct EmptyLibraryTexts {
    EmptyLibraryState state = EmptyLibraryState::firstRoll;
    std::string title;
    std::string explanation;
    EmptyLibraryButton button = EmptyLibraryButton::none;
    std::string buttonTitle;  // empty: no button
    bool operator==(const EmptyLibraryTexts&) const = default;
};

class EmptyLibraryLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

public:
    explicit EmptyLibraryLogic(QObject* parent = nullptr);
    QVariantMap texts() const { return map_; }
    const EmptyLibraryTexts& current() const { return texts_; }

    // The shown button's action; nothing without one.
    Q_INVOKABLE void press();

    static EmptyLibraryTexts textsFor(bool libraryEmpty, const LibraryFilter& filter);
    // Any criterion set: search text, minimum rating, flag, colour label or a switch.
    static bool hasCriterion(const LibraryFilter& filter);

signals:
    void textsChanged();

private:
    void refresh() override;
    EmptyLibraryTexts texts_;
    QVariantMap map_;
};

}  // namespace quorvel
