/*
 * Puts a "View all" button in a group's header and shows it only while matches are left out of the
 * page. A click runs from the toolbar item to the delegate, if one is still there.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchHeaderView.hpp"

#include <QPalette>
#include <QPointer>

#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

SearchHeaderView::SearchHeaderView(QObject* parent) : HeaderFooterView(parent), button_(new VQButton) {
    button_->setObjectName(QStringLiteral("viewAllButton"));
    button_->apply(PMButtonStyle::subtle);
    button_->setBorderWidth(1);
    button_->setTitle(QStringLiteral("View all"));
    button_->setTitlePadding(8);
    button_->setFixedHeight(24);
    // The view holds the item that holds this callback, so the callback keeps a QPointer, which
    // turns null when the view is destroyed.
    QPointer<SearchHeaderView> self(this);
    item_ = std::make_shared<Toolbar::Item>(button_, std::nullopt, [self](Toolbar::Item&) {
        if (self) {
            if (SearchHeaderDelegate* delegate = self->delegate_.get()) {
                delegate->searchHeaderDidSelectViewAll(*self);
            }
        }
    });
    toolbar()->items = {item_};
    toolbar()->reloadItems();
    cellView()->setAutoFillBackground(true);
    QPalette palette = cellView()->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.98));
    cellView()->setPalette(palette);
    setTitleInset(0);
}

void SearchHeaderView::setCount(std::int64_t count, std::int64_t shownMatches) {
    // With 40 counted and 25 listed the button reads "View all 40"; with 40 listed, or only 25
    // counted, it is hidden.
    const bool shown = count > kViewAllThreshold && count > shownMatches;
    if (shown) {
        button_->setTitle(QStringLiteral("View all %1").arg(count));
    }
    toolbar()->setVisible(shown);
    layoutContent();
}

bool SearchHeaderView::isViewAllShown() const { return !toolbar()->isHidden(); }

}  // namespace plimo::app
