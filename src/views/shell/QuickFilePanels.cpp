/*
 * Runs a file panel from request to answer. show() makes a session and a QML sheet that owns it;
 * the sheet's clicks change the session's selection, name and folder, and confirm() or cancel()
 * ends in finish(). Whoever answers first empties done_, so the completion runs once, and the
 * destructor answers with no paths if nobody did. The folder reached is kept as the start of the
 * next panel.
 */
#include "views/shell/QuickFilePanels.hpp"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>

#include "platform/files/XdgFolders.hpp"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> listedExtensions(const FilePanelRequest& request) {
    // A folder panel still shows the files, so the user sees where they are.
    return request.choice == FilePanelChoice::folders ? std::vector<std::string>{} : request.allowedExtensions;
}

}  // namespace

// The request is copied into state_ and not moved, because listing_ is initialised from it
// afterwards.
FilePanelSession::FilePanelSession(FilePanelRequest request, const fs::path& startFolder, FilePanels::Completion done,
                                   QObject* parent)
    : QObject(parent), state_(request), listing_(listedExtensions(request)), done_(std::move(done)) {
    // If the start folder cannot be opened, the first of the places that opens takes over.
    if (!listing_.open(startFolder)) {
        for (const PanelPlace& place : FolderListing::places())
            if (listing_.open(place.path)) break;
    }
    // Selected rows are positions in the listing, so they mean nothing once it is reset and must
    // be dropped.
    connect(&listing_, &QAbstractItemModel::modelReset, this, [this] { updateSelection({}); });
}

FilePanelSession::~FilePanelSession() {
    if (done_) std::exchange(done_, {})({});
}

QString FilePanelSession::message() const { return QString::fromStdString(state_.request().message); }
QString FilePanelSession::confirmTitle() const { return QString::fromStdString(state_.confirmTitle()); }
QString FilePanelSession::name() const { return QString::fromStdString(state_.name()); }

void FilePanelSession::setName(const QString& name) {
    state_.setName(name.toStdString());
    // A new name makes the pending question obsolete; the next confirm() checks again.
    replaceQuestion_.clear();
    emit changed();
}

QVariantList FilePanelSession::places() const {
    QVariantList result;
    for (const PanelPlace& place : FolderListing::places()) result << QString::fromStdString(place.title);
    return result;
}

bool FilePanelSession::isChoosable(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= listing_.entries().size()) return false;
    return state_.isChoosable(listing_.entries()[static_cast<std::size_t>(row)]);
}

void FilePanelSession::clickRow(int row, bool toggle) {
    // updateSelection() indexes the entries without a test, so a bad row must stop here.
    if (row < 0 || row >= listing_.rowCount()) return;
    QList<int> rows = selectedRows_;
    // With rows 1 and 4 selected, toggling 4 leaves 1, while a plain click on 4 leaves 4 alone.
    // Where only one may be chosen, toggling acts as a plain click.
    if (toggle && state_.request().multiple) {
        if (rows.contains(row))
            rows.removeAll(row);
        else
            rows << row;
    } else {
        rows = {row};
    }
    updateSelection(std::move(rows));
}

void FilePanelSession::activateRow(int row) {
    if (listing_.openRow(row)) return;
    clickRow(row);
    confirm();
}

void FilePanelSession::openPlace(int index) {
    const auto places = FolderListing::places();
    if (index >= 0 && static_cast<std::size_t>(index) < places.size()) listing_.open(places[static_cast<std::size_t>(index)].path);
}

bool FilePanelSession::openPath(const QString& text) { return listing_.openPath(text); }
void FilePanelSession::goUp() { listing_.openParent(); }

void FilePanelSession::confirm() {
    if (!state_.canConfirm()) return;
    // Nothing is answered yet: the panel stays open until answerReplace(true) finishes with the
    // same choice, and answerReplace(false) only clears the question.
    if (const auto question = state_.replaceQuestion(listing_.folder())) {
        replaceQuestion_ = QString::fromStdString(*question);
        emit changed();
        return;
    }
    finish(state_.chosen(listing_.folder()));
}

void FilePanelSession::answerReplace(bool replace) {
    if (replaceQuestion_.isEmpty()) return;
    replaceQuestion_.clear();
    emit changed();
    if (replace) finish(state_.chosen(listing_.folder()));
}

void FilePanelSession::cancel() { finish({}); }

void FilePanelSession::updateSelection(QList<int> rows) {
    std::sort(rows.begin(), rows.end());  // the listing's order
    std::vector<PanelEntry> entries;
    for (const int row : rows) entries.push_back(listing_.entries()[static_cast<std::size_t>(row)]);
    state_.setSelection(std::move(entries));
    selectedRows_ = std::move(rows);
    emit changed();
}

void FilePanelSession::finish(std::vector<fs::path> chosen) {
    if (!done_) return;
    // done_ is emptied before anything else runs, so a cancel() or destruction set off by the
    // signal or the callback cannot answer twice. finished() goes first, so the folder is stored
    // and the sheet is due for deletion before the completion runs, which may itself show another
    // panel.
    auto done = std::exchange(done_, {});
    emit finished();
    done(std::move(chosen));
}

void QuickFilePanels::attach(QQmlEngine& engine, QQuickWindow& window) {
    engine_ = &engine;
    window_ = &window;
}

void QuickFilePanels::show(FilePanelRequest request, Completion done) {
    if (session_) {
        // The folder is read while the old session surely exists; cancel() then runs its
        // completion before the new panel is made.
        lastFolder_ = session_->folder();
        session_->cancel();
    }
    const fs::path start = lastFolder_.empty() ? XdgFolders::pictures() : lastFolder_;
    // Made before the window is tested, so the completion has an owner whose destructor answers on
    // each early return.
    auto* session = new FilePanelSession(std::move(request), start, std::move(done));
    if (!engine_ || !window_) {
        // No window to show it on: the panel counts as cancelled.
        delete session;
        return;
    }
    QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/FilePanel.qml")));
    QObject* sheet = component.createWithInitialProperties({
        {QStringLiteral("parent"), QVariant::fromValue(window_->contentItem())},
        {QStringLiteral("panel"), QVariant::fromValue(session)},
    });
    if (!sheet) {
        qWarning("%s", qPrintable(component.errorString()));
        delete session;
        return;
    }
    // From here the session dies with the sheet, which turns a sheet closed without an answer into
    // a cancel.
    session->setParent(sheet);
    sheet->setObjectName(QStringLiteral("filePanel"));
    session_ = session;
    QObject::connect(session, &FilePanelSession::finished, sheet, [this, session, sheet] {
        lastFolder_ = session->folder();
        // Deferred because the signal comes from the session, a child of this sheet, which is
        // still inside finish().
        sheet->deleteLater();
    });
    QMetaObject::invokeMethod(sheet, "open");
}

}  // namespace quorvel
