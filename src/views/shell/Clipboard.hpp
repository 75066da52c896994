#pragma once
// The clipboard as the views write to it: injected, so tests can use a recorder, and the copy
// steps that several menus and buttons share.
#include <QString>

namespace quorvel {

class AppModel;

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's whole content with this plain text.
    virtual void setText(const QString& text) = 0;
};

// QGuiApplication's clipboard.
class SystemClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
};

// The Film Card link of the active photo to the clipboard, with "Copied Film Card link";
// without a link nothing happens. The menu, the toolbar, the context menu and the info panel
// all call this.
void copyFilmCardLink(AppModel& model, Clipboard& clipboard);

}  // namespace quorvel
