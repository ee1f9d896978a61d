/*
 * Shows an asset of a grid as a picture with badges and a name that can be edited in place.
 * configure() binds an item without owning it and registers an observer; didDisplay() fills the
 * content and asks for the thumbnail, or for a download when the file is not on disk. Image
 * replies, file notices and object changes hop to the main thread and are checked there against
 * the current binding, because the cell may have been reused meanwhile. During a rename, editing_
 * keeps outside changes away from the field and makes sure an edit ends only once.
 */
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionRenameAsset.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"

namespace plimo::app {

// Hands the changes of the item and asset to the cell on the main thread. Held by
// the cell only (the objects keep it weakly), so reuse and destruction end it.
class AssetCellObserver : public ManagedObjectObserver {
public:
    explicit AssetCellObserver(AssetCell* cell) : cell_(cell) {}

    void observedObject(ObservableManagedObject& object, const ChangedValues& changes) override {
        // Only the names of the changed keys travel to the main thread; the cell reads the current
        // values there.
        std::set<std::string> keys;
        for (const auto& [key, value] : changes) {
            keys.insert(key);
        }
        // Compared with the cell's objects, never dereferenced after the hop.
        const ObservableManagedObject* changed = &object;
        runMain([cell = cell_, changed, keys = std::move(keys)] {
            if (cell) {
                cell->objectChanged(changed, keys);
            }
        });
    }

private:
    // Turns null when the cell is destroyed, so a change still queued for the main thread then
    // does nothing.
    QPointer<AssetCell> cell_;
};

namespace {

// Empty until showTypeBadges() is first asked or a value is set; one value shared by all cells.
std::optional<bool>& showTypeBadgesFlag() {
    static std::optional<bool> flag;
    return flag;
}

AssetCell::TypeBadgesStore& typeBadgesStore() {
    static AssetCell::TypeBadgesStore store;
    return store;
}

const QFont& assetNameFont(bool bold) {
    static const QFont regular = systemFont(11);
    static const QFont boldFont = systemFont(11, true);
    return bold ? boldFont : regular;
}

}  // namespace

AssetCell::AssetCell(QObject* parent) : CollectionCell(parent) {}

AssetCell::~AssetCell() {
    // The registries hold the observer and the token weakly: dropping them here
    // means no notice reaches a destroyed cell.
    stopObserving();
    fileToken_ = ObservationToken();
    delegate_.clear();
    thumbnailRequest_.reset();
}

void AssetCell::registerIn(CellDelegate& delegate) { delegate.registerClass<AssetCell>(kReuseIdentifier); }

bool AssetCell::showTypeBadges() {
    std::optional<bool>& flag = showTypeBadgesFlag();
    if (!flag) {
        // The stored choice is read once and then kept. Without an installed configuration or a
        // reader, false is taken and kept until setShowTypeBadges() sets another value.
        const std::function<bool()>& read = typeBadgesStore().read;
        flag = Config::currentIfInstalled() && read ? read() : false;
    }
    return *flag;
}

void AssetCell::setShowTypeBadges(bool show) { showTypeBadgesFlag() = show; }

void AssetCell::setTypeBadgesStore(TypeBadgesStore store) { typeBadgesStore() = std::move(store); }

// Also hands the choice to the store's writer, whereas setShowTypeBadges() changes only the
// running value.
void AssetCell::chooseShowTypeBadges(bool show) {
    if (const std::function<void(bool)>& write = typeBadgesStore().write) {
        write(show);
    }
    setShowTypeBadges(show);
}

// Binding

void AssetCell::configure(const std::shared_ptr<Item>& item, bool canEdit) {
    // The old binding's notices must end before any of the paths below, or changes of the former
    // item would still reach this cell.
    stopObserving();
    if (!item || !item->isValid() || item->itemType() != ItemType::asset) {
        canEdit_ = false;
        nameEditable_ = false;
        nameValue_.clear();
        nameExtension_.clear();
        content_.showPlaceholderImage();
        setNeedsDisplay();
        return;
    }
    const std::shared_ptr<Asset> asset = item->asset();
    // The item has no asset yet: show it as pending and watch only its "asset" key, so
    // objectChanged() can configure the cell again when one arrives. observedItem_ lets that
    // method find the item, as item_ is set only by a full binding.
    if (!asset) {
        canEdit_ = false;
        nameEditable_ = false;
        nameValue_.clear();
        nameExtension_.clear();
        content_.setLoadState(AssetCellContentView::LoadState::pending, false);
        content_.layoutImageLayer();
        content_.clearImage();
        observedItem_ = item;
        observe(*item, false);
        return;
    }
    if (asset->assetType() == AssetType::unknown) {
        canEdit_ = false;
        nameEditable_ = false;
        nameValue_.clear();
        nameExtension_.clear();
        return;
    }
    setItem(item);
    canEdit_ = canEdit;
    nameEditable_ = canEdit;
    observe(*item, true);
}

void AssetCell::setItem(const std::shared_ptr<Item>& item) {
    item_ = item;
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    // A copy of the key, so that image replies and file notices can be matched without touching
    // the asset.
    fileKey_ = asset ? std::optional(asset->fileKey()) : std::nullopt;
}

void AssetCell::observe(Item& item, bool assetToo) {
    if (!observer_) {
        observer_ = std::make_shared<AssetCellObserver>(this);
    }
    if (!assetToo) {
        item.addObserver(observer_, {"asset"});
        return;
    }
    // "asset" is watched in both cases, because another asset calls for a whole new binding.
    item.addObserver(observer_, {"asset", "lastSync", "backgroundColor", "syncError"});
    if (const std::shared_ptr<Asset> asset = item.asset()) {
        // These names must agree with those objectChanged() tests: a key left out here is not
        // reported. "updatedAt" has no test of its own and ends in the branch that refreshes
        // content and name.
        asset->addObserver(observer_, {"fileHash", "fileID", "isFileNew", "updatedAt", "syncError"});
    }
}

void AssetCell::stopObserving() {
    // A new observer object for the next binding: the old one stays registered
    // nowhere, since the objects hold it weakly and it dies here.
    observer_.reset();
    observedItem_.reset();
}

// Display

void AssetCell::refreshContent() {
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    if (!asset || !isValid(asset->assetType())) {
        content_.showPlaceholderImage();
        setNeedsDisplay();
        return;
    }
    updateContent();
    // The layout comes before the thumbnail, whose size is read from the image layer's frame.
    layoutContent();
    loadThumbnail();
    const FlowGridView* grid = collectionView();
    // Once a scroll has reached kFastScrollSpeed the name stays hidden, even on a selected cell,
    // until a later refresh or state change shows it.
    const bool fastScroll = grid != nullptr && grid->isScrolling() && grid->peakScrollSpeed() >= kFastScrollSpeed;
    setNameHidden(fastScroll || !(isSelected() || showTypeBadges()), false);
    setNeedsDisplay();
}

void AssetCell::updateContent() {
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        return;
    }
    // Painted in place of an empty name and shown by the editor as its hint. A colour offers its
    // colour name instead, or "Color" when it has no primary colour.
    placeholder_ = QStringLiteral("Unnamed");
    if (asset->assetType() == AssetType::color) {
        const std::shared_ptr<Color> color = asset->primaryColor();
        placeholder_ = color ? toQString(color->colorName()) : QStringLiteral("Color");
    }
    content_.configure(*item);
}

