// Shows one Page at a time for a history of page descriptions, with back and
// forward. The data source makes the page for a description; the delegate may
// refuse a push or a history entry and hears every change of the current page.
//
// Hook order: a page being installed is laid out and its restoreState() runs
// (while `preparing` is true); the delegate hears willTransition; the cursor moves
// and the page becomes current (the delegate hears didChangeCurrentPage, then the
// page's didBecomeCurrent()); the page left runs saveState() and is deleted.
// Pages are made afresh for each visit; a description keeps a page's state.
// GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/Page.hpp"
#include "PlimoApp/PUIKit/PageDescription.hpp"

namespace plimo::app {

class PageController;

class PageControllerDataSource {
public:
    virtual ~PageControllerDataSource() = default;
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
    explicit PageController(QWidget* parent = nullptr);
    ~PageController() override;

    void setDataSource(PageControllerDataSource* source) { dataSource_ = source; }
    void setDelegate(PageControllerDelegate* delegate) { delegate_ = delegate; }

    const std::vector<std::shared_ptr<PageDescription>>& pages() const { return pages_; }
    int cursor() const { return cursor_; }
    Page* currentPage() const { return currentPage_; }

    // Shows `description` after the current entry, dropping the forward history.
    // The current page when it already shows that description; none when the
    // delegate refuses.
    Page* push(const std::shared_ptr<PageDescription>& description);
    // Shows the history entry at `index`. Requires: 0 <= index < pages().size().
    Page* goTo(int index);
    // The entries going back or forward would show, after dropping the entries the
    // delegate refuses; none at either end.
    std::shared_ptr<PageDescription> previousPage();
    std::shared_ptr<PageDescription> nextPage();

    void removeForwardHistory();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Page* pageFor(const std::shared_ptr<PageDescription>& description);
    void install(Page* page);
    void removePage(Page* page);
    void setCurrentPage(Page* page);

    PageControllerDataSource* dataSource_ = nullptr;
    PageControllerDelegate* delegate_ = nullptr;
    std::vector<std::shared_ptr<PageDescription>> pages_;
    int cursor_ = -1;  // index in pages_ of the page shown; -1 when none
    QPointer<Page> currentPage_;
};

}  // namespace plimo::app
