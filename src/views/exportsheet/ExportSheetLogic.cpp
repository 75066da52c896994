/*
 * Holds the state behind one export sheet: the settings being edited, the presets, the chosen
 * folder and the progress of a run. The option setters go through edit(), and one signal,
 * changed(), tells QML to read the values again; the exporter's own changes are passed on through
 * it too. Exporting goes from exportButtonAction, by way of the folder panel when no folder is
 * set, to startExport, which stores the settings and hands the photos to the exporter, and ends in
 * finishExport, which reports the result and dismisses the sheet if nothing failed.
 */
#include "views/exportsheet/ExportSheetLogic.hpp"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/Catalog.hpp"
#include "export/ExportPresetOperations.hpp"
#include "export/Exporter.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/text/TextLocale.hpp"
#include "platform/text/UnicodeText.hpp"
#include "views/shell/FileRevealer.hpp"

namespace quorvel {

namespace {

namespace fs = std::filesystem;

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "yyyy-MM-dd" in the text locale's digits and the local time zone.
std::string localeDay(Date date) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(u"yyyy-MM-dd"), icu::Locale(textLocale().c_str()), status);
    if (U_FAILURE(status)) return Exporter::dateStem(date);
    icu::UnicodeString day;
    format.format(date.secondsSince1970() * 1000.0, day);
    std::string out;
    day.toUTF8String(out);
    return out;
}


// The folder as a path for people: the home folder as "~".
QString shortenedFolder(const std::string& path) {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(path));
    const QString home = QDir::homePath();
    // An empty home would make the prefix below a bare slash and turn /mnt/photos into
    // ~/mnt/photos.
    if (home.isEmpty() || home == QStringLiteral("/")) return folder;
    if (folder == home) return QStringLiteral("~");
    // The slash keeps a sibling out: with the home /home/me, /home/me/Pictures becomes ~/Pictures
    // and /home/me2 stays as it is.
    if (folder.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + folder.mid(home.size());
    return folder;
}

}  // namespace

// Builds the name from a copy of the settings and the exporter's own fileStem, so the preview
// follows the exporter's naming. With no sample a made-up photo is used, imported at now, so date
// naming has a day to show.
std::string exportFileNamePreview(const std::optional<CatalogPhoto>& sample, const ExportSettings& settings, Date now) {
    CatalogPhoto photo;
    if (sample) {
        photo = *sample;
    } else {
        photo.filename = "IMG_0001.DNG";
        photo.path = "IMG_0001.dng";
        photo.importedAt = now;
    }
    ExportSettings shown = settings;
    switch (settings.naming) {
    case ExportSettings::Naming::original:
        break;
    case ExportSettings::Naming::custom:
        // A blank prefix is "Photo", as the exporter has it.
        shown.customName = trimmedWhitespaceAndNewlines(settings.customName);
        break;
    case ExportSettings::Naming::date:
        // The day takes the prefix's place, so it is cleaned the same way.
        shown.naming = ExportSettings::Naming::custom;
        shown.customName = localeDay(photo.captureDate.value_or(photo.importedAt));
        break;
    }
    auto [stem, extension] = Exporter::fileStem(photo, 1, shown);
    if (settings.format == ExportSettings::Format::original) extension = asciiLowercased(extension);
    // An original without an extension is copied under its bare name.
    return extension.empty() ? stem : stem + "." + extension;
}

ExportSheetLogic::ExportSheetLogic(std::vector<Uuid> ids, AppModel& model, ExportRendering rendering,
                                   FilePanels& panels, FileRevealer& revealer, std::function<void()> dismiss,
                                   QObject* parent)
    : QObject(parent),
      ids_(std::move(ids)),
      model_(model),
      rendering_(std::move(rendering)),
      panels_(panels),
      revealer_(revealer),
      dismiss_(std::move(dismiss)),
      exporter_(std::make_unique<Exporter>(model.executor())),
      settings_(ExportSettings::load(model.defaults())),
      savedPresets_(ExportPreset::loadSaved(model.defaults())) {
    // Whichever field of the exporter changed, the one signal goes out, so done, total, running
    // and the failures are read again together.
    exporterChanged_ = exporter_->changed.connect([this](Exporter::Field) { emit changed(); });
}