void AssetCell::layoutContent() {
    const QRectF bounds = this->bounds();
    content_.layout(bounds, bounds.adjusted(kContentInset, kContentInset, -kContentInset, -kContentInset));
}

void AssetCell::updateName() {
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    if (!asset || !asset->isValid()) {
        return;
    }
    const QString value = toQString(asset->name()).trimmed();
    // A name of blanks only counts as missing: it trims to nothing and the placeholder is painted.
    nameValue_ = value.isEmpty() ? placeholder_ : value;
    // As the type words it: file extensions come in lower case, a colour's " - Color"
    // keeps its capital.
    nameExtension_ = editing_ ? QString() : toQString(displayExtension(asset->assetType()));
    if (QLineEdit* editor = cellDelegate() ? qobject_cast<QLineEdit*>(cellDelegate()->editorOf(*this)) : nullptr) {
        // Once editing has begun the field belongs to the user: a change arriving from elsewhere
        // must not overwrite what is being typed.
        if (!editing_) {
            editor->setText(value);
        }
    }
    setNeedsDisplay();
}

bool AssetCell::nameShouldShow() const { return isSelected() || isHighlighted() || showTypeBadges(); }

void AssetCell::setNameHidden(bool hidden, bool) {
    const std::shared_ptr<Item> item = item_.lock();
    if (!item || !item->isValid()) {
        return;
    }
    if (hidden && editing_) {
        return;  // never hide the field being edited
    }
    // Comes before the test for an unchanged band, so showing a name that is already visible still
    // picks up a new text.
    if (!hidden && !editing_) {
        updateName();
    }
    if (content_.isNameBandHidden() == hidden) {
        return;
    }
    content_.setNameBandHidden(hidden);
    setNeedsDisplay();
}

