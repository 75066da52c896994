/*
 * Turns the model's state and the typed prompt into what the Describe bar shows, and hands the
 * bar's actions to the model. Two static functions decide everything from plain input structs;
 * statusInputs and controlInputs fill those structs afresh on each read, so no derived value is
 * stored here. setModel ties the signals of the model and its edit state to the one signal
 * `changed`, which tells QML to read the derived properties again. Without a model the default
 * inputs stand: the unavailable line, with Apply, chips and undo disabled.
 */
#include "views/aibar/AIBarLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "intelligence/OnDeviceIntelligence.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace {

const char* kindName(AIBarStatusKind kind) {
    switch (kind) {
    case AIBarStatusKind::busy: return "busy";
    case AIBarStatusKind::note: return "note";
    case AIBarStatusKind::autoSync: return "autoSync";
    case AIBarStatusKind::privacy: return "privacy";
    case AIBarStatusKind::unavailable: return "unavailable";
    }
    // Reached only by a value outside the enum, since each named kind has returned above.
    return "privacy";
}

}  // namespace

AIBarStatus AIBarLogic::status(const AIBarStatusInputs& in) {
    if (in.busy) return {"Thinking locally on this computer…", AIBarStatusKind::busy};
    // The note is tested for presence, not content: an empty string still takes the line.
    if (in.note) return {*in.note, AIBarStatusKind::note};
    // One target is an ordinary edit, so with Auto Sync on and a count of 1 the privacy line
    // shows; a count of 3 gives "applies to 3 selected photos".
    if (in.available && in.autoSync && in.targetCount >= 2) {
        return {"Auto Sync active · applies to " + std::to_string(in.targetCount) + " selected photos",
                AIBarStatusKind::autoSync};
    }
    if (in.available) return {"Non-destructive recipe edit · originals stay untouched", AIBarStatusKind::privacy};
    return {"On-device language model unavailable — local-only, never uses cloud.", AIBarStatusKind::unavailable};
}

AIBarControls AIBarLogic::controls(const AIBarControlInputs& in) {
    AIBarControls out;
    // The same trim the model applies, so Apply is enabled exactly when the model would act.
    const bool blank = trimmedWhitespaceAndNewlines(in.prompt).empty();
    out.showsProgress = in.busy;
    out.applyEnabled = !in.busy && !blank && in.hasActivePhoto;
    // Chips bring their own text, so a blank prompt does not disable them.
    out.chipsEnabled = !in.busy && in.hasActivePhoto;
    out.fieldEnabled = !in.busy;
    out.undoShown = in.undoOffered;
    // During a request the undo button stays visible but disabled.
    out.undoEnabled = in.undoOffered && !in.busy;
    return out;
}

QStringList AIBarLogic::chips() {
    return {QStringLiteral("Warmer golden hour"), QStringLiteral("Moody silver B&W"),
            QStringLiteral("Lift shadows & crisp"), QStringLiteral("Film halation glow")};
}

QString AIBarLogic::badgeHelp() {
    return QStringLiteral("Runs strictly on this computer with the on-device language model. Zero cloud uploads.");
}

AIBarLogic::AIBarLogic(QObject* parent) : QObject(parent) {}

QObject* AIBarLogic::model() const { return model_; }

// Null when no model is set, when it has been destroyed (the QPointer clears itself) or when the
// object is of another type; callers must test for it.
AppModel* AIBarLogic::appModel() const { return qobject_cast<AppModel*>(model_.data()); }

void AIBarLogic::setModel(QObject* model) {
    if (model == model_) return;
    if (AppModel* old = appModel()) {
        // Without these two disconnects a replaced model would go on firing `changed`, and setting
        // it again later would connect it twice.
        disconnect(old, nullptr, this, nullptr);
        disconnect(old->editState(), nullptr, this, nullptr);
    }
    model_ = model;
    if (AppModel* m = appModel()) {
        // activeID and autoSync notify through `changed`; the derived counts on their own.
        for (auto signal : {&AppModel::changed, &AppModel::targetCountChanged, &AppModel::hasActivePhotoChanged}) {
            // The loop compiles because the listed signals share one pointer type; a signal with
            // parameters needs its own connect.
            connect(m, signal, this, &AIBarLogic::changed);
        }
        EditSessionState* edit = m->editState();
        for (auto signal : {&EditSessionState::aiBusyChanged, &EditSessionState::aiNoteChanged,
                            &EditSessionState::lastAIUndoAvailableChanged}) {
            connect(edit, signal, this, &AIBarLogic::changed);
        }
    }
    // Emitted last, so handlers already read the new model.
    emit modelChanged();
    emit changed();
}

void AIBarLogic::setPrompt(const QString& prompt) {
    // Stops the echo when the field and this property write to each other.
    if (prompt == prompt_) return;
    prompt_ = prompt;
    emit promptChanged();
    // Apply depends on whether the prompt is blank, so the controls must be read again too.
    emit changed();
}

AIBarStatusInputs AIBarLogic::statusInputs() const {
    AIBarStatusInputs in;
    AppModel* m = appModel();
    if (!m) return in;
    in.busy = m->editState()->aiBusy();
    in.note = m->editState()->aiNote();
    in.available = OnDeviceIntelligence::isAvailable(m->languageModel());
    in.autoSync = m->autoSync();
    in.targetCount = m->targetCount();
    return in;
}

AIBarControlInputs AIBarLogic::controlInputs() const {
    AIBarControlInputs in;
    in.prompt = prompt_.toStdString();
    const AppModel* m = appModel();
    if (!m) return in;
    in.hasActivePhoto = m->hasActivePhoto();
    in.busy = m->editState()->aiBusy();
    in.undoOffered = m->editState()->lastAIUndoAvailable();
    return in;
}

QString AIBarLogic::statusText() const { return QString::fromStdString(currentStatus().text); }

QString AIBarLogic::statusKind() const { return QString::fromLatin1(kindName(currentStatus().kind)); }

int AIBarLogic::statusPixelSize() const {
    const AIBarStatusKind kind = currentStatus().kind;
    return kind == AIBarStatusKind::busy || kind == AIBarStatusKind::note ? 11 : 10;
}

void AIBarLogic::apply(const QString& text) {
    if (AppModel* m = appModel()) m->applyAILook(text.toStdString());
}

void AIBarLogic::chip(int index) {
    const QStringList all = chips();
    if (index < 0 || index >= all.size()) return;
    // The prompt changes first, so it already holds the chip's text when the request starts.
    setPrompt(all.at(index));
    apply(all.at(index));
}

void AIBarLogic::undo() {
    if (AppModel* m = appModel()) m->revertLastAIEdit();
}

void AIBarLogic::close() {
    if (AppModel* m = appModel()) m->editState()->setAiMode(false);
}

}  // namespace quorvel
