// A cell that shows itself through a widget: the rich cells (kit cards, text cells,
// empty states, headers with buttons) whose controls must be live. The cell owns
// its view; the delegate makes it a child of the grid's viewport, places it over
// the row and hides it while the cell waits in its pool. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo::app {

// The plain widget of a widget cell: lays its children out and paints through the
// cell's hooks, so a cell needs no widget subclass of its own.
class CellView : public QWidget {
    Q_OBJECT

public:
    explicit CellView(QWidget* parent = nullptr);

    std::function<void()> layout;         // after every resize
    std::function<void(QPainter&)> draw;  // after the background

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class CollectionWidgetCell : public CollectionCell {
    Q_OBJECT

public:
    explicit CollectionWidgetCell(QObject* parent = nullptr);
    ~CollectionWidgetCell() override;

    QWidget* view() const override { return view_; }
    CellView* cellView() const { return view_; }

protected:
    // Sends a mouse or context-menu event that reached the cell's widget (or bubbled
    // up to it from a child that ignored it) on to the grid's viewport at the same
    // place, so the grid selects, opens and drags through the widget; true when the
    // event was forwarded.
    bool forwardToGrid(QEvent* event);

private:
    // Owned by the cell; parented to the viewport while the grid shows it, so the
    // grid may delete it first.
    QPointer<CellView> view_;
};

}  // namespace plimo::app
