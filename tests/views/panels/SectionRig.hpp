#pragma once
// The rig the panels' logic tests share: a launched model on a fixture library, the shown
// photo (ActivePhoto) made once the test has set the catalog and the active photo up, the
// logic objects bound to both through their `model` and `activePhoto` properties as the views
// bind them, and undo steps counted from the binding on. The model runs on the Qt event loop,
// or on a ManualExecutor the test drains (drained once after the launch). Beside it: an
// adjustment section's rows by slider title, and the tests' main.
//
//   struct Sections : SectionRig {
//       FilmsSectionLogic films;
//       Sections() : SectionRig({.library = {.photos = 3}}) {
//           model->select(id(0));
//           bind({&films});
//       }
//   };
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QObject>
#include <QVariant>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "views/panels/ActivePhoto.hpp"
#include "views/panels/AdjustmentSection.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {

struct SectionRigOptions {
    LibraryFixtureOptions library;
    bool manualExecutor = false;
    std::shared_ptr<FilePanels> filePanels;
};

struct SectionRig {
    explicit SectionRig(SectionRigOptions options) : harness(std::move(options.library)) {
        AppModelEnvironment environment = harness.environment();
        if (options.manualExecutor) {
            environment.executor = &executor;
            environment.clock = &executor.clock();
        }
        if (options.filePanels) environment.filePanels = std::move(options.filePanels);
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        if (options.manualExecutor) executor.drain();
    }

    // Makes the shown photo from the model as it stands and binds each logic object to the
    // model and to it; the undo steps count from here.
    void bind(std::initializer_list<QObject*> logic) {
        photo = std::make_unique<ActivePhoto>(model.get());
        for (QObject* object : logic) {
            EXPECT_TRUE(object->setProperty("model", QVariant::fromValue<QObject*>(model.get())));
            EXPECT_TRUE(object->setProperty("activePhoto", QVariant::fromValue<QObject*>(photo.get())));
        }
        baseSteps = model->undoStack().size();
    }

    const Uuid& id(int index) const { return harness.fixture().photos().at(static_cast<std::size_t>(index)).id; }
    LookRecipe recipe(int index = 0) const { return model->catalog().photo(id(index))->recipe; }
    std::size_t steps() const { return model->undoStack().size() - baseSteps; }

    ViewHarness harness;
    ManualExecutor executor;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ActivePhoto> photo;
    std::size_t baseSteps = 0;
};

// The row of an adjustment section's slider by its title; -1, and a failure, without one.
inline int rowOf(AdjustmentSection& section, const QString& title) {
    const auto& rows = section.rows().rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].value(QStringLiteral("title")).toString() == title) return i;
    ADD_FAILURE() << "no slider " << title.toStdString();
    return -1;
}

// A role of that slider's row; invalid without one.
inline QVariant field(AdjustmentSection& section, const QString& title, const char* role) {
    const int row = rowOf(section, title);
    return row < 0 ? QVariant() : section.rows().rows()[row].value(QString::fromLatin1(role));
}

// The tests' main: a temporary home, then the application the models and the logic need.
inline int runSectionTests(int argc, char** argv) {
    useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace quorvel::testing