// Defined here because destroying the unique_ptr needs the complete Exporter type.
ExportSheetLogic::~ExportSheetLogic() = default;

void ExportSheetLogic::setSettings(ExportSettings settings) {
    settings_ = std::move(settings);
    emit changed();
}

// Applies the change to a copy and compares, so a control writing back the value it just read
// sends no signal and a two-way binding does not loop.
void ExportSheetLogic::edit(const std::function<void(ExportSettings&)>& change) {
    ExportSettings next = settings_;
    change(next);
    if (next == settings_) return;
    settings_ = std::move(next);
    emit changed();
}

std::vector<ExportPreset> ExportSheetLogic::allPresets() const {
    return quorvel::allPresets(savedPresets_, model_.defaults());
}

QString ExportSheetLogic::title() const {
    if (ids_.size() == 1) return QStringLiteral("Export 1 Photo");
    return QStringLiteral("Export %1 Photos").arg(ids_.size());
}

QVariantList ExportSheetLogic::presets() const {
    QVariantList chips;
    // applyPreset and deletePreset take positions in this list, so all three must read
    // allPresets() and keep its order.
    for (const ExportPreset& preset : allPresets()) {
        chips.append(QVariantMap{
            {QStringLiteral("name"), QString::fromStdString(preset.name)},
            {QStringLiteral("selected"), isSelected(settings_, preset)},
            {QStringLiteral("deletable"), !ExportPreset::isBuiltInID(preset.id)},
        });
    }
    return chips;
}

void ExportSheetLogic::setNewPresetName(const QString& name) {
    if (name == newPresetName_) return;
    newPresetName_ = name;
    emit changed();
}

QString ExportSheetLogic::folderText() const {
    return settings_.folderPath ? shortenedFolder(*settings_.folderPath) : QStringLiteral("Choose folder…");
}

void ExportSheetLogic::setRevealWhenDone(bool on) {
    edit([on](ExportSettings& s) { s.revealWhenDone = on; });
}

QStringList ExportSheetLogic::formatTitles() {
    QStringList titles;
    for (const auto format : allExportFormats()) titles << text(quorvel::title(format));
    return titles;
}

int ExportSheetLogic::formatIndex() const {
    const auto formats = allExportFormats();
    return static_cast<int>(std::find(formats.begin(), formats.end(), settings_.format) - formats.begin());
}

void ExportSheetLogic::setFormatIndex(int index) {
    const auto formats = allExportFormats();
    // A control with nothing selected may report -1; such an index leaves the setting alone.
    if (index < 0 || static_cast<std::size_t>(index) >= formats.size()) return;
    edit([format = formats[static_cast<std::size_t>(index)]](ExportSettings& s) { s.format = format; });
}

void ExportSheetLogic::setExportHDR(bool on) {
    edit([on](ExportSettings& s) { s.exportHDR = on; });
}

bool ExportSheetLogic::showsQuality() const {
    return settings_.format == ExportSettings::Format::jpeg || settings_.format == ExportSettings::Format::heif;
}

void ExportSheetLogic::setQuality(double quality) {
    // NaN fails every comparison in std::clamp and would come out unchanged.
    if (!std::isfinite(quality)) return;
    // Rounded first, then limited: 84.6 becomes 85, 30 becomes 50 and 120 becomes 100.
    edit([quality](ExportSettings& s) { s.quality = std::clamp(std::round(quality), 50.0, 100.0); });
}

QString ExportSheetLogic::qualityText() const {
    // Converting a value that is not finite to an integer is undefined, so it gives empty text
    // instead.
    return std::isfinite(settings_.quality) ? QString::number(static_cast<long long>(std::round(settings_.quality)))
                                            : QString();
}

QStringList ExportSheetLogic::sizeLabels() {
    QStringList labels;
    for (const std::int64_t size : kSizes) {
        labels << (size == 0 ? QStringLiteral("Full size") : QStringLiteral("%1 px long edge").arg(size));
    }
    return labels;
}

int ExportSheetLogic::sizeIndex() const {
    const auto found = std::find(std::begin(kSizes), std::end(kSizes), settings_.longEdge);
    // A long edge outside kSizes gives -1, no selection, and setSizeIndex ignores that same -1, so
    // the value survives being written back.
    return found == std::end(kSizes) ? -1 : static_cast<int>(found - std::begin(kSizes));
}

