#include "PlimoApp/UI/Dashboard/PageController.hpp"

#include <cassert>

namespace plimo::app {

PageController::PageController(QWidget* parent) : QWidget(parent) { resize(500, 500); }

PageController::~PageController() {
    if (currentPage_) {
        currentPage_->saveState();
    }
}

Page* PageController::pageFor(const std::shared_ptr<PageDescription>& description) {
    Page* page = dataSource_ != nullptr ? dataSource_->pageFor(*this, description) : nullptr;
    if (page == nullptr) {
        page = new Page;  // navigation still completes, onto an empty page
    }
    page->setParent(this);
    page->setPageDescription(description);
    return page;
}

void PageController::install(Page* page) {
    page->setPreparing(true);
    page->setGeometry(rect());
    page->show();
    page->raise();
    page->restoreState();
    page->setPreparing(false);
}

void PageController::removePage(Page* page) {
    if (page == nullptr) {
        return;
    }
    page->hide();
    page->saveState();
    page->deleteLater();
}

void PageController::setCurrentPage(Page* page) {
    currentPage_ = page;
    if (delegate_ != nullptr) {
        delegate_->didChangeCurrentPage(*this, page);
    }
    if (page != nullptr) {
        page->didBecomeCurrent();
    }
}

Page* PageController::push(const std::shared_ptr<PageDescription>& description) {
    if (delegate_ != nullptr && !delegate_->shouldPush(*this, *description)) {
        return nullptr;
    }
    if (currentPage_) {
        if (currentPage_->pageDescription() && *currentPage_->pageDescription() == *description) {
            return currentPage_;
        }
        removeForwardHistory();
        pages_.push_back(description);
        return goTo(cursor_ + 1);
    }
    Page* page = pageFor(description);
    install(page);
    if (delegate_ != nullptr) {
        delegate_->willTransition(*this, nullptr, page);
    }
    pages_ = {description};
    cursor_ = 0;
    setCurrentPage(page);
    return page;
}

Page* PageController::goTo(int index) {
    assert(index >= 0 && index < static_cast<int>(pages_.size()));
    Page* page = pageFor(pages_[static_cast<std::size_t>(index)]);
    install(page);
    Page* old = currentPage_;
    if (delegate_ != nullptr) {
        delegate_->willTransition(*this, old, page);
    }
    cursor_ = index;
    setCurrentPage(page);
    removePage(old);
    return page;
}

std::shared_ptr<PageDescription> PageController::previousPage() {
    if (cursor_ <= 0) {
        return nullptr;
    }
    int index = cursor_ - 1;
    while (index >= 0 && delegate_ != nullptr && !delegate_->canNavigateTo(*this, *pages_[index])) {
        pages_.erase(pages_.begin() + index);
        --cursor_;
        --index;
    }
    if (pages_.empty()) {
        cursor_ = -1;
        return nullptr;
    }
    return cursor_ > 0 ? pages_[static_cast<std::size_t>(cursor_ - 1)] : nullptr;
}

std::shared_ptr<PageDescription> PageController::nextPage() {
    while (cursor_ + 1 < static_cast<int>(pages_.size())) {
        const std::shared_ptr<PageDescription>& next = pages_[static_cast<std::size_t>(cursor_ + 1)];
        if (delegate_ == nullptr || delegate_->canNavigateTo(*this, *next)) {
            return next;
        }
        pages_.erase(pages_.begin() + cursor_ + 1);
    }
    return nullptr;
}

void PageController::removeForwardHistory() {
    if (cursor_ + 1 < static_cast<int>(pages_.size())) {
        pages_.resize(static_cast<std::size_t>(cursor_ + 1));
    }
}

void PageController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (currentPage_) {
        currentPage_->setGeometry(rect());
    }
}

}  // namespace plimo::app
