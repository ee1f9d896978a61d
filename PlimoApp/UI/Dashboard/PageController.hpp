// Shows one Page at a time for a history of page descriptions, with back and
// forward, a pool of reusable pages and a sliding transition. The data source makes
// the page for a description; the delegate may refuse a push or a history entry
// and hears every change of the current page.
//
// Invariant: while a page is shown, the history entry at cursor() is that page's
// description. The history holds descriptions only; pages exist as the current
// page, a page leaving in a slide, or pooled pages (hidden children, reused last
// in, first out per reuse identifier).
//
// Hook order of a page: installed at x = 0 (shifted one width right when it slides
// in), its restoreState() runs while `preparing` is true; the delegate hears
// willTransition; the cursor moves and the page becomes current (the delegate hears
// didChangeCurrentPage, then the page's didBecomeCurrent()); a page that leaves is
// hidden, runs saveState() and is pooled. A slide runs 0.3 s under the key "XPos"
// of the animation engine; a navigation during a slide finishes that slide first.
//
// A swipe (see PageSwipeTracker) moves the pages with the fingers: going back the
// current page slides right off the previous one, installed below it; going
// forward the next page slides in from the right over it. Completed, it leaves the
// history as goTo() to that entry does; abandoned, the pages slide back and the
// incoming one returns to the pool. A navigation during a swipe ends it first, as
// abandoned. GUI thread only.
#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Page.hpp"
#include "PlimoApp/PUIKit/PageDescription.hpp"

namespace plimo::app {

class PageController;

class PageControllerDataSource {
public:
    virtual ~PageControllerDataSource() = default;
    // The page to show `description`; usually controller.dequeueReusablePage().
    virtual Page* pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) = 0;
};

class PageControllerDelegate {
public:
    virtual ~PageControllerDelegate() = default;
    virtual bool shouldPush(PageController&, const PageDescription&) { return true; }
    virtual bool canNavigateTo(PageController&, const PageDescription&) { return true; }
    virtual void didChangeCurrentPage(PageController&, Page*) {}
    virtual void willTransition(PageController&, Page* /*from*/, Page* /*to*/) {}
};

class PageController : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSlideDuration = 0.3;
    static inline const QString kSlideKey = QStringLiteral("XPos");
    static inline const QString kPagesKey = QStringLiteral("pages");
    static inline const QString kCursorKey = QStringLiteral("cursor");
    // How far a page without a neighbour follows a swipe, as a share of the fingers' way.
    static constexpr double kRubberBandReach = 0.25;
    // How long the pages take to finish or undo a swipe once the fingers lift.
    static constexpr double kSwipeSettleDuration = 0.2;

    // What saveState() trims before saving.
    enum StateOption { dropBackHistory = 1, dropForwardHistory = 2 };
    using StateOptions = int;

    using Completion = std::function<void(bool finished)>;
    using PageFactory = std::function<Page*(const std::shared_ptr<PageDescription>&)>;

    explicit PageController(QWidget* parent = nullptr);
    // The current page saves its state; every page goes with the controller.
    ~PageController() override;

    void setDataSource(PageControllerDataSource* source) { dataSource_ = source; }
    void setDelegate(PageControllerDelegate* delegate) { delegate_ = delegate; }
    // Swipes without a target page rubber-band (true) or pass the event on.
    bool elastic() const { return elastic_; }
    void setElastic(bool elastic) { elastic_ = elastic; }

    const std::vector<std::shared_ptr<PageDescription>>& pages() const { return pages_; }
    int cursor() const { return cursor_; }
    Page* currentPage() const { return currentPage_; }

    // Shows `description` after the current entry, dropping the forward history.
    // The current page when it already shows that description (same uuid); none
    // when the delegate refuses. The first page of an empty controller is installed
    // without a slide, and `completion` runs with true at once.
    Page* push(const std::shared_ptr<PageDescription>& description, bool animated = false,
               Completion completion = nullptr);
    // Shows the history entry at `index`. Requires: 0 <= index < pages().size().
    Page* goTo(int index, bool animated = false, Completion completion = nullptr);
    // The entries going back or forward would show, after dropping the entries the
    // delegate refuses (going back, the cursor moves down with the current entry);
    // none at either end.
    std::shared_ptr<PageDescription> previousPage();
    std::shared_ptr<PageDescription> nextPage();

    void removeForwardHistory();
    // Keeps only the entries from the cursor on; the cursor becomes 0.
    void removeBackHistory();

    // The history ("pages": the descriptions themselves, "cursor": int), in memory
    // only, after trimming by `options`.
    QVariantMap saveState(StateOptions options = 0);
    // Takes back a saved state and shows its entry at the saved cursor, clamped into
    // the history. A state of the wrong shape changes nothing.
    void restoreState(const QVariantMap& state);
    // Empties the history and pools the current page (which saves its state) with
    // no page shown; the delegate hears that there is no current page.
    void clear();

    // The pooled page of `description`'s reuse identifier last pooled, or a new one
    // from `factory`, unhidden, made a child of this controller, given `description`.
    Page* dequeueReusablePage(const std::shared_ptr<PageDescription>& description, const PageFactory& factory);
    // The pooled pages of `reuse` (last is reused first).
    std::vector<Page*> reusablePages(const ReuseIdentifier& reuse) const;

    // True from the start of a swipe to its end.
    bool isSwiping() const { return swiping_; }
    // Starts a swipe back or forward and answers the page it brings in, installed
    // below the current page (back) or one width to its right (forward); none when
    // no entry lies that way (the delegate may drop refused ones first).
    Page* beginSwipe(bool back);
    // Moves the pages with the fingers: `amount` of the width, positive going back.
    // Without an incoming page the current one follows a quarter of the way.
    void followSwipe(double amount);
    // Ends the swipe: completed, the incoming page becomes current and the pages
    // finish their way in 0.2 s; else (or without an incoming page) they slide back.
    // Whether the swipe navigated.
    bool endSwipe(bool completed);
    // The page the fingers move: the incoming one going forward, else the current one.
    Page* swipeMovingPage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Page* pageFor(const std::shared_ptr<PageDescription>& description);
    void install(Page* page, bool forward, bool animated);
    void removePage(Page* page);
    void setCurrentPage(Page* page);
    // Ends a slide or a swipe at once.
    void finishSlide();
    // Slides `moving` from x = `from` to `to`; at the end `leaving`, unless it is
    // current again, goes to the pool.
    void slide(Page* moving, Page* leaving, double from, double to, double duration, TimingCurve curve,
               Completion completion);

    PageControllerDataSource* dataSource_ = nullptr;
    PageControllerDelegate* delegate_ = nullptr;
    std::vector<std::shared_ptr<PageDescription>> pages_;
    int cursor_ = -1;  // index in pages_ of the page shown; -1 when none
    QPointer<Page> currentPage_;
    std::unordered_map<ReuseIdentifier, std::vector<QPointer<Page>>> reusablePages_;
    bool elastic_ = true;
    QPointer<Page> slidingPage_;  // the page that moves in the slide running now
    bool tearingDown_ = false;    // a slide ending now pools nothing
    bool swiping_ = false;
    bool swipeBack_ = true;
    QPointer<Page> swipeTarget_;  // the page a swipe brings in
    int swipeIndex_ = -1;         // its history entry
};

}  // namespace plimo::app

Q_DECLARE_METATYPE(std::shared_ptr<plimo::app::PageDescription>)
