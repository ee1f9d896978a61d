// A toolbar item that reads "title: detail": the title with a colon in bold 11,
// the detail 2 to its right in 11 and selectable, 30 high. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Toolbar.hpp"

namespace plimo::app {

class VQLabel;

class TitleDetailToolbarItem : public Toolbar::Item {
public:
    TitleDetailToolbarItem(const QString& title, const QString& detail);

    VQLabel* titleLabel() const { return titleLabel_; }
    VQLabel* detailLabel() const { return detailLabel_; }

private:
    VQLabel* titleLabel_;
    VQLabel* detailLabel_;
};

}  // namespace plimo::app