QRect AssetCell::nameRect() const {
    // In the cell's own coordinates, measured up from the lower edge. The width stops at zero in a
    // cell narrower than its two side insets.
    const QRect bounds = this->bounds();
    return {kNameSideInset, bounds.height() - kNameBottomInset - kNameHeight,
            std::max(0, bounds.width() - 2 * kNameSideInset), kNameHeight};
}

// Thumbnails and files

void AssetCell::loadThumbnail() {
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    if (!asset || !asset->isValid() || !isValid(asset->assetType()) || bounds().isEmpty()) {
        return;
    }
    // A colour asks for no thumbnail and leaves imageLoaded_ alone, so after a reuse its resizes
    // start no request.
    if (asset->assetType() == AssetType::color) {
        return;
    }
    // Means that a load was started, not that a picture has arrived. Resizes, pixel ratio changes
    // and new file ids use it to decide whether to ask again.
    imageLoaded_ = true;
    if (asset->isDownloaded()) {
        content_.setLoadState(AssetCellContentView::LoadState::complete, false);
        fileKey_ = asset->fileKey();
        QSizeF size = content_.imageLayer().frame().size();
        const FlowGridView* grid = collectionView();
        // The frame is in logical pixels: 180 by 120 is asked for as 360 by 240 at a ratio of 2 or
        // more, and as it is below that.
        if (grid != nullptr && grid->devicePixelRatio() >= 2) {
            size *= 2;
        }
        // The file key cannot tell two requests for the same file apart. After a resize the reply
        // to the earlier size still has the right key, but its number is one behind and it is
        // dropped.
        const unsigned generation = ++thumbnailGeneration_;
        ImageRequest request = ImageRequest::make(
            kReuseIdentifier, *asset, Size{size.width(), size.height()},
            [cell = QPointer<AssetCell>(this), generation](const ImageRequest& reply, bool,
                                                           std::optional<Image> image) {
                // A reply without an image leaves the current picture standing.
                if (!image) {
                    return;
                }
                runMain([cell, generation, fileKey = reply.fileKey, image = std::move(*image)] {
                    // A reply for the file shown now, to the latest request: older ones
                    // (the cell was reused or resized meanwhile) are dropped.
                    if (cell && cell->fileKey_ == fileKey && cell->thumbnailGeneration_ == generation) {
                        cell->showThumbnail(toQImage(image));
                    }
                });
            });
        // Kept so that prepareForReuse() can demote the request.
        thumbnailRequest_ = request;
        ImageStore::shared().fetchThumbnail(request);
        return;
    }
    if (asset->isFileNew()) {
        // Added here and never uploaded, yet gone from the disk.
        asset->setSyncErrorCode(SyncError::Code::localAssetFileRemoved);
        content_.showPlaceholderImage();
        setNeedsDisplay();
        return;
    }
    content_.setLoadState(AssetCellContentView::LoadState::pending, false);
    // Subscribed before the download is queued below, so that a quick result is not missed.
    fileToken_ = NotificationCenter::defaultCenter().addObserver(
        asset->fileNotificationName(), [cell = QPointer<AssetCell>(this)](const Notification& notification) {
            const std::optional<AssetFileNotification> file = AssetFileNotification::from(notification);
            if (!file) {
                return;
            }
            runMain([cell, key = file->fileKey(), status = file->action().status()] {
                if (cell) {
                    cell->fileNotified(key, status);
                }
            });
        });
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->queueDownload(*asset);
    }
    setNeedsDisplay();
}

