/*
 * Chooses and creates the preview cell that suits an item, and gives the cells their shared
 * behaviour. A cell observes one object at a time through a Watch, and a change of its item makes
 * the delegate update the toolbars. The opening and closing steps work in pairs: prepare hides the
 * picture in the grid and sets transitioning_, and finish undoes both, so a prepare without its
 * finish would leave the grid picture hidden.
 */
#include "PlimoApp/UI/Preview/AssetPreviewCell.hpp"

#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "PlimoApp/UI/Preview/ImagePreviewCell.hpp"
#include "PlimoApp/UI/Preview/QLPreviewCell.hpp"
#include "PlimoApp/UI/Preview/TextStylePreviewCell.hpp"

namespace plimo::app {

// Hands notices to the cell while it lives; one per cell.
class AssetPreviewCell::Watch : public ManagedObjectObserver {
public:
    explicit Watch(AssetPreviewCell* cell) : cell_(cell) {}
    void observedObject(ObservableManagedObject& object, const ChangedValues&) override {
        if (cell_) {
            cell_->objectDidChange(object);
        }
    }

private:
    // A QPointer becomes null when the cell is destroyed, so a notice that arrives later is
    // dropped.
    QPointer<AssetPreviewCell> cell_;
};

// A missing item, an item without an asset and the asset types not listed all count as images.
AssetPreviewCell::Kind AssetPreviewCell::kind(const Item* item) {
    const std::shared_ptr<Asset> asset = item != nullptr ? item->asset() : nullptr;
    if (!asset) {
        return Kind::image;
    }
    switch (asset->assetType()) {
    case AssetType::textStyle: return Kind::textStyle;
    case AssetType::svg:
    case AssetType::pdf:
    case AssetType::gif: return Kind::file;
    default: return Kind::image;
    }
}

AssetPreviewCell* AssetPreviewCell::make(Kind kind, QWidget* parent) {
    switch (kind) {
    case Kind::image: return new ImagePreviewCell(parent);
    case Kind::file: return new QLPreviewCell(parent);
    case Kind::textStyle: return new TextStylePreviewCell(parent);
    }
    // Reached only by a value outside the enumeration, since the switch returns for each of its
    // members.
    return new ImagePreviewCell(parent);
}

AssetPreviewCell::AssetPreviewCell(QWidget* parent) : QWidget(parent) {}

AssetPreviewCell::~AssetPreviewCell() { stopWatching(); }

// Calling this again moves the cell to another item, because watch() first ends the old
// observation. A null item just ends it.
void AssetPreviewCell::configure(const std::shared_ptr<Item>& item) {
    item_ = item;
    if (item) {
        watch(item, {"updatedAt"});
    } else {
        stopWatching();
    }
}

// `object` must not be null. The old observer has to be removed before watch_ is replaced, since
// removal needs that same observer.
void AssetPreviewCell::watch(const std::shared_ptr<ObservableManagedObject>& object,
                             const std::vector<std::string>& keys) {
    stopWatching();
    watch_ = std::make_shared<Watch>(this);
    watched_ = object;
    object->addObserver(watch_, keys);
}

// Can be called repeatedly: the second call finds both pointers empty. If the watched object is
// already gone there is nothing to remove it from, and only the members are reset.
void AssetPreviewCell::stopWatching() {
    if (const std::shared_ptr<ObservableManagedObject> watched = watched_.lock(); watched && watch_) {
        watched->removeObserver(*watch_);
    }
    watch_.reset();
    watched_.reset();
}

void AssetPreviewCell::objectDidChange(ObservableManagedObject& object) {
    // Changes of objects that are not items, or are no longer valid, do not reach the delegate.
    if (AssetPreviewCellDelegate* delegate = delegate_.get();
        dynamic_cast<Item*>(&object) != nullptr && object.isValid() && delegate != nullptr) {
        delegate->updateToolbars();
    }
}

// Both casts give null for a missing grid cell or one of another class, and then nothing happens.
void AssetPreviewCell::setGridPictureHidden(const PreviewTransition& transition, bool hidden) {
    if (auto* asset = qobject_cast<AssetCell*>(transition.gridCell.data())) {
        asset->contentView().setImageHidden(hidden);
        asset->setNeedsDisplay();
    } else if (auto* style = qobject_cast<TextStyleCell*>(transition.gridCell.data())) {
        style->setSampleHidden(hidden);
    }
}

void AssetPreviewCell::openingPrepare(const PreviewTransition& transition) {
    transitioning_ = true;
    // The cell starts on the frame of its grid cell. Without one it starts at the target, so it
    // has no distance to travel.
    setGeometry(transition.gridFrame.value_or(transition.target));
    setGridPictureHidden(transition, true);
}

// The base moves nothing here; the step to the target frame is made in openingFinish.
void AssetPreviewCell::openingAnimate(const PreviewTransition&) {}

void AssetPreviewCell::openingFinish(const PreviewTransition& transition) {
    transitioning_ = false;
    setGeometry(transition.target);
    setGridPictureHidden(transition, false);
}

// Unlike the opening, this leaves the geometry alone, so closing starts from wherever the cell is.
void AssetPreviewCell::closingPrepare(const PreviewTransition& transition) {
    transitioning_ = true;
    setGridPictureHidden(transition, true);
}

void AssetPreviewCell::closingAnimate(const PreviewTransition&) {}

void AssetPreviewCell::closingFinish(const PreviewTransition& transition) {
    transitioning_ = false;
    setGridPictureHidden(transition, false);
}

}  // namespace plimo::app
