// The model-watching base over two real models: which signals reach the re-read hook, and that
// replacing, clearing or losing the model leaves no connection to the old one behind.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "views/controls/ModelWatcher.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// Follows `changed` and `selectedCountChanged`, and the grid state through `keep`.
class CountingWatcher : public ModelWatcher {
public:
    CountingWatcher() : ModelWatcher({&AppModel::changed, &AppModel::selectedCountChanged}, nullptr) {}
    AppModel* current() const { return appModel(); }
    int refreshes = 0;
    int attachments = 0;

private:
    void refresh() override { ++refreshes; }
    void attached(AppModel& model) override {
        ++attachments;
        keep(connect(model.gridState(), &GridViewState::viewModeChanged, this, [this] { ++refreshes; }));
    }
};

struct Models {
    ViewHarness first{{.photos = 1}};
    ViewHarness second{{.photos = 1}};
    std::unique_ptr<AppModel> a = first.makeModel();
    std::unique_ptr<AppModel> b = second.makeModel();
};

TEST(ModelWatcher, FollowsOnlyTheCurrentModel) {
    Models models;
    CountingWatcher watcher;
    QSignalSpy modelChanged(&watcher, &ModelWatcher::modelChanged);

    watcher.setModel(models.a.get());
    EXPECT_EQ(watcher.model(), models.a.get());
    EXPECT_EQ(modelChanged.count(), 1);
    EXPECT_EQ(watcher.attachments, 1);
    EXPECT_EQ(watcher.refreshes, 1);
    // The same model again: nothing.
    watcher.setModel(models.a.get());
    EXPECT_EQ(modelChanged.count(), 1);
    EXPECT_EQ(watcher.refreshes, 1);

    emit models.a->changed();
    emit models.a->selectedCountChanged();
    emit models.a->visibleCountChanged();  // not followed
    models.a->gridState()->setViewMode(LibraryViewMode::loupe);
    EXPECT_EQ(watcher.refreshes, 4);

    watcher.setModel(models.b.get());
    EXPECT_EQ(modelChanged.count(), 2);
    EXPECT_EQ(watcher.attachments, 2);
    EXPECT_EQ(watcher.refreshes, 5);
    // The old model, its grid state included, reaches the watcher no more.
    emit models.a->changed();
    models.a->gridState()->setViewMode(LibraryViewMode::grid);
    EXPECT_EQ(watcher.refreshes, 5);
    emit models.b->selectedCountChanged();
    EXPECT_EQ(watcher.refreshes, 6);

    // An object that is not a model counts as none.
    QObject other;
    watcher.setModel(&other);
    EXPECT_EQ(watcher.model(), nullptr);
    EXPECT_EQ(modelChanged.count(), 3);
    EXPECT_EQ(watcher.refreshes, 7);
    emit models.b->changed();
    EXPECT_EQ(watcher.refreshes, 7);
}

TEST(ModelWatcher, ADestroyedModelReadsAsNone) {
    Models models;
    CountingWatcher watcher;
    watcher.setModel(models.a.get());
    models.a.reset();
    EXPECT_EQ(watcher.current(), nullptr);
    EXPECT_EQ(watcher.model(), nullptr);
    // Setting none then is no change.
    QSignalSpy modelChanged(&watcher, &ModelWatcher::modelChanged);
    watcher.setModel(nullptr);
    EXPECT_EQ(modelChanged.count(), 0);
}

}  // namespace
}  // namespace quorvel::testing
