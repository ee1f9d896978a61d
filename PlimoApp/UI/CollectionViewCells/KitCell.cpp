/*
 * Shows one kit as a card and keeps it current by observation. setKit replaces the observer and
 * calls refresh, which refills the views from the kit; later changes to the observed keys come
 * back through Watch to the same refresh. The star changes the kit and waits for that
 * notification, while the options button goes to the delegate and events on the card's own widget
 * go to the grid. The kit is held weakly, so code that needs it locks it first and does nothing
 * when it is gone. Selection and theme changes meet in updateBorder.
 */
#include "PlimoApp/UI/CollectionViewCells/KitCell.hpp"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <initializer_list>

#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/Purchase.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

namespace {

// The card's frame, in points: a 10-point margin around the cover and the texts.
constexpr int kKitCardMargin = 10;
constexpr int kKitCoverHeight = 130;
constexpr int kKitButtonSize = 24;

QLabel* makeKitCardLabel(QWidget* parent, int pixelSize, bool bold, const QColor& color) {
    QLabel* label = makeTextLabel(parent, pixelSize, bold, color);
    // Lets clicks on the text fall through to the card's own widget, where the event filter picks
    // them up.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    return label;
}

}  // namespace

// Forwards the kit's changes to the card while both exist.
class KitCell::Watch : public ManagedObjectObserver {
public:
    explicit Watch(KitCell* cell) : cell_(cell) {}
    void observedObject(ObservableManagedObject&, const ChangedValues&) override {
        if (cell_) {
            // The changed values are not examined: a change to one key refills the whole card.
            cell_->refresh();
        }
    }

private:
    QPointer<KitCell> cell_;
};

// Something refresh() shows follows the kit by itself only if its change is reported under a key
// listed here; otherwise it waits for the next refresh.
const std::vector<std::string>& KitCell::observedKeys() {
    static const std::vector<std::string> keys{"name", "count_members", "accessIsFavorite", "media"};
    return keys;
}

KitCell::KitCell(QObject* parent)
    : CollectionWidgetCell(parent),
      borderView_(new VQView(cellView())),
      contentView_(new VQView(borderView_)),
      imageView_(new VQImageView(contentView_)),
      titleLabel_(makeKitCardLabel(contentView_, 13, true, style::darkTextColor())),
      detailLabel_(makeKitCardLabel(contentView_, 11, false, style::mediumTextColor())),
      statsLabel_(makeKitCardLabel(contentView_, 11, false, style::mediumTextColor())),
      // The buttons sit on the card's own widget, so clicks beside them reach the
      // card (and from there the grid), while the views under them stay inert.
      favoriteButton_(new VQButton(cellView())),
      optionsButton_(new VQButton(cellView())),
      accentColor_(ThemeManager::shared().current()->primaryColor()) {
    cellView()->setObjectName(QStringLiteral("kitCell"));
    for (QWidget* inert : std::initializer_list<QWidget*>{borderView_, contentView_, imageView_}) {
        inert->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Kept as a bare address, so that eventFilter can compare it without calling into the widget.
    filteredView_ = cellView();
    cellView()->installEventFilter(this);
    borderView_->setBorderColor(style::fillColor());
    borderView_->setBorderWidth(1);
    borderView_->setCornerRadius(2);
    contentView_->setBackgroundColor(Qt::white);
    contentView_->setClipSubviews(true);
    imageView_->setBackgroundColor(style::fillColor());
    imageView_->setCornerRadius(2);
    titleLabel_->setWordWrap(true);
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    detailLabel_->hide();
    optionsButton_->setIcon(QStringLiteral("kit_options"), QSize(16, 16));
    favoriteButton_->setIcon(QStringLiteral("favorite"), QSize(16, 16));
    favoriteButton_->setToolTip(QStringLiteral("Favorite"));
    connect(favoriteButton_, &QAbstractButton::clicked, this, &KitCell::favoriteButtonSelected);
    connect(optionsButton_, &QAbstractButton::clicked, this, &KitCell::optionsButtonSelected);
    cellView()->layout = [this] { layoutContent(); };
    cellView()->resize(kSize, kSize);
    // Gives the views their sizes before a kit is set, because refresh() sizes the placeholder by
    // the image view: 198 × 130 on a card of 220.
    layoutContent();
    followTheme(cellView(), this);
}

KitCell::~KitCell() { stopWatching(); }

void KitCell::registerIn(CellDelegate& delegate, ImageLoading* images) {
    // A factory is used because each new cell needs the image source. The pointer is captured as
    // it is, so a non-null `images` must stay valid for as long as cells can be made.
    delegate.registerCell(QString::fromLatin1(kReuseIdentifier), [images] {
        auto cell = std::make_unique<KitCell>();
        cell->setImageSource(images);
        return cell;
    });
}

void KitCell::setImageSource(ImageLoading* images) { imageView_->setImageSource(images); }

// On a 220 × 220 card the content is 218 wide and `inner` is 198. The cover spans 10 to 140 from
// the top, the title starts at 10 + 130 + 8 = 148 and the detail line at 168. The favourite button
// is placed first, the options button from it, and the stats label from the options button, so
// that order must stay.
void KitCell::layoutContent() {
    const QRect bounds = cellView()->rect();
    borderView_->setGeometry(bounds);
    contentView_->setGeometry(bounds.adjusted(1, 1, -1, -1));
    const int width = contentView_->width();
    const int inner = width - 2 * kKitCardMargin;
    imageView_->setGeometry(kKitCardMargin, kKitCardMargin, inner, kKitCoverHeight);
    const int textTop = kKitCardMargin + kKitCoverHeight + 8;
    titleLabel_->setGeometry(kKitCardMargin, textTop, inner, 18);
    detailLabel_->setGeometry(kKitCardMargin, textTop + 20, inner, 14);
    // With a content height of 218 this is 208. The + 4 below moves the buttons 4 points into the
    // margin, to 1 + 208 - 24 + 4 = 189 on both axes.
    const int bottom = contentView_->height() - kKitCardMargin;
    // The buttons are the card's children; the body is inset by its 1-point border.
    favoriteButton_->setGeometry(1 + width - kKitCardMargin - kKitButtonSize + 4, 1 + bottom - kKitButtonSize + 4,
                                 kKitButtonSize, kKitButtonSize);
    optionsButton_->setGeometry(favoriteButton_->x() - kKitButtonSize, favoriteButton_->y(), kKitButtonSize,
                                kKitButtonSize);
    // The button's x is in card coordinates and the label's in content coordinates, hence the - 1.
    // The width is 165 - 1 - 10 - 4 = 150, which leaves a gap of 4 before the options button.
    statsLabel_->setGeometry(kKitCardMargin, bottom - 14, optionsButton_->x() - 1 - kKitCardMargin - 4, 14);
}

void KitCell::stopWatching() {
    if (!watch_) {
        return;
    }
    // kit_ must still point to the kit being left, so callers run this before they assign or reset
    // kit_. If that kit is already gone, only the watch is dropped.
    if (const std::shared_ptr<ScopeKit> old = kit_.lock()) {
        old->removeObserver(*watch_);
    }
    watch_.reset();
}

// A null kit ends the observation but leaves the views as they were, since refresh() returns at
// once without a kit.
void KitCell::setKit(const std::shared_ptr<ScopeKit>& kit) {
    stopWatching();
    kit_ = kit;
    if (kit) {
        cellView()->setAccessibleName(toQString(kit->name()));
        watch_ = std::make_shared<Watch>(this);
        kit->addObserver(watch_, observedKeys());
    }
    refresh();
}

void KitCell::refresh() {
    const std::shared_ptr<ScopeKit> kit = kit_.lock();
    if (!kit) {
        return;
    }
    // The placeholder first: a cover still on its way for the previous address is
    // dropped, so another kit's cover can never land on this card.
    imageView_->clearImageURL();
    imageView_->setIcon(QStringLiteral("placeholder_kit_cover"), imageView_->size());
    if (const std::optional<std::string> cover = kit->coverURL()) {
        imageView_->setImage(toQString(*cover), true);
    }

    // Both states are set on each refresh, so a card that moves to another kit does not keep the
    // earlier star.
    favoriteButton_->setIcon(kit->accessIsFavorite() ? QStringLiteral("favorite_selected") : QStringLiteral("favorite"),
                             QSize(16, 16));

    titleLabel_->setText(toQString(kit->name()));
    setTextColor(*titleLabel_,
                 kit->syncErrorCode() == SyncError::Code::none ? style::darkTextColor() : style::errorColor());

    if (const std::optional<Purchase> purchase = kit->purchase()) {
        detailLabel_->setText(QStringLiteral("by ") + toQString(purchase->creatorName));
        detailLabel_->show();
    } else {
        // Needed on a reused card, where the previous kit may have shown this line.
        detailLabel_->hide();
    }
    statsLabel_->setText(QString::number(kit->activeMemberCount()) + QStringLiteral(" users"));
}

void KitCell::favoriteButtonSelected() {
    const std::shared_ptr<ScopeKit> kit = kit_.lock();
    if (!kit) {
        return;
    }
    // The card changes nothing itself: the observed flag refreshes it.
    kit->toggleFavorite();
    // With no current session the toggle still stands, but nothing is pushed from here.
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->push();
    }
}

