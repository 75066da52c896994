// AppModel: the smart trip import's host (catalog, batch recipe application, message).
#include "appmodel/AppModel.hpp"
#include "intelligence/SmartTripImport.hpp"

namespace quorvel {

namespace {

// Lives as long as the model's reference to it; runs hold it weakly, so a run that outlives
// the model finds no host and does nothing more.
class ModelSmartImportHost final : public SmartTripImportHost {
public:
    explicit ModelSmartImportHost(AppModel& model) : model_(model) {}
    Catalog& catalog() override { return model_.catalog(); }
    void applyRecipes(const std::unordered_map<Uuid, LookRecipe>& recipes) override { model_.applyRecipes(recipes); }
    void setMessage(std::string text) override { model_.setMessage(std::move(text)); }

private:
    AppModel& model_;
};

}  // namespace

void AppModel::enqueueSmartImport(const std::vector<Uuid>& ids, const TripContext& trip) {
    if (!smartImportHost_) smartImportHost_ = std::make_shared<ModelSmartImportHost>(*this);
    smartImport_->enqueue(ids, trip, smartImportHost_);
}

}  // namespace quorvel
