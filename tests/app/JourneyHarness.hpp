#pragma once
// The assembled program for journeys through its main window: the very QuorvelProgram the
// executable runs, on a library of five real-looking photos and a home of its own, offscreen
// on the software scene graph, driven by mouse and key events on the window. Any QML warning
// or error fails the case that produced it.
//
// The single keys are installed once per process, for the first model only, so each case runs
// in a process of its own (CTest starts the binary once per case, naming it).
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "catalog/CatalogPhoto.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {
class AppModel;
class QuorvelProgram;
}  // namespace quorvel

namespace quorvel::testing {

class LibraryFixture;

// Records the QML warnings and errors sent while installed, and passes every message on.
class QmlWarnings {
public:
    QmlWarnings();
    ~QmlWarnings();
    QStringList take();
};

// The photos, in capture order (the order All Photos shows):
//   0 harbour-0412.jpg  landscape, 4 stars, keywords "harbour" and "boats", edited (+0.7 EV)
//   1 dunes-0413.jpg    portrait, keyword "dunes"
//   2 market-0414.jpg   panorama
//   3 tram-0415.jpg     landscape
//   4 bridge-0416.jpg   landscape
class Journey {
public:
    static constexpr int kPhotos = 5;

    Journey();
    ~Journey();
    // Shows the window, waits until the launched model lists the library; false on failure.
    [[nodiscard]] bool start();

    AppModel& model();
    QQuickWindow& window() { return *window_; }
    Uuid id(int photo) const;
    // The photo as the catalog holds it now; nothing once removed.
    std::optional<CatalogPhoto> record(int photo);

    // The first visible item with that objectName (or null).
    QQuickItem* item(const QString& objectName);
    // The grid cell showing `photo`, once it is laid out (or null).
    QQuickItem* cell(int photo);
    void click(QQuickItem& item, Qt::MouseButton button = Qt::LeftButton);
    void type(const QString& text);
    void key(Qt::Key key);
    // Lets one frame render, so a popup's content is laid out before it is clicked.
    void settle();

private:
    std::unique_ptr<LibraryFixture> library_;
    std::unique_ptr<class JourneyServices> services_;
    std::unique_ptr<QuorvelProgram> program_;
    QQuickWindow* window_ = nullptr;
};

}  // namespace quorvel::testing
