#pragma once
// The Describe bar's decisions: the status line (busy, the model's note, Auto Sync, the privacy
// line or the unavailable line, in that priority) with its style, which controls are enabled,
// whether the progress indicator stands in for Apply and whether "Undo AI Edit" shows; and the
// bar's actions, each one call into the model. The bar keeps only its prompt; everything else
// is read from the model whenever it changes. The language model's availability is read
// afresh on every read of the status, never cached. Main thread only.
//
//   AIBarLogic { id: bar; model: Env.model; prompt: field.text }
//   enabled: bar.applyEnabled
//   onClicked: bar.apply(field.text)
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace quorvel {

class AppModel;

// What the status line shows, in priority order.
enum class AIBarStatusKind { busy, note, autoSync, privacy, unavailable };

struct AIBarStatusInputs {
    bool busy = false;
    std::optional<std::string> note;
    bool available = false;
    bool autoSync = false;
    int targetCount = 0;
};

struct AIBarStatus {
    std::string text;
    AIBarStatusKind kind = AIBarStatusKind::privacy;
    bool operator==(const AIBarStatus&) const = default;
};

struct AIBarControlInputs {
    std::string prompt;
    bool hasActivePhoto = false;
    bool busy = false;
    bool undoOffered = false;
};

struct AIBarControls {
    bool applyEnabled = false;
    bool chipsEnabled = false;
    bool fieldEnabled = true;
    bool showsProgress = false;  // in place of Apply
    bool undoShown = false;
    bool undoEnabled = false;
    bool operator==(const AIBarControls&) const = default;
};

class AIBarLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The field's text as typed.
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // "busy", "note", "autoSync", "privacy" or "unavailable".
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    // The status style: amber (Auto Sync), paper (a note), else muted; 11 pt for the busy line
    // and notes, else 10 pt; two lines for a note, else one.
    Q_PROPERTY(bool statusAmber READ statusAmber NOTIFY changed)
    Q_PROPERTY(bool statusPaper READ statusPaper NOTIFY changed)
    Q_PROPERTY(int statusPixelSize READ statusPixelSize NOTIFY changed)
    Q_PROPERTY(int statusLines READ statusLines NOTIFY changed)
    Q_PROPERTY(bool applyEnabled READ applyEnabled NOTIFY changed)
    Q_PROPERTY(bool chipsEnabled READ chipsEnabled NOTIFY changed)
    Q_PROPERTY(bool fieldEnabled READ fieldEnabled NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(bool undoShown READ undoShown NOTIFY changed)
    Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips CONSTANT)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString badgeHelp READ badgeHelp CONSTANT)
    Q_PROPERTY(QString undoTitle READ undoTitle CONSTANT)
    Q_PROPERTY(QString undoHelp READ undoHelp CONSTANT)
    Q_PROPERTY(QString closeHelp READ closeHelp CONSTANT)

public:
    static AIBarStatus status(const AIBarStatusInputs& inputs);
    static AIBarControls controls(const AIBarControlInputs& inputs);
    static QStringList chips();
    static QString placeholder() { return QStringLiteral("Describe the look you want…"); }
    static QString badgeHelp();
    static QString undoTitle() { return QStringLiteral("Undo AI Edit"); }
    static QString undoHelp() { return QStringLiteral("Revert the last on-device AI adjustment"); }
    static QString closeHelp() { return QStringLiteral("Close Describe bar (Esc)"); }

    explicit AIBarLogic(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    QString prompt() const { return prompt_; }
    void setPrompt(const QString& prompt);

    AIBarStatusInputs statusInputs() const;
    AIBarControlInputs controlInputs() const;
    AIBarStatus currentStatus() const { return status(statusInputs()); }
    AIBarControls currentControls() const { return controls(controlInputs()); }
    QString statusText() const;
    QString statusKind() const;
    bool statusAmber() const { return currentStatus().kind == AIBarStatusKind::autoSync; }
    bool statusPaper() const { return currentStatus().kind == AIBarStatusKind::note; }
    int statusPixelSize() const;
    int statusLines() const { return currentStatus().kind == AIBarStatusKind::note ? 2 : 1; }
    bool applyEnabled() const { return currentControls().applyEnabled; }
    bool chipsEnabled() const { return currentControls().chipsEnabled; }
    bool fieldEnabled() const { return currentControls().fieldEnabled; }
    bool showsProgress() const { return currentControls().showsProgress; }
    bool undoShown() const { return currentControls().undoShown; }
    bool undoEnabled() const { return currentControls().undoEnabled; }

    // Apply and Return: the text as typed goes to the model, which trims it and ignores a
    // blank one, a request without an active photo and one while another runs.
    Q_INVOKABLE void apply(const QString& text);
    // The chip's text becomes the prompt (the field shows what was asked), then is applied.
    Q_INVOKABLE void chip(int index);
    Q_INVOKABLE void undo();
    // The close button and Escape: the bar goes; a request under way runs on.
    Q_INVOKABLE void close();

signals:
    void modelChanged();
    void promptChanged();
    void changed();

private:
    AppModel* appModel() const;
    QPointer<QObject> model_;
    QString prompt_;
};

}  // namespace quorvel
