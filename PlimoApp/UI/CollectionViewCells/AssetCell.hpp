// The grid cell of one catalog item that places a file or colour asset: its
// thumbnail (or a swatch with the colour's value, or the unknown-file placeholder),
// a ring while the file waits for or makes its download, the status and type
// badges, and along the bottom the asset's name with its extension in bold, which
// the user renames in place (with undo; Tab moves on to the next name).
//
// configure() only binds; the thumbnail is asked for after the cell is displayed,
// at the laid-out size of its image, and again under the new key when the asset's
// file gets its file id; replies for another file or an older request are dropped.
// The name shows while the cell is selected or highlighted, or always while
// showTypeBadges() is on, and stays hidden during fast scrolls.
// The cell observes its item and asset and the asset's file notices while shown;
// reuse and destruction end every observation. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/Threading/ObserverList.hpp"
#include "PlimoCore/ImageStore/ImageRequest.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCellContentView.hpp"

class QLineEdit;

namespace plimo {
class Item;
class ObservableManagedObject;
}  // namespace plimo

namespace plimo::app {

class AssetCell;
class AssetCellObserver;

class AssetCellDelegate {
public:
    virtual ~AssetCellDelegate() = default;
    // A click on a badge of `cell` at `at` (viewport coordinates); true when the
    // delegate handled it (the cell's own click handling then does not run).
    virtual bool assetCell(AssetCell& cell, const BadgeStack::Badge& badge, const QPoint& at) = 0;
};

class AssetCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "AssetCell";
    static constexpr double kContentInset = 2;
    static constexpr int kNameHeight = 16;
    static constexpr int kNameSideInset = 2;
    static constexpr int kNameBottomInset = 3;
    static constexpr double kFastScrollSpeed = 200;  // points per second
    static constexpr double kAdjacentEditDelay = 0.01;

    explicit AssetCell(QObject* parent = nullptr);
    ~AssetCell() override;

    // Registers the cell with `delegate` under "AssetCell".
    static void registerIn(CellDelegate& delegate);

    // Whether every asset cell keeps its name visible: read once from the stored
    // choice (false when there is none); the content page's toggle sets it.
    static bool showTypeBadges();
    static void setShowTypeBadges(bool show);
    // Where that choice is kept: the application installs its user default
    // "ShowTypeBadges" at launch. Without a store, or before a configuration is
    // installed, the choice reads as false; without a store a new one is not kept.
    struct TypeBadgesStore {
        std::function<bool()> read;
        std::function<void(bool)> write;
    };
    static void setTypeBadgesStore(TypeBadgesStore store);
    // The user's new choice: kept in the store, then set for every cell.
    static void chooseShowTypeBadges(bool show);

    // Binds the cell to `item` (none, a non-asset or deleted item: the placeholder)
    // and whether it may rename. Loads nothing.
    void configure(const std::shared_ptr<Item>& item, bool canEdit);
    // Shows the bound asset, lays out, asks for the thumbnail and sets the name's
    // visibility; runs when the cell is displayed and when the item's asset changes.
    void refreshContent();
    // The placeholder text (from the colour for colour assets) and the content look.
    void updateContent();
    // Rebuilds the name from the asset (bare while it is being edited).
    void updateName();
    void setNameHidden(bool hidden, bool animated);
    bool isNameHidden() const { return content_.isNameBandHidden(); }
    // Asks the image store for the thumbnail, or the session for the file when it is
    // missing; nothing for colours, an empty cell or an invalid asset.
    void loadThumbnail();

    // Shows the name and opens its field for editing; false when the cell may not
    // edit or has no item.
    bool beginEditingName();
    // Moves the editing to the next (or previous) visible, editable asset cell.
    void beginEditingAdjacentName(bool forward);
    bool isEditing() const { return editing_; }

    std::shared_ptr<Item> item() const { return item_.lock(); }
    const std::optional<std::string>& fileKey() const { return fileKey_; }
    bool canEdit() const { return canEdit_; }
    const QString& placeholder() const { return placeholder_; }
    // The name as shown: the trimmed name (or the placeholder when empty), and the
    // type's display extension that follows it in bold (".png", " - Color"; empty
    // while editing).
    const QString& nameValue() const { return nameValue_; }
    const QString& nameExtension() const { return nameExtension_; }
    bool imageLoaded() const { return imageLoaded_; }
    const std::optional<ImageRequest>& thumbnailRequest() const { return thumbnailRequest_; }
    AssetCellContentView& contentView() { return content_; }
    QRect nameRect() const;
    // Draws a name as the cell does: `name` elided in the middle, then `extension` in
    // bold, centred together in `rect`.
    static void paintName(QPainter& painter, const QRectF& rect, const QString& name, const QString& extension);

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    void prepareForReuse() override;
    void applyLayoutAttributes(const QRect& frame, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    void didDisplay() override;
    void paint(QPainter& painter) override;
    bool mousePress(QMouseEvent* event, const QPoint& at) override;
    bool mouseRelease(QMouseEvent* event, const QPoint& at) override;
    QWidget* createEditor(QWidget* parent) override;
    QRect editorRect() const override { return nameRect(); }
    void commitEditor(QWidget* editor) override;
    bool editorEvent(QWidget* editor, QEvent* event) override;
    QString accessibleName() const override;

private:
    friend class AssetCellObserver;

    void setItem(const std::shared_ptr<Item>& item);
    void observe(Item& item, bool assetToo);
    void stopObserving();
    void objectChanged(const ObservableManagedObject* object, const std::set<std::string>& keys);
    void fileNotified(const std::string& fileKey, AssetFileNotification::Status status);
    void showThumbnail(const QImage& image);
    void layoutContent();
    bool nameShouldShow() const;
    void editingBegan();
    void endEditing(QLineEdit& editor, bool commit);
    void sanitizeEditorText(QLineEdit& editor);

    AssetCellContentView content_;
    std::weak_ptr<Item> item_;
    std::weak_ptr<Item> observedItem_;  // the item watched for its asset
    std::shared_ptr<AssetCellObserver> observer_;
    ObservationToken fileToken_;
    std::optional<std::string> fileKey_;
    WeakDelegate<AssetCellDelegate> delegate_;
    bool selectedLook_ = false;
    bool canEdit_ = false;
    std::optional<ImageRequest> thumbnailRequest_;
    unsigned thumbnailGeneration_ = 0;
    bool imageLoaded_ = false;
    QString placeholder_ = QStringLiteral("Unnamed");
    bool editing_ = false;
    bool nameEditable_ = false;
    QString nameValue_;
    QString nameExtension_;
    bool pressOnName_ = false;
    QPoint pressAt_;
    bool watchingRatio_ = false;
};

}  // namespace plimo::app