void ExportSheetLogic::setSizeIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(kSizes)) return;
    edit([size = kSizes[index]](ExportSettings& s) { s.longEdge = size; });
}

void ExportSheetLogic::setIncludeMetadata(bool on) {
    edit([on](ExportSettings& s) { s.includeMetadata = on; });
}

void ExportSheetLogic::setRemoveLocation(bool on) {
    // The switch is disabled while metadata is off; its value stays as it was.
    if (!settings_.includeMetadata) return;
    edit([on](ExportSettings& s) { s.removeLocation = on; });
}

QStringList ExportSheetLogic::namingTitles() {
    QStringList titles;
    for (const auto naming : allExportNamings()) titles << text(quorvel::title(naming));
    return titles;
}

int ExportSheetLogic::namingIndex() const {
    const auto namings = allExportNamings();
    return static_cast<int>(std::find(namings.begin(), namings.end(), settings_.naming) - namings.begin());
}

void ExportSheetLogic::setNamingIndex(int index) {
    const auto namings = allExportNamings();
    if (index < 0 || static_cast<std::size_t>(index) >= namings.size()) return;
    edit([naming = namings[static_cast<std::size_t>(index)]](ExportSettings& s) { s.naming = naming; });
}

void ExportSheetLogic::setCustomName(const QString& name) {
    // Kept as typed, spaces included; trimming here would fight a user typing a space between two
    // words.
    edit([name = name.toStdString()](ExportSettings& s) { s.customName = name; });
}

std::optional<CatalogPhoto> ExportSheetLogic::samplePhoto() const {
    if (ids_.empty()) return std::nullopt;
    return model_.catalog().photo(ids_.front());
}

QString ExportSheetLogic::fileNamePreview() const {
    return QString::fromStdString(exportFileNamePreview(samplePhoto(), settings_, Date::now()));
}

int ExportSheetLogic::done() const { return exporter_->done(); }
int ExportSheetLogic::total() const { return exporter_->total(); }
bool ExportSheetLogic::running() const { return exporter_->running(); }

QStringList ExportSheetLogic::failures() const {
    QStringList lines;
    for (const std::string& line : exporter_->failures()) lines << QString::fromStdString(line);
    return lines;
}

// At least 1, so a progress bar has a range even while the exporter's total is 0.
double ExportSheetLogic::progressTotal() const { return std::max(total(), 1); }

QString ExportSheetLogic::progressLabel() const {
    // Counts the photo being worked on: 2 of 5 done reads as 3 of 5, and the cap holds it at 5 of
    // 5 once all are done.
    return QStringLiteral("Developing %1 of %2…").arg(std::min(done() + 1, total())).arg(total());
}

QString ExportSheetLogic::failureHeading() const {
    return QStringLiteral("Some photos could not be exported (%1)").arg(exporter_->failures().size());
}

QStringList ExportSheetLogic::failureLines() const {
    QStringList lines;
    for (const QString& line : failures()) lines << QStringLiteral("\u2022 ") + line;
    return lines;
}

QString ExportSheetLogic::footerText() const {
    const std::size_t count = exporter_->failures().size();
    if (!exportCompleted_ || count == 0) return {};
    return QStringLiteral("%1 photo%2 failed").arg(count).arg(count == 1 ? "" : "s");
}

QString ExportSheetLogic::cancelTitle() const {
    // Both conditions must hold, so a new run, which clears exportCompleted_, brings the ordinary
    // titles back at once.
    return exportCompleted_ && showsFailurePanel() ? QStringLiteral("Close") : QStringLiteral("Cancel");
}

QString ExportSheetLogic::exportTitle() const {
    return exportCompleted_ && showsFailurePanel() ? QStringLiteral("Retry Export") : QStringLiteral("Export");
}

void ExportSheetLogic::applyPreset(int index) {
    const auto all = allPresets();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size() || running()) return;
    quorvel::applyPreset(settings_, all[static_cast<std::size_t>(index)]);
    emit changed();
}

void ExportSheetLogic::deletePreset(int index) {
    const auto all = allPresets();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return;
    if (quorvel::deletePreset(settings_, savedPresets_, all[static_cast<std::size_t>(index)], model_.defaults())) {
        emit changed();
    }
}

