// The kit search page over a local store: the search grammar through the field,
// the sections' order and "Recovered", the empty states, "Kit Search" once per
// showing, Return and cancel, and "Set as Kit Cover" in the right-click menu.
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSearchController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchResultsModel.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Drives a KitController over records built in the test's own store and compares what the search
// page lists, titles and offers with fixed expectations. The fixture makes one editable kit with a
// draft version and two sections; a test adds its items first, because showSearch saves the store
// and only then gives the page its description and navigates to the search. Queries are entered as
// key presses in the page's field, and the result model is flattened to strings so that one
// comparison covers headers, items and their order. Most checks follow the key press directly,
// without a wait, so they also rely on the local search running within the edit.
Value searchText(const char* value) { return Value(std::string(value)); }

class KitSearchPage : public test::SpaceKitFixture {
protected:
    // Logos is created first but has order 1, while Icons has order 0. Tests that list both
    // sections expect Icons on top, so they fail if creation order or the section id decides.
    KitSearchPage() {
        testing::setUpProductionConfig();
        scope = space("S1");
        // The permission string includes the edit rights that the cover test needs; that test
        // later swaps it for "view" to see the menu entry go.
        brand = kit(scope, "K1", "view,edit,edit_content", {{"name", searchText("Brand")}});
        draft = version("K1", 0, "S1");
        logos = section(draft, "SEC-1", 1, {{"name", searchText("Logos")}});
        icons = section(draft, "SEC-2", 0, {{"name", searchText("Icons")}});
    }

    // An asset item of `type` named `name` with `tags` in `in` (none: no section).
    std::shared_ptr<Item> asset(const std::shared_ptr<Section>& in, const std::string& id, const char* name,
                                const char* type = "PNG", const char* tags = nullptr, double order = 0) {
        // The order defaults to 0, so a test that puts several items into one section passes
        // distinct values to fix their sequence.
        std::shared_ptr<Item> made = item(draft, id, {{"displayOrder", Value(order)}});
        // With a null section neither the link nor the id is set. Such a loose item is what the
        // results list under "Recovered".
        if (in) {
            made->setSection(in);
            made->setSectionID(in->id());
        }
        auto file = main().insertNewObject<Asset>(Asset::entityName);
        file->setName(name);
        file->setType(type);
        // Keywords stay unset unless tags are given, so an item without tags can match by its name
        // or type alone.
        if (tags != nullptr) {
            file->setKeywords(std::string(tags));
        }
        made->setAsset(file);
        return made;
    }

    // Shows the kit page on a search of `query`; the search page it shows.
    KitSearchController* showSearch(const std::optional<std::string>& query) {
        // The records are saved and the main queue is drained before the page gets its
        // description, so nothing left queued by the setup runs in the middle of the navigation.
        main().save();
        drainMainQueue();
        kitPage.setPageDescription(DashboardPageDescription::make(NavPoint::kit(brand)));
        kitPage.resize(1000, 700);
        kitPage.show();
        // restoreState comes after the description and before goTo: the kit page first settles on
        // its own content page, and the search then becomes a further step from there.
        kitPage.restoreState();
        kitPage.goTo(SubNavPoint(KitNavPoint::search(draft, query)), false);
        // The cast gives null when another kind of page is showing, which is why callers assert
        // the result before using it.
        return qobject_cast<KitSearchController*>(kitPage.contentPageController()->currentPage());
    }

    // The names of the results in order, headers as "[title]".
    static QStringList shown(const KitSearchController& page) {
        QStringList rows;
        const SearchResultsModel& model = *page.results();
        // Rows are read through the model and not from cells, so the list is complete even for
        // rows that are not scrolled into view.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString text = model.index(row).data().toString();
            switch (model.rowKind(row)) {
            case SearchResultsModel::RowKind::header: rows << "[" + text + "]"; break;
            case SearchResultsModel::RowKind::item: rows << text; break;
            case SearchResultsModel::RowKind::state: rows << QStringLiteral("(none)"); break;
            }
        }
        return rows;
    }

    // Replaces the field's whole text by key presses. Everything is selected first, so the first
    // key overwrites the old query.
    static void type(KitSearchController& page, const QString& text) {
        VQTextField* field = page.searchItem()->textField();
        field->selectAll();
        if (text.isEmpty()) {
            // An empty string would send no key at all and leave the old text standing; Backspace
            // deletes the selection instead.
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            // The characters arrive one by one, so "logo" passes through "l", "lo" and "log", and
            // the page sees each of them as an edit.
            QTest::keyClicks(field, text);
        }
    }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> brand;
    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Section> logos;
    std::shared_ptr<Section> icons;
    // Declared last and therefore destroyed first, while the records it shows and the base fixture
    // are still alive.
    KitController kitPage;
};

