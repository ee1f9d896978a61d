/*
 * Paints a line edit's background and border beneath Qt's own text drawing, and decides when the
 * mouse may start editing. Hover fades animate displayedBackground_, while backgroundColor_ keeps
 * the resting colour they return to. With window dragging allowed, press, move and release share
 * swallowedPress_ and dragged_, so a press on an unfocused field is settled later as a click or a
 * window move. Return and focus loss both end in endEditing(), which tells the focusChanged
 * listener.
 */
#include "PlimoApp/PUIKit/VQTextField.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/WindowDrag.hpp"

namespace plimo::app {

VQTextField::VQTextField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_Hover, false);
    // The field paints its own background; the style's base would cover it.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::PlaceholderText, placeholderColor_);
    setPalette(colours);
    connect(this, &QLineEdit::returnPressed, this, [this] { endEditing(); });
}

void VQTextField::setBackgroundColor(std::optional<QColor> color) {
    // The resting and the displayed colour change together and at once, without a fade. No colour
    // becomes an invalid QColor, which paintEvent() does not fill.
    backgroundColor_ = std::move(color);
    setDisplayedBackground(backgroundColor_.value_or(QColor()));
}

void VQTextField::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void VQTextField::setBorderWidth(double width) {
    borderWidth_ = width;
    update();
}

void VQTextField::setBorderColor(const QColor& color) {
    borderColor_ = color;
    update();
}

void VQTextField::setPlaceholderColor(const QColor& color) {
    placeholderColor_ = color;
    // Starts from the current palette so that the transparent Base set in the constructor
    // survives.
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, color);
    setPalette(colours);
    update();
}

void VQTextField::setAllowWindowDrag(bool allow) {
    allowWindowDrag_ = allow;
    // Mouse focus comes only from our release rule; Tab focus stays as it was.
    setFocusPolicy(allow ? Qt::TabFocus : Qt::StrongFocus);
}

void VQTextField::setDisplayedBackground(const QColor& color) {
    displayedBackground_ = color;
    update();
}

bool VQTextField::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo);
        // An accepted ShortcutOverride would come back to the field as an ordinary key press.
        // Returning here also keeps QLineEdit from accepting it.
        if ((undo && !isUndoAvailable()) || (redo && !isRedoAvailable())) {
            // Not taken: the key goes on to the window's own command.
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void VQTextField::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QLineEdit::paintEvent() opens its own, as a
        // widget can have only one active painter.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF bounds(rect());
        if (borderWidth_ > 0) {
            // The pen straddles the path, so the path moves in by half the border: with width 2
            // and radius 6 it is inset by 1 with radius 5, and the stroke's outer edge meets the
            // field's edge.
            const double half = borderWidth_ / 2;
            const QRectF inner = bounds.adjusted(half, half, -half, -half);
            path.addRoundedRect(inner, std::max(0.0, cornerRadius_ - half), std::max(0.0, cornerRadius_ - half));
        } else {
            path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
        }
        if (displayedBackground_.isValid() && displayedBackground_.alpha() > 0) {
            painter.fillPath(path, displayedBackground_);
        }
        if (borderWidth_ > 0) {
            painter.setPen(QPen(borderColor_, borderWidth_));
            painter.drawPath(path);
        }
    }
    QLineEdit::paintEvent(event);
}

void VQTextField::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    if (hoverBackgroundColor_ && !isReadOnly() && isEnabled()) {
        animate(this, "displayedBackground", std::nullopt, *hoverBackgroundColor_, fadeDuration_);
    }
}

void VQTextField::leaveEvent(QEvent* event) {
    QLineEdit::leaveEvent(event);
    if (hoverBackgroundColor_) {
        // Back to the resting colour whatever the field's state now.
        animate(this, "displayedBackground", std::nullopt, backgroundColor_.value_or(QColor()), fadeDuration_);
    }
}

void VQTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    log::debug("Text field began editing");
    if (focusChanged) {
        focusChanged(this, true);
    }
}

void VQTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A focus change within the window for a pop-up keeps editing going.
    if (event->reason() != Qt::PopupFocusReason) {
        endEditing();
    }
}

// Focus stays where it is, so after Return a later focus loss reports false a second time.
void VQTextField::endEditing() {
    log::debug("Text field ended editing");
    if (focusChanged) {
        focusChanged(this, false);
    }
}

void VQTextField::mousePressEvent(QMouseEvent* event) {
    dragged_ = 0;
    windowMoving_ = false;
    // A field that already has focus passes its presses to QLineEdit, so placing the caret and
    // selecting text work as usual.
    swallowedPress_ = allowWindowDrag_ && !hasFocus();
    if (swallowedPress_) {
        event->accept();  // no editing starts: the press may become a window move
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void VQTextField::mouseMoveEvent(QMouseEvent* event) {
    // Moves with no button held are not drags and leave the count alone.
    if (event->buttons() != Qt::NoButton) {
        ++dragged_;
    }
    if (swallowedPress_) {
        // Equality makes this one attempt per press: if the third move cannot start a window drag,
        // the fourth does not try again.
        if (dragged_ == kWindowMoveDrags && !windowMoving_) {
            windowMoving_ = startWindowDrag(this);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void VQTextField::mouseReleaseEvent(QMouseEvent* event) {
    if (swallowedPress_) {
        swallowedPress_ = false;
        // Two moves still count as a click; after three the field stays unfocused, even if no
        // window drag began. Other buttons never focus it.
        if (dragged_ <= kMaxClickDrags && event->button() == Qt::LeftButton) {
            setFocus(Qt::MouseFocusReason);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

}  // namespace plimo::app
