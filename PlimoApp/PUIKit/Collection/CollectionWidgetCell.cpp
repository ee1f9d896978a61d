#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "PlimoApp/PUIKit/FlowGridView.hpp"

namespace plimo::app {

CellView::CellView(QWidget* parent) : QWidget(parent) {}

void CellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (layout) {
        layout();
    }
}

void CellView::paintEvent(QPaintEvent*) {
    if (draw) {
        QPainter painter(this);
        draw(painter);
    }
}

CollectionWidgetCell::CollectionWidgetCell(QObject* parent) : CollectionCell(parent), view_(new CellView) {}

CollectionWidgetCell::~CollectionWidgetCell() { delete view_.data(); }

bool CollectionWidgetCell::forwardToGrid(QEvent* event) {
    // The grid is asked for only on these events: on others (a child leaving while
    // the grid is torn down) it may be half destroyed.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
        type != QEvent::ContextMenu) {
        return false;
    }
    FlowGridView* grid = collectionView();
    if (grid == nullptr || view_ == nullptr) {
        return false;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = view_->mapTo(grid->viewport(), mouse->position());
        QMouseEvent forwarded(mouse->type(), at, grid->viewport()->mapToGlobal(at), mouse->button(), mouse->buttons(),
                              mouse->modifiers());
        // With the press's own time: a forwarded event without one rewrites the
        // pointer's press time, and the next press is then never a double click.
        forwarded.setTimestamp(mouse->timestamp());
        QCoreApplication::sendEvent(grid->viewport(), &forwarded);
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const QPoint at = view_->mapTo(grid->viewport(), menuEvent->pos());
        QContextMenuEvent forwarded(menuEvent->reason(), at, grid->viewport()->mapToGlobal(at), menuEvent->modifiers());
        QCoreApplication::sendEvent(grid->viewport(), &forwarded);
        return true;
    }
    default: return false;
    }
}

}  // namespace plimo::app
