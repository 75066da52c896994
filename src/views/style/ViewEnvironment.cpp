/*
 * Carries one AppModel pointer to QML through a dynamic property on the engine:
 * installViewEnvironment writes it, and viewModel and create read it back. An engine without that
 * property yields null in both.
 */
#include "views/style/ViewEnvironment.hpp"

#include <QQmlEngine>

#include "appmodel/AppModel.hpp"
#include "views/style/GrainTile.hpp"
#include "views/style/ModelFlag.hpp"
#include "views/style/PrintShadow.hpp"

namespace quorvel {
namespace {
constexpr const char* kModelProperty = "quorvelModel";
}

void installViewEnvironment(QQmlEngine& engine, AppModel* model) {
    engine.setProperty(kModelProperty, QVariant::fromValue(static_cast<QObject*>(model)));
    // The engine takes ownership of the providers, so nothing here deletes them.
    engine.addImageProvider(QStringLiteral("grain"), new GrainImageProvider);
    engine.addImageProvider(QStringLiteral("printshadow"), new PrintShadowProvider);
}

AppModel* viewModel(QQmlEngine& engine) {
    return qobject_cast<AppModel*>(engine.property(kModelProperty).value<QObject*>());
}

ViewEnvironment::ViewEnvironment(QObject* model, QObject* parent) : QObject(parent), model_(model) {}

ViewEnvironment* ViewEnvironment::create(QQmlEngine* engine, QJSEngine*) {
    return new ViewEnvironment(engine->property(kModelProperty).value<QObject*>());
}

void ViewEnvironment::setModelFlag(const QString& flag) {
    // model_ turns null when the model is destroyed, and the cast passes that on, so a late call
    // from QML does nothing.
    if (auto* model = qobject_cast<AppModel*>(model_.data())) quorvel::setModelFlag(*model, flag.toStdString());
}

}  // namespace quorvel
