// The page controller: its history, the delegate's pruning, the reuse pool, saved
// state, the order of the page hooks, and slides.
#include <QVariantMap>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using Log = std::vector<std::string>;

std::string pageName(const Page* page) {
    if (page == nullptr || !page->pageDescription()) {
        return "none";
    }
    return page->pageDescription()->value(QStringLiteral("name")).value_or(QVariant()).toString().toStdString();
}

// A page that writes its hooks into a shared log.
class RecordingPage : public Page {
public:
    explicit RecordingPage(Log& log) : log_(log) {}
    void restoreState() override { log_.push_back("restore " + pageName(this) + (preparing() ? " preparing" : "")); }
    void didBecomeCurrent() override { log_.push_back("current " + pageName(this)); }
    void saveState() override { log_.push_back("save " + pageName(this)); }

private:
    Log& log_;
};

class PageHistory : public ::testing::Test, public PageControllerDataSource, public PageControllerDelegate {
protected:
    PageHistory() {
        controller.setDataSource(this);
        controller.setDelegate(this);
        controller.resize(400, 300);
    }

    std::shared_ptr<PageDescription> described(const std::string& name, const char* reuse = "Plain") {
        return PageDescription::make({QString::fromLatin1(reuse)},
                                     QVariantMap{{QStringLiteral("name"), QString::fromStdString(name)}});
    }

    // Pushes one description per name, without animation.
    void pushAll(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            controller.push(described(name));
        }
    }

    std::string history() const {
        std::string text;
        for (std::size_t index = 0; index < controller.pages().size(); ++index) {
            const auto name =
                controller.pages()[index]->value(QStringLiteral("name")).value_or(QVariant()).toString().toStdString();
            text += (static_cast<int>(index) == controller.cursor() ? "[" + name + "]" : name) + " ";
        }
        return text;
    }

    Page* pageFor(PageController& pages, const std::shared_ptr<PageDescription>& description) override {
        return pages.dequeueReusablePage(description, [this](const auto&) { return new RecordingPage(log); });
    }
    bool shouldPush(PageController&, const PageDescription& description) override {
        return !refused.contains(nameOf(description));
    }
    bool canNavigateTo(PageController&, const PageDescription& description) override {
        return !refused.contains(nameOf(description));
    }
    void didChangeCurrentPage(PageController&, Page* page) override { log.push_back("changed " + pageName(page)); }
    void willTransition(PageController&, Page* from, Page* to) override {
        log.push_back("transition " + pageName(from) + " > " + pageName(to));
    }

    static std::string nameOf(const PageDescription& description) {
        return description.value(QStringLiteral("name")).value_or(QVariant()).toString().toStdString();
    }

    Log log;
    std::set<std::string> refused;
    PageController controller;
};

TEST_F(PageHistory, PushAfterGoingBackDropsTheForwardEntries) {
    pushAll({"A", "B", "C"});
    controller.goTo(1);
    EXPECT_EQ(history(), "A [B] C ");
    controller.push(described("D"));
    EXPECT_EQ(history(), "A B [D] ");
    EXPECT_EQ(pageName(controller.currentPage()), "D");
}

TEST_F(PageHistory, PushingTheCurrentDescriptionChangesNothing) {
    pushAll({"A"});
    Page* shown = controller.currentPage();
    const std::shared_ptr<PageDescription> same = controller.pages().front();
    log.clear();
    EXPECT_EQ(controller.push(same, true), shown);
    EXPECT_EQ(history(), "[A] ");
    EXPECT_TRUE(log.empty());
    refused.insert("B");
    EXPECT_EQ(controller.push(described("B")), nullptr);
    EXPECT_EQ(history(), "[A] ");
}

