/*
 * Turns the shown photo's snapshots into list rows and passes the section's save, restore, delete
 * and copy requests to the model. A new photo, a change in it or a replaced input leads to
 * refresh(), which rebuilds every row from the photo. The request methods leave the rows alone, so
 * a new or deleted snapshot shows up with the next refresh().
 */
#include "views/panels/VersionsSectionLogic.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <memory>

#include "appmodel/AppModel.hpp"
#include "platform/text/TextLocale.hpp"
#include "views/controls/Commands.hpp"
#include "views/panels/ActivePhoto.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/Clipboard.hpp"

namespace quorvel {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

// ICU hands over a new formatter that the unique_ptr frees, and takes the date as milliseconds
// since 1970. If no formatter can be made, the text is empty.
QString snapshotTimeText(Date date) {
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(textLocale().c_str())));
    if (!format) return {};
    icu::UnicodeString formatted;
    format->format(date.millisecondsSince1970(), formatted);
    std::string out;
    formatted.toUTF8String(out);
    return text(out);
}

QString snapshotNameFor(const QString& text, const QDateTime& now) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? snapshotName(now) : trimmed;
}

VersionsSectionLogic::VersionsSectionLogic(QObject* parent)
    : PanelLogic(parent), rows_({"id", "name", "created", "current", "canRestore"}) {}

VersionsSectionLogic::~VersionsSectionLogic() = default;

void VersionsSectionLogic::inputReplaced(Input) {
    refresh();
    emit modelChanged();
}

// A cached text is reused only while the locale and the snapshot's date are both unchanged. A new
// locale empties the whole cache, since every text in it was formatted for the old one.
QString VersionsSectionLogic::timeText(const Uuid& id, Date date) {
    const std::string locale = textLocale();
    if (locale != cacheLocale_) {
        times_.clear();
        cacheLocale_ = locale;
    }
    auto it = times_.find(id);
    if (it == times_.end() || !(it->second.first == date))
        it = times_.insert_or_assign(id, std::pair(date, snapshotTimeText(date))).first;
    return it->second.second;
}

void VersionsSectionLogic::refresh() {
    QList<QVariantMap> rows;
    std::size_t count = 0;
    if (activePhoto() && activePhoto()->present()) {
        const CatalogPhoto& photo = *activePhoto()->photo();
        count = photo.snapshots.size();
        for (const PhotoSnapshot& snapshot : photo.snapshots) {
            // Compared by value, so two snapshots with equal recipes can both be current, and
            // neither can then be restored.
            const bool current = snapshot.recipe == photo.recipe;
            rows.push_back({{QStringLiteral("id"), text(snapshot.id.text())},
                            {QStringLiteral("name"), text(snapshot.name)},
                            {QStringLiteral("created"), timeText(snapshot.id, snapshot.createdAt)},
                            {QStringLiteral("current"), current},
                            {QStringLiteral("canRestore"), !current}});
        }
    }
    rows_.update(std::move(rows));
    // The badge, modified flag and empty text depend on the count alone, so a rename or a recipe
    // change reaches the view only through rows_.
    if (count != count_) {
        count_ = count;
        emit changed();
    }
}

void VersionsSectionLogic::setFieldText(const QString& text) {
    if (text == fieldText_) return;
    fieldText_ = text;
    emit fieldTextChanged();
}

QString VersionsSectionLogic::virtualCopyHelp() {
    return QStringLiteral("Create an independent develop copy sharing the same original file (") +
           AppCommands::shortcutText(QStringLiteral("virtualCopy")) + QStringLiteral(")");
}

void VersionsSectionLogic::createSnapshot() { createSnapshot(fieldText_); }

void VersionsSectionLogic::createSnapshot(const QString& text) {
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    // `text` may refer to fieldText_ itself, so the name is taken before the field is cleared.
    if (model()) model()->saveSnapshot(snapshotNameFor(text, now).toStdString());
    setFieldText(QString());
}

void VersionsSectionLogic::restore(const QString& id) {
    // An id that does not parse as a UUID is ignored.
    const auto parsed = Uuid::parse(id.toStdString());
    if (model() && parsed) model()->restoreSnapshot(*parsed);
}

void VersionsSectionLogic::remove(const QString& id) {
    const auto parsed = Uuid::parse(id.toStdString());
    if (model() && parsed) model()->deleteSnapshot(*parsed);
}

void VersionsSectionLogic::createVirtualCopy() {
    if (model()) model()->createVirtualCopy();
}

}  // namespace quorvel
