#pragma once
// The library's status bar as the QML binds it: the count text, the missing originals' label,
// the running AI Cull's text and Cancel, Auto Sync and the shortcut legend. Counts are plain
// decimal digits.
//
//   StatusBarLogic { model: Env.model }
//   logic.texts.countText       // "12 photos · 3 selected"
//   logic.cancel()              // cancels the running AI Cull, nothing else
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

#include "appmodel/AppModel.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

struct StatusBarInputs {
    std::int64_t count = 0;     // photos in the visible list
    std::int64_t selected = 0;  // ids in the selection
    std::int64_t missing = 0;   // originals missing in the whole library
    OptionalCullProgress progress;
    bool autoSync = false;
};

struct StatusBarTexts {
    std::string countText;
    std::string missingText;  // empty: no warning
    std::string cullText;     // empty: no cull runs (and no Cancel)
    bool autoSync = false;
    bool operator==(const StatusBarTexts&) const = default;
};

class StatusBarLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QString legend READ legendText CONSTANT)

public:
    static constexpr std::string_view kLegend =
        "P Pick \u00B7 X Reject \u00B7 1\u20135 Stars \u00B7 6\u20139 Labels \u00B7 G Grid \u00B7 L Loupe \u00B7 "
        "C Compare \u00B7 N Survey \u00B7 E Edit";

    explicit StatusBarLogic(QObject* parent = nullptr);
    QVariantMap texts() const { return map_; }
    const StatusBarTexts& current() const { return texts_; }
    static QString legendText() { return QString::fromUtf8(kLegend.data(), static_cast<qsizetype>(kLegend.size())); }

    // The Cancel button: cancels the running cull's task; the run itself clears its progress.
    Q_INVOKABLE void cancel();

    static StatusBarTexts textsFor(const StatusBarInputs& inputs);
    // "1 photo", "0 photos", "12 photos"; with two or more selected, " · 3 selected" after.
    static std::string countText(std::int64_t count, std::int64_t selected);

signals:
    void textsChanged();

private:
    void refresh() override;
    StatusBarTexts texts_;
    QVariantMap map_;
};

}  // namespace quorvel
