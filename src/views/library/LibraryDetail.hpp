#pragma once
// What the library's detail area shows, from the model: the content of the photo area (the
// empty state, or the view mode's content), whether the AI Cull banner row shows, and whether
// the floating batch bar is up (two or more photos selected). Each property notifies only
// when its value changes.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class AppModel;

class LibraryDetail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // "empty", "grid", "loupe", "compare" or "survey".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool showsBanner READ showsBanner NOTIFY showsBannerChanged)
    Q_PROPERTY(bool batchBarShown READ batchBarShown NOTIFY batchBarShownChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY visibleCountChanged)

public:
    explicit LibraryDetail(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    QString content() const { return content_; }
    bool showsBanner() const { return showsBanner_; }
    bool batchBarShown() const { return batchBarShown_; }
    int visibleCount() const { return visibleCount_; }

signals:
    void modelChanged();
    void contentChanged();
    void showsBannerChanged();
    void batchBarShownChanged();
    void visibleCountChanged();

private:
    void refresh();

    QPointer<AppModel> model_;
    QString content_ = QStringLiteral("empty");
    bool showsBanner_ = false;
    bool batchBarShown_ = false;
    int visibleCount_ = 0;
};

}  // namespace quorvel
