/*
 * Builds a vertical strip of draggable tiles with an edit button at its foot, and runs each tile
 * through its resting, raised, clicked and dragging states. The view around a tile turns pointer
 * moves into setFloating() calls, while the inner square tells a click from a drag by its own
 * press, move and release events. The shadow's values live in the square, but the surrounding view
 * paints them, so a change to them has to repaint the parent. The edit button only asks the
 * delegate to toggle; the panel's look changes when setEditing() is called.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"

#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <cmath>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

namespace {

constexpr int kInsertHintWidth = 68;
constexpr int kInsertHintHeight = 24;
constexpr int kInsertIconSide = 36;
constexpr double kInsertFloatRadius = 2;
constexpr double kInsertFloatOpacity = 0.2;
constexpr double kInsertFloatOffset = -2;  // the shadow falls 2 below the tile
const QString kInsertEditTooltip = QStringLiteral("Turn on editing mode (Ctrl+E)");
const QString kInsertDoneTooltip = QStringLiteral("Save and sync your changes (Ctrl+S)");

// Takes white from 0 to 1 and rounds to the nearest level: 0.98 gives 249.9, so 250, and 0.6 gives
// 153.
QColor insertGrey(double white) {
    const int level = static_cast<int>(std::lround(white * 255));
    return {level, level, level};
}

QFont insertTitleFont(bool bold) {
    QFont font;
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

QImage insertIcon(const QString& name, int side, double ratio, const QColor& tint) {
    return tinted(iconImage(name, QSize(side, side), ratio), tint);
}

// The drag object takes over the data, hence the release().
void runInsertDrag(std::unique_ptr<QMimeData> data, const QPixmap& image, QWidget* source) {
    auto* drag = new QDrag(source);
    drag->setMimeData(data.release());
    drag->setPixmap(image);
    // The image's size is in device pixels and the hot spot in logical ones: a picture 84 wide at
    // ratio 2 gives 84 / 4 = 21, the middle of its 42 logical points.
    drag->setHotSpot(QPoint(image.width(), image.height()) / (2 * image.devicePixelRatio()));
    // Events go on being handled until the drop, so `source` may be gone when this returns;
    // beginDrag() guards against that.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// A tile's 48-square view: it paints the raised drag view's shadow under it.
class InsertTileView : public VQInteractionView {
public:
    using VQInteractionView::VQInteractionView;
    // Null until InsertItem sets it. The drag view is a child of this view, so a bare pointer is
    // enough.
    DragItemView* dragView = nullptr;

protected:
    // Child widgets are painted after their parent, so the square covers the middle of the shadow
    // and only the rim shows.
    void paintEvent(QPaintEvent* event) override {
        VQInteractionView::paintEvent(event);
        if (dragView == nullptr || dragView->shadowOpacity() <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The offset is negated because Qt's y axis points down: the raised value of -2 moves the
        // shadow down by 2.
        const QRectF square = QRectF(dragView->geometry()).translated(0, -dragView->shadowOffset());
        // The floor of 0.5 keeps the rectangles growing apart while the radius is still animating
        // up from 0.
        const double radius = std::max(0.5, dragView->shadowRadius());
        // A few widening rounded rectangles of fading black make a soft shadow.
        constexpr int kSteps = 4;
        // At radius 2 the growth runs 2, 1.5, 1, 0.5, and at opacity 0.2 each layer has alpha
        // 0.05. The layers overlap, so the middle is darkest (about 0.19) and the outer edge
        // faintest.
        for (int step = kSteps; step >= 1; --step) {
            const double grow = radius * step / kSteps;
            QColor shade(0, 0, 0);
            shade.setAlphaF(static_cast<float>(dragView->shadowOpacity() / kSteps));
            QPainterPath path;
            path.addRoundedRect(square.adjusted(-grow, -grow, grow, grow), 2 + grow, 2 + grow);
            painter.fillPath(path, shade);
        }
    }
};

}  // namespace

// DragItemView

DragItemView::DragItemView(CatalogCreationType type, DragStarter starter, QWidget* parent)
    : QWidget(parent), type_(type), starter_(starter ? std::move(starter) : DragStarter(runInsertDrag)) {
    setFixedSize(kSide, kSide);
    setObjectName(QStringLiteral("insertTile_") + rawValue(type));
    // Made without a parent, so that hint_ is its one owner until setHintHidden(false) hands it to
    // the window.
    hint_ = std::make_unique<VQImageView>();
    hint_->setObjectName(QStringLiteral("insertHint"));
    hint_->setFixedSize(kInsertHintWidth, kInsertHintHeight);
    // The hint must not take pointer events from what lies under it.
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint_->setIcon(QStringLiteral("dragme_popout"), QSize(kInsertHintWidth, kInsertHintHeight));
    hint_->hide();
}

// A shown hint belongs to the window's content, not to this tile, and would stay there after the
// tile is gone. If the window deleted it first, the QPointer is already null. The animations hold
// a bare `this`, so they have to be removed here too.
DragItemView::~DragItemView() {
    if (shownHint_) {
        delete shownHint_.data();
    }
    AnimationEngine::shared().removeAll(this);
}

VQImageView* DragItemView::hint() const { return shownHint_.data(); }

void DragItemView::setShadow(double radius, double opacity, double offset) {
    shadowRadius_ = radius;
    shadowOpacity_ = opacity;
    shadowOffset_ = offset;
    if (parentWidget() != nullptr) {
        parentWidget()->update();
    }
}

// The fill changes at once with isFloating_; only the shadow is animated. The hint is taken away
// before the early return, so even a call that leaves the state as it was removes it.
void DragItemView::setFloating(bool floating, bool animated) {
    setHintHidden(true);
    if (isFloating_ == floating) {
        return;
    }
    isFloating_ = floating;
    update();
    const double radius = floating ? kInsertFloatRadius : 0;
    const double opacity = floating ? kInsertFloatOpacity : 0;
    const double offset = floating ? kInsertFloatOffset : 0;
    AnimationEngine& engine = AnimationEngine::shared();
    if (!animated) {
        // A shadow animation still running would go on writing to the fields and overwrite the
        // values set below.
        engine.remove(this, kShadowRadiusKey);
        engine.remove(this, kShadowOpacityKey);
        engine.remove(this, kShadowOffsetKey);
        setShadow(radius, opacity, offset);
        return;
    }
    // One helper serves the three fields through a pointer to member. The setter writes the field
    // directly and repaints the parent, as setShadow() does. A key for each field lets the
    // unanimated path remove exactly these animations.
    const auto animate = [&](const QString& key, double target, double DragItemView::*field) {
        engine.add(
            this, key, [this, field] { return QVariant(this->*field); },
            [this, field](const QVariant& value) {
                this->*field = value.toDouble();
                if (parentWidget() != nullptr) {
                    parentWidget()->update();
                }
            },
            std::make_unique<BasicAnimation>(std::nullopt, QVariant(target), kFloatDuration));
    };
    animate(kShadowRadiusKey, radius, &DragItemView::shadowRadius_);
    animate(kShadowOpacityKey, opacity, &DragItemView::shadowOpacity_);
    animate(kShadowOffsetKey, offset, &DragItemView::shadowOffset_);
}

// Moves the hint between two holders: hint_ owns it while it is in no window, shownHint_ watches
// it while a window's content owns it. If that window deletes the hint, both end up null and later
// calls to show it do nothing.
void DragItemView::setHintHidden(bool hidden) {
    if (hidden) {
        if (shownHint_) {
            shownHint_->hide();
            // The hint has to leave its parent before hint_ takes it, or both would own it and
            // delete it.
            shownHint_->setParent(nullptr);
            hint_.reset(shownHint_.data());
            shownHint_.clear();
        }
        return;
    }
    QWidget* content = window();
    // Nothing to do if the hint is already placed or was deleted with its window, or if the tile
    // is itself the window and so has no room beside it.
    if (shownHint_ || !hint_ || content == nullptr || content == this) {
        return;
    }
    shownHint_ = hint_.release();
    shownHint_->setParent(content);
    // Vertically centred on the tile, starting at its right edge.
    const QPoint rightMiddle = mapTo(content, QPoint(width(), height() / 2));
    // The tile is 36 high and the hint 24, so the hint's top is 18 - 12 = 6 below the tile's top.
    shownHint_->move(rightMiddle.x(), rightMiddle.y() - kInsertHintHeight / 2);
    shownHint_->hide();
    // Within the delay the hint may be deleted or taken back. One taken back has no parent, and
    // showing it then would open it as a window of its own, hence the parent check below.
    QPointer<VQImageView> pending = shownHint_;
    UIClock::current().singleShot(kHintDelay, this, [pending] {
        if (pending && pending->parentWidget() != nullptr) {
            pending->show();
            pending->raise();
        }
    });
}

void DragItemView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 2, 2);
    painter.fillPath(path, isFloating_ ? insertGrey(0.98) : QColor(Qt::white));
    const double ratio = paintRatio(painter);
    QImage icon = insertIcon(tileIconName(type_), kInsertIconSide, ratio, style::iconColor());
    // An image drawn at a point is sized by its own pixel ratio, so this must match the painter's
    // ratio for the icon to keep its logical size.
    icon.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF((width() - kInsertIconSide) / 2.0, (height() - kInsertIconSide) / 2.0), icon);
}

// Notes the position for the click test on release. Only the left button arms a drag.
void DragItemView::mousePressEvent(QMouseEvent* event) {
    setHintHidden(true);
    dragging_ = false;
    pressed_ = event->button() == Qt::LeftButton;
    start_ = event->position();
}

void DragItemView::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    pressed_ = false;
    const QPointF location = event->position();
    // Compares only the press and release points: a shift of (1, 1) is 1.41 and still a click, one
    // of (2, 0) is not.
    if (std::hypot(location.x() - start_.x(), location.y() - start_.y()) >= kClickSlop) {
        return;  // a drag or a slide, not a click
    }
    if (rect().contains(location.toPoint())) {
        // The order matters: setFloating() takes the hint away, so the tile is raised first and
        // the hint asked for after it.
        setFloating(true, true);
    }
    setHintHidden(false);
}

// The first move with the left button held starts the drag, whatever its distance; the two flags
// stop later moves from starting another.
void DragItemView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || dragging_) {
        return;
    }
    beginDrag();
}

void DragItemView::beginDrag() {
    dragging_ = true;
    // Lays the tile flat without animation and takes the hint away before the drag picture
    // appears.
    setFloating(false, false);
    // The press is over once the drag takes the pointer; later moves start nothing.
    pressed_ = false;
    // The starter may run for the whole drag, and the page with this tile may be deleted
    // meanwhile. Members must not be touched after it without this check. dragging_ stays set
    // until the next press or release reaches the tile.
    QPointer<DragItemView> self(this);
    starter_(makeDragInsertData(type_), dragImage(), this);
    if (self) {
        self->setFloating(false, false);
    }
}

QPixmap DragItemView::dragImage() const {
    // The picture is the raised tile itself, drawn for the screen the drag starts on.
    const int side = kSide + 2 * kDragGrowth;
    const double ratio = std::max(1.0, devicePixelRatioF());
    return QPixmap::fromImage(iconImage(dragImageName(type_), QSize(side, side), ratio));
}

// Items

namespace {

QLabel* makeInsertTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(insertTitleFont(false));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(insertGrey(0.6).name()));
    // Its top 1 above the button's bottom: the button is centred 6 above the middle.
    const int buttonBottom = InsertPanel::kItemSide / 2 - 6 + DragItemView::kSide / 2;
    // With a side of 48 and a button of 36, buttonBottom is 24 - 6 + 18 = 36: the label starts at
    // 35 and is 13 high, ending at the view's bottom edge.
    label->setGeometry(0, buttonBottom - 1, InsertPanel::kItemSide, InsertPanel::kItemSide - buttonBottom + 1);
    return label;
}

// Gives (6, 0) for a 36 button in a 48 view. Tiles and the edit button share it, so they line up
// in the strip.
QPoint insertButtonOrigin() {
    return {(InsertPanel::kItemSide - DragItemView::kSide) / 2,
            InsertPanel::kItemSide / 2 - 6 - DragItemView::kSide / 2};
}

}  // namespace

InsertItem::InsertItem(CatalogCreationType type, DragStarter starter)
    : Toolbar::Item(new InsertTileView), dragView_(nullptr), titleLabel_(nullptr) {
    auto* tile = static_cast<InsertTileView*>(view());
    tile->setFixedSize(InsertPanel::kItemSide, InsertPanel::kItemSide);
    dragView_ = new DragItemView(type, std::move(starter), tile);
    dragView_->move(insertButtonOrigin());
    tile->dragView = dragView_;
    titleLabel_ = makeInsertTitle(title(type), tile);
    // Moves over the title then go to the tile view, which lowers the square.
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setReportsMoves(true);
    DragItemView* drag = dragView_;
    tile->onInteraction = [drag](VQInteractionView::Interaction interaction, QPointF at) {
        switch (interaction) {
        case VQInteractionView::Interaction::moved:
            // The view is larger than the square, so being inside the view is not enough: only a
            // point within the square's own rectangle raises it. That is why `entered` does
            // nothing and the next move decides.
            drag->setFloating(drag->geometry().contains(at.toPoint()), true);
            break;
        case VQInteractionView::Interaction::exited: drag->setFloating(false, true); break;
        case VQInteractionView::Interaction::entered: break;
        }
    };
}

InsertActionItem::InsertActionItem(const QString& title, const QString& imageName, Handler handler)
    : Toolbar::Item(new QWidget), button_(nullptr), titleLabel_(nullptr) {
    // The parameter hides the member of the same name, hence `this->`.
    this->handler = std::move(handler);
    QWidget* item = view();
    item->setFixedSize(InsertPanel::kItemSide, InsertPanel::kItemSide);
    button_ = new VQButton(item);
    button_->setObjectName(QStringLiteral("insertEditButton"));
    button_->apply(PMButtonStyle::primary);
    button_->setBorderWidth(1);
    button_->setBorderColor(style::lineColor());
    button_->setBackgroundColor(insertGrey(0.98));
    button_->setBackgroundHoverColor(insertGrey(0.95));
    button_->setImageTint(insertGrey(0.6));
    button_->setImageHoverTint(insertGrey(0.6));
    button_->setTitle(QString());
    button_->setIcon(imageName, QSize(20, 20));
    button_->setGeometry(QRect(insertButtonOrigin(), QSize(DragItemView::kSide, DragItemView::kSide)));
    listenTo(button_);
    titleLabel_ = makeInsertTitle(title, item);
}

// InsertPanel

InsertPanel::InsertPanel(QWidget* parent)
    : InsertPanel(Config::has(Config::Feature::fonts), Config::has(Config::Feature::textStyles), nullptr, parent) {}

InsertPanel::InsertPanel(bool fonts, bool textStyles, DragStarter starter, QWidget* parent)
    : QWidget(parent), itemToolbar_(new Toolbar(this)), actionToolbar_(new Toolbar(this)) {
    setObjectName(QStringLiteral("insertPanel"));
    setFixedWidth(kWidth);
    itemToolbar_->orientation = Toolbar::Orientation::vertical;
    itemToolbar_->itemSpacing = 12;
    itemToolbar_->endPadding = Toolbar::Padding::custom(16, 0);
    for (const CatalogCreationType type : offeredCreationTypes(fonts, textStyles)) {
        // The starter is copied for each tile, as the loop needs it again. An empty one is
        // replaced in DragItemView's constructor.
        tiles_.push_back(std::make_shared<InsertItem>(type, starter));
        itemToolbar_->items.push_back(tiles_.back());
    }
    itemToolbar_->reloadItems();
    actionToolbar_->orientation = Toolbar::Orientation::vertical;
    actionToolbar_->endPadding = Toolbar::Padding::custom(0, 16);
    // Called for its effect: it creates editItem_, which is null before and is added to the
    // toolbar next.
    editItem();
    actionToolbar_->items.push_back(editItem_);
    actionToolbar_->reloadItems();
    // A child hidden explicitly stays hidden when its parent is shown, so the panel waits for
    // setPanelHidden(false).
    QWidget::setHidden(true);
}

InsertPanel::~InsertPanel() = default;

// Creates the item and its shortcut on the first call and returns the same item afterwards. The
// toolbar shares the item, so its handler holds the panel weakly.
InsertActionItem& InsertPanel::editItem() {
    if (!editItem_) {
        QPointer<InsertPanel> panel(this);
        editItem_ = std::make_shared<InsertActionItem>(
            QStringLiteral("Reorder"), QStringLiteral("insert_reorder"), [panel](Toolbar::Item&) {
                if (panel) {
                    if (InsertPanelDelegate* delegate = panel->delegate_.get()) {
                        delegate->toggleEditing();
                    }
                }
            });
        // A shortcut of its own: a button's shortcut clicks only after its 100 ms
        // press animation, and "Done" should act at once.
        editShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
        VQButton* button = editItem_->button();
        // With the button as context, the connection ends when the button is deleted, so the
        // captured pointer cannot dangle.
        connect(editShortcut_, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled()) {
                button->click();
            }
        });
        editItem_->button()->setToolTip(kInsertEditTooltip);
        editItem_->view()->setToolTip(kInsertEditTooltip);
    }
    return *editItem_;
}

// Changes only the look and the shortcut and does not call the delegate, so a page can call it
// from toggleEditing() without a loop.
void InsertPanel::setEditing(bool editing) {
    editing_ = editing;
    InsertActionItem& item = editItem();
    VQButton* button = item.button();
    button->setIcon(editing ? QStringLiteral("insert_edit_done") : QStringLiteral("insert_reorder"), QSize(20, 20));
    const QColor tint = editing ? QColor(Qt::white) : insertGrey(0.6);
    button->setImageTint(tint);
    button->setImageHoverTint(tint);
    button->setBackgroundColor(editing ? style::accentColor() : insertGrey(0.98));
    button->setBackgroundHoverColor(editing ? style::accentHoverColor() : insertGrey(0.95));
    // One shortcut is given a new key, so only one of the two combinations presses the button at a
    // time.
    editShortcut_->setKey(QKeySequence(Qt::CTRL | (editing ? Qt::Key_S : Qt::Key_E)));
    button->setToolTip(editing ? kInsertDoneTooltip : kInsertEditTooltip);
    item.titleLabel()->setFont(insertTitleFont(editing));
    item.titleLabel()->setText(editing ? QStringLiteral("Done") : QStringLiteral("Reorder"));
}

void InsertPanel::setPanelHidden(bool hidden) {
    // True when the panel is already in the state asked for; a new panel starts detached, so
    // hiding it returns here.
    if (hidden == !attached_) {
        return;
    }
    attached_ = !hidden;
    if (hidden) {
        if (parentWidget() != nullptr) {
            parentWidget()->removeEventFilter(this);
        }
        QWidget::setHidden(true);
        return;
    }
    if (parentWidget() == nullptr) {
        return;  // nowhere to attach
    }
    // The panel is in no layout, so watching the parent's resize events is how it keeps its full
    // height.
    parentWidget()->installEventFilter(this);
    placeInParent();
    QWidget::setHidden(false);
    raise();
}

void InsertPanel::placeInParent() {
    if (parentWidget() != nullptr) {
        setGeometry(0, 0, kWidth, parentWidget()->height());
    }
}

bool InsertPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && attached_) {
        placeInParent();
    }
    // The event is passed on, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// At height 600 the tiles get 0 to 520 and the edit item 536 to 600, its 48 plus the 16 of end
// padding, with 16 free between them. The max() calls keep a very short panel from giving negative
// values.
void InsertPanel::resizeEvent(QResizeEvent*) {
    itemToolbar_->setGeometry(0, 0, kWidth, std::max(0, height() - kItemSide - 32));
    actionToolbar_->setGeometry(0, std::max(0, height() - kItemSide - 16), kWidth, kItemSide + 16);
}

void InsertPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), style::lineColor());
}

}  // namespace plimo::app
