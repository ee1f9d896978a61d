// The base of every screen the dashboard navigates to. A page controller gives
// it a description, sets `preparing` while it installs the page and restores its
// state, and calls the three hooks: restoreState() after the page is laid out,
// didBecomeCurrent() each time it has become the current page, saveState() when it
// is taken off the screen. The base hooks do nothing. GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/PUIKit/Controller.hpp"
#include "PlimoApp/PUIKit/PageDescription.hpp"

namespace plimo::app {

class Page : public Controller {
    Q_OBJECT

public:
    explicit Page(QWidget* parent = nullptr);

    int pageIndex() const { return pageIndex_; }
    void setPageIndex(int index) { pageIndex_ = index; }

    const std::shared_ptr<PageDescription>& pageDescription() const { return description_; }
    void setPageDescription(std::shared_ptr<PageDescription> description) { description_ = std::move(description); }

    // True while the page is installed and restored: apply changes without animation.
    virtual bool preparing() const { return preparing_; }
    virtual void setPreparing(bool preparing) { preparing_ = preparing; }

    // Reads the page's state from its description's info.
    virtual void restoreState() {}
    virtual void didBecomeCurrent() {}
    // Writes the page's state into its description's info.
    virtual void saveState() {}

private:
    int pageIndex_ = 0;
    std::shared_ptr<PageDescription> description_;
    bool preparing_ = false;
};

}  // namespace plimo::app