void AssetCell::showThumbnail(const QImage& image) {
    content_.setImage(image);
    setNeedsDisplay();
}

void AssetCell::fileNotified(const std::string& fileKey, AssetFileNotification::Status status) {
    // A notice may have been queued for the main thread before the cell took another file, so its
    // key is compared again here.
    if (fileKey_ != fileKey) {
        return;
    }
    content_.setLoadState(status, true);
    setNeedsDisplay();
    // With the file now on disk, loadThumbnail() is run again to take its branch for downloaded
    // files.
    if (status == AssetFileNotification::Status::complete) {
        loadThumbnail();
    }
}

// Changes of the item and asset

void AssetCell::objectChanged(const ObservableManagedObject* object, const std::set<std::string>& keys) {
    // item_ holds for a full binding, observedItem_ for an item still waiting for its asset. If
    // neither can be locked, the notice came too late and is dropped.
    const std::shared_ptr<Item> item = item_.lock() ? item_.lock() : observedItem_.lock();
    if (!item) {
        return;
    }
    if (object == item.get()) {
        if (!item->isValid()) {
            return;
        }
        // Another asset makes the rest of the notice moot: the cell is bound and refreshed as a
        // whole.
        if (keys.contains("asset")) {
            configure(item, canEdit_);
            refreshContent();
            return;
        }
        if (keys.contains("backgroundColor")) {
            content_.setItemBackground(*item);
        }
        if (keys.contains("lastSync") || keys.contains("syncError")) {
            content_.updateBadges(*item);
        }
        setNeedsDisplay();
        return;
    }
    const std::shared_ptr<Asset> asset = item->asset();
    // A late notice from an asset the item no longer has ends here.
    if (!asset || object != asset.get() || !asset->isValid()) {
        return;
    }
    if (keys.contains("fileHash")) {
        // The file was replaced: show it afresh.
        if (!editing_) {
            updateName();
        }
        content_.clearImage();
        const Size size = asset->dimensions();
        // The new dimensions must be laid out before loadThumbnail(), or the request would use the
        // frame of the former file.
        content_.setDimensions(QSizeF(size.width, size.height), asset->cover());
        content_.layoutImageLayer();
        loadThumbnail();
    } else if (keys.contains("fileID") && imageLoaded_) {
        // The same file under its new file id (a push names it): the thumbnail is now
        // kept and asked for under that key, and one asked for under the old key
        // may never come. The picture shown stays until the new reply replaces it.
        loadThumbnail();
    }
    // A notice with either of these keys updates only the badges at this point; any other goes
    // through content and name.
    if (keys.contains("isFileNew") || keys.contains("syncError")) {
        content_.updateBadges(*item);
    } else {
        updateContent();
        if (!editing_) {
            updateName();
        }
    }
    setNeedsDisplay();
}

// Cell hooks

void AssetCell::prepareForReuse() {
    if (editing_) {
        editing_ = false;  // the delegate closes the editor; nothing is committed
    }
    fileToken_ = ObservationToken();
    stopObserving();
    content_.setImageHidden(false);
    item_.reset();
    // An empty key equals no file's key, so replies and notices still under way fail their
    // comparison.
    fileKey_.reset();
    imageLoaded_ = false;
    if (thumbnailRequest_) {
        // Demoted, not cancelled: the image can still fill the store's cache.
        ImageStore::shared().demoteRequest(*thumbnailRequest_);
    }
    content_.clearImage();
    CollectionCell::prepareForReuse();
}

