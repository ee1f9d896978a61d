// The header of a kit's group on the space search page: the kit's name and, when
// the service counted more matches in that kit than it sent, a "View all N" button
// that the delegate answers (the page opens the kit's own search). GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"
#include "PlimoApp/UI/CollectionViewCells/HeaderFooterView.hpp"

namespace plimo::app {

class SearchHeaderView;
class VQButton;

class SearchHeaderDelegate {
public:
    virtual ~SearchHeaderDelegate() = default;
    virtual void searchHeaderDidSelectViewAll(SearchHeaderView& header) = 0;
};

class SearchHeaderView : public HeaderFooterView {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "SearchHeaderView";
    // More matches than this in a kit offer "View all".
    static constexpr std::int64_t kViewAllThreshold = 25;

    explicit SearchHeaderView(QObject* parent = nullptr);

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    // Shows "View all <count>" for a count above 25 that is more than the `shown`
    // matches the page lists, else no button: all of them are on the page already.
    void setCount(std::int64_t count, std::int64_t shown);
    VQButton* viewAllButton() const { return button_; }
    bool isViewAllShown() const;

private:
    WeakDelegate<SearchHeaderDelegate> delegate_;
    VQButton* button_;
    std::shared_ptr<Toolbar::Item> item_;
};

}  // namespace plimo::app
