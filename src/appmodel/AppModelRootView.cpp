// What the main window's root view reads and calls beyond the published properties.
#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "intelligence/SmartTripImport.hpp"

namespace quorvel {

// Passes the root view's questions on to the catalog, the filter and the smart import. A new
// filter text is set on a copy that goes through setFilter, so the filter's other fields keep
// their values.
bool AppModel::missingCheckRunning() const { return catalog_->missingCheckRunning(); }

QString AppModel::filterText() const { return QString::fromStdString(filter_.text); }

void AppModel::setFilterText(const QString& text) {
    LibraryFilter filter = filter_;
    filter.text = text.toStdString();
    setFilter(std::move(filter));
}

QString AppModel::smartImportProgress() const {
    const auto& progress = smartImport_->progress();
    // An absent progress text reaches the view as an empty string; smartImportRunning tells
    // whether there is one at all.
    return progress ? QString::fromStdString(*progress) : QString();
}

bool AppModel::smartImportRunning() const { return smartImport_->progress().has_value(); }

void AppModel::stopSmartImportAnalysis() { smartImport_->stopAnalysis(); }

}  // namespace quorvel
