#pragma once
// The edit bar under the canvas, as the QML binds it: the active photo's look name, file
// name, copy badge and colour dot on the left; the Pick and Reject buttons, the five rating
// stars and the photo's place in the visible list on the right. Every value is derived from
// the active photo's record and the model on each change; the buttons decide their direction
// from the shown photo and act through the model on its targets (one undo step each).
//
//   EditBarLogic { id: bar; model: Env.model }
//   bar.stars[2].symbol     // "star.fill" when the rating is 3 or more
//   bar.rate(3)             // clears a rating of 3, else sets 3
//
// Main thread only.
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "catalog/CatalogPhoto.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;

// One rating star, n = 1 ... 5.
struct EditBarStar {
    std::string symbol;       // "star.fill" (amber) up to the rating, else "star" (muted)
    bool filled = false;
    int action = 0;           // the rating a click sets: 0 on the current rating's star
    std::string help;         // "Clear rating" or "Rate n stars (n)"
    std::string accessibleName;   // "Rate n stars", the plural for every n
    std::string accessibleValue;  // "Selected; activate to clear" on the current rating's star

    bool operator==(const EditBarStar&) const = default;
};

// Where the photo stands in the visible list.
struct EditBarPosition {
    std::size_t index = 0;  // 0-based
    std::size_t count = 0;
};

// What the bar shows for one photo.
struct EditBarLook {
    std::string lookName;
    std::string filename;
    std::string copyName;       // empty: no badge
    bool hasColorDot = false;
    int colorLabel = 0;         // 0 none, 1 red ... 5 purple
    std::string colorName;      // "Red" ... "Purple"; empty without a label
    std::string colorHelp;      // "Color label: Purple"
    bool picked = false;
    bool rejected = false;
    std::string pickValue;      // "Picked" / "Not picked"
    std::string rejectValue;    // "Rejected" / "Not rejected"
    PhotoFlag pickAction = PhotoFlag::pick;
    PhotoFlag rejectAction = PhotoFlag::reject;
    std::array<EditBarStar, 5> stars;
    std::string position;       // "12 of 40"; empty when the photo is not in the visible list

    static EditBarLook of(const CatalogPhoto& photo, std::optional<EditBarPosition> position);
};

class EditBarLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY shownChanged)
    Q_PROPERTY(QString photoID READ photoID NOTIFY shownChanged)
    Q_PROPERTY(QString lookName READ lookName NOTIFY shownChanged)
    Q_PROPERTY(QString filename READ filename NOTIFY shownChanged)
    Q_PROPERTY(QString copyName READ copyName NOTIFY shownChanged)
    Q_PROPERTY(bool hasColorDot READ hasColorDot NOTIFY shownChanged)
    Q_PROPERTY(int colorLabel READ colorLabel NOTIFY shownChanged)
    Q_PROPERTY(QString colorHelp READ colorHelp NOTIFY shownChanged)
    Q_PROPERTY(bool picked READ picked NOTIFY shownChanged)
    Q_PROPERTY(bool rejected READ rejected NOTIFY shownChanged)
    Q_PROPERTY(QString pickValue READ pickValue NOTIFY shownChanged)
    Q_PROPERTY(QString rejectValue READ rejectValue NOTIFY shownChanged)
    // Five maps, star 1 first: symbol, filled, help, accessibleName, accessibleValue.
    Q_PROPERTY(QVariantList stars READ stars NOTIFY shownChanged)
    // "12 of 40"; empty when the photo is not in the visible list.
    Q_PROPERTY(QString position READ position NOTIFY shownChanged)

public:
    explicit EditBarLogic(QObject* parent = nullptr);

    bool hasPhoto() const { return photo_.has_value(); }
    QString photoID() const;
    QString lookName() const { return text(look_.lookName); }
    QString filename() const { return text(look_.filename); }
    QString copyName() const { return text(look_.copyName); }
    bool hasColorDot() const { return look_.hasColorDot; }
    int colorLabel() const { return look_.colorLabel; }
    QString colorHelp() const { return text(look_.colorHelp); }
    bool picked() const { return look_.picked; }
    bool rejected() const { return look_.rejected; }
    QString pickValue() const { return text(look_.pickValue); }
    QString rejectValue() const { return text(look_.rejectValue); }
    QVariantList stars() const;
    QString position() const { return text(look_.position); }
    const EditBarLook& look() const { return look_; }

    // Pick: none on a picked photo, else pick. Reject: none on a rejected photo, else reject
    // (which in the editor moves on to the next photo). Both apply to the model's targets.
    Q_INVOKABLE void togglePick();
    Q_INVOKABLE void toggleReject();
    // Star n (1 ... 5): clears the rating when it is n, else sets n.
    Q_INVOKABLE void rate(int star);

signals:
    void shownChanged();

private:
    void refresh() override;
    static QString text(const std::string& value) { return QString::fromStdString(value); }

    std::optional<CatalogPhoto> photo_;
    std::optional<EditBarPosition> position_;
    EditBarLook look_;
};

}  // namespace quorvel