TEST_F(KitSearchPage, TheFieldSearchesByTheGrammar) {
    asset(logos, "A1", "Logo mark", "SVG", "brand");
    asset(logos, "A2", "Logo wordmark", "PNG", nullptr, 1);
    asset(icons, "A3", "Arrow", "SVG", "navigation");
    // An empty string is still a query, unlike an absent optional; the cases below then type over
    // it.
    KitSearchController* page = showSearch(std::string());
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* typed;
        QStringList rows;
    };
    // A plain word matches names, as "logo" finds A1 and A2. "type:svg" compares the type without
    // regard to case, a leading minus takes A2 out again, and a comma joins alternatives, so
    // "arrow, wordmark" gives A3 and A2. "navigation" occurs in no name and finds Arrow by its
    // keyword.
    const Case cases[] = {
        {"logo", {"[Logos]", "Logo mark", "Logo wordmark"}},
        {"type:svg", {"[Icons]", "Arrow", "[Logos]", "Logo mark"}},
        {"logo -wordmark", {"[Logos]", "Logo mark"}},
        {"arrow, wordmark", {"[Icons]", "Arrow", "[Logos]", "Logo wordmark"}},
        {"navigation", {"[Icons]", "Arrow"}},
        {"zebra", {"(none)"}},
    };
    // The cases share one page, so each also checks that the rows of the case before it are gone:
    // "zebra" must turn a header and an item into the single state row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(*page, QString::fromUtf8(c.typed));
        EXPECT_EQ(shown(*page), c.rows);
        // The title shows the query as typed, grammar signs included, for example Results for
        // "type:svg".
        EXPECT_EQ(page->title(), QStringLiteral("Results for \"%1\"").arg(QString::fromUtf8(c.typed)));
    }
}

