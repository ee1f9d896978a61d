/*
 * Lays out a two-line text row and a copy block that slides in over its right part. Hover events
 * on the cell's view, caught by the event filter, call setHighlighted, which either gives the
 * shared engine two property animations or sets the offsets directly. Each offset setter stores
 * its value and lays the cell out again, so an animation step moves the geometry. A click goes to
 * copySelected, which switches the icon, sets a timer to switch it back and reports the row's
 * index path to the list.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/ColorFormatCell.hpp"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorListView.hpp"

namespace plimo::app {

namespace {

const QString kColorFormatCenterKey = QStringLiteral("center");
const QString kColorFormatButtonKey = QStringLiteral("buttonCenter");
constexpr int kColorFormatButtonBlock = 44;

}  // namespace

ColorFormatCell::ColorFormatCell(QObject* parent)
    : CollectionWidgetCell(parent),
      titleLabel_(new QLabel(cellView())),
      detailLabel_(new QLabel(cellView())),
      buttonContainer_(new VQBorderView(cellView())),
      button_(new VQIconButton(buttonContainer_)) {
    cellView()->setObjectName(QStringLiteral("colorFormatCell"));
    // Qt sends HoverEnter and HoverLeave to a widget with this attribute; eventFilter depends on
    // them.
    cellView()->setAttribute(Qt::WA_Hover);
    filteredView_ = cellView();
    cellView()->installEventFilter(this);
    cellView()->draw = [this](QPainter& painter) { painter.fillRect(cellView()->rect(), cellWhite(0.98)); };
    QFont title = titleLabel_->font();
    title.setPixelSize(10);
    title.setBold(true);
    titleLabel_->setFont(title);
    QFont detail = detailLabel_->font();
    detail.setPixelSize(13);
    detailLabel_->setFont(detail);
    QPalette palette = titleLabel_->palette();
    palette.setColor(QPalette::WindowText, cellWhite(0.6));
    titleLabel_->setPalette(palette);
    palette.setColor(QPalette::WindowText, cellWhite(0.16));
    detailLabel_->setPalette(palette);
    detailLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    buttonContainer_->setBackgroundColor(cellWhite(0.95));
    buttonContainer_->setBorderColor(cellWhite(0.9));
    buttonContainer_->setLeftBorder(true);
    button_->setObjectName(QStringLiteral("copyFormatButton"));
    button_->setImageHoverTint(style::accentColor());
    button_->setIcon(QStringLiteral("clipboard"), QSize(16, 16));
    button_->setToolTip(QStringLiteral("Copy"));
    connect(button_, &QAbstractButton::clicked, this, &ColorFormatCell::copySelected);
    cellView()->layout = [this] { layoutCell(); };
}

// Withdraws the cell's animations, so that the engine does not go on setting properties of a
// destroyed object.
ColorFormatCell::~ColorFormatCell() { AnimationEngine::shared().removeAll(this); }

void ColorFormatCell::layoutCell() {
    const QRect all = cellView()->rect();
    // The text is aligned left, so the button's block sliding in over the cell's
    // right part already has room: the text keeps its indent, lined up with the
    // format rows at rest above and below it, and only its end gives way to the
    // block. (The text's offset still runs, for those who read it.)
    const int left = kSideInset;
    // An offset of 0 puts the block flush with the right edge, 55 puts it 11 pixels beyond. In a
    // cell 200 wide the block starts at 211 at rest and at 156 when highlighted.
    const int buttonX = all.width() - kColorFormatButtonBlock + static_cast<int>(std::lround(buttonCenter_));
    // The text ends at the side inset or at the block, whichever comes first. At width 200 that
    // gives 188 - 12 = 176 at rest and 156 - 12 = 144 when highlighted; a very narrow cell gets 0
    // instead of a negative width.
    const int textWidth = std::max(0, std::min(all.width() - kSideInset, buttonX) - left);
    titleLabel_->setGeometry(left, 3, textWidth, 14);
    detailLabel_->setGeometry(left, 17, textWidth, 17);
    buttonContainer_->setGeometry(buttonX, 0, kColorFormatButtonBlock, all.height());
    button_->setGeometry((kColorFormatButtonBlock - 24) / 2, (all.height() - 24) / 2, 24, 24);
}

void ColorFormatCell::setTitleCenter(double offset) {
    titleCenter_ = offset;
    layoutCell();
}

void ColorFormatCell::setButtonCenter(double offset) {
    buttonCenter_ = offset;
    layoutCell();
}

void ColorFormatCell::setHighlighted(bool highlighted, bool animated) {
    CollectionWidgetCell::setHighlighted(highlighted, animated);
    const double title = highlighted ? -kSlide : 0;
    const double button = highlighted ? 0 : kSlide;
    AnimationEngine& engine = AnimationEngine::shared();
    if (!animated) {
        // Running slides are removed before the offsets are set, or their next step would
        // overwrite the final values.
        engine.remove(this, kColorFormatCenterKey);
        engine.remove(this, kColorFormatButtonKey);
        setButtonCenter(button);
        setTitleCenter(title);
        return;
    }
    engine.add(this, kColorFormatCenterKey, "titleCenter",
               std::make_unique<BasicAnimation>(std::nullopt, QVariant(title), kSlideDuration));
    // Only the way in restores the clipboard. On the way out the icon is left alone, so a check
    // mark still showing slides away with the block.
    if (highlighted) {
        showClipboard();
    }
    engine.add(this, kColorFormatButtonKey, "buttonCenter",
               std::make_unique<BasicAnimation>(std::nullopt, QVariant(button), kSlideDuration));
}

// The clipboard image and the check mark are separate settings of the button, so each change has
// to touch both: here the image is set and the icon type goes to none, while copySelected sets the
// check mark and empties the image.
void ColorFormatCell::showClipboard() {
    checkmark_ = false;
    button_->setIcon(QStringLiteral("clipboard"), QSize(16, 16));
    button_->setIcon(VQIconType::none, false);
}

void ColorFormatCell::copySelected() {
    checkmark_ = true;
    button_->setIcon(VQIconType::checkmark, true);
    button_->setImage(QImage());
    auto* list = qobject_cast<InspectorListView*>(parent());
    // The list is found as the cell's QObject parent. With another parent, or none, the cast gives
    // null and the path stays empty.
    const std::optional<IndexPath> path = list != nullptr ? list->indexPath(*this) : std::nullopt;
    if (!path) {
        return;  // not in a list: only the check mark shows
    }
    UIClock::current().singleShot(kCopyFeedback, this, [this] {
        // If the pointer has left by now, the check mark stays on the hidden block until the next
        // animated highlight or reuse restores the clipboard.
        if (isHighlighted()) {
            showClipboard();
        }
    });
    list->reportSelection(*path);
}

// Hover events are only observed: the result comes from the base class, so the view still gets
// them unless the base filter stops them.
bool ColorFormatCell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filteredView_) {
        if (event->type() == QEvent::HoverEnter) {
            setHighlighted(true, true);
        } else if (event->type() == QEvent::HoverLeave) {
            setHighlighted(false, true);
        }
    }
    return CollectionWidgetCell::eventFilter(watched, event);
}

void ColorFormatCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    button_->setImageHoverTint(style::accentColor());
    button_->setTitle(QString());
    // Also resets the check mark flag, so a reused cell does not begin with the previous row's
    // feedback.
    showClipboard();
}

}  // namespace plimo::app
