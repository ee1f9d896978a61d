// A row with one line of text for an inspector section that has nothing to list;
// the panel sets the text and its alignment. A widget cell; GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"

class QLabel;

namespace plimo::app {

class InspectorEmptyCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "InspectorEmptyCell";
    static constexpr int kSideInset = 12;

    explicit InspectorEmptyCell(QObject* parent = nullptr);

    QLabel* detailLabel() const { return detailLabel_; }

private:
    QLabel* detailLabel_;
};

}  // namespace plimo::app
