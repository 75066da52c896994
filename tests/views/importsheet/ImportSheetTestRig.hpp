#pragma once
// A launched model on a fixture library, a folder of generated JPEGs to import from, the
// sheet's seams pointed at the test (file dates by name, files held behind gates, the trips
// handed to the smart import), and the sheet logic built for a files source of that folder.
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/PhotoMetadata.hpp"
#include "import/DeviceWatcher.hpp"
#include "support/Latch.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"
#include "views/importsheet/ImportSheetLogic.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {

// A one-way gate that pool threads wait on.
struct EnqueuedTrip {
    std::vector<Uuid> ids;
    TripContext trip;
};

// Local noon of a day in the test's time zone.
inline Date localNoon(int year, int month, int day) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    return Date::fromSecondsSince1970(static_cast<double>(std::mktime(&parts)));
}

inline Bytes jpegBytes() { return makeJpeg(JpegOptions(64, 48, 90)); }

struct SheetRigOptions {
    LibraryFixtureOptions library;
    // Overwrites the library's database with junk before the model opens it.
    bool damagedDatabase = false;
    // The device watcher's ejector; none: the watcher has none.
    std::shared_ptr<VolumeEjector> ejector;
};

class SheetRig {
    // First, so the model goes before the harness's executor and defaults.
    ViewHarness harness_;

public:
    explicit SheetRig(SheetRigOptions options = {}) : harness_(std::move(options.library)) {
        if (options.damagedDatabase) {
            std::ofstream(harness_.fixture().libraryFolder() / "Catalog.sqlite", std::ios::binary | std::ios::trunc)
                << "not a database, just damage";
        }
        auto& seams = ImportSheetLogic::seams();
        seams.services = [this](ImportServices& services) {
            services.fileInfo = [this](const std::filesystem::path& file, bool follow) {
                auto info = systemImportFileInfo(file, follow);
                if (!info) return info;
                std::lock_guard lock(mutex_);
                const auto found = dates_.find(file.filename().string());
                if (found != dates_.end()) info->date = found->second;
                return info;
            };
            services.readMetadata = [this](const std::filesystem::path& file, int edge) {
                std::shared_ptr<Latch> gate;
                {
                    std::lock_guard lock(mutex_);
                    if (auto found = gates_.find(file.filename().string()); found != gates_.end()) gate = found->second;
                }
                if (gate) gate->wait();
                return PhotoMetadata::readWithThumbnail(file, edge);
            };
        };
        seams.enqueueTrip = [this](AppModel&, const std::vector<Uuid>& ids, const TripContext& trip) {
            enqueued.push_back({ids, trip});
        };
        AppModelEnvironment env = harness_.environment();
        if (options.ejector)
            env.deviceServices = [ejector = options.ejector](MainExecutor&, TaskPool&) {
                DeviceWatcherServices services;
                services.ejector = ejector;
                return services;
            };
        env.now = [] { return localNoon(2026, 4, 9); };
        model = std::make_unique<AppModel>(env);
        model->launch();
    }
    ~SheetRig() {
        openAllGates();
        // Let the held files' threads finish before the model goes.
        QTest::qWait(50);
        ImportSheetLogic::seams() = {};
    }

    ViewHarness& harness() { return harness_; }
    const std::filesystem::path& folder() const { return files_.path(); }
    // `name` may hold sub-folders ("DCIM/100CARD/IMG_0001.JPG"); the date is keyed by the last component.
    void addPhoto(const std::string& name, std::optional<Date> date = std::nullopt, const Bytes& bytes = jpegBytes()) {
        std::filesystem::create_directories((files_.path() / name).parent_path());
        std::ofstream(files_.path() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                      static_cast<std::streamsize>(bytes.size()));
        std::lock_guard lock(mutex_);
        if (date) dates_[std::filesystem::path(name).filename().string()] = *date;
    }
    void addText(const std::string& name, std::optional<Date> date = std::nullopt) {
        std::ofstream(files_.path() / name) << name << " isn't a picture";
        std::lock_guard lock(mutex_);
        if (date) dates_[name] = *date;
    }
    std::shared_ptr<Latch> hold(const std::string& name) {
        auto gate = std::make_shared<Latch>();
        std::lock_guard lock(mutex_);
        gates_[name] = gate;
        return gate;
    }
    void openAllGates() {
        std::lock_guard lock(mutex_);
        for (auto& [name, gate] : gates_) gate->open();
    }

    // Presents the sheet for the folder and waits for its scan; null when it never ends.
    std::unique_ptr<ImportSheetLogic> open() {
        model->setImportSource(ImportSource::files({files_.path()}));
        return openForCurrentSource();
    }
    std::unique_ptr<ImportSheetLogic> openForCurrentSource() {
        auto logic = std::make_unique<ImportSheetLogic>();
        logic->setModel(model.get());
        bool scanned = false;
        const auto watch = QObject::connect(logic->sessionObject(), &ImportSessionObject::changed, logic.get(), [&] {
            if (!logic->session()->isScanning()) scanned = true;
        });
        logic->appeared();
        const bool finished = QTest::qWaitFor([&] { return scanned; }, 10000);
        QObject::disconnect(watch);
        if (!finished) return nullptr;
        return logic;
    }
    // Presses Import and waits until the sheet asks to close, or lists what it left out.
    bool importAndWait(ImportSheetLogic& logic) {
        bool dismissed = false;
        const auto watch =
            QObject::connect(&logic, &ImportSheetLogic::dismissRequested, &logic, [&] { dismissed = true; });
        logic.startImport();
        const bool ok = QTest::qWaitFor([&] { return dismissed || logic.reporting(); }, 20000);
        QObject::disconnect(watch);
        return ok;
    }

    std::vector<EnqueuedTrip> enqueued;
    std::unique_ptr<AppModel> model;

private:
    TempFolder files_;
    std::mutex mutex_;
    std::map<std::string, Date> dates_;
    std::map<std::string, std::shared_ptr<Latch>> gates_;
};

}  // namespace quorvel::testing
