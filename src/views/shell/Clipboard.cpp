/*
 * Puts plain text on the system clipboard, and copies the Film Card link for the views that share
 * that step.
 */
#include "views/shell/Clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "appmodel/AppModel.hpp"

namespace quorvel {

void SystemClipboard::setText(const QString& text) {
    auto* data = new QMimeData;  // the clipboard takes it
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void copyFilmCardLink(AppModel& model, Clipboard& clipboard) {
    const auto link = model.filmCardURL();
    if (!link) return;
    // The message follows the copy, so it appears only when there was a link.
    clipboard.setText(QString::fromStdString(*link));
    model.setMessage("Copied Film Card link");
}

}  // namespace quorvel
