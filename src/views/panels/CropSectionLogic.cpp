/*
 * Connects the crop controls to three separate places: the canvas tool lives in the edit state,
 * the lock in the model, and the crop itself in the active photo's recipe. Recipe actions go
 * through apply, which hands the catalog's recipe to a CropEdits function and writes the result
 * back. The getters for the straighten angle, the modified state and the lit button read recipe()
 * instead.
 */
#include "views/panels/CropSectionLogic.hpp"

#include <array>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

namespace {

struct PrintButton {
    const char* title;
    FrameAspect aspect;
};
// The order is the index that setPrint receives and the order printButtons returns, so the two
// must stay in step. Mini stands for the native aspect, so it is the lit one when there is neither
// a crop nor another aspect.
constexpr std::array<PrintButton, 3> kPrintButtons{
    {{"Square", FrameAspect::square}, {"Mini", FrameAspect::native}, {"Wide", FrameAspect::wide}}};

}  // namespace

bool CropSectionLogic::modified() const { return cropSectionModified(recipe()); }

bool CropSectionLogic::cropToolActive() const {
    return model() && model()->editState()->canvasTool() == ActiveEditCanvasTool::crop;
}

void CropSectionLogic::setCropToolActive(bool on) {
    if (!model()) return;
    const ActiveEditCanvasTool tool = on ? ActiveEditCanvasTool::crop : ActiveEditCanvasTool::none;
    if (model()->editState()->canvasTool() != tool) model()->editState()->setCanvasTool(tool);
}

double CropSectionLogic::straighten() const {
    const LookRecipe r = recipe();
    return r.crop ? r.crop->angle : 0;
}

QStringList CropSectionLogic::lockTitles() {
    QStringList titles;
    for (CropLock lock : allCropLocks()) {
        const std::string_view title = menuTitle(lock);
        // The size is passed because a string_view need not end in a null character.
        titles.push_back(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    }
    return titles;
}

int CropSectionLogic::lockIndex() const {
    if (!model()) return 0;
    const auto locks = allCropLocks();
    for (std::size_t i = 0; i < locks.size(); ++i) {
        if (locks[i] == model()->cropLock()) return static_cast<int>(i);
    }
    // A lock missing from the list shows as the first entry, as does having no model.
    return 0;
}

void CropSectionLogic::setLockIndex(int index) {
    const auto locks = allCropLocks();
    // The range is tested on the signed index, since a negative one would turn into a huge size_t
    // in the cast below.
    if (!model() || index < 0 || index >= static_cast<int>(locks.size())) return;
    const CropLock lock = locks[static_cast<std::size_t>(index)];
    if (model()->cropLock() != lock) model()->setCropLock(lock);
}

QVariantList CropSectionLogic::printButtons() const {
    const LookRecipe r = recipe();
    QVariantList out;
    for (const PrintButton& b : kPrintButtons) {
        out.push_back(QVariantMap{{QStringLiteral("title"), QString::fromLatin1(b.title)},
                                  {QStringLiteral("lit"), printLit(r, b.aspect)}});
    }
    return out;
}

// The change works on its own copy of the recipe, so the photo changes only through setRecipe.
void CropSectionLogic::apply(const std::function<LookRecipe(LookRecipe)>& change) {
    if (!model()) return;
    const auto photo = model()->catalog().photo(model()->activeID());
    if (!photo) return;
    model()->setRecipe(change(photo->recipe));
}

void CropSectionLogic::rotateLeft() { apply(&CropEdits::rotatedLeft); }

void CropSectionLogic::rotateRight() { apply(&CropEdits::rotatedRight); }

void CropSectionLogic::flip() { apply(&CropEdits::flippedHorizontally); }

void CropSectionLogic::setStraighten(double angle) {
    apply([angle](LookRecipe r) { return CropEdits::setStraighten(std::move(r), angle); });
}

void CropSectionLogic::setPrint(int index) {
    // Valid indexes are 0 to 2; index 1 writes the native aspect and so has the same result as
    // reset().
    if (index < 0 || index >= static_cast<int>(kPrintButtons.size())) return;
    const FrameAspect aspect = kPrintButtons[static_cast<std::size_t>(index)].aspect;
    apply([aspect](LookRecipe r) { return CropEdits::setPrintAspect(std::move(r), aspect); });
}

void CropSectionLogic::reset() { apply(&CropEdits::cropReset); }

}  // namespace quorvel
