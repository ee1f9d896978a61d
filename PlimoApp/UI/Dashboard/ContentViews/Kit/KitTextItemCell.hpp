// The grid cell of a heading or an inline note on the kit pages until the text
// cells take over: its text across the row, bold 18 for a heading, grey 13 for a
// note, on a light fill while selected. GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo {
class Item;
}

namespace plimo::app {

class KitTextItemCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "KitTextItemCell";

    using CollectionCell::CollectionCell;

    void configure(const std::shared_ptr<Item>& item);
    void prepareForReuse() override;
    void paint(QPainter& painter) override;

private:
    std::weak_ptr<Item> item_;
};

}  // namespace plimo::app
