#pragma once
// Every decision of the export sheet: the form over one ExportSettings value, the preset
// strip, the file-name preview, the folder choice and one export run with its progress,
// failures, retry and stop. ExportSheet.qml only binds to these properties and calls the
// invokables. All properties are announced by changed(), after the value is stored.
//
//   ExportSheetLogic logic(ids, model, rendering, panels, revealer, [&] { closeTheSheet(); });
//   logic.setFormatIndex(1);       // HEIF
//   logic.exportButtonAction();    // asks for a folder first when none is set
//
// Settings edits stay in the sheet until an export starts (they are stored then); presets
// are stored at once. Main thread only; the sheet may be destroyed at any time, a run still
// going is then stopped and its completion dropped.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "export/ExportPreset.hpp"
#include "export/ExportRendering.hpp"
#include "export/ExportSettings.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class AppModel;
class Exporter;
class FilePanels;
class FileRevealer;

class ExportSheetLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ExportServices")
    // Header and presets.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // One map per chip: name, selected, deletable (saved presets only).
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
    Q_PROPERTY(bool showingSavePreset READ showingSavePreset NOTIFY changed)
    Q_PROPERTY(QString newPresetName READ newPresetName WRITE setNewPresetName NOTIFY changed)
    // Destination.
    Q_PROPERTY(QString folderText READ folderText NOTIFY changed)
    Q_PROPERTY(bool folderSet READ folderSet NOTIFY changed)
    Q_PROPERTY(bool revealWhenDone READ revealWhenDone WRITE setRevealWhenDone NOTIFY changed)
    // Format & Size.
    Q_PROPERTY(QStringList formatTitles READ formatTitles CONSTANT)
    Q_PROPERTY(int formatIndex READ formatIndex WRITE setFormatIndex NOTIFY changed)
    Q_PROPERTY(bool showsHDRSwitch READ showsHDRSwitch NOTIFY changed)
    Q_PROPERTY(bool hdrSwitchEnabled READ hdrSwitchEnabled CONSTANT)
    Q_PROPERTY(QString hdrNote READ hdrNote CONSTANT)
    Q_PROPERTY(bool exportHDR READ exportHDR WRITE setExportHDR NOTIFY changed)
    Q_PROPERTY(bool showsQuality READ showsQuality NOTIFY changed)
    Q_PROPERTY(double quality READ quality WRITE setQuality NOTIFY changed)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY changed)
    Q_PROPERTY(bool showsTIFFNote READ showsTIFFNote NOTIFY changed)
    Q_PROPERTY(bool showsSize READ showsSize NOTIFY changed)
    Q_PROPERTY(QStringList sizeLabels READ sizeLabels CONSTANT)
    // -1 when the settings hold a long edge the list lacks.
    Q_PROPERTY(int sizeIndex READ sizeIndex WRITE setSizeIndex NOTIFY changed)
    Q_PROPERTY(bool showsMetadataSwitches READ showsMetadataSwitches NOTIFY changed)
    Q_PROPERTY(bool includeMetadata READ includeMetadata WRITE setIncludeMetadata NOTIFY changed)
    Q_PROPERTY(bool removeLocation READ removeLocation WRITE setRemoveLocation NOTIFY changed)
    Q_PROPERTY(bool removeLocationEnabled READ removeLocationEnabled NOTIFY changed)
    // File Naming.
    Q_PROPERTY(QStringList namingTitles READ namingTitles CONSTANT)
    Q_PROPERTY(int namingIndex READ namingIndex WRITE setNamingIndex NOTIFY changed)
    Q_PROPERTY(bool showsCustomName READ showsCustomName NOTIFY changed)
    Q_PROPERTY(QString customName READ customName WRITE setCustomName NOTIFY changed)
    Q_PROPERTY(QString fileNamePreview READ fileNamePreview NOTIFY changed)
    // The exporter's published fields.
    Q_PROPERTY(int done READ done NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QStringList failures READ failures NOTIFY changed)
    // Progress, failure panel and footer.
    Q_PROPERTY(double progressTotal READ progressTotal NOTIFY changed)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY changed)
    Q_PROPERTY(bool exportCompleted READ exportCompleted NOTIFY changed)
    Q_PROPERTY(bool showsFailurePanel READ showsFailurePanel NOTIFY changed)
    Q_PROPERTY(QString failureHeading READ failureHeading NOTIFY changed)
    Q_PROPERTY(QStringList failureLines READ failureLines NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(bool formEnabled READ formEnabled NOTIFY changed)
    Q_PROPERTY(bool showsStop READ running NOTIFY changed)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY changed)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY changed)
    Q_PROPERTY(bool showsExport READ showsCancel NOTIFY changed)
    Q_PROPERTY(QString exportTitle READ exportTitle NOTIFY changed)
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY changed)
    // False while a run goes on: no Escape, no closing from outside.
    Q_PROPERTY(bool dismissible READ dismissible NOTIFY changed)

