/*
 * Derives everything the handoff import sheet shows from the model on each read; the only state
 * kept here is the selection, the ids last listed and a flag for the first refresh. Each model
 * change enters through modelChanged(), which brings the selection in line with the list and then
 * emits changed(), so bindings read again. Sheet actions either replace the selection through
 * setSelection() or call the model after checking the same gates the buttons use. appear() has to
 * run when the sheet opens, since it arms the flag that selects the whole first listing.
 */
#include "views/linksheets/HandoffSheetLogic.hpp"

#include <QVariantMap>

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "link/HandoffFailure.hpp"
#include "model/PhotoLook.hpp"
#include "platform/text/TextLocale.hpp"

namespace quorvel {

namespace {

// Gives an empty string when ICU cannot make a formatter for the locale, so the row loses its time
// and nothing fails. The factory hands over ownership, hence the unique_ptr.
std::string captureTimeText(Date date) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(textLocale().c_str())));
    if (!format) return {};
    icu::UnicodeString text;
    // ICU counts time in milliseconds since 1970 as a double, so 1.5 seconds goes in as 1500.0.
    format->format(date.secondsSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

QString qText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

HandoffRowTexts handoffRowTexts(const RAWHandoffItem& item) {
    HandoffRowTexts row;
    // Every format other than processed counts as RAW, so a new CaptureFormat value gets the RAW
    // tile unless this test changes.
    row.isRAW = item.info.format != CaptureFormat::processed;
    row.tileSymbol = row.isRAW ? "camera.aperture" : "photo";
    row.tileLabel = row.isRAW ? "RAW" : "HEIC";
    row.fileName = item.info.originalFilename;
    row.isSample = item.info.isSample;
    row.lookName = std::string(displayName(item.edit.recipe.look));
    row.captureTime = captureTimeText(item.info.capturedDate());
    row.device = item.edit.sourceDeviceName;
    // An absent size becomes 0 and fails the test below, so a width of 4032 without a height gives
    // no text instead of "4032×0".
    const auto width = item.info.pixelWidth.value_or(0);
    const auto height = item.info.pixelHeight.value_or(0);
    if (width >= 1 && height >= 1) row.sizeText = std::to_string(width) + "×" + std::to_string(height);
    return row;
}

// listed() reads model_ while the members are being initialised, so model_ must stay declared
// before lastListed_. Items present already count as seen: the selection starts empty and is
// filled by appear() or by a later change of the list.
HandoffSheetLogic::HandoffSheetLogic(AppModel& model, std::function<void()> dismiss, QObject* parent)
    : QObject(parent), model_(model), dismiss_(std::move(dismiss)), lastListed_(listed()) {
    connect(&model_, &AppModel::changed, this, &HandoffSheetLogic::modelChanged);
}

std::vector<Uuid> HandoffSheetLogic::listed() const {
    std::vector<Uuid> ids;
    for (const RAWHandoffItem& item : model_.handoffItems()) ids.push_back(item.id);
    return ids;
}

bool HandoffSheetLogic::isSelected(const Uuid& id) const {
    return std::find(selected_.begin(), selected_.end(), id) != selected_.end();
}

// Filters the list by the selection, not the other way round. With A, B, C listed and C, A
// selected it gives A, C, and a selected id that is no longer listed drops out.
std::vector<Uuid> HandoffSheetLogic::chosen() const {
    std::vector<Uuid> ids;
    for (const Uuid& id : listed())
        if (isSelected(id)) ids.push_back(id);
    return ids;
}

void HandoffSheetLogic::setSelection(std::vector<Uuid> ids) {
    selected_ = std::move(ids);
    emit changed();
}

// Runs on each model change, whether or not the list moved. With A, B selected out of A, B, C, a
// new list of B, C, D leaves only B selected; a new list of C, D leaves nothing, so both are
// taken. A selection emptied by "Deselect All" is also refilled once the list differs.
void HandoffSheetLogic::modelChanged() {
    std::vector<Uuid> now = listed();
    if (now != lastListed_) {
        lastListed_ = now;
        // Rule 2: the selection keeps only the ids still listed (new items are not added);
        // when that leaves it empty, as after importing every chosen item, it takes them all.
        std::erase_if(selected_, [&](const Uuid& id) { return std::find(now.begin(), now.end(), id) == now.end(); });
        // The move comes last because the erase above still searches `now`; lastListed_ already
        // has its own copy.
        if (selected_.empty()) selected_ = std::move(now);
    }
    // Once the awaited refresh is over, the full list replaces whatever the step above left
    // selected. Clearing the flag makes this happen once for each appear(), so later refreshes
    // keep the user's choice.
    if (awaitingFirstRefresh_ && !model_.handoffRefreshing()) {
        awaitingFirstRefresh_ = false;
        selected_ = listed();
    }
    // Emitted even when the selection stayed the same, because the message, the refreshing state
    // and the importing state are read straight from the model.
    emit changed();
}

// Items win over a running refresh, so refreshing a filled list keeps its rows on screen and
// "loading" appears only when there is nothing to show.
QString HandoffSheetLogic::listState() const {
    if (!model_.handoffItems().empty()) return QStringLiteral("list");
    return model_.handoffRefreshing() ? QStringLiteral("loading") : QStringLiteral("empty");
}

// Builds all rows anew on each read, including the formatted times. The id goes out as text, the
// form that toggle(), setSelected() and importItem() parse back.
QVariantList HandoffSheetLogic::rows() const {
    QVariantList rows;
    for (const RAWHandoffItem& item : model_.handoffItems()) {
        const HandoffRowTexts t = handoffRowTexts(item);
        rows.append(QVariantMap{
            {QStringLiteral("id"), qText(item.id.text())},
            {QStringLiteral("selected"), isSelected(item.id)},
            {QStringLiteral("isRAW"), t.isRAW},
            {QStringLiteral("tileSymbol"), qText(t.tileSymbol)},
            {QStringLiteral("tileLabel"), qText(t.tileLabel)},
            {QStringLiteral("fileName"), qText(t.fileName)},
            {QStringLiteral("isSample"), t.isSample},
            {QStringLiteral("lookName"), qText(t.lookName)},
            {QStringLiteral("captureTime"), qText(t.captureTime)},
            {QStringLiteral("device"), qText(t.device)},
            {QStringLiteral("sizeText"), qText(t.sizeText)},
        });
    }
    return rows;
}

bool HandoffSheetLogic::showsMessage() const { return model_.handoffMessage().has_value(); }
QString HandoffSheetLogic::message() const { return qText(model_.handoffMessage().value_or("")); }

bool HandoffSheetLogic::folderUnavailable() const {
    // The model keeps only the failure's text; the store's text for a missing folder is fixed.
    return model_.handoffMessage() == std::string(description(HandoffError::unavailable));
}

QString HandoffSheetLogic::emptyTitle() const {
    return folderUnavailable() ? qText(std::string(description(HandoffError::unavailable)))
                               : QStringLiteral("No new iPhone photos");
}

QString HandoffSheetLogic::emptyDetail() const {
    if (folderUnavailable())
        return QStringLiteral("The handoff folder does not exist. Photos appear here once a sync tool fills it.");
    return QStringLiteral("Enable Send RAWs to iPad & Mac in your iPhone camera settings.");
}
bool HandoffSheetLogic::refreshEnabled() const { return !model_.handoffRefreshing() && !importing(); }
bool HandoffSheetLogic::importing() const { return model_.handoffImporting(); }

// chosen() is a filtered copy of listed(), so equal sizes mean that nothing was left out. An empty
// list also compares equal, but showsSelectAll() is false then.
QString HandoffSheetLogic::selectAllTitle() const {
    return chosen().size() == listed().size() ? QStringLiteral("Deselect All") : QStringLiteral("Select All");
}

// Counts chosen() and not selected_, so the number matches what importSelected() hands to the
// model.
QString HandoffSheetLogic::importTitle() const {
    return QStringLiteral("Import Selected (%1)").arg(chosen().size());
}

QStringList HandoffSheetLogic::selectedIDs() const {
    QStringList ids;
    for (const Uuid& id : selected_) ids << qText(id.text());
    return ids;
}

// The flag is set before the call so that a change emitted during refreshHandoff() already finds
// it. If the refresh also ended within the call, modelChanged() has cleared the flag, and the
// second test keeps it from running again.
void HandoffSheetLogic::appear() {
    awaitingFirstRefresh_ = true;
    model_.refreshHandoff();
    // A refresh that did not start (the library is a launch argument's) ends the wait now.
    if (awaitingFirstRefresh_ && !model_.handoffRefreshing()) modelChanged();
}

void HandoffSheetLogic::refresh() {
    if (refreshEnabled()) model_.refreshHandoff();
}

void HandoffSheetLogic::toggle(const QString& id) {
    const auto parsed = Uuid::parse(id.toStdString());
    if (parsed) setSelected(id, !isSelected(*parsed));
}

void HandoffSheetLogic::setSelected(const QString& id, bool selected) {
    const auto parsed = Uuid::parse(id.toStdString());
    // Leaving early when the state already matches keeps an id from entering the selection twice
    // and avoids a needless changed().
    if (!parsed || isSelected(*parsed) == selected) return;
    std::vector<Uuid> next = selected_;
    if (selected) {
        next.push_back(*parsed);
    } else {
        std::erase(next, *parsed);
    }
    setSelection(std::move(next));
}

void HandoffSheetLogic::toggleAll() {
    if (listed().empty()) return;
    // Decides by the title on show, so the action matches the label: with 2 of 5 selected it
    // selects all 5, with 5 of 5 it clears. Both functions must use the same literal.
    setSelection(selectAllTitle() == QStringLiteral("Deselect All") ? std::vector<Uuid>{} : listed());
}

void HandoffSheetLogic::importSelected() {
    if (importEnabled()) model_.importHandoffItems(chosen());
}

void HandoffSheetLogic::importItem(const QString& id) {
    const auto parsed = Uuid::parse(id.toStdString());
    if (!parsed || importing()) return;
    model_.importHandoffItems(std::vector<Uuid>{*parsed});
}

void HandoffSheetLogic::done() {
    // Calling an empty std::function would throw, so a sheet made without a dismissal does nothing
    // here.
    if (dismiss_) dismiss_();
}

}  // namespace quorvel
