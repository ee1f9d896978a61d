/*
 * Places a read-only title and a toolbar by hand inside the cell's view. Each change of title
 * text, inset or section insets, and each layout of the view, ends in layoutContent, which
 * recomputes the geometry from the stored insets, the label's font and the view's size. The title
 * is placed first, because the toolbar takes the width left after it.
 */
#include "PlimoApp/UI/CollectionViewCells/HeaderFooterView.hpp"

#include <algorithm>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

namespace {
constexpr int kHeaderBottomInset = 6;
constexpr int kHeaderContainerMargin = 2;
constexpr int kHeaderToolbarGap = 8;
}  // namespace

// The container is created before the label and both are children of the cell's view, so the label
// stacks above it.
HeaderFooterView::HeaderFooterView(QObject* parent)
    : CollectionWidgetCell(parent),
      titleContainer_(new VQView(cellView())),
      toolbar_(new Toolbar(cellView())),
      titleLabel_(new VQTextField(cellView())) {
    toolbar_->orientation = Toolbar::Orientation::horizontal;
    titleLabel_->setReadOnly(true);
    titleLabel_->setFocusPolicy(Qt::NoFocus);
    titleLabel_->setFrame(false);
    titleLabel_->setBackgroundColor(std::nullopt);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    styleText(*titleLabel_, 22, true, style::darkTextColor());
    // The title's width follows its text, so a new text has to move the toolbar too.
    connect(titleLabel_, &QLineEdit::textChanged, this, &HeaderFooterView::layoutContent);
    cellView()->layout = [this] { layoutContent(); };
}

void HeaderFooterView::setTitleInset(int inset) {
    titleInset_ = inset;
    layoutContent();
}

void HeaderFooterView::setSectionInsets(int left, int right) {
    sectionLeft_ = left;
    sectionRight_ = right;
    layoutContent();
}

void HeaderFooterView::layoutContent() {
    const QWidget* view = cellView();
    const QFontMetrics metrics(titleLabel_->font());
    const int titleHeight = metrics.height() + 2;
    const int width = std::max(0, view->width() - sectionLeft_ - sectionRight_);
    // With a view 400 wide, no section insets and a title inset of 12, the title may take 400 - 12
    // - 4 - 8 - 12 = 364. A longer title is cut to that width.
    const int available = std::max(
        0, width - titleInset_ - 2 * kHeaderContainerMargin - kHeaderToolbarGap - HeaderFooterView::kTitleInset);
    // The title's natural width, with room for the line edit's own text margins.
    const int titleWidth = std::min(available, metrics.horizontalAdvance(titleLabel_->text()) + 8);
    const int containerHeight = titleHeight + 2 * kHeaderContainerMargin;
    const QRect container(sectionLeft_ + titleInset_, view->height() - kHeaderBottomInset - containerHeight,
                          titleWidth + 2 * kHeaderContainerMargin, containerHeight);
    titleContainer_->setGeometry(container);
    titleLabel_->setGeometry(container.adjusted(kHeaderContainerMargin, kHeaderContainerMargin, -kHeaderContainerMargin,
                                                -kHeaderContainerMargin));
    // QRect::right() is the last column inside the rectangle, so one is added before the gap.
    const int toolbarLeft = container.right() + 1 + kHeaderToolbarGap;
    toolbar_->setGeometry(toolbarLeft, view->height() - kHeaderBottomInset - kToolbarHeight,
                          std::max(0, view->width() - sectionRight_ - kTitleInset - toolbarLeft), kToolbarHeight);
}

}  // namespace plimo::app
