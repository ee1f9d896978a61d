/*
 * Shows one asset as a painted card: title label on top, text sample drawn by hand in the middle,
 * toolbar at the bottom. configure() takes the asset, starts watching it and calls refresh(),
 * which first caches the font description and text style and then derives title, sample, status
 * and toolbar from them. A change reported by the watch runs the same refresh and asks the grid
 * for a new layout. Installing and uninstalling both pass through changeInstallation(), which
 * re-reads the font description before it rebuilds status and toolbar. Layout, painting, measuring
 * and the drag image share the same selection-ring inset and must change together.
 */
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QTextDocument>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/RoundedFill.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellObjectWatch.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellText.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

namespace {

constexpr double kStyleCardGrey = 0.6;
constexpr double kStyleCardText = 0.16;
constexpr double kStyleCardBackground = 0.98;
constexpr double kStyleCardBorder = 0.95;
constexpr double kStyleCardRadius = 2;
constexpr double kStyleToastSeconds = 4;

// Without a focus policy, neither a click nor Tab moves the keyboard focus onto these buttons.
VQButton* makeStyleCardButton() {
    auto* button = new VQButton;
    button->applyThemeStyle(ThemeStyle::plain);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TextStyleCell::TextStyleCell(QObject* parent)
    : CollectionWidgetCell(parent),
      titleLabel_(new QLabel(cellView())),
      toolbar_(new Toolbar(cellView())),
      imageView_(new VQImageView),
      statusButton_(makeStyleCardButton()),
      installButton_(makeStyleCardButton()),
      styleLabel_(new VQLabel) {
    cellView()->setObjectName(QStringLiteral("textStyleCard"));
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    QPalette titlePalette = titleLabel_->palette();
    titlePalette.setColor(QPalette::WindowText, cellWhite(kStyleCardGrey));
    titleLabel_->setPalette(titlePalette);
    // Hidden until updateTitle() finds a name to show; sampleFrame() reserves room for the title
    // only while the label is visible.
    titleLabel_->hide();

    toolbar_->endPadding = Toolbar::Padding::equal(16);
    toolbar_->itemSpacing = 2;

    imageView_->setFixedSize(20, 16);
    imageView_->setTintColor(cellWhite(kStyleCardGrey));
    imageItem_ = Toolbar::makeViewItem(imageView_);

    statusButton_->setObjectName(QStringLiteral("fontStatus"));
    statusButton_->setTitleColor(cellWhite(kStyleCardGrey));
    statusButton_->setTitleHoverColor(cellWhite(kStyleCardText));
    // The toolbar items are built once here. updateToolbar() only chooses which of them to list,
    // and toolbarTexts() recognises them by pointer.
    statusItem_ =
        std::make_shared<Toolbar::Item>(statusButton_, std::nullopt, [this](Toolbar::Item&) { showInstallMenu(); });
    installButton_->setObjectName(QStringLiteral("installFont"));
    installButton_->setTitle(QStringLiteral("Install"));
    installItem_ =
        std::make_shared<Toolbar::Item>(installButton_, std::nullopt, [this](Toolbar::Item&) { installSelected(); });

    QFont styleFont = styleLabel_->font();
    styleFont.setPixelSize(11);
    styleLabel_->setFont(styleFont);
    QPalette stylePalette = styleLabel_->palette();
    stylePalette.setColor(QPalette::WindowText, cellWhite(kStyleCardGrey));
    styleLabel_->setPalette(stylePalette);
    styleItem_ = Toolbar::makeViewItem(styleLabel_);

    // The view calls back into the cell for both geometry and painting, so the card needs no
    // widget subclass of its own.
    cellView()->layout = [this] { layoutCard(); };
    cellView()->draw = [this](QPainter& painter) { drawCard(painter); };
    // Clicks on the card (not on its buttons) select through the grid.
    filteredView_ = cellView();
    cellView()->installEventFilter(this);
    // There is no asset yet, so this makes the "Error" sample; from here on sample_ is set.
    updateSampleText();
}

// Observation ends first, while asset_ is still held. The event filter is removed only if the view
// still exists.
TextStyleCell::~TextStyleCell() {
    stopObserving();
    if (cellView() != nullptr) {
        cellView()->removeEventFilter(this);
    }
}

void TextStyleCell::registerIn(CellDelegate& delegate) { delegate.registerClass<TextStyleCell>(kReuseIdentifier); }

QLabel* TextStyleCell::titleLabel() const { return titleLabel_; }

void TextStyleCell::configure(const std::shared_ptr<Item>& item, bool canEdit) {
    std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    if (!asset) {
        return;
    }
    // With no current session nothing is queued, and a card with a font then shows the downloading
    // state until the asset changes.
    if (!asset->isDownloaded()) {
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->queueDownload(*asset);
        }
    }
    // The previous asset's notices end here, whatever it was.
    stopObserving();
    // The old pointer may be replaced only after stopObserving(), which needs it to unregister the
    // old observer.
    asset_ = std::move(asset);
    // The address check drops a notice about any object other than the asset shown now, which
    // matters because cells are reused.
    observer_ = std::make_shared<CellObjectWatch>(this, [this](const ObservableManagedObject* changed) {
        if (asset_ && asset_.get() == changed) {
            assetDidChange();
        }
    });
    asset_->addObserver(observer_, {"isDownloaded", "updatedAt", "fileUpdatedAt"});
    canEdit_ = canEdit;
    refresh();
}

// Repeated calls do nothing more, since observer_ is null after the first. An asset that is no
// longer valid is not called; dropping the observer is enough there.
void TextStyleCell::stopObserving() {
    // The asset holds the observer weakly: dropping it ends the observation.
    if (asset_ && observer_ && asset_->isValid()) {
        asset_->removeObserver(*observer_);
    }
    observer_.reset();
}

// The order matters: title and status read the two cached values, and the toolbar reads the status
// and styleString_. An invalid or absent asset clears both caches, which leads to no title, the
// "Error" sample, the noFont status and an empty toolbar.
void TextStyleCell::refresh() {
    const bool valid = asset_ && asset_->isValid();
    fontDescription_ = valid ? asset_->fontDescription() : std::nullopt;
    textStyle_ = valid ? asset_->textStyle() : std::nullopt;
    updateTitle();
    updateSampleText();
    updateInstallStatus();
    styleString_ = textStyleString(
        textStyle_.has_value(),
        fontDescription_ ? std::optional<QString>(QString::fromStdString(fontDescription_->displayName()))
                         : std::nullopt,
        textStyle_ && textStyle_->size() ? std::optional<QString>(QString::fromStdString(*textStyle_->size()))
                                         : std::nullopt);
    updateToolbar();
}

void TextStyleCell::assetDidChange() {
    refresh();
    // A cell that is not in a grid has nothing to lay out again.
    if (FlowGridView* grid = collectionView()) {
        grid->scheduleRelayout();  // the sample's height may have changed
    }
}

void TextStyleCell::updateTitle() {
    // Only a text style shows its name; a bare font gets an empty title. A name made of spaces
    // alone is trimmed to nothing and hides the label as well.
    const QString title =
        textStyle_ && asset_ && asset_->isValid() ? QString::fromStdString(asset_->name()).trimmed() : QString();
    titleLabel_->setText(title);
    titleLabel_->setVisible(!title.isEmpty());
    layoutCard();
}

std::unique_ptr<QTextDocument> TextStyleCell::sampleDocument(const std::shared_ptr<Asset>& asset) {
    std::optional<StyledText> preview;
    if (asset && asset->isValid()) {
        preview = asset->fontPreview(Asset::previewText());
    }
    std::unique_ptr<QTextDocument> sample;
    if (preview) {
        sample = toTextDocument(*preview);
    } else {
        sample = std::make_unique<QTextDocument>();
        sample->setDefaultFont(toQFont(StyledText::Font::system(13)));
        sample->setPlainText(QStringLiteral("Error"));
    }
    // Qt's default document margin would shift the text inside sampleFrame() and add to the height
    // that sampleHeight() reports.
    sample->setDocumentMargin(0);
    return sample;
}

void TextStyleCell::updateSampleText() {
    sample_ = sampleDocument(asset_);
    cellView()->update();
}

// Combines the cached font description with the asset's present download state, so
// fontDescription_ must be current before this runs. It changes only installStatus_; callers that
// want the bar to follow must also call updateToolbar().
void TextStyleCell::updateInstallStatus() {
    const bool valid = asset_ && asset_->isValid();
    installStatus_ = textStyleStatus({.hasFontDescription = fontDescription_.has_value(),
                                      .hasAsset = valid,
                                      .downloaded = valid && asset_->isDownloaded(),
                                      .fontInstalled = fontDescription_ && fontDescription_->isInstalled()});
}

void TextStyleCell::updateToolbar() {
    std::vector<std::shared_ptr<Toolbar::Item>> items;
    switch (installStatus_) {
    case TextStyleStatus::downloading:
        statusButton_->setTitle(QStringLiteral("Loading..."));
        items = {statusItem_};
        break;
    case TextStyleStatus::ready:
        imageView_->setIcon(QStringLiteral("notifications_warning"), QSize(20, 16));
        statusButton_->setTitle(QStringLiteral("Not installed \u2022"));
        items = {imageItem_, statusItem_, installItem_};
        break;
    case TextStyleStatus::installed:
        imageView_->setIcon(QStringLiteral("checkmark"), QSize(20, 16));
        statusButton_->setTitle(QStringLiteral("Installed"));
        items = {imageItem_, statusItem_};
        break;
    // The list stays empty here, so a style summary, if there is one, stands alone without a
    // leading bullet.
    case TextStyleStatus::noFont: break;
    }
    if (styleString_) {
        // An installed font with the summary "Georgia 24" gives the checkmark, "Installed" and "•
        // Georgia 24".
        styleLabel_->setText(items.empty() ? *styleString_ : QStringLiteral("\u2022\u00A0") + *styleString_);
        // The label must fit its new text before the toolbar reloads its items.
        styleLabel_->adjustSize();
        items.push_back(styleItem_);
    }
    toolbar_->items = std::move(items);
    toolbar_->reloadItems();
    layoutCard();
}

// Walks the items now in the toolbar, so the order is the one on screen. The icon item matches no
// branch and adds no text.
QStringList TextStyleCell::toolbarTexts() const {
    QStringList texts;
    for (const std::shared_ptr<Toolbar::Item>& item : toolbar_->items) {
        if (item == statusItem_) {
            texts << statusButton_->title();
        } else if (item == installItem_) {
            texts << installButton_->title();
        } else if (item == styleItem_) {
            texts << styleLabel_->text();
        }
    }
    return texts;
}

void TextStyleCell::installSelected() {
    // The status is worked out again at the click, because the font may have been installed since
    // the last refresh. Only the ready state goes on to install.
    updateInstallStatus();
    if (installStatus_ == TextStyleStatus::ready) {
        changeInstallation(true);
    }
}

void TextStyleCell::changeInstallation(bool install) {
    if (!asset_ || !asset_->isValid()) {
        return;
    }
    const Result<void> result = install ? asset_->installFont() : asset_->uninstallFont();
    // What the font folder holds now, not what was asked for.
    fontDescription_ = asset_->fontDescription();
    updateInstallStatus();
    updateToolbar();
    if (!result.ok()) {
        // Outside a grid the toast appears over the cell's own window instead.
        QWidget* over = collectionView() != nullptr ? static_cast<QWidget*>(collectionView()) : cellView()->window();
        auto* toast = new Toast(QString::fromStdString(result.error()->message), Toast::Option::error);
        toast->setParent(over);
        toast->show(over, kStyleToastSeconds);
    }
}

// The status is computed anew, so the menu matches the present state even if the bar is older. Its
// actions are children of the menu and are deleted with it.
std::unique_ptr<QMenu> TextStyleCell::makeInstallMenu() {
    updateInstallStatus();
    auto menu = std::make_unique<QMenu>();
    if (installStatus_ == TextStyleStatus::ready) {
        // The menu has no parent and can outlive the cell. The guarded pointer turns null when the
        // cell is destroyed, and the action then does nothing.
        QPointer<TextStyleCell> self(this);
        menu->addAction(new ActionMenuItem(
            QStringLiteral("Install Font"),
            [self](ActionMenuItem&) {
                if (self) {
                    self->changeInstallation(true);
                }
            },
            menu.get()));
        return menu;
    }
    if (installStatus_ != TextStyleStatus::installed || !asset_ || !asset_->isValid()) {
        return nullptr;
    }
    // The description is fetched again rather than taken from the cache, because whether
    // uninstalling is offered depends on it.
    const std::optional<FontDescription> font = asset_->fontDescription();
    if (!font) {
        return nullptr;
    }
    if (font->installedByPlimo()) {
        QPointer<TextStyleCell> self(this);
        menu->addAction(new ActionMenuItem(
            QStringLiteral("Uninstall Font"),
            [self](ActionMenuItem&) {
                if (self) {
                    self->changeInstallation(false);
                }
            },
            menu.get()));
        return menu;
    }
    // A font Plimo did not install stays: the menu says why, and offers nothing.
    auto* explanation =
        new QLabel(QStringLiteral("<div style=\"font-size:14px\">System Font</div>"
                                  "<div style=\"font-size:11px\">Only fonts installed by Plimo<br>"
                                  "can be uninstalled.</div>"));
    explanation->setObjectName(QStringLiteral("systemFontExplanation"));
    explanation->setContentsMargins(12, 4, 12, 4);
    auto* item = new QWidgetAction(menu.get());
    // The action takes ownership of the label, and the menu owns the action.
    item->setDefaultWidget(explanation);
    item->setEnabled(false);
    menu->addAction(item);
    return menu;
}

void TextStyleCell::showInstallMenu() {
    std::unique_ptr<QMenu> menu = makeInstallMenu();
    if (!menu) {
        return;
    }
    // popup() returns at once, so the menu must outlive this function. Ownership passes from the
    // unique_ptr to Qt, which deletes the menu when it closes.
    QMenu* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(statusButton_->mapToGlobal(QPoint(0, 0)));
}

// `width` is the sample's own width, not the card's: a view 200 wide leaves 200 - 2 * 2 - 2 * 10 =
// 176 for the sample. Negative widths are raised to 0, since QTextDocument treats -1 as having no
// width and stops wrapping.
double TextStyleCell::sampleHeight(double width) const {
    if (!sample_) {
        return 30;
    }
    setSampleWidth(std::max(0.0, width));
    return sample_->documentLayout()->documentSize().height();
}

void TextStyleCell::layoutCard() {
    const QRect content =
        cellView()->rect().adjusted(kSelectionWidth, kSelectionWidth, -kSelectionWidth, -kSelectionWidth);
    titleLabel_->setGeometry(content.left() + kCardInset, content.top() + kCardInset,
                             std::max(0, content.width() - 2 * kCardInset), kTitleHeight);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a view 150 high the
    // content covers rows 2 to 147, so the bar starts at 147 + 1 - 36 = 112 and ends flush with
    // the content.
    toolbar_->setGeometry(content.left(), content.bottom() + 1 - kInfoBarHeight, content.width(), kInfoBarHeight);
    cellView()->update();
}

void TextStyleCell::drawCard(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(cellView()->rect());
    const QRectF content = outer.adjusted(kSelectionWidth, kSelectionWidth, -kSelectionWidth, -kSelectionWidth);
    if (isSelected()) {
        painter.setPen(QPen(ThemeManager::shared().current()->primaryColor(), kSelectionWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so insetting by half its width keeps the whole 2-pixel
        // ring inside the view.
        const double half = kSelectionWidth / 2.0;
        painter.drawRoundedRect(outer.adjusted(half, half, -half, -half), kStyleCardRadius, kStyleCardRadius);
    }
    // The fill first and the border over it: the pixels of one rounded rectangle
    // with both, but the fill skips the antialiased path where it can.
    const QRectF card = content.adjusted(0.5, 0.5, -0.5, -0.5);
    fillRoundedRect(painter, card, kStyleCardRadius, cellWhite(kStyleCardBackground));
    strokeRoundedRect(painter, card, kStyleCardRadius, cellWhite(kStyleCardBorder), 1);
    if (!sample_ || sampleHidden_) {
        return;
    }
    const QRectF sampleRect = sampleFrame();
    // sampleHeight() may have left the document at another width, so it is set to the frame's
    // before painting.
    setSampleWidth(sampleRect.width());
    paintCellText(painter, *sample_, sampleRect, kStyleCardText);
}

QPixmap TextStyleCell::dragImage(double ratio) const {
    // The card inside the selection ring: the ring is drawn only around it.
    const QRect card =
        cellView()->rect().adjusted(kSelectionWidth, kSelectionWidth, -kSelectionWidth, -kSelectionWidth);
    if (card.isEmpty()) {
        return {};
    }
    // The pixmap is sized in device pixels: a card of 196 by 146 at ratio 2 needs 392 by 292.
    QPixmap image(card.size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // The window background flag is left out, so the area outside the rounded corners stays
    // transparent.
    cellView()->render(&image, QPoint(), QRegion(card), QWidget::DrawChildren);
    return image;
}

QRectF TextStyleCell::sampleFrame() const {
    const QRectF content =
        QRectF(cellView()->rect()).adjusted(kSelectionWidth, kSelectionWidth, -kSelectionWidth, -kSelectionWidth);
    // In a view 150 high the sample starts at 2 + 12 = 14 and is 148 - 36 - 14 = 98 high. A
    // visible title moves the start down by 16 + 12 to 42 and leaves 70.
    const double top = content.top() + kCardInset + (titleLabel_->isVisible() ? kTitleHeight + kCardInset : 0);
    return {content.left() + kSampleInset, top, std::max(0.0, content.width() - 2 * kSampleInset),
            std::max(0.0, content.bottom() - kInfoBarHeight - top)};
}

void TextStyleCell::setSampleHidden(bool hidden) {
    sampleHidden_ = hidden;
    cellView()->update();
}

// Needs a sample; both callers check for one first. It can be const because it alters the document
// and not the pointer to it.
void TextStyleCell::setSampleWidth(double width) const {
    // Setting a width lays the whole sample out again, even the same width.
    if (sample_->textWidth() != width) {
        sample_->setTextWidth(width);
    }
}

void TextStyleCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    // A hidden sample must not carry over to the next asset shown in this cell.
    sampleHidden_ = false;
    // Must precede asset_.reset(), because unregistering goes through asset_.
    stopObserving();
    asset_.reset();
}

void TextStyleCell::applyLayoutAttributes(const QRect& frame, bool animated) {
    // The base class goes first, since layoutCard() reads the view's resulting size.
    CollectionWidgetCell::applyLayoutAttributes(frame, animated);
    layoutCard();
}

void TextStyleCell::setSelected(bool selected, bool animated) {
    CollectionWidgetCell::setSelected(selected, animated);
    // The selection ring is painted by drawCard(), so a change of selection needs a repaint.
    cellView()->update();
}

// A card without a title, such as a bare font's, is announced by its sample text.
QString TextStyleCell::accessibleName() const {
    return titleLabel_->text().isEmpty() && sample_ ? sample_->toPlainText() : titleLabel_->text();
}

bool TextStyleCell::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: the card's widget may be in its destructor here.
    if (watched != filteredView_) {
        return CollectionWidgetCell::eventFilter(watched, event);
    }
    // Returning true keeps the event from the view itself.
    return forwardToGrid(event);
}

}  // namespace plimo::app
