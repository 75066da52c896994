#pragma once
// The canvas HUD's decisions: the zoom label and whether it stands out in amber, the
// before/after button's symbol, short title and menu, which tool-style buttons are active,
// the help texts and menu titles, and the actions, each through the model. The HUD keeps no
// state: every value is derived from the edit session and the clipping switches, and `changed`
// fires whenever one of them changes. Main thread only.
//
//   CanvasHUDLogic { id: hud; model: Env.model }
//   text: hud.zoomLabel                 // "Fit", "13%", "250%"
//   onClicked: hud.setZoomLevel(2)      // fit off, scale 2, pan kept
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "catalog/ActiveEditCanvasTool.hpp"
#include "catalog/BeforeAfterMode.hpp"

namespace quorvel {

class AppModel;

// What the HUD derives its look from.
struct CanvasHUDInputs {
    bool zoomToFit = true;
    double zoomScale = 1;
    BeforeAfterMode mode = BeforeAfterMode::off;
    bool shadows = false;
    bool highlights = false;
    ActiveEditCanvasTool tool = ActiveEditCanvasTool::none;
    bool aiMode = false;
};

// What the HUD shows for them.
struct CanvasHUDLook {
    std::string zoomLabel;
    bool zoomAccent = false;  // amber, else paper
    std::string modeSymbol;
    std::string modeShortTitle;
    bool modeAccent = false;
    bool clippingOn = false;
    std::string clippingSymbol;
    bool cropActive = false;
    bool masksActive = false;
    bool healActive = false;
    bool lookBarOn = false;
    bool operator==(const CanvasHUDLook&) const = default;
};

// A before/after mode's menu title, symbol and the short title on the button.
struct BeforeAfterTitles {
    const char* menuTitle;
    const char* symbol;
    const char* shortTitle;
};

namespace CanvasHUD {

// "Fit" at fit; else the scale in percent rounded half away from zero, then "%".
std::string zoomLabel(bool zoomToFit, double zoomScale);
BeforeAfterTitles titles(BeforeAfterMode mode);
CanvasHUDLook look(const CanvasHUDInputs& inputs);

// The zoom menu's entries in order; a separator has an empty title.
enum class ZoomAction { fit, actualSize, level };
struct ZoomMenuItem {
    std::string title;
    ZoomAction action = ZoomAction::level;
    double level = 0;
    bool separator = false;
};
std::vector<ZoomMenuItem> zoomMenuItems();

}  // namespace CanvasHUD

class CanvasHUDLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString zoomLabel READ zoomLabel NOTIFY changed)
    Q_PROPERTY(bool zoomAccent READ zoomAccent NOTIFY changed)
    // "off", "toggle", "split" or "sideBySide".
    Q_PROPERTY(QString beforeAfterMode READ beforeAfterMode NOTIFY changed)
    Q_PROPERTY(QString modeSymbol READ modeSymbol NOTIFY changed)
    Q_PROPERTY(QString modeShortTitle READ modeShortTitle NOTIFY changed)
    Q_PROPERTY(bool modeAccent READ modeAccent NOTIFY changed)
    // [{ mode, title, symbol, checked }] in the order off, toggle, split, sideBySide.
    Q_PROPERTY(QVariantList beforeAfterItems READ beforeAfterItems NOTIFY changed)
    // [{ title, separator }] in menu order; `chooseZoomItem(index)` runs one.
    Q_PROPERTY(QVariantList zoomItems READ zoomItems CONSTANT)
    Q_PROPERTY(bool clippingOn READ clippingOn NOTIFY changed)
    Q_PROPERTY(QString clippingSymbol READ clippingSymbol NOTIFY changed)
    Q_PROPERTY(bool cropActive READ cropActive NOTIFY changed)
    Q_PROPERTY(bool masksActive READ masksActive NOTIFY changed)
    Q_PROPERTY(bool healActive READ healActive NOTIFY changed)
    Q_PROPERTY(bool lookBarOn READ lookBarOn NOTIFY changed)
    Q_PROPERTY(QString zoomHelp READ zoomHelp CONSTANT)
    Q_PROPERTY(QString beforeAfterHelp READ beforeAfterHelp CONSTANT)
    Q_PROPERTY(QString clippingHelp READ clippingHelp CONSTANT)
    Q_PROPERTY(QString cropHelp READ cropHelp CONSTANT)
    Q_PROPERTY(QString masksHelp READ masksHelp CONSTANT)
    Q_PROPERTY(QString healHelp READ healHelp CONSTANT)
    Q_PROPERTY(QString describeHelp READ describeHelp CONSTANT)

public:
    explicit CanvasHUDLogic(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);

    CanvasHUDInputs inputs() const;
    CanvasHUDLook look() const { return CanvasHUD::look(inputs()); }
    QString zoomLabel() const;
    bool zoomAccent() const { return look().zoomAccent; }
    QString beforeAfterMode() const;
    QString modeSymbol() const;
    QString modeShortTitle() const;
    bool modeAccent() const { return look().modeAccent; }
    QVariantList beforeAfterItems() const;
    QVariantList zoomItems() const;
    bool clippingOn() const { return look().clippingOn; }
    QString clippingSymbol() const;
    bool cropActive() const { return look().cropActive; }
    bool masksActive() const { return look().masksActive; }
    bool healActive() const { return look().healActive; }
    bool lookBarOn() const { return look().lookBarOn; }

    static QString zoomHelp();
    static QString beforeAfterHelp();
    static QString clippingHelp();
    static QString cropHelp();
    static QString masksHelp();
    static QString healHelp();
    static QString describeHelp();

    // Fit off, then the scale; each field notifies only on a change. The pan offset stays.
    Q_INVOKABLE void setZoomLevel(double level);
    // The zoom menu's entry at `index` (the separator does nothing).
    Q_INVOKABLE void chooseZoomItem(int index);
    // The button's click: releases a held before view and steps to the next mode.
    Q_INVOKABLE void cycleBeforeAfter();
    // A menu item: sets the mode when it differs; a held before view stays held.
    Q_INVOKABLE void chooseBeforeAfter(const QString& mode);
    Q_INVOKABLE void toggleClipping();
    // "crop", "masks" or "heal": that tool, or none when it is the active one.
    Q_INVOKABLE void toggleTool(const QString& tool);
    // "Describe" and Ctrl+K: flips the look bar, whatever the tool.
    Q_INVOKABLE void toggleLookBar();

signals:
    void modelChanged();
    void changed();

private:
    AppModel* appModel() const;
    QPointer<QObject> model_;
};

}  // namespace quorvel