void KitCell::optionsButtonSelected() {
    if (KitCellDelegate* delegate = delegate_.get()) {
        delegate->kitCell(*this, *optionsButton_);
    }
}

void KitCell::applyTheme(const PlimoTheme& theme) {
    // Stored before updateBorder() at the end, which reads it; a selected card thus changes its
    // border colour along with the theme.
    accentColor_ = theme.primaryColor();
    for (VQButton* button : {favoriteButton_, optionsButton_}) {
        button->setBackgroundColor(std::nullopt);
        button->setBackgroundHoverColor(std::nullopt);
        button->setImageTint(style::iconColor());
        button->setImageHoverTint(accentColor_);
        button->update();
    }
    updateBorder();
}

void KitCell::updateBorder() {
    borderView_->setBorderWidth(isSelected() ? 2 : 1);
    borderView_->setBorderColor(isSelected() ? accentColor_ : style::fillColor());
}

void KitCell::setSelected(bool selected, bool animated) {
    // The base class goes first because updateBorder() takes the state from isSelected(), not from
    // the argument.
    CollectionWidgetCell::setSelected(selected, animated);
    updateBorder();
}

void KitCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    // Must come before kit_.reset(), or the old kit could no longer be reached to remove the
    // observer. The delegate and the texts stay; the next setKit() with a kit replaces the texts.
    stopWatching();
    kit_.reset();
    imageView_->clearImageURL();
}

QString KitCell::accessibleName() const { return titleLabel_->text(); }

// The filter is installed on the card's widget alone, so clicks on the two buttons go to them and
// not to the grid. The result follows Qt's rule for filters: true keeps the event from the widget,
// false lets it through.
bool KitCell::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: the card's widget may be in its destructor here.
    if (watched != filteredView_) {
        return CollectionWidgetCell::eventFilter(watched, event);
    }
    // The card covers its row: the grid selects, opens and drags through it.
    return forwardToGrid(event);
}

}  // namespace plimo::app
