#pragma once
// The library's filter bar as the QML binds it: the source title, each chip's on-state, the
// removable chips, the rating and colour menu labels and entries, the sort titles, the
// direction's accessibility label and whether the size slider shows; and the one model write
// each press makes. The bar keeps no state: every text follows from the model at each change.
//
//   FilterBarLogic { model: Env.model }
//   logic.texts.ratingLabel         // "Rating", "2★+"
//   logic.trigger("picks")          // one write of AppModel.filter
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "appmodel/LibrarySource.hpp"
#include "catalog/LibraryFilter.hpp"
#include "catalog/LibraryViewMode.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;
class Catalog;
struct Roll;

// The presses that write AppModel.filter; "Show Rejected" writes the grid state instead.
enum class FilterPress { all, unflagged, picks, raw, clearUnrated, clearUnedited };

struct FilterBarTexts {
    std::string sourceTitle;
    bool allOn = false;
    bool unflaggedOn = false;
    bool picksOn = false;
    bool ratingOn = false;
    std::string ratingLabel;
    bool colorOn = false;
    std::string colorLabel;  // "Color" without a colour, else the colour's title
    int colorSwatch = 0;     // 0: no swatch, else the label's raw index (1 red ... 5 purple)
    bool rawOn = false;
    bool showRejectedOn = false;
    bool unratedShown = false;
    bool uneditedShown = false;
    int viewMode = 0;  // LibraryViewMode's index
    bool sizeSliderShown = false;
    int sort = 0;  // LibrarySort's index
    bool ascending = true;
    std::string directionLabel;
    bool operator==(const FilterBarTexts&) const = default;
};

struct FilterBarInputs {
    std::string sourceTitle;
    LibraryFilter filter;
    bool showRejected = false;
    LibraryViewMode viewMode = LibraryViewMode::grid;
    LibrarySort sort = LibrarySort::captureDate;
    bool ascending = true;
};

class FilterBarLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QStringList ratingEntries READ ratingEntriesText CONSTANT)
    Q_PROPERTY(QStringList colorEntries READ colorEntriesText CONSTANT)
    Q_PROPERTY(QStringList sortTitles READ sortTitlesText CONSTANT)
    // The view-mode switch's segments in mode order: {symbol, help}.
    Q_PROPERTY(QVariantList viewModes READ viewModes CONSTANT)
    Q_PROPERTY(double minimumGridSize READ minimumGridSize CONSTANT)
    Q_PROPERTY(double maximumGridSize READ maximumGridSize CONSTANT)

public:
    static constexpr double kMinimumGridSize = 120;
    static constexpr double kMaximumGridSize = 320;

    explicit FilterBarLogic(QObject* parent = nullptr);
    QVariantMap texts() const { return map_; }
    const FilterBarTexts& current() const { return texts_; }
    static double minimumGridSize() { return kMinimumGridSize; }
    static double maximumGridSize() { return kMaximumGridSize; }
    static QStringList ratingEntriesText();
    static QStringList colorEntriesText();
    static QStringList sortTitlesText();
    static QVariantList viewModes();

    // One control's action: "all", "unflagged", "picks", "raw", "showRejected",
    // "clearUnrated", "clearUnedited", "rating" (0 any, 1 ... 5), "color" (0 any, 1 red ...
    // 5 purple), "sort" (LibrarySort's index), "direction", "viewMode" (LibraryViewMode's
    // index). Each writes the model once; false for an unknown item or index.
    Q_INVOKABLE bool trigger(const QString& item, int index = 0);
    // The size slider: the value kept within 120 ... 320 points.
    Q_INVOKABLE void setGridSize(double size);

    // ---- Decisions, for the bar and its tests --------------------------------------------
    // A collection or smart collection by its name ("Collection", "Smart Collection" when it
    // no longer exists), a roll by its title, every other source by its own title.
    static std::string sourceTitle(const LibrarySource& source, const Catalog& catalog, const std::vector<Roll>& rolls);
    static FilterBarTexts textsFor(const FilterBarInputs& inputs);
    // The filter a press writes.
    static LibraryFilter pressed(const LibraryFilter& filter, FilterPress press);
    static LibraryFilter withMinimumRating(LibraryFilter filter, int rating);
    // 0: any colour; 1 ... 5: red ... purple.
    static LibraryFilter withColor(LibraryFilter filter, int label);
    // "Rating" below 1, else the digits and "★+".
    static std::string ratingLabel(int minimumRating);
    // "Any Rating", then "★+" ... "★★★★+", "★★★★★ (5)".
    static std::vector<std::string> ratingEntries();
    // "Any Color", then "Red" ... "Purple".
    static std::vector<std::string> colorEntries();
    static std::vector<std::string> sortTitles();
    // Names the opposite of the current direction.
    static std::string directionLabel(bool ascending);
    static double clampedGridSize(double size);

signals:
    void textsChanged();

private:
    void attached(AppModel& model) override;
    void refresh() override;
    FilterBarTexts texts_;
    QVariantMap map_;
};

}  // namespace quorvel