void ExportSheetLogic::beginSavePreset() {
    // Set directly rather than through setNewPresetName, so the name and the open panel reach QML
    // in one signal.
    newPresetName_ = QString::fromStdString(quorvel::beginSavePreset(settings_));
    showingSavePreset_ = true;
    emit changed();
}

void ExportSheetLogic::savePreset() {
    // Cleared before the name is looked at, so the panel closes whatever becomes of it.
    showingSavePreset_ = false;
    quorvel::savePreset(settings_, savedPresets_, newPresetName_.toStdString(), model_.defaults());
    emit changed();
}

void ExportSheetLogic::cancelSavePreset() {
    showingSavePreset_ = false;
    emit changed();
}

// Shows a folder panel and runs then once it is answered, whether or not a folder was picked; a
// caller that needs one must check folderPath itself.
void ExportSheetLogic::askForFolder(std::function<void()> then) {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::open;
    request.prompt = "Export Here";
    request.choice = FilePanelChoice::folders;
    request.multiple = false;
    // Set before show(), so an answer arriving inside that call still leaves the flag cleared.
    choosingFolder_ = true;
    emit changed();
    panels_.show(std::move(request), [this, alive = std::weak_ptr<int>(lifetime_),
                                      then = std::move(then)](std::vector<fs::path> chosen) {
        // The panel can outlast the sheet. The weak pointer expires with lifetime_, and the check
        // must come before any use of this object.
        if (!alive.lock()) return;
        choosingFolder_ = false;
        // Cancelling gives an empty list and keeps the earlier folder.
        if (!chosen.empty()) settings_.folderPath = chosen.front().string();
        emit changed();
        if (then) then();
    });
}

void ExportSheetLogic::chooseFolder() {
    if (choosingFolder_ || running()) return;
    askForFolder({});
}

void ExportSheetLogic::exportButtonAction() {
    if (!exportEnabled()) return;
    if (!settings_.folderPath) {
        // askForFolder checks the lifetime before it calls back, so this needs no check of its
        // own. A cancelled panel leaves folderPath unset and nothing starts.
        askForFolder([this] {
            if (settings_.folderPath) startExport();
        });
        return;
    }
    startExport();
}

void ExportSheetLogic::startExport() {
    // Checked again because a folder panel may have been open since exportEnabled() was asked.
    if (running() || !settings_.folderPath) return;
    exportCompleted_ = false;
    // edit() and the folder panel change only settings_ in memory; the settings are stored here,
    // once they are used for an export.
    ExportSettings::save(model_.defaults(), settings_);
    std::vector<CatalogPhoto> photos;
    photos.reserve(ids_.size());
    for (const Uuid& id : ids_) {
        // Ids the catalog does not have are dropped, so 5 ids can lead to 4 photos.
        if (auto photo = model_.catalog().photo(id)) photos.push_back(std::move(*photo));
    }
    emit changed();
    exporter_->export_(std::move(photos), fs::path(*settings_.folderPath), settings_, rendering_,
                       [this](std::vector<fs::path> written) { finishExport(std::move(written)); });
}

// The order matters: completion is recorded and signalled first so the titles and footer update,
// then the written files are revealed, then the message is set and the sheet dismissed. Any
// failure returns before the dismissal, leaving the sheet open with its failure list.
void ExportSheetLogic::finishExport(std::vector<fs::path> written) {
    exportCompleted_ = true;
    emit changed();
    if (settings_.revealWhenDone && !written.empty()) revealer_.reveal(written);
    const std::size_t failed = exporter_->failures().size();
    if (failed > 0) {
        model_.setMessage("Exported " + std::to_string(written.size()) + " · " + std::to_string(failed) + " failed");
        return;
    }
    model_.setMessage(written.size() == 1 ? std::string("Exported 1 photo")
                                          : "Exported " + std::to_string(written.size()) + " photos");
    // Last: the sheet may go away with it.
    if (dismiss_) dismiss_();
}

// Only tells the exporter to stop; the sheet is not dismissed here, and close() does nothing until
// running() is false.
void ExportSheetLogic::cancelExport() { exporter_->stop(); }

void ExportSheetLogic::close() {
    if (running()) return;
    if (dismiss_) dismiss_();
}

}  // namespace quorvel