TEST_F(PageHistory, TheFirstPushInstallsAtOnceAndCompletes) {
    bool finished = false;
    controller.push(described("A"), true, [&](bool done) { finished = done; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(controller.currentPage()->geometry(), controller.rect());
    EXPECT_EQ(log, (Log{"restore A preparing", "transition none > A", "changed A", "current A"}));
}

TEST_F(PageHistory, HooksRunInOrderAndTheLeavingPageIsPooled) {
    pushAll({"A"});
    Page* first = controller.currentPage();
    log.clear();
    controller.push(described("B"));
    EXPECT_EQ(log, (Log{"restore B preparing", "transition A > B", "changed B", "current B", "save A"}));
    EXPECT_FALSE(first->isVisibleTo(&controller));
    EXPECT_EQ(controller.reusablePages({QStringLiteral("Plain")}), std::vector<Page*>{first});
}

TEST_F(PageHistory, RefusedEntriesArePrunedInBothDirections) {
    pushAll({"A", "B", "C"});
    controller.goTo(0);
    refused.insert("B");
    ASSERT_NE(controller.nextPage(), nullptr);
    EXPECT_EQ(nameOf(*controller.nextPage()), "C");
    EXPECT_EQ(history(), "[A] C ");

    refused.clear();
    pushAll({"D", "E"});
    EXPECT_EQ(history(), "A D [E] ");
    refused = {"D", "A"};
    EXPECT_EQ(controller.previousPage(), nullptr);
    EXPECT_EQ(history(), "[E] ");
    EXPECT_EQ(controller.nextPage(), nullptr);
}

TEST_F(PageHistory, TrimmingAndSavedState) {
    pushAll({"A", "B", "C"});
    const QVariantMap kept = controller.saveState();
    controller.removeBackHistory();
    EXPECT_EQ(history(), "[C] ");

    struct Case {
        const char* name;
        QVariant cursor;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"cursor past the end", 7, "A B [C] "},
        {"cursor before the start", -3, "[A] B C "},
        {"cursor in range", 1, "A [B] C "},
    };
    for (const Case& c : cases) {
        QVariantMap state = kept;
        state[PageController::kCursorKey] = c.cursor;
        controller.restoreState(state);
        EXPECT_EQ(history(), c.expected) << c.name;
        EXPECT_EQ(pageName(controller.currentPage()), nameOf(*controller.pages()[controller.cursor()])) << c.name;
    }
    // A state of the wrong shape leaves everything as it was.
    QVariantMap wrong = kept;
    wrong[PageController::kCursorKey] = QStringLiteral("1");
    controller.restoreState(wrong);
    controller.restoreState({{PageController::kPagesKey, QStringLiteral("A")}, {PageController::kCursorKey, 0}});
    EXPECT_EQ(history(), "A [B] C ");

    controller.goTo(0);
    const QVariantMap trimmed =
        controller.saveState(PageController::dropBackHistory | PageController::dropForwardHistory);
    EXPECT_EQ(trimmed.value(PageController::kPagesKey).toList().size(), 1);
    EXPECT_EQ(trimmed.value(PageController::kCursorKey).toInt(), 0);
}

TEST_F(PageHistory, PooledPagesAreReusedLastInFirstOut) {
    controller.push(described("X1", "X"));
    Page* p1 = controller.currentPage();
    controller.push(described("X2", "X"));
    Page* p2 = controller.currentPage();
    controller.push(described("Y1", "Y"));
    EXPECT_EQ(controller.reusablePages({QStringLiteral("X")}), (std::vector<Page*>{p1, p2}));
    controller.push(described("X3", "X"));
    EXPECT_EQ(controller.currentPage(), p2);
    EXPECT_EQ(pageName(p2), "X3");
    EXPECT_TRUE(p2->isVisibleTo(&controller));
    EXPECT_EQ(controller.reusablePages({QStringLiteral("X")}), std::vector<Page*>{p1});

    // A page that lost its description is not kept for reuse.
    controller.currentPage()->setPageDescription(nullptr);
    controller.push(described("Y2", "Y"));
    EXPECT_EQ(controller.reusablePages({QStringLiteral("X")}), std::vector<Page*>{p1});
}

TEST_F(PageHistory, ClearPoolsTheCurrentPageAndShowsNothing) {
    pushAll({"A", "B"});
    log.clear();
    controller.clear();
    EXPECT_EQ(controller.cursor(), -1);
    EXPECT_TRUE(controller.pages().empty());
    EXPECT_EQ(controller.currentPage(), nullptr);
    EXPECT_EQ(log, (Log{"save B", "changed none"}));
}

TEST_F(PageHistory, SlidesMoveOnePageAndANavigationFinishesARunningSlide) {
    using testing::testClock;
    pushAll({"A"});
    Page* first = controller.currentPage();
    bool finished = false;
    Page* second = controller.push(described("B"), true, [&](bool done) { finished = done; });
    EXPECT_EQ(second->x(), controller.width());
    EXPECT_TRUE(first->isVisibleTo(&controller));
    testClock().advanceInSteps(PageController::kSlideDuration + 0.1, AnimationEngine::kFrameInterval);
    EXPECT_TRUE(finished);
    EXPECT_EQ(second->x(), 0);
    EXPECT_FALSE(first->isVisibleTo(&controller));

    // Backward, the leaving page slides off to the right over the one below it.
    controller.goTo(0, true);
    Page* back = controller.currentPage();
    EXPECT_EQ(back->x(), 0);
    testClock().advance(PageController::kSlideDuration / 2);
    EXPECT_GT(second->x(), 0);

    // A navigation in the middle of that slide finishes it first: one page shows.
    controller.push(described("C"));
    testClock().advanceInSteps(PageController::kSlideDuration + 0.1, AnimationEngine::kFrameInterval);
    std::vector<std::string> visible;
    for (Page* page : controller.findChildren<Page*>(Qt::FindDirectChildrenOnly)) {
        if (page->isVisibleTo(&controller)) {
            visible.push_back(pageName(page));
        }
    }
    EXPECT_EQ(visible, std::vector<std::string>{"C"});
    EXPECT_EQ(controller.currentPage()->pos(), QPoint(0, 0));
    EXPECT_EQ(history(), "A [C] ");
}

}  // namespace
}  // namespace plimo::app
