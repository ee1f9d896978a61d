/*
 * Builds the row from a box button and a label on the cell's view, and hooks that view so that its
 * layout, drawing and mouse releases come back to this cell. The button's click signal and a left
 * release on the row both end in checkboxSelected(), which consults the delegate, flips the state
 * through setChecked() and reports the result. The tint is kept beside the state, so a toggle can
 * redraw the box without being given a colour again.
 */
#include "PlimoApp/UI/Panels/FontPanel/CheckboxCell.hpp"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"

namespace plimo::app {

CheckboxCell::CheckboxCell(QObject* parent)
    : CollectionWidgetCell(parent), checkbox_(new VQIconButton(cellView())), titleLabel_(new QLabel(cellView())) {
    checkbox_->setBackgroundColor(QColor::fromRgbF(0.95F, 0.95F, 0.95F));
    checkbox_->setBarWidth(2);
    checkbox_->setCornerRadius(2);
    checkbox_->setIconSize(QSizeF(13, 13));
    checkbox_->setIcon(VQIconType::none, false);
    checkbox_->setFixedSize(kBoxSide, kBoxSide);
    QObject::connect(checkbox_, &VQButton::clicked, this, [this] { checkboxSelected(); });
    styleText(*titleLabel_, 13, false, style::darkTextColor());
    titleLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    // Gives a toggle or a reuse that comes before the first setChecked() a colour to pass on.
    tint_ = ThemeManager::shared().current()->primaryColor();
    cellView()->layout = [this] { layoutContent(); };
    cellView()->draw = [this](QPainter& painter) { drawBackground(painter); };
    // A click anywhere on the row counts as a click on the box.
    rowView_ = cellView();
    cellView()->installEventFilter(this);
    // Lets a release over the name reach the row's view, the only object the filter acts on.
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CheckboxCell::setTitle(const QString& title) { titleLabel_->setText(title); }

QString CheckboxCell::title() const { return titleLabel_->text(); }

QString CheckboxCell::accessibleName() const { return titleLabel_->text(); }

void CheckboxCell::setChecked(bool checked, const QColor& tint, bool animated) {
    checked_ = checked;
    tint_ = tint;
    checkbox_->setTintColor(tint);
    checkbox_->setIcon(checked ? VQIconType::checkmark : VQIconType::none, animated);
}

void CheckboxCell::checkboxSelected() {
    CheckboxCellDelegate* delegate = delegate_.get();
    // Without a delegate nobody can refuse, so the toggle goes ahead.
    if (delegate != nullptr && !delegate->checkboxCellShouldToggle(*this, checked_)) {
        return;
    }
    setChecked(!checked_, tint_, true);
    // Fetched afresh, because the delegate may have been replaced or cleared since it was asked.
    if (CheckboxCellDelegate* told = delegate_.get()) {
        told->checkboxCellDidToggle(*this, checked_);
    }
}

void CheckboxCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    delegate_.clear();
    // Unchecks without animation, so the next face doesn't start with the last one's tick. The
    // title stays until setTitle() replaces it.
    setChecked(false, tint_, false);
}

void CheckboxCell::setHighlighted(bool highlighted, bool animated) {
    CollectionWidgetCell::setHighlighted(highlighted, animated);
    // drawBackground() chooses between fill and line by the highlight, so the view must repaint.
    cellView()->update();
}

bool CheckboxCell::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the view sends events while it is destroyed, when it no longer
    // is a CellView.
    if (event->type() == QEvent::MouseButtonRelease && watched == rowView_) {
        auto* release = static_cast<QMouseEvent*>(event);
        // A release outside the row or of another button toggles nothing and goes on to the base
        // class.
        if (release->button() == Qt::LeftButton && cellView()->rect().contains(release->position().toPoint())) {
            checkboxSelected();
            return true;
        }
    }
    return CollectionWidgetCell::eventFilter(watched, event);
}

void CheckboxCell::layoutContent() {
    const QRect bounds = cellView()->rect();
    checkbox_->move(kLeftInset, (bounds.height() - kBoxSide) / 2);
    // In a row 300 wide the title starts at 24 + 20 + 8 = 52 and gets 300 - 52 - 24 = 224. Below a
    // width of 76 the result would be negative, so it is held at 0.
    const int titleLeft = kLeftInset + kBoxSide + kTitleGap;
    const int titleHeight = titleLabel_->sizeHint().height();
    titleLabel_->setGeometry(titleLeft, (bounds.height() - titleHeight) / 2,
                             std::max(0, bounds.width() - titleLeft - kLeftInset), titleHeight);
}

void CheckboxCell::drawBackground(QPainter& painter) {
    const QRect bounds = cellView()->rect();
    if (isHighlighted()) {
        painter.fillRect(bounds, QColor::fromRgbF(0.98F, 0.98F, 0.98F));
        return;
    }
    // The 2-point line on the top edge: its upper half falls outside the row.
    painter.setPen(QPen(QColor(0, 0, 0, 13), 2));
    painter.drawLine(QPointF(kLeftInset, 0), QPointF(bounds.width(), 0));
}

}  // namespace plimo::app
