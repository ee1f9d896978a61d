// A grid of cells of one kind over items of a kit of its own: the model's rows
// stand for `items`, which the test's configure binds to the cells.
#pragma once

#include <QStandardItemModel>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::app::testing {

template <typename Cell, typename Layout>
class CellGridFixture : public test::KitFixture {
protected:
    CellGridFixture() {
        grid.setLayoutSource(&source);
        grid.setSpacing(0, 0);
        cells = new CellDelegate(&grid);
        Cell::registerIn(*cells);
    }

    void show(std::vector<std::shared_ptr<Item>> shown) {
        items = std::move(shown);
        model.clear();
        for (std::size_t row = 0; row < items.size(); ++row) {
            model.appendRow(new QStandardItem(QString::number(row)));
        }
        grid.setModel(&model);
        grid.relayout();
    }
    Cell& cell(int row) {
        auto* found = static_cast<Cell*>(cells->cellForIndex(model.index(row, 0)));
        EXPECT_NE(found, nullptr);
        return *found;
    }

    QStandardItemModel model;
    Layout source;
    FlowGridView grid;
    CellDelegate* cells = nullptr;
    std::vector<std::shared_ptr<Item>> items;
    bool canEdit = true;
};

}  // namespace plimo::app::testing
