#pragma once
// The real link server (no advertiser, a listener whose events the test fires) and the real
// model's handoff state on a temporary handoff folder, for the phone sheets' tests; recorders
// for the clipboard.
#include <QStringList>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "link/ListeningPhoneLinkServer.hpp"
#include "link/RAWHandoffStore.hpp"
#include "platform/net/Advertiser.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "support/HandoffRecipes.hpp"
#include "support/TempFolder.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {

struct RecordingClipboard : Clipboard {
    QStringList texts;
    void setText(const QString& text) override { texts << text; }
};

class HeldListener final : public PhoneLinkListener {
public:
    void start() override {}
    void stop() override {}
    int handshakesInProgress() const override { return 0; }
};

// Makes link servers whose listeners report only when the test says so; each new code is
// the next of a fixed list.
struct LinkScript {
    std::filesystem::path codeFile;
    std::vector<PhoneLinkListenerEvents> listeners;
    int codesMade = 0;
    // The computer cannot be announced (no mDNS daemon); listening goes on.
    bool announceFails = false;

    struct FailingAdvertiser final : Advertiser {
        void start(const std::string&, const std::string&, std::uint16_t, StateCallback onState) override {
            onState({AdvertiserState::failed, "the mDNS daemon is not running", ""});
        }
        void stop() override {}
    };

    std::unique_ptr<ListeningPhoneLinkServer> make(MainExecutor& executor, UserDefaults& defaults,
                                                 const std::filesystem::path& library) {
        PhoneLinkServerServices services{executor, defaults, library, {}, nullptr, {}, codeFile,
                                       std::string("Test Computer"), [this] {
                                           static const char* codes[] = {"ABCD-EFGH-JKMN-PQ23", "WXYZ-2345-6789-ABCD",
                                                                         "QRST-UVWX-YZ23-4567"};
                                           return std::optional<std::string>(codes[codesMade++ % 3]);
                                       }};
        if (announceFails) services.advertiser = std::make_unique<FailingAdvertiser>();
        services.makeListener = [this](const TlsPskParameters&, PhoneLinkListenerEvents events) {
            listeners.push_back(std::move(events));
            return std::unique_ptr<PhoneLinkListener>(std::make_unique<HeldListener>());
        };
        return std::make_unique<ListeningPhoneLinkServer>(std::move(services));
    }
    // The current listener is ready; its event reaches the server through the event loop.
    bool ready(const PhoneLinkServer& server) {
        if (listeners.empty()) return false;
        listeners.back().ready(50123);
        return QTest::qWaitFor([&] { return server.isListening(); }, 5000);
    }
};

// A launched model without a library argument, on a fresh default library, reading a
// temporary handoff folder through the real store.
struct HandoffWorld {
    ViewHarness harness;
    TempFolder root;
    std::filesystem::path handoff = root / "Handoff";
    std::shared_ptr<RAWHandoffStore> store;
    std::unique_ptr<AppModel> model;

    HandoffWorld() {
        std::filesystem::create_directory(handoff);
        harness.defaults().remove("libraryPath");
        harness.defaults().setString(std::string(RAWHandoffStore::kFolderKey), handoff.string());
        AppModelEnvironment env = harness.environment();
        store = std::make_shared<RAWHandoffStore>(RAWHandoffServices{env.executor, &harness.defaults(), nullptr});
        env.handoffStore = store;
        model = std::make_unique<AppModel>(std::move(env));
        std::filesystem::remove_all(model->catalog().libraryURL());
        model->launch();
    }
    ~HandoffWorld() {
        model.reset();
        store.reset();
    }

    struct Item {
        std::string name = "IMG_0001.DNG";
        CaptureFormat format = CaptureFormat::bayerRAW;
        std::optional<std::int64_t> width = 4032, height = 3024;
        std::string device = "iPhone";
        bool isSample = false;
    };
    void write(const Uuid& id, const Item& item) {
        RAWHandoffInfo info;
        info.capturedAt = 1.7466e12;
        info.originalFilename = item.name;
        info.format = item.format;
        info.pixelWidth = item.width;
        info.pixelHeight = item.height;
        info.isSample = item.isSample;
        const auto folder = handoff / id.lowercaseText();
        std::filesystem::create_directories(folder);
        writeText(folder / "info.json", info.encoded());
        writeText(folder / "recipe.json", handoffRecipeAt(1000, 0.5, item.device).encoded());
        writeText(folder / item.name, "original bytes of " + item.name);
    }
    bool settled() {
        return QTest::qWaitFor([&] { return !model->handoffRefreshing() && !model->handoffImporting(); }, 10000);
    }
};

}  // namespace quorvel::testing