TEST_F(KitSearchPage, SectionsFollowTheirOrderAndLooseItemsComeLastAsRecovered) {
    // The loose item is created first and the Icons item last, the reverse of the expected list.
    // Each group has one match, so the sequence comes from the sections alone.
    asset(nullptr, "A0", "Logo lost");
    asset(logos, "A1", "Logo mark");
    asset(icons, "A3", "Logo icon");
    KitSearchController* page = showSearch(std::string("logo"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shown(*page), (QStringList{"[Icons]", "Logo icon", "[Logos]", "Logo mark", "[Recovered]", "Logo lost"}));
    // The first result is selected, so the inspector shows it.
    ASSERT_EQ(page->itemSelection().count(), 1u);
    // A3 is in row 1, right below the "[Icons]" header in row 0; headers are not part of the item
    // selection.
    EXPECT_EQ(page->itemSelection().firstItem()->id(), "A3");
}

TEST_F(KitSearchPage, TheEmptyStatesSayWhatWasSearched) {
    // The store holds an item, so the blank search below shows its state cell by choice and not
    // because the kit is empty.
    asset(logos, "A1", "Logo mark");
    KitSearchController* page = showSearch(std::string("   "));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Results for \"   \"")) << "the title keeps the spaces";
    auto* cells = qobject_cast<CellDelegate*>(page->grid()->itemDelegate());
    ASSERT_NE(cells, nullptr);
    // Looks the cell up afresh on each call, since a change of state may replace it and a kept
    // pointer would go stale. In an empty state the only row is row 0.
    const auto emptyCell = [&] { return dynamic_cast<EmptyCell*>(cells->cellForIndex(page->results()->index(0))); };
    ASSERT_TRUE(testing::waitRunningDueTimers([&] { return emptyCell() != nullptr; }, 10'000));
    EXPECT_EQ(emptyCell()->titleLabel()->text(), QStringLiteral("Search in Brand"));
    // isHidden reports the button's own state, so the answer does not depend on whether the
    // widgets around it are on screen.
    EXPECT_TRUE(emptyCell()->primaryButton()->isHidden());
    // The cell fills the grid, centred, with nothing to scroll.
    EXPECT_EQ(testing::stateCellMisfit(*page->grid()), "");
    // The trailing space is dropped in the cell's text, 'zebra', although the page title of the
    // blank search kept its spaces.
    type(*page, QStringLiteral("zebra "));
    // Waits for the new text and not merely for a cell, because the cell of the blank search may
    // still be there at first.
    ASSERT_TRUE(testing::waitRunningDueTimers(
        [&] { return emptyCell() != nullptr && emptyCell()->titleLabel()->text() == "No results for 'zebra'"; },
        10'000));
    EXPECT_FALSE(emptyCell()->primaryButton()->isHidden());
    EXPECT_EQ(emptyCell()->primaryButton()->text(), QStringLiteral("Search all Kits"));
    EXPECT_EQ(testing::stateCellMisfit(*page->grid()), "");
    // Results in between bring the insets around them, and nothing found takes them away again.
    type(*page, QStringLiteral("logo"));
    EXPECT_EQ(page->grid()->sectionInsets(), KitSearchController::kSectionInsets);
    type(*page, QStringLiteral("zebra"));
    EXPECT_EQ(testing::stateCellMisfit(*page->grid()), "");
}

TEST_F(KitSearchPage, KitSearchIsCountedOncePerShowing) {
    // The recorder has to exist before showSearch, since the first event falls within that call.
    test::RecordingMetrics metrics;
    asset(logos, "A1", "Logo mark");
    KitSearchController* page = showSearch(std::string("lo"));
    ASSERT_NE(page, nullptr);
    // Overwriting "lo" with "logo" makes four more edits, and the count must still be 1 after
    // them.
    type(*page, QStringLiteral("logo"));
    const auto kitSearches = [&] {
        const std::vector<test::RecordingMetrics::Event> events = metrics.events();
        return std::count_if(events.begin(), events.end(),
                             [](const auto& event) { return event.name == "Kit Search"; });
    };
    EXPECT_EQ(kitSearches(), 1) << "typing on searches again without counting";
    // Saving and restoring the state on the same page object stands for leaving the page and
    // coming back to it.
    page->saveState();
    page->restoreState();
    EXPECT_EQ(kitSearches(), 2) << "a new showing counts its first search again";
    EXPECT_EQ(page->searchItem()->textField()->text(), QStringLiteral("logo")) << "the stored query comes back";
}

TEST_F(KitSearchPage, ReturnOnABlankFieldAndCancelGoBack) {
    asset(logos, "A1", "Logo mark");
    // These steps are written out instead of calling showSearch, because the test must start on
    // the section page: that is the page which Return and cancel later go back to.
    main().save();
    kitPage.setPageDescription(DashboardPageDescription::make(NavPoint::kit(brand)));
    kitPage.resize(1000, 700);
    kitPage.show();
    kitPage.restoreState();
    auto* section = qobject_cast<KitSectionPage*>(kitPage.contentPageController()->currentPage());
    ASSERT_NE(section, nullptr);
    // Return in the section page's field opens the search page with the text.
    QTest::keyClicks(section->searchItem()->textField(), QStringLiteral("logo"));
    QTest::keyClick(section->searchItem()->textField(), Qt::Key_Return);
    auto* page = qobject_cast<KitSearchController*>(kitPage.contentPageController()->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shown(*page), (QStringList{"[Logos]", "Logo mark"}));
    // Return with text is checked at once, while Return on a blank field is given time below,
    // because that way back need not be finished when the key press returns.
    QTest::keyClick(page->searchItem()->textField(), Qt::Key_Return);
    EXPECT_EQ(kitPage.contentPageController()->currentPage(), page) << "Return with text stays";
    type(*page, QString());
    QTest::keyClick(page->searchItem()->textField(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitRunningDueTimers(
        [&] { return qobject_cast<KitSectionPage*>(kitPage.contentPageController()->currentPage()) != nullptr; },
        10'000))
        << "Return with a blank field goes back";
    // Going back moved the cursor but kept the search page as the entry after it, so cursor + 1
    // leads forward to it again.
    kitPage.contentPageController()->goTo(kitPage.contentPageController()->cursor() + 1, false);
    auto* again = qobject_cast<KitSearchController*>(kitPage.contentPageController()->currentPage());
    ASSERT_NE(again, nullptr);
    again->searchItem()->cancel();
    EXPECT_NE(qobject_cast<KitSectionPage*>(kitPage.contentPageController()->currentPage()), nullptr)
        << "cancel goes back at once";
}

TEST_F(KitSearchPage, SetAsKitCoverIsOfferedForOneCoverCandidateOfAnEditableKit) {
    // The display orders 0, 1 and 2 fix the rows: header 0, image 1, colour 2, text style 3. The
    // cases below rely on these numbers.
    asset(logos, "A1", "Logo mark", "PNG");
    asset(logos, "A2", "Logo blue", "COLOR", nullptr, 1);
    asset(logos, "A3", "Logo style", "TEXT_STYLE", nullptr, 2);
    KitSearchController* page = showSearch(std::string("logo"));
    ASSERT_NE(page, nullptr);
    // Selects the given rows in the grid, has the page build its right-click menu for them and
    // returns the entries' titles. A null menu gives an empty list, which counts as not offered.
    const auto menuTitles = [&](std::vector<int> rows) {
        QItemSelection chosen;
        for (const int row : rows) {
            chosen.select(page->results()->index(row), page->results()->index(row));
        }
        // ClearAndSelect drops the first result, which the page selected by itself, and the rows
        // of the previous case.
        page->grid()->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
        QStringList titles;
        if (QMenu* menu = page->contextMenu()) {
            for (QAction* action : menu->actions()) {
                titles << action->text();
            }
            // The menu belongs to the caller. It is deleted after its titles are copied, as the
            // action pointers may not outlive it.
            delete menu;
        }
        return titles;
    };
    // Rows: the header, then the image, the colour and the text style in order.
    struct Case {
        const char* name;
        std::vector<int> rows;
        bool offered;
    };
    // The pair {1, 2} contains the image that is offered on its own, so this case shows that the
    // number of selected items matters too.
    const Case cases[] = {
        {"one image", {1}, true},
        {"a colour", {2}, false},
        {"a text style", {3}, false},
        {"two items", {1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menuTitles(c.rows).contains(QStringLiteral("Set as Kit Cover")), c.offered);
    }
    // Row 1 was offered a moment ago, so the permission is the only difference. It changes on the
    // live kit without a save, which means the menu must read it when it is built.
    brand->setPermissions("view");
    EXPECT_FALSE(menuTitles({1}).contains(QStringLiteral("Set as Kit Cover"))) << "no edit right, no cover";
}

}  // namespace
}  // namespace plimo::app