public:
    // The long-edge choices; 0 is full size.
    static constexpr std::int64_t kSizes[] = {0, 4096, 3000, 2048, 1600, 1080};
    static constexpr const char* kHDRNote = "HDR gain maps are not written on this system.";

    // `ids` as the presenter gave them; `rendering` reads and renders originals for the run;
    // `dismiss` closes the sheet and is called last in whatever calls it. The model, the
    // panels and the revealer must outlive this object.
    ExportSheetLogic(std::vector<Uuid> ids, AppModel& model, ExportRendering rendering, FilePanels& panels,
                     FileRevealer& revealer, std::function<void()> dismiss, QObject* parent = nullptr);
    ~ExportSheetLogic() override;

    const ExportSettings& settings() const { return settings_; }
    void setSettings(ExportSettings settings);
    const std::vector<ExportPreset>& savedPresets() const { return savedPresets_; }
    // The built-ins, then the saved presets the strip shows.
    std::vector<ExportPreset> allPresets() const;
    Exporter& exporter() { return *exporter_; }

    QString title() const;
    QVariantList presets() const;
    bool showingSavePreset() const { return showingSavePreset_; }
    QString newPresetName() const { return newPresetName_; }
    void setNewPresetName(const QString& name);

    QString folderText() const;
    bool folderSet() const { return settings_.folderPath.has_value(); }
    bool revealWhenDone() const { return settings_.revealWhenDone; }
    void setRevealWhenDone(bool on);

    static QStringList formatTitles();
    int formatIndex() const;
    void setFormatIndex(int index);
    bool showsHDRSwitch() const { return settings_.format == ExportSettings::Format::heif; }
    // No gain map is written on this system: the switch is shown, but never enabled.
    static bool hdrSwitchEnabled() { return false; }
    static QString hdrNote() { return QString::fromUtf8(kHDRNote); }
    bool exportHDR() const { return settings_.exportHDR; }
    void setExportHDR(bool on);
    bool showsQuality() const;
    double quality() const { return settings_.quality; }
    void setQuality(double quality);
    QString qualityText() const;
    bool showsTIFFNote() const { return settings_.format == ExportSettings::Format::tiff16; }
    bool showsSize() const { return settings_.format != ExportSettings::Format::original; }
    static QStringList sizeLabels();
    int sizeIndex() const;
    void setSizeIndex(int index);
    bool showsMetadataSwitches() const { return showsSize(); }
    bool includeMetadata() const { return settings_.includeMetadata; }
    void setIncludeMetadata(bool on);
    bool removeLocation() const { return settings_.removeLocation; }
    void setRemoveLocation(bool on);
    bool removeLocationEnabled() const { return settings_.includeMetadata; }

    static QStringList namingTitles();
    int namingIndex() const;
    void setNamingIndex(int index);
    bool showsCustomName() const { return settings_.naming == ExportSettings::Naming::custom; }
    QString customName() const { return QString::fromStdString(settings_.customName); }
    void setCustomName(const QString& name);
    QString fileNamePreview() const;

    int done() const;
    int total() const;
    bool running() const;
    QStringList failures() const;
    double progressTotal() const;
    QString progressLabel() const;
    bool exportCompleted() const { return exportCompleted_; }
    bool showsFailurePanel() const { return !failures().isEmpty(); }
    QString failureHeading() const;
    QStringList failureLines() const;
    QString footerText() const;
    bool formEnabled() const { return !running(); }
    bool showsCancel() const { return !running(); }
    QString cancelTitle() const;
    QString exportTitle() const;
    bool exportEnabled() const { return !ids_.empty() && !running() && !choosingFolder_; }
    bool dismissible() const { return !running(); }

    // The preset rules, by the chip's place in `presets`; out of range does nothing.
    Q_INVOKABLE void applyPreset(int index);
    Q_INVOKABLE void deletePreset(int index);
    // Opens the save dialog with its name field filled.
    Q_INVOKABLE void beginSavePreset();
    // The dialog's Save: stores the settings under newPresetName; either way it closes.
    Q_INVOKABLE void savePreset();
    Q_INVOKABLE void cancelSavePreset();
    // "Choose…": one folder, folders only, folder creation allowed, prompt "Export Here".
    Q_INVOKABLE void chooseFolder();
    // Export and Retry Export.
    Q_INVOKABLE void exportButtonAction();
    // Stop.
    Q_INVOKABLE void cancelExport();
    // Cancel and Close: dismisses the sheet unless a run goes on.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    std::optional<CatalogPhoto> samplePhoto() const;
    void askForFolder(std::function<void()> then);
    void startExport();
    void finishExport(std::vector<std::filesystem::path> written);
    void edit(const std::function<void(ExportSettings&)>& change);

    std::vector<Uuid> ids_;
    AppModel& model_;
    ExportRendering rendering_;
    FilePanels& panels_;
    FileRevealer& revealer_;
    std::function<void()> dismiss_;
    std::unique_ptr<Exporter> exporter_;
    Connection exporterChanged_;
    ExportSettings settings_;
    std::vector<ExportPreset> savedPresets_;
    bool showingSavePreset_ = false;
    QString newPresetName_;
    bool exportCompleted_ = false;
    bool choosingFolder_ = false;
    // Expires with the sheet, so a panel's late answer finds no sheet and does nothing.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// The sample photo's example file name: the first photo's name as the exporter would make
// it, except that the original's extension is lower-cased, the custom prefix is trimmed and
// the date is formatted "yyyy-MM-dd" in the text locale. Without a sample: "IMG_0001.dng"
// for the original name, `now` for the date.
std::string exportFileNamePreview(const std::optional<CatalogPhoto>& sample, const ExportSettings& settings, Date now);

}  // namespace quorvel
