/*
 * Turns the session's property notices into the Qt signals that bindings listen to, and passes
 * selection changes back to it. Values are read from the session at each call, so this object
 * holds no copy that could go stale. Selection changes work on a copy of the candidate list and
 * then store it whole.
 */
#include "views/importsheet/ImportSessionObject.hpp"

namespace quorvel {

ImportSessionObject::ImportSessionObject(std::shared_ptr<ImportSession> session, QObject* parent)
    : QObject(parent), session_(std::move(session)) {
    // Candidates, day groups and look have their own signals, so a step of the progress count does
    // not make bindings on the candidate list read it again.
    connection_ = session_->propertyDidChange.connect([this](ImportSessionProperty property) {
        switch (property) {
            case ImportSessionProperty::candidates: emit candidatesChanged(); break;
            case ImportSessionProperty::dayGroups: emit dayGroupsChanged(); break;
            case ImportSessionProperty::look: emit lookChanged(); break;
            default: emit changed(); break;
        }
    });
}

ImportSessionObject::~ImportSessionObject() = default;

QString ImportSessionObject::sourceTitle() const { return QString::fromStdString(session_->source().title()); }

QString ImportSessionObject::sourceKind() const {
    switch (session_->source().kind()) {
        case ImportSource::Kind::files: return QStringLiteral("files");
        case ImportSource::Kind::card: return QStringLiteral("card");
        case ImportSource::Kind::camera: return QStringLiteral("camera");
    }
    return {};
}

QStringList ImportSessionObject::failures() const {
    QStringList list;
    for (const std::string& text : session_->failures()) list.append(QString::fromStdString(text));
    return list;
}

void ImportSessionObject::toggle(const QString& id, bool include) {
    // Text that does not parse as a UUID leaves the session untouched.
    if (const auto uuid = Uuid::parse(id.toStdString())) session_->toggle(*uuid, include);
}

void ImportSessionObject::checkAll() {
    std::vector<ImportCandidate> list = session_->candidates();
    const bool skip = session_->skipDuplicates();
    // With skipping on, a duplicate gets false; with it off, duplicates are included too.
    for (ImportCandidate& candidate : list) candidate.include = !(skip && candidate.isDuplicate);
    session_->setCandidates(std::move(list));
}

void ImportSessionObject::uncheckAll() {
    std::vector<ImportCandidate> list = session_->candidates();
    for (ImportCandidate& candidate : list) candidate.include = false;
    session_->setCandidates(std::move(list));
}

}  // namespace quorvel
