/*
 * Keeps one page widget on show for the history entry under cursor_ and moves between entries. A
 * navigation asks pageFor() for the widget, places it with install(), moves the cursor, makes the
 * page current and then pools the old one, at once or at the end of slide(). A swipe takes the
 * same steps spread over beginSwipe(), followSwipe() and endSwipe(). finishSlide() has to run
 * before a new motion begins, because slidingPage_ and the swipe fields describe one motion at a
 * time.
 */
#include "PlimoApp/UI/Dashboard/PageController.hpp"

#include <QLayout>
#include <QResizeEvent>
#include <algorithm>
#include <cassert>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"

namespace plimo::app {

PageController::PageController(QWidget* parent) : QWidget(parent) { resize(500, 500); }

PageController::~PageController() {
    // Set first: removing the slide below runs its completion while `self` still points here, and
    // the flag keeps it from pooling pages during destruction. The caller's own completion still
    // runs.
    tearingDown_ = true;
    if (slidingPage_) {
        AnimationEngine::shared().remove(slidingPage_, kSlideKey);
    }
    if (currentPage_) {
        currentPage_->saveState();
    }
    pages_.clear();
    reusablePages_.clear();
    // The pages are children of this widget and go with it.
}

Page* PageController::dequeueReusablePage(const std::shared_ptr<PageDescription>& description,
                                          const PageFactory& factory) {
    Page* page = nullptr;
    if (auto pool = reusablePages_.find(description->reuseIdentifier()); pool != reusablePages_.end()) {
        // Pooled pages are held by QPointer and turn null when deleted elsewhere, so dead ones are
        // popped on the way: [A, null, null] drops two entries and reuses A.
        while (page == nullptr && !pool->second.empty()) {
            page = pool->second.back();
            pool->second.pop_back();
        }
    }
    if (page == nullptr) {
        page = factory ? factory(description) : nullptr;
        if (page == nullptr) {
            page = new Page;
        }
    }
    if (page->parentWidget() != this) {
        page->setParent(this);
    }
    // Comes after setParent(), which hides a widget; a pooled page was hidden by removePage() as
    // well.
    page->setVisible(true);
    page->setPageDescription(description);
    return page;
}

std::vector<Page*> PageController::reusablePages(const ReuseIdentifier& reuse) const {
    std::vector<Page*> pooled;
    if (const auto pool = reusablePages_.find(reuse); pool != reusablePages_.end()) {
        for (const QPointer<Page>& page : pool->second) {
            if (page) {
                pooled.push_back(page);
            }
        }
    }
    return pooled;
}

Page* PageController::pageFor(const std::shared_ptr<PageDescription>& description) {
    Page* page = dataSource_ != nullptr ? dataSource_->pageFor(*this, description) : nullptr;
    if (page == nullptr) {
        page = new Page;  // navigation still completes, onto an empty page
    }
    if (!page->pageDescription()) {
        // The history entry shown is always the page's own description.
        page->setPageDescription(description);
    }
    if (page->parentWidget() != this) {
        page->setParent(this);
    }
    return page;
}

void PageController::install(Page* page, bool forward, bool animated) {
    page->setPreparing(true);
    // Going forward the new page lies on top and covers the current one; going back it lies below,
    // to be uncovered as the current one slides off.
    if (currentPage_ && currentPage_ != page) {
        if (forward) {
            page->raise();
        } else {
            page->stackUnder(currentPage_);
        }
    } else if (forward) {
        page->raise();
    } else {
        page->lower();
    }
    // Placed at x = 0 every time, so a pooled page never keeps a slide's offset.
    QRect frame = rect();
    if (forward && animated) {
        frame.translate(width(), 0);
    }
    page->setGeometry(frame);
    page->setVisible(true);
    if (page->layout() != nullptr) {
        // Lays the children out now rather than at the next layout request event, so
        // restoreState() runs with their geometry in place.
        page->layout()->activate();
    }
    page->restoreState();
    page->setPreparing(false);
}

void PageController::removePage(Page* page) {
    if (page == nullptr) {
        return;
    }
    page->hide();
    const std::shared_ptr<PageDescription> description = page->pageDescription();
    if (!description) {
        page->deleteLater();  // nothing to reuse it for
        return;
    }
    // Saved before pooling, while the page still holds its own description; dequeueReusablePage()
    // gives it another.
    page->saveState();
    reusablePages_[description->reuseIdentifier()].emplace_back(page);
}

void PageController::setCurrentPage(Page* page) {
    currentPage_ = page;
    if (delegate_ != nullptr) {
        delegate_->didChangeCurrentPage(*this, page);
    }
    if (currentPage_) {
        currentPage_->didBecomeCurrent();
    }
}

void PageController::finishSlide() {
    if (swiping_) {
        // Another navigation takes over: the swipe ends where it started.
        swiping_ = false;
        if (currentPage_) {
            currentPage_->move(0, 0);
        }
        if (swipeTarget_ && swipeTarget_ != currentPage_) {
            removePage(swipeTarget_);
        }
        swipeTarget_ = nullptr;
    }
    if (slidingPage_) {
        // Its completion runs now (not finished) and pools the page it left.
        AnimationEngine::shared().remove(slidingPage_, kSlideKey);
    }
    slidingPage_ = nullptr;
}

void PageController::slide(Page* moving, Page* leaving, double from, double to, double duration, TimingCurve curve,
                           Completion completion) {
    auto animation = std::make_unique<BasicAnimation>(from, to, duration, curve);
    // The pages or the controller may be deleted before the animation ends, so the lambdas hold
    // QPointers and test them before use.
    QPointer<PageController> self = this;
    QPointer<Page> movingPage = moving;
    QPointer<Page> leavingPage = leaving;
    animation->completion = [self, leavingPage, movingPage, completion = std::move(completion)](bool finished) {
        if (self && !self->tearingDown_) {
            // A forward slide cut short at x = 180 snaps to 0 here. After a back slide the moving
            // page is no longer current and is pooled instead; install() resets its offset on
            // reuse.
            if (movingPage && movingPage == self->currentPage_) {
                movingPage->move(0, 0);
            }
            if (leavingPage && leavingPage != self->currentPage_) {
                self->removePage(leavingPage);
            }
            if (self->slidingPage_ == movingPage) {
                self->slidingPage_ = nullptr;
            }
        }
        // Outside the check above, so the caller hears the end even when the controller is gone.
        if (completion) {
            completion(finished);
        }
    };
    slidingPage_ = moving;
    AnimationEngine::shared().add(
        moving, kSlideKey, [movingPage] { return QVariant(movingPage ? movingPage->x() : 0); },
        [movingPage](const QVariant& x) {
            if (movingPage) {
                movingPage->move(qRound(x.toDouble()), 0);
            }
        },
        std::move(animation));
}

Page* PageController::push(const std::shared_ptr<PageDescription>& description, bool animated, Completion completion) {
    if (delegate_ != nullptr && !delegate_->shouldPush(*this, *description)) {
        return nullptr;
    }
    if (currentPage_) {
        if (currentPage_->pageDescription() && *currentPage_->pageDescription() == *description) {
            return currentPage_;
        }
        removeForwardHistory();
        // Appended before goTo(), whose index must lie inside the history: with A B C D and the
        // cursor on B, pushing E leaves A B E and goes to 2.
        pages_.push_back(description);
        return goTo(cursor_ + 1, animated, std::move(completion));
    }
    finishSlide();
    Page* page = pageFor(description);
    install(page, false, false);
    if (delegate_ != nullptr) {
        delegate_->willTransition(*this, nullptr, page);
    }
    pages_ = {description};
    cursor_ = 0;
    setCurrentPage(page);
    if (completion) {
        completion(true);
    }
    return page;
}

Page* PageController::goTo(int index, bool animated, Completion completion) {
    assert(index >= 0 && index < static_cast<int>(pages_.size()));
    // Runs before pageFor(), so a page still leaving in the slide is back in its pool and can be
    // reused here.
    finishSlide();
    // Judged before the cursor moves. The index already shown counts as back; from cursor -1 an
    // entry counts as forward.
    const bool forward = cursor_ < index;
    Page* page = pageFor(pages_[static_cast<std::size_t>(index)]);
    install(page, forward, animated);
    QPointer<Page> old = currentPage_;
    Page* moving = forward ? page : old.data();
    if (delegate_ != nullptr) {
        delegate_->willTransition(*this, old, page);
    }
    cursor_ = index;
    setCurrentPage(page);
    if (!animated || moving == nullptr) {
        removePage(old);
        if (completion) {
            completion(true);
        }
        return page;
    }
    slide(moving, old, forward ? width() : 0, forward ? 0 : width(), kSlideDuration, TimingCurve::linear,
          std::move(completion));
    return page;
}

// Swipes

Page* PageController::beginSwipe(bool back) {
    finishSlide();
    const std::shared_ptr<PageDescription> description = back ? previousPage() : nextPage();
    swiping_ = true;
    swipeBack_ = back;
    swipeTarget_ = nullptr;
    if (description && currentPage_) {
        // Worked out after previousPage(), which may lower the cursor: at cursor 3 with entry 2
        // refused and entry 1 allowed, the cursor becomes 2 and the target is entry 1.
        swipeIndex_ = cursor_ + (back ? -1 : 1);
        swipeTarget_ = pageFor(description);
        // Back: under the current page, which slides off it; forward: one width to
        // the right, from where it slides in over the current page.
        install(swipeTarget_, !back, true);
    }
    return swipeTarget_;
}

Page* PageController::swipeMovingPage() const {
    return swipeTarget_ && !swipeBack_ ? swipeTarget_.data() : currentPage_.data();
}

// At a width of 500, an amount of 0.4 going back puts the current page at x = 200, and -0.4 going
// forward puts the incoming page at -200 + 500 = 300. With no target, 0.4 gives 500 * 0.4 * 0.25 =
// 50.
void PageController::followSwipe(double amount) {
    Page* moving = swiping_ ? swipeMovingPage() : nullptr;
    if (moving == nullptr) {
        return;
    }
    // Without a page to show, the current one gives way only a little: a rubber band.
    double offset = amount * width() * (swipeTarget_ ? 1.0 : kRubberBandReach);
    if (swipeTarget_ && !swipeBack_) {
        offset += width();
    }
    moving->move(qRound(offset), 0);
}

bool PageController::endSwipe(bool completed) {
    if (!swiping_) {
        return false;
    }
    swiping_ = false;
    // Asked before swipeTarget_ is cleared, since the answer depends on it.
    Page* moving = swipeMovingPage();
    const QPointer<Page> target = swipeTarget_;
    swipeTarget_ = nullptr;
    // The history may have changed under the fingers: removeBackHistory() at cursor 3 makes the
    // cursor 0 and leaves swipeIndex_ naming another entry or none. The swipe completes only if
    // that index still holds the target's own description object.
    const bool stillThere = target && swipeIndex_ >= 0 && swipeIndex_ < static_cast<int>(pages_.size()) &&
                            pages_[static_cast<std::size_t>(swipeIndex_)] == target->pageDescription();
    if (!completed || !stillThere) {
        if (moving != nullptr) {
            // Back where it started; a page swiped halfway in goes back to the pool.
            const double home = target && !swipeBack_ ? width() : 0;
            slide(moving, target, moving->x(), home, kSwipeSettleDuration, TimingCurve::easeOut, nullptr);
        }
        return false;
    }
    QPointer<Page> old = currentPage_;
    if (delegate_ != nullptr) {
        delegate_->willTransition(*this, old, target);
    }
    cursor_ = swipeIndex_;
    setCurrentPage(target);
    // The rest of the way: the old page off to the right, or the new one into place.
    slide(moving, old, moving->x(), swipeBack_ ? width() : 0, kSwipeSettleDuration, TimingCurve::easeOut, nullptr);
    return true;
}

// Drops refused entries as it walks down, so asking alone can change the history. With A B C D,
// the cursor on D and both C and B refused, the cursor goes from 3 to 1 and A is returned. If A is
// refused too, the cursor ends at 0 and there is no previous page.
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

void PageController::removeBackHistory() {
    if (cursor_ > 0) {
        pages_.erase(pages_.begin(), pages_.begin() + cursor_);
        cursor_ = 0;
    }
}

QVariantMap PageController::saveState(StateOptions options) {
    // Trims the live history, not a copy. With both options A B C D at cursor 2 becomes C D at 0,
    // then C alone.
    if ((options & dropBackHistory) != 0) {
        removeBackHistory();
    }
    if ((options & dropForwardHistory) != 0) {
        removeForwardHistory();
    }
    QVariantList pages;
    for (const std::shared_ptr<PageDescription>& description : pages_) {
        pages << QVariant::fromValue(description);
    }
    return {{kPagesKey, pages}, {kCursorKey, cursor_}};
}

void PageController::restoreState(const QVariantMap& state) {
    const QVariant pagesValue = state.value(kPagesKey);
    const QVariant cursorValue = state.value(kCursorKey);
    if (pagesValue.typeId() != QMetaType::QVariantList || cursorValue.typeId() != QMetaType::Int) {
        return;
    }
    // Collected aside first, so a bad entry anywhere in the list leaves pages_ as it was.
    std::vector<std::shared_ptr<PageDescription>> pages;
    for (const QVariant& entry : pagesValue.toList()) {
        if (!entry.canConvert<std::shared_ptr<PageDescription>>()) {
            return;
        }
        auto description = entry.value<std::shared_ptr<PageDescription>>();
        if (!description) {
            return;
        }
        pages.push_back(std::move(description));
    }
    pages_ = std::move(pages);
    // The old cursor means nothing in the new history. A saved cursor of 7 with three entries is
    // clamped to 2 below.
    cursor_ = -1;
    if (pages_.empty()) {
        return;
    }
    goTo(std::clamp(cursorValue.toInt(), 0, static_cast<int>(pages_.size()) - 1));
}

void PageController::clear() {
    finishSlide();
    pages_.clear();
    QPointer<Page> shown = currentPage_;
    // Cleared before pooling, and the cursor reset before setCurrentPage(), so the delegate finds
    // an empty controller when it is told.
    currentPage_ = nullptr;
    removePage(shown);
    cursor_ = -1;
    setCurrentPage(nullptr);
}

void PageController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A page in a slide or swipe is left alone, because setGeometry(rect()) would throw it back to
    // x = 0 in mid-motion.
    if (currentPage_ && currentPage_ != slidingPage_ && !swiping_) {
        currentPage_->setGeometry(rect());
    }
}

}  // namespace plimo::app
