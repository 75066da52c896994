#pragma once
// The toast's timing: it follows the model's message. A new text is shown for 2.5 s from the
// moment it arrives and then cleared; the same text written again changes nothing; a newer
// text or a message cleared elsewhere cancels the wait, and a cancelled wait clears nothing.
// Waits run on the model's main executor, so tests drive them with its manual clock.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

#include "platform/concurrency/MainExecutor.hpp"

namespace quorvel {

class AppModel;

class ToastController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The text shown; kept while the toast leaves, so it fades out with its words.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr double kShowSeconds = 2.5;

    explicit ToastController(QObject* parent = nullptr);
    ~ToastController() override;
    QObject* model() const;
    void setModel(QObject* model);
    QString text() const { return text_; }
    bool shown() const { return key_.has_value(); }

signals:
    void modelChanged();
    void textChanged();
    void shownChanged();

private slots:
    void messageChanged();

private:
    QPointer<AppModel> model_;
    QMetaObject::Connection connection_;
    std::optional<std::string> key_;  // the text whose wait runs
    TimerHandle wait_;
    QString text_;
};

}  // namespace quorvel
