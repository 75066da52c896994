#pragma once
// The base of the view-logic objects that follow the application model: the QML `model`
// property (an AppModel; any other object counts as none), the model's signals the object
// follows and the one hook that re-reads the model. Setting another model drops every
// connection made for the old one, connects the new one, announces `modelChanged`, then
// re-reads; setting the same model again does nothing.
//
//   class StatusBarLogic : public ModelWatcher {
//       explicit StatusBarLogic(QObject* parent = nullptr)
//           : ModelWatcher({&AppModel::changed, &AppModel::selectedCountChanged}, parent) {}
//       void refresh() override;  // reads appModel(), which may be null
//   };
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <initializer_list>
#include <vector>

namespace quorvel {

class AppModel;

class ModelWatcher : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)

public:
    using ModelSignal = void (AppModel::*)();

    QObject* model() const;
    void setModel(QObject* model);

signals:
    void modelChanged();

protected:
    // `watched`: the model's signals that run modelUpdated().
    ModelWatcher(std::initializer_list<ModelSignal> watched, QObject* parent);

    // The model while one is set and alive; null otherwise.
    AppModel* appModel() const;
    // Reads the model again (null: the empty state); after every change of model and, by
    // default, on every watched signal.
    virtual void refresh() = 0;
    // A watched signal arrived.
    virtual void modelUpdated() { refresh(); }
    // A new model is set and its watched signals are connected; runs before `modelChanged`
    // and refresh(). For connections to the model's other objects (through `keep`) and the
    // work the object does on first sight of a model.
    virtual void attached(AppModel& model) { static_cast<void>(model); }
    // Holds a connection to the current model until another model is set.
    void keep(QMetaObject::Connection connection);

private:
    std::vector<ModelSignal> watched_;
    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace quorvel
