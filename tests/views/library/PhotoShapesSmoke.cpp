// Photos keep their shape: a 6000 x 1000 panorama and a 1000 x 3000 portrait, each with a disc
// at its centre, in the grid cell and the info panel (filled, cut at the print's edges) and in
// the loupe (fitted whole). Wherever the picture is drawn the disc stays round. Screenshots
// `shapes-<photo>-grid-info` and `shapes-<photo>-loupe`.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

struct Shape {
    const char* name;
    int pixelWidth;
    int pixelHeight;
    // The thumbnail file's size, at the photo's own aspect.
    QSize thumbnail;
};

constexpr Shape kShapes[] = {
    {"panorama", 6000, 1000, QSize(512, 85)},
    {"portrait", 1000, 3000, QSize(171, 512)},
};

QUrl besideTheGrid(const fs::path& folder) {
    const fs::path file = folder / "ShapesBesideGrid.qml";
    std::ofstream(file) << "import QtQuick\nimport QtQuick.Layouts\nimport Quorvel.Library\n"
                           "RowLayout {\n  spacing: 0\n"
                           "  LibraryGridView { Layout.fillWidth: true; Layout.fillHeight: true }\n"
                           "  InfoPanel { Layout.preferredWidth: 300; Layout.fillHeight: true }\n}\n";
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

struct Rig {
    ViewHarness harness;
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;

    explicit Rig(const Shape& shape)
        : harness({.photos = 1,
                   .fields = [&shape](int, CatalogPhoto& photo) {
                       photo.pixelWidth = shape.pixelWidth;
                       photo.pixelHeight = shape.pixelHeight;
                   },
                   .thumbnails = true,
                   .thumbnail = [&shape](int) { return discJpeg(shape.thumbnail.width(), shape.thumbnail.height()); },
                   // The loupe's larger picture is made from the original.
                   .original = [&shape](int) { return discJpeg(shape.pixelWidth / 4, shape.pixelHeight / 4); }}) {
        model = harness.makeModel();
        model->launch();
        model->select(harness.fixture().photos().at(0).id);
        window = harness.show(besideTheGrid(harness.fixture().root()), QSize(1100, 700), model.get());
    }
    QQuickItem* item(const char* name) const { return findItem(*window, QString::fromLatin1(name)); }
};

// The disc as drawn inside the item (less `sides` at the left and right, where other controls
// may lie over it): round within a pixel and wholly inside it.
void expectRoundDisc(const QImage& shot, QQuickItem* item, const char* name, int sides = 0) {
    QVERIFY2(item, name);
    const QRect area = sceneRect(*item).adjusted(sides, 0, -sides, 0);
    const QRect disc = darkExtent(shot, area);
    QVERIFY2(!disc.isEmpty(), name);
    const QByteArray detail = QByteArray(name) + " disc " + QByteArray::number(disc.width()) + "x" +
                              QByteArray::number(disc.height()) + " in item " + QByteArray::number(area.width()) +
                              "x" + QByteArray::number(area.height());
    QVERIFY2(std::abs(disc.width() - disc.height()) <= 1, detail.constData());
    QVERIFY2(area.contains(disc), detail.constData());
    // A disc too small to tell an ellipse from a circle would prove nothing.
    QVERIFY2(disc.width() >= 30, detail.constData());
}

}  // namespace

class PhotoShapesSmoke : public QObject {
    Q_OBJECT

private slots:
    void staysRoundInEveryView_data() {
        QTest::addColumn<int>("shape");
        for (int i = 0; i < int(std::size(kShapes)); ++i) QTest::newRow(kShapes[i].name) << i;
    }

    void staysRoundInEveryView() {
        QFETCH(int, shape);
        const Shape& s = kShapes[shape];
        Rig rig(s);
        QVERIFY(rig.window);
        QTRY_VERIFY(rig.item("cellThumbnail") && rig.item("cellThumbnail")->property("hasPicture").toBool());
        QTRY_VERIFY(rig.item("infoThumbnail") && rig.item("infoThumbnail")->property("hasPicture").toBool());
        QImage shot = screenshot(*rig.window, QStringLiteral("shapes-%1-grid-info").arg(QLatin1String(s.name)));
        expectRoundDisc(shot, rig.item("cellThumbnail"), "grid cell");
        expectRoundDisc(shot, rig.item("infoThumbnail"), "info panel");

        rig.model->gridState()->setViewMode(LibraryViewMode::loupe);
        QTRY_VERIFY(rig.item("loupeThumbnail") && rig.item("loupeThumbnail")->isVisible());
        QTRY_VERIFY(rig.item("loupeThumbnail")->property("hasPicture").toBool());
        QTest::qWait(100);
        shot = screenshot(*rig.window, QStringLiteral("shapes-%1-loupe").arg(QLatin1String(s.name)));
        // The step buttons lie over the loupe's print at both sides.
        expectRoundDisc(shot, rig.item("loupeThumbnail"), "loupe", 60);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::PhotoShapesSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "PhotoShapesSmoke.moc"
