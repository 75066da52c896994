#pragma once
// The view environment: each QML engine's `Env` singleton hands its views the one AppModel.
// The engine that loads the windows is given the model first (installViewEnvironment).
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class AppModel;

// Gives `engine`'s views the model and the kit's image providers; before loading any QML.
void installViewEnvironment(QQmlEngine& engine, AppModel* model);
// The model installed in `engine`, for other modules' per-engine singletons; null when none.
AppModel* viewModel(QQmlEngine& engine);

class ViewEnvironment : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Env)
    QML_SINGLETON
    Q_PROPERTY(QObject* model READ model CONSTANT)

public:
    explicit ViewEnvironment(QObject* model, QObject* parent = nullptr);
    static ViewEnvironment* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    QObject* model() const { return model_; }
    // Raises one sheet flag of the model by name (see ModelFlag.hpp); other names do nothing.
    Q_INVOKABLE void setModelFlag(const QString& flag);

private:
    QPointer<QObject> model_;
};

}  // namespace quorvel
