#pragma once
// Whether each develop tool's section is expanded: the Boolean user defaults "panel.v2." + the
// tool's raw value. An absent value, or one that is not a Boolean (text such as "yes"), reads as
// the tool's default (Films and Light open, the twelve others closed) and is left as it is: a
// key is written only by setExpanded, the user's change. A launch argument for the key is read
// as the defaults read any launch argument. One per QML engine; main thread only.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>

#include "appmodel/EditTool.hpp"

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class UserDefaults;

class PanelExpansion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Bumped on every stored change; bindings read it to re-evaluate isExpanded.
    Q_PROPERTY(int revision READ revision NOTIFY expansionChanged)

public:
    // Without defaults every tool reads its default and nothing is kept.
    explicit PanelExpansion(UserDefaults* defaults, QObject* parent = nullptr);
    static PanelExpansion* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    static std::string key(EditTool tool);
    static bool defaultExpanded(EditTool tool);
    static bool read(const UserDefaults& defaults, EditTool tool);

    bool expanded(EditTool tool) const;
    void setExpanded(EditTool tool, bool open);
    int revision() const { return revision_; }

    // The tool by raw value; unknown text reads false and writes nothing.
    Q_INVOKABLE bool isExpanded(const QString& tool) const;
    Q_INVOKABLE void setExpanded(const QString& tool, bool open);

signals:
    void expansionChanged();

private:
    UserDefaults* defaults_;
    int revision_ = 0;
};

}  // namespace quorvel
