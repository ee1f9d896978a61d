// A white board that holds grid cells placed by hand: painted cells drawn in its
// paint event at their frames, widget cells as its children. For screen cases of
// single cells outside a grid.
#pragma once

#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <memory>
#include <vector>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo::app::screens {

class CellBoard : public QWidget {
public:
    CellBoard() {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }
    void addPainted(std::unique_ptr<CollectionCell> cell, const QRect& frame) {
        cell->applyLayoutAttributes(frame, false);
        painted_.push_back(std::move(cell));
    }
    void addWidget(std::unique_ptr<CollectionCell> cell, const QRect& frame) {
        cell->view()->setParent(this);
        cell->view()->setGeometry(frame);
        cell->view()->show();
        widgets_.push_back(std::move(cell));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const std::unique_ptr<CollectionCell>& cell : painted_) {
            painter.save();
            painter.translate(cell->frame().topLeft());
            cell->paint(painter);
            painter.restore();
        }
    }

private:
    std::vector<std::unique_ptr<CollectionCell>> painted_;
    std::vector<std::unique_ptr<CollectionCell>> widgets_;
};

}  // namespace plimo::app::screens
