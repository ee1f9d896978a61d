/*
 * Funnels enter and leave events, and a look at the cursor on show and move, into pointerEntered()
 * and pointerExited(). Both return early when hovered_ already has their value, so a repeated
 * report of the same state neither calls the delegate nor repaints. paintEvent() picks its fill
 * from hovered_ through shownBackground(), hence the update() after a change.
 */
#include "SKPlimoPlugin/UIElements/SKPHoverView.hpp"

#include <QCursor>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QPainter>

namespace skp {

SKPHoverView::SKPHoverView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }

std::optional<QColor> SKPHoverView::shownBackground() const {
    return hovered_ ? highlightedBackgroundColor_ : backgroundColor_;
}

void SKPHoverView::pointerEntered() {
    if (hovered_) {
        return;
    }
    // Set before the delegate is called, so that hovered() and shownBackground() already answer
    // for the new state inside its callback.
    hovered_ = true;
    if (delegate_ != nullptr) {
        delegate_->hoverViewDidChangeHoverState(*this, true);
    }
    update();
}

void SKPHoverView::pointerExited() {
    if (!hovered_) {
        return;
    }
    hovered_ = false;
    if (delegate_ != nullptr) {
        delegate_->hoverViewDidChangeHoverState(*this, false);
    }
    update();
}

void SKPHoverView::resetHoverState() { pointerExited(); }

void SKPHoverView::recheckHover() {
    // A hidden view has no pointer to follow; its first show checks.
    if (!isVisible()) {
        return;
    }
    if (rect().contains(mapFromGlobal(QCursor::pos()))) {
        pointerEntered();
    } else {
        pointerExited();
    }
}

void SKPHoverView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerEntered();
}

void SKPHoverView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerExited();
}

void SKPHoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    recheckHover();
}

void SKPHoverView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    recheckHover();
}

void SKPHoverView::paintEvent(QPaintEvent* event) {
    // With no colour for the current state, nothing is filled.
    if (const auto fill = shownBackground()) {
        QPainter painter(this);
        painter.fillRect(event->rect(), *fill);
    }
}

}  // namespace skp