void AssetCell::applyLayoutAttributes(const QRect& frame, bool animated) {
    // Read before the base class takes over the new frame.
    const QRect old = this->frame();
    CollectionCell::applyLayoutAttributes(frame, animated);
    content_.setHost(collectionView() != nullptr ? collectionView()->viewport() : nullptr);
    // The sizes are whole numbers, so this holds only when both are equal: a cell that merely
    // moved keeps its layout and thumbnail.
    if (std::abs(frame.width() - old.width()) < 1 && std::abs(frame.height() - old.height()) < 1) {
        return;
    }
    layoutContent();
    // During a live resize the page asks the visible cells once the resize ends.
    const FlowGridView* grid = collectionView();
    if (imageLoaded_ && (grid == nullptr || !grid->inLiveResize())) {
        loadThumbnail();
    }
}

void AssetCell::setSelected(bool selected, bool animated) {
    CollectionCell::setSelected(selected, animated);
    // The base class gets the state in any case; the look is redone only when it differs from the
    // one last set.
    if (selected == selectedLook_) {
        return;
    }
    selectedLook_ = selected;
    content_.setSelected(selected);
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    if (asset && isValid(asset->assetType())) {
        // Deselecting hides the name unless the type badges are on. setNameHidden() itself refuses
        // while the name is being edited.
        setNameHidden(selected ? false : !showTypeBadges(), animated);
    }
    setNeedsDisplay();
}

void AssetCell::setHighlighted(bool highlighted, bool animated) {
    CollectionCell::setHighlighted(highlighted, animated);
    // An unanimated change only updates the state in the base class; the name band stays as it is.
    if (!animated) {
        return;
    }
    if (!isSelected() && !isHighlighted() && !showTypeBadges()) {
        setNameHidden(true, false);
        return;
    }
    const FlowGridView* grid = collectionView();
    // During a scroll cells pass beneath a resting pointer, and their names are left alone. With
    // the type badges on, the name is shown already.
    if ((grid != nullptr && grid->isScrolling()) || showTypeBadges()) {
        return;
    }
    setNameHidden(!(isSelected() || isHighlighted()), false);
}

void AssetCell::didDisplay() {
    content_.setHost(collectionView() != nullptr ? collectionView()->viewport() : nullptr);
    content_.applyTheme();
    // didDisplay() can run many times for one cell. The flag keeps it to one connection; otherwise
    // each ratio change would start several loads.
    if (FlowGridView* grid = collectionView(); grid != nullptr && !watchingRatio_) {
        watchingRatio_ = true;
        // A cell stays with one grid; at another pixel ratio it asks for a sharper
        // (or smaller) thumbnail.
        connect(grid, &FlowGridView::devicePixelRatioChanged, this, [this] {
            if (imageLoaded_) {
                loadThumbnail();
            }
            setNeedsDisplay();
        });
    }
    refreshContent();
}

void AssetCell::paint(QPainter& painter) {
    content_.paint(painter, paintRatio(painter));
    // While an editor is open the name is not painted under it.
    if (content_.isNameBandHidden() || (cellDelegate() != nullptr && cellDelegate()->editorOf(*this) != nullptr)) {
        return;
    }
    paintName(painter, nameRect(), nameValue_, nameExtension_);
}

