// A section header of the kits list and the search pages: a large bold title at the
// left and the owner's toolbar at the right, both 6 points above the bottom. The
// title sits in a container 2 points larger all round, titleInset (12) from the
// left; the toolbar starts 8 points after the container and ends 12 from the
// right. A widget cell; subclasses may add to it. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"

namespace plimo::app {

class Toolbar;
class VQTextField;
class VQView;

class HeaderFooterView : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "HeaderFooterView";
    static constexpr int kTitleInset = 12;
    static constexpr int kToolbarHeight = 32;

    explicit HeaderFooterView(QObject* parent = nullptr);

    VQTextField* titleLabel() const { return titleLabel_; }
    Toolbar* toolbar() const { return toolbar_; }
    VQView* titleContainer() const { return titleContainer_; }

    // The container's distance from the left edge; moving it moves the title and
    // the toolbar's leading edge with it.
    int titleInset() const { return titleInset_; }
    void setTitleInset(int inset);
    // The header spans the grid's whole width while a page's items sit inside its
    // section insets: these narrow the room the title and the toolbar lay out in,
    // so the title lines up with the section's items (0 and 0 unless set).
    void setSectionInsets(int left, int right);
    // Lays the title and toolbar out again (after a title change).
    void layoutContent();

private:
    VQView* titleContainer_;
    Toolbar* toolbar_;
    VQTextField* titleLabel_;
    int titleInset_ = kTitleInset;
    int sectionLeft_ = 0;
    int sectionRight_ = 0;
};

}  // namespace plimo::app