void AssetCell::paintName(QPainter& painter, const QRectF& rect, const QString& name, const QString& extension) {
    const QFontMetricsF regular(assetNameFont(false));
    const QFontMetricsF bold(assetNameFont(true));
    const double extensionWidth = bold.horizontalAdvance(extension);
    // The bold extension keeps its full width and only the name is shortened: in 120 points with
    // an extension of 30, the name gets 90.
    const QString shown = regular.elidedText(name, Qt::ElideMiddle, std::max(0.0, rect.width() - extensionWidth));
    const double nameWidth = regular.horizontalAdvance(shown);
    // Name and extension are centred as one: 50 and 30 wide in a width of 120, they start 20 from
    // the left.
    const double left = rect.left() + std::max(0.0, (rect.width() - nameWidth - extensionWidth) / 2);
    painter.setPen(style::mediumTextColor());
    painter.setFont(assetNameFont(false));
    painter.drawText(QRectF(left, rect.top(), nameWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (!extension.isEmpty()) {
        painter.setFont(assetNameFont(true));
        painter.drawText(QRectF(left + nameWidth, rect.top(), extensionWidth + 1, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, extension);
    }
}

bool AssetCell::mousePress(QMouseEvent* event, const QPoint& at) {
    // The press is only noted; mouseRelease() decides what the click does. Whether the band is
    // visible must be tested now: if this press selects the cell and so reveals the name, the
    // release does not start an edit.
    pressAt_ = at;
    pressOnName_ =
        event->button() == Qt::LeftButton && !content_.isNameBandHidden() && nameEditable_ && nameRect().contains(at);
    return false;
}

bool AssetCell::mouseRelease(QMouseEvent* event, const QPoint& at) {
    // Read and cleared in one step, so a press counts for one release at most.
    const bool onName = std::exchange(pressOnName_, false);
    // Badge places are relative to the content area: a release at (30, 20) with the content
    // starting at (4, 4) is looked up at (26, 16). A badge goes before the name, even when the
    // delegate does not handle it.
    if (const std::optional<BadgeStack::Badge> badge =
            content_.badgeStack().badge(QPointF(at) - content_.contentRect().topLeft())) {
        AssetCellDelegate* delegate = delegate_.get();
        const QPoint viewportPoint = event->position().toPoint();
        if (delegate != nullptr && delegate->assetCell(*this, *badge, viewportPoint)) {
            return true;
        }
        return false;
    }
    if (onName && nameRect().contains(at) && event->button() == Qt::LeftButton) {
        // A click into the visible name edits it, as a click into a text field does.
        return beginEditingName();
    }
    return false;
}

// Renaming

bool AssetCell::beginEditingName() {
    if (!canEdit_ || !item_.lock() || cellDelegate() == nullptr) {
        return false;
    }
    setNameHidden(false, false);
    if (!cellDelegate()->beginEditing(*this)) {
        return false;
    }
    // Editing starts with the field, also where the window is not active and no
    // focus event arrives.
    editingBegan();
    return true;
}

QWidget* AssetCell::createEditor(QWidget* parent) {
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!canEdit_ || !asset) {
        return nullptr;
    }
    // Owned by `parent`. Other methods reach the field through the delegate's editorOf() or are
    // handed it as an argument.
    auto* field = new VQTextField(parent);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(assetNameFont(false));
    field->setBackgroundColor(style::fillColor());
    field->setPlaceholderText(placeholder_);
    field->setPlaceholderColor(style::mediumTextColor());
    // Takes the asset's own name, not nameValue_, so an unnamed asset opens an empty field that
    // shows the placeholder.
    field->setText(toQString(asset->name()).trimmed());
    field->selectAll();
    field->focusChanged = [cell = QPointer<AssetCell>(this)](VQTextField*, bool focused) {
        if (cell && focused) {
            cell->editingBegan();
        }
    };
    // textEdited is sent for the user's edits but not for setText(), so the correction made in
    // sanitizeEditorText() does not call it again.
    connect(field, &QLineEdit::textEdited, this, [this, field] { sanitizeEditorText(*field); });
    return field;
}

void AssetCell::editingBegan() {
    // Both beginEditingName() and the field's focus notice lead here; whichever comes second finds
    // the flag set.
    if (editing_) {
        return;
    }
    // Set before the selection changes below, because selecting the cell can call setNameHidden(),
    // which looks at this flag.
    editing_ = true;
    FlowGridView* grid = collectionView();
    if (!isSelected() && grid != nullptr && grid->selectionModel() != nullptr) {
        grid->selectionModel()->select(index(), QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current index without touching the selection just made.
        grid->selectionModel()->setCurrentIndex(index(), QItemSelectionModel::NoUpdate);
    }
    // With editing_ set this drops the extension, leaving the bare name.
    updateName();
}

void AssetCell::sanitizeEditorText(QLineEdit& editor) {
    QString text = editor.text();
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    text.truncate(Config::kMaxNameLength);
    // setText() sends the cursor to the end, so it is called only when something was removed, and
    // the cursor is then put back within the new length.
    if (text != editor.text()) {
        const int cursor = std::min(editor.cursorPosition(), static_cast<int>(text.size()));
        editor.setText(text);
        editor.setCursorPosition(cursor);
    }
}

void AssetCell::commitEditor(QWidget* editor) {
    if (auto* field = qobject_cast<QLineEdit*>(editor)) {
        endEditing(*field, true);
    }
}

void AssetCell::endEditing(QLineEdit& editor, bool commit) {
    if (!editing_) {
        return;
    }
    // Cleared before the delegate closes the field: losing focus on the way out leads back here
    // through editorEvent(), and the check above then stops a second commit.
    editing_ = false;
    // Read while the field still exists; the delegate's endEditing() below takes it away.
    const QString text = editor.text().trimmed();
    if (cellDelegate() != nullptr) {
        cellDelegate()->endEditing(*this);  // the field goes; the painted name returns
    }
    const std::shared_ptr<Item> item = item_.lock();
    if (!item || !canEdit_) {
        updateName();
        return;
    }
    if (!isSelected() && !isHighlighted() && !showTypeBadges()) {
        setNameHidden(true, true);
    }
    const std::shared_ptr<Asset> asset = item->asset();
    // An unchanged name starts no action; an emptied field is passed on as an empty name.
    if (commit && asset && toQString(asset->name()) != text) {
        try {
            ActionCoordinator::shared().run(std::make_shared<ActionRenameAsset>(*item, toStdString(text)));
        } catch (const std::exception& error) {
            // The rename is refused or fails: the name shown goes back to the asset's.
            Logger::warning(std::string("Renaming an asset failed: ") + error.what());
        }
    }
    // Reads the asset again, so the cell shows the new name after a success and the old one after
    // a failure.
    updateName();
}

bool AssetCell::editorEvent(QWidget* editor, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (field == nullptr) {
        return false;
    }
    // Leaving the field by any route commits the text. The event is reported as unhandled, so the
    // field can still react to it.
    if (event->type() == QEvent::FocusOut) {
        endEditing(*field, true);
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Qt usually reports Shift+Tab as Key_Backtab; a Tab that carries the Shift modifier goes
        // backwards as well.
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        FlowGridView* grid = collectionView();
        endEditing(*field, true);
        if (grid != nullptr) {
            grid->setFocus(Qt::OtherFocusReason);
        }
        // The neighbour opens after a delay, when this edit has ended and the grid has been given
        // the focus.
        UIClock::current().singleShot(kAdjacentEditDelay, this, [this, forward] { beginEditingAdjacentName(forward); });
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        FlowGridView* grid = collectionView();
        endEditing(*field, true);
        if (grid != nullptr) {
            grid->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    case Qt::Key_Escape: {
        // Escape leaves the name as it was.
        field->setText(toQString(item_.lock() && item_.lock()->asset() ? item_.lock()->asset()->name() : ""));
        FlowGridView* grid = collectionView();
        // Must come before setFocus(): a focus loss with editing_ still set would go through the
        // committing path.
        endEditing(*field, false);
        if (grid != nullptr) {
            grid->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    default: return false;
    }
}

void AssetCell::beginEditingAdjacentName(bool forward) {
    FlowGridView* grid = collectionView();
    CellDelegate* cells = cellDelegate();
    if (grid == nullptr || cells == nullptr || !index().isValid()) {
        return;
    }
    // Row 4 leads to row 5 or row 3. Before the first row and past the last, sibling() gives an
    // invalid index and the editing simply stops.
    const QModelIndex next = index().sibling(index().row() + (forward ? 1 : -1), 0);
    if (!next.isValid() || next == index()) {
        return;
    }
    auto* cell = qobject_cast<AssetCell*>(cells->cellForIndex(next));
    // A neighbour that cannot be edited, or is not an asset cell, ends the move; it does not skip
    // to the one after.
    if (cell == nullptr || !cell->canEdit()) {
        return;
    }
    grid->scrollTo(next);
    cell->setNameHidden(false, true);
    cell->beginEditingName();
}

// Gives the asset's stored name, not the painted one, so an unnamed asset yields an empty text and
// not the placeholder.
QString AssetCell::accessibleName() const {
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    return asset ? toQString(asset->name()) : QString();
}

}  // namespace plimo::app
