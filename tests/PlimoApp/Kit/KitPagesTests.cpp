// The kit's content pages over a local store: where the kit page's places lead,
// the section page's rights, toolbar, panel, empty states, selection, navigation,
// edit mode and hand-over, the overviews' messages and the recovered items.
#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <optional>
#include <gtest/gtest.h>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/BannerItem.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOrphansController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOverviewPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitVersionOverview.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tests/support/RecordingBrowser.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Goes through std::string so that the Value holds text and not a bare character pointer. The
// attribute maps given to the fixture's builders need this for every string attribute.
Value text(const char* value) { return Value(std::string(value)); }

// Each test starts from the same small store: kit K1 with edit rights, its draft (version 0) with
// the one section "Logos", and release 3 without sections. Tests add what they need, then call
// showKit for the whole kit page or sectionPage for a lone section page. Both save first, so
// objects may be built and changed freely before either call.
class KitPages : public test::SpaceKitFixture {
protected:
    // Nothing is saved here. Version number 0 marks the draft and a higher number a release, and
    // several tests depend on that difference: the same rights that allow edits in version 0 allow
    // none in version 3.
    KitPages() {
        testing::setUpProductionConfig();
        scope = space("S1");
        editable = kit(scope, "K1", "view,edit,edit_content", {{"name", text("Brand")}});
        draft = version("K1", 0, "S1");
        released = version("K1", 3, "S1", {{"versionIdentifier", text("3.0")}});
        logos = section(draft, "SEC-1", 0, {{"name", text("Logos")}});
        // Counts pushes instead of performing them. Building and saving objects may push as well,
        // so tests note the count just before the step they look at and compare with it, never
        // with a fixed number.
        session->setPushHandler([this](Session&) { ++pushes; });
    }
    // Entering edit mode suspends the session's sync queue, and a failed ASSERT can leave a test
    // before it gets out of edit mode again. Switching sync on here covers that path too. The
    // destructor body runs before kitPage and the base fixture are destroyed.
    ~KitPages() override { session->setSyncEnabled(true); }

    // Makes an item with a new, unnamed asset in a section of that section's version. Both the
    // section relation and the section ID are set, so the item agrees with itself whichever of the
    // two is read. The order decides the item's row in the grid, so orders counted from 0 make
    // order and row the same.
    std::shared_ptr<Item> assetItem(const std::shared_ptr<Section>& in, const std::string& id, double order) {
        std::shared_ptr<Item> made = item(in->version(), id, {{"displayOrder", Value(order)}});
        made->setSection(in);
        made->setSectionID(in->id());
        made->setAsset(main().insertNewObject<Asset>(Asset::entityName));
        return made;
    }
    // The ID doubles as the content, so a test picks the text shown by picking the ID: an item
    // made with "Coming next" reads "Coming next". No asset is set, which is what sets these items
    // apart from those of assetItem.
    std::shared_ptr<Item> textItem(const std::shared_ptr<Section>& in, const std::string& id, double order,
                                   const char* type = "heading") {
        std::shared_ptr<Item> made = item(
            in->version(), id, {{"displayOrder", Value(order)}, {"type", text(type)}, {"content", text(id.c_str())}});
        made->setSection(in);
        made->setSectionID(in->id());
        return made;
    }
    // A section page shown for `shown` of `kit`, 900 by 700.
    std::unique_ptr<KitSectionPage> sectionPage(const std::shared_ptr<ScopeKit>& of,
                                                const std::shared_ptr<Section>& shown) {
        // Saved before the page exists, so the page starts from stored objects and the save is not
        // a change it has to react to.
        main().save();
        auto page = std::make_unique<KitSectionPage>();
        page->setPageDescription(KitPageDescription::section(of, shown));
        page->resize(900, 700);
        page->show();
        // Comes after the description, the size and show, so the page fills itself for a known
        // section at its final size. Tests that measure frames or click into the grid depend on
        // that.
        page->restoreState();
        return page;
    }
    // Puts the kit on the shared kitPage and lets it choose the content page itself: for K1 as
    // built, the section "Logos". A test that shows a second kit on the same page calls saveState
    // first, as the counterpart of the restoreState here.
    void showKit(const std::shared_ptr<ScopeKit>& shown) {
        main().save();
        // Runs the work queued by the save before the page gets its kit, so that old changes do
        // not arrive later and pass for the change a test makes.
        drainMainQueue();
        kitPage.setPageDescription(DashboardPageDescription::make(NavPoint::kit(shown)));
        kitPage.resize(1000, 700);
        kitPage.show();
        kitPage.restoreState();
    }
    // Gives null when the page on top is of another class, so a test uses it both to reach the
    // page and to prove which kind is shown. Ask again after every navigation, as a pointer from
    // before may belong to a page that is gone.
    template <typename T>
    T* current() const {
        return dynamic_cast<T*>(kitPage.contentPageController()->currentPage());
    }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> editable;
    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<KitVersion> released;
    std::shared_ptr<Section> logos;
    int pushes = 0;
    // Declared last, so it is destroyed first, while the kits, versions and sections above it
    // still exist. For the same reason it is constructed before the constructor's body has built
    // any of them.
    KitController kitPage;
};

// Only asks for descriptions and does not navigate, so the cases are independent of each other and
// of the page shown. A version leads to its first section if it has one and to its overview if
// not.
TEST_F(KitPages, PlacesLeadToTheirPages) {
    std::shared_ptr<Section> old = section(released, "SEC-R", 0, {{"name", text("Old")}});
    const std::shared_ptr<KitVersion> empty = version("K1", 4, "S1");
    showKit(editable);
    struct Case {
        const char* name;
        std::optional<SubNavPoint> target;
        ReuseIdentifier reuse;
        std::shared_ptr<Section> section;
    };
    // The first case also shows which version is the default: the result is the draft's "Logos",
    // although releases 3 and 4 exist. Pages that show no section must carry a null one, not the
    // section last seen.
    const Case cases[] = {
        {"no place: the default version's first section", std::nullopt, KitPageDescription::kKitSection, logos},
        {"a version with sections", SubNavPoint(KitNavPoint::version(released)), KitPageDescription::kKitSection, old},
        {"a version without", SubNavPoint(KitNavPoint::version(empty)), KitPageDescription::kKitVersionOverview,
         nullptr},
        {"items without a section", SubNavPoint(KitNavPoint::orphanedItems()), KitPageDescription::kKitOrphans,
         nullptr},
        {"a section", SubNavPoint(KitNavPoint::section(old)), KitPageDescription::kKitSection, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<KitPageDescription> made = kitPage.pageDescription(c.target);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->reuseIdentifier(), c.reuse);
        EXPECT_EQ(made->kitSection(), c.section);
    }
    const std::shared_ptr<KitPageDescription> search = kitPage.pageDescription(SubNavPoint(KitNavPoint::search(draft)));
    EXPECT_EQ(search->value(KitPageDescription::kQueryKey), QVariant(QString())) << "no query: the empty string";
    // The place names no version, yet the description has to carry one, since the page lists items
    // of a version. It gets the draft.
    EXPECT_EQ(kitPage.pageDescription(SubNavPoint(KitNavPoint::orphanedItems()))->version(), draft);
}

// The section exists in the store and can still be named as a target, for example by a place
// remembered from earlier. Going there must not show it. The kit page resolves the target as if no
// place were given and ends at "Logos".
TEST_F(KitPages, ATrashedSectionFallsBackToTheDefaultVersion) {
    std::shared_ptr<Section> gone = section(draft, "SEC-2", 1, {{"name", text("Gone")}, {"status", text("trashed")}});
    showKit(editable);
    kitPage.goTo(SubNavPoint(KitNavPoint::section(gone)), false);
    auto* shown = current<KitSectionPage>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->section(), logos);
}

// Editing takes both the right and the draft: the reader fails on the first, the editor in release
// 3 on the second. The toolbar follows the version, not the right, so "options" is there for a
// reader in the draft and gone for an editor in a release.
TEST_F(KitPages, RightsDecideToolbarPanelAndEmptyState) {
    const std::shared_ptr<ScopeKit> reader = kit(scope, "K2", "view");
    const std::shared_ptr<KitVersion> readerDraft = version("K2", 0, "S1");
    const std::shared_ptr<Section> readerSection = section(readerDraft, "SEC-K2", 0);
    const std::shared_ptr<Section> releasedSection = section(released, "SEC-R", 0);
    struct Case {
        const char* name;
        std::shared_ptr<ScopeKit> kit;
        std::shared_ptr<Section> section;
        bool canEdit;
        QStringList toolbar;
        QString emptyTitle;
    };
    // The editor's title starts with two zero-width spaces. They cannot be seen on screen but
    // belong to the string, so a comparison with plain "Add Assets" would fail.
    const Case cases[] = {
        {"editor in the draft", editable, logos, true, {"search", "options", "share"}, "\u200B\u200BAdd Assets"},
        {"reader in the draft", reader, readerSection, false, {"search", "options", "share"}, "Empty Section"},
        {"editor in a released version", editable, releasedSection, false, {"search", "share"}, "Empty Section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<KitSectionPage> page = sectionPage(c.kit, c.section);
        EXPECT_EQ(page->canEdit(), c.canEdit);
        EXPECT_EQ(page->toolbarIdentifiers(), c.toolbar);
        EXPECT_EQ(page->insertPanel()->isVisible(), c.canEdit);
        ASSERT_TRUE(page->emptyView()->isVisible());
        EXPECT_EQ(page->emptyView()->titleLabel()->text(), c.emptyTitle);
        // The grid makes room for the insert panel on its left: 38 + 44 = 82 with the panel and 38
        // without. If the inset did not follow the right to edit, the first column would lie under
        // the panel or leave a gap.
        EXPECT_EQ(page->grid()->sectionInsets().left(), 38 + (c.canEdit ? 44 : 0));
    }
}

// An empty section's message sits in the middle of what the grid shows, beside the
// inspector rather than under it.
TEST_F(KitPages, AnEmptySectionCentresItsMessageBesideTheInspector) {
    const std::unique_ptr<KitSectionPage> page = sectionPage(editable, logos);
    ASSERT_TRUE(page->emptyView()->isVisible());
    page->setInspectorHidden(false, false);
    // QRect::right() is the last column inside the rectangle, x + width - 1, so adding 1 gives the
    // first column past it. Equal to the inspector's x, it means the two touch without a gap or an
    // overlap.
    EXPECT_EQ(page->emptyView()->geometry().right() + 1, page->inspector()->x());
    EXPECT_EQ(page->emptyView()->x(), InsertPanel::kWidth);
    page->setInspectorHidden(true, false);
    EXPECT_EQ(page->emptyView()->geometry().right() + 1, page->width()) << "the whole width once it is hidden";
}

TEST_F(KitPages, ABlankSectionNameShowsThePlaceholder) {
    // Blanks around a line break instead of an empty name: the title has to treat a name of
    // whitespace alone as no name, not just test for length zero.
    logos->setName(" \n ");
    const std::unique_ptr<KitSectionPage> page = sectionPage(editable, logos);
    EXPECT_EQ(page->title(), QStringLiteral("Untitled Section"));
}

// Selection by key passes over headings so that arrow keys move from asset to asset. Shift, which
// extends a selection, and edit mode, where headings are moved like assets, let them in.
TEST_F(KitPages, HeadingsAreSelectableOnlyInAnEditableDraftAndByKeyOnlyWithShift) {
    assetItem(logos, "A1", 0);
    textItem(logos, "H1", 1);
    const std::unique_ptr<KitSectionPage> editor = sectionPage(editable, logos);
    const QModelIndex asset = editor->grid()->model()->index(0, 0);
    const QModelIndex heading = editor->grid()->model()->index(1, 0);
    struct Case {
        const char* name;
        QModelIndex index;
        // The modifiers held when a key makes the selection. No value means a click, which is
        // different from an empty set of modifiers: that is a key pressed on its own.
        std::optional<Qt::KeyboardModifiers> keys;
        bool editing;
        bool selectable;
    };
    const Case cases[] = {
        {"asset by click", asset, std::nullopt, false, true},
        {"asset by key", asset, Qt::KeyboardModifiers(), false, true},
        {"heading by click", heading, std::nullopt, false, true},
        {"heading by key", heading, Qt::KeyboardModifiers(), false, false},
        {"heading by key with Shift", heading, Qt::KeyboardModifiers(Qt::ShiftModifier), false, true},
        {"heading by key in edit mode", heading, Qt::KeyboardModifiers(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set anew for every case, so both calls have to be harmless when the page is
        // in that mode already. The first five cases leave an edit mode that was never entered.
        c.editing ? editor->enterEditMode() : editor->exitEditMode();
        EXPECT_EQ(editor->maySelect(c.index, c.keys), c.selectable);
    }
    // The last case ended in edit mode. The clicks further down are meant for the normal mode, and
    // the sync queue should not stay suspended.
    editor->exitEditMode();

    // Pairs a view-only kit with the section of K1's draft. The items and the version are those of
    // the editor's page, so only the right can account for the different answer.
    const std::shared_ptr<ScopeKit> reader = kit(scope, "K1B", "view");
    const std::unique_ptr<KitSectionPage> readerPage = sectionPage(reader, logos);
    EXPECT_FALSE(readerPage->maySelect(readerPage->grid()->model()->index(1, 0), std::nullopt))
        << "without edit rights a heading never becomes selected";

    // A later heading keeps a band above its text that only clears the selection.
    const QRect headingFrame = editor->grid()->visualRect(heading);
    // Four pixels above the bottom edge is within the text, four below the top edge within the
    // band. The heading sits in row 1 because the band belongs to headings that follow something.
    // The text is clicked first, so that the click on the band has a selection to clear.
    QTest::mouseClick(editor->grid()->viewport(), Qt::LeftButton, {},
                      QPoint(headingFrame.center().x(), headingFrame.bottom() - 4));
    EXPECT_TRUE(editor->grid()->selectionModel()->isSelected(heading)) << "a click on its text selects it";
    QTest::mouseClick(editor->grid()->viewport(), Qt::LeftButton, {},
                      QPoint(headingFrame.center().x(), headingFrame.top() + 4));
    EXPECT_FALSE(editor->grid()->selectionModel()->isSelected(heading)) << "a click on the band clears it";
}

// Screen readers meet the grid's cells by the names of their assets, and a
// heading by its text.
TEST_F(KitPages, CellsAreNamedForAssistiveTechnology) {
    // The asset's name is what should be read out. The heading has no asset, so its name has to
    // come from its content, which textItem takes from the ID.
    assetItem(logos, "A1", 0)->asset()->setName("Primary mark");
    textItem(logos, "Coming next", 1);
    const std::unique_ptr<KitSectionPage> page = sectionPage(editable, logos);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(page->grid());
    ASSERT_NE(grid, nullptr);
    QStringList names;
    // Going by childCount makes the comparison below check three things at once: one child for
    // each item, no extra children, and the order of the rows.
    for (int i = 0; i < grid->childCount(); ++i) {
        names << grid->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"Primary mark", "Coming next"}));

    page->grid()->selectionModel()->select(page->grid()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(grid->child(0)->state().selected);
    EXPECT_FALSE(grid->child(1)->state().selected);
    const QRect shown = page->grid()->visualRect(page->grid()->model()->index(0, 0));
    // Accessibility rectangles are in screen coordinates while visualRect answers in those of the
    // viewport, hence the mapping of the top left corner. The size is the same in both.
    EXPECT_EQ(grid->child(0)->rect(), QRect(page->grid()->viewport()->mapToGlobal(shown.topLeft()), shown.size()));
    EXPECT_EQ(grid->indexOfChild(grid->child(1)), 1);
}

// Follows one trip in full: the scroll starts, the item is selected and in view, and a moment
// later it pops. The second trip shows that the animation depends on the row of the target, not on
// the distance: going from row 600 back to row 3 is almost as far, yet it animates.
TEST_F(KitPages, GoingToAFarItemJumpsSelectsAndPops) {
    for (int row = 0; row < 620; ++row) {
        // The order is a number, so the rows count 0, 1, 2 up to 619. Sorted by ID, "A10" would
        // come before "A2" and index 600 would not be the item of order 600.
        assetItem(logos, "A" + std::to_string(row), row);
    }
    const std::unique_ptr<KitSectionPage> page = sectionPage(editable, logos);
    std::shared_ptr<Item> target = page->items()[600];
    QSignalSpy scrolls(page.get(), &KitSectionPage::scrollStarted);
    QSignalSpy pops(page.get(), &KitSectionPage::itemPopped);

    ASSERT_TRUE(page->goTo(SubNavPoint(KitNavPoint::item(target)), true));
    ASSERT_EQ(scrolls.size(), 1);
    // The second argument of scrollStarted tells whether the scroll is animated. It is false here
    // even though goTo was asked to animate.
    EXPECT_FALSE(scrolls.front().at(1).toBool()) << "600 is past the animated range";
    const QModelIndex shown = page->indexOf(*target);
    EXPECT_TRUE(page->grid()->selectionModel()->isSelected(shown));
    EXPECT_TRUE(page->grid()->viewport()->rect().intersects(page->grid()->visualRect(shown)));
    // The pop waits until the cell is in place. The test clock brackets the delay: nothing has
    // happened after 0.2 seconds, and the signal is there after 0.2 + 0.1 = 0.3.
    testClock().advance(0.2);
    EXPECT_TRUE(pops.isEmpty());
    testClock().advance(0.1);
    ASSERT_EQ(pops.size(), 1);
    EXPECT_EQ(pops.front().at(0).toModelIndex(), shown);

    std::shared_ptr<Item> near = page->items()[3];
    ASSERT_TRUE(page->goTo(SubNavPoint(KitNavPoint::item(near)), true));
    EXPECT_TRUE(scrolls.back().at(1).toBool()) << "below 500 the scroll animates";
}

// goTo returning true means that the page took the target, not that anything was selected: a
// heading is brought into view and the selection stays empty. False tells the caller to find
// another page for the target.
TEST_F(KitPages, AHeadingTargetIsScrolledToButNotSelected) {
    assetItem(logos, "A1", 0);
    std::shared_ptr<Item> heading = textItem(logos, "H1", 1);
    const std::unique_ptr<KitSectionPage> page = sectionPage(editable, logos);
    ASSERT_TRUE(page->goTo(SubNavPoint(KitNavPoint::item(heading)), false));
    EXPECT_FALSE(page->grid()->selectionModel()->hasSelection());
    EXPECT_FALSE(page->goTo(SubNavPoint(KitNavPoint::section(section(draft, "SEC-9", 9))), false))
        << "another section is the kit page's to show";
}

// The anchor is the item a layout change can hold on to. Its middle position in the row is
// expected as perRow / 2 in whole numbers, so rows of four and of five both give row 2. That
// equals a model row only because the grid is at the top and its first visible item is row 0.
TEST_F(KitPages, TheLayoutAnchorIsTheMiddleOfTheFirstVisibleRow) {
    for (int row = 0; row < 12; ++row) {
        assetItem(logos, "A" + std::to_string(row), row);
    }
    const std::unique_ptr<KitSectionPage> page = sectionPage(editable, logos);
    const QModelIndex first = page->grid()->firstVisibleIndex();
    int perRow = 0;
    // Items of one row share the top edge of their frames, so the count stops at the first item of
    // the second row. Twelve items have to fill more than one row for that.
    while (page->grid()->itemFrame(page->grid()->model()->index(perRow, 0)).top() ==
           page->grid()->itemFrame(first).top()) {
        ++perRow;
    }
    // With a single item per row the expected anchor would be 0, and the check could not tell the
    // middle of the row from its start.
    ASSERT_GT(perRow, 1);
    EXPECT_EQ(page->layoutAnchor().row(), perRow / 2);
}

// Edit mode holds back the sync so that changes arriving from elsewhere do not move items while
// the user reorders them. Leaving it has to undo everything entering did: the queue runs, the
// panel's button reads "Reorder" again, and the changes made meanwhile are pushed.
TEST_F(KitPages, EditModePausesSyncAndLeavingItPushes) {
    assetItem(logos, "A1", 0);
    showKit(editable);
    auto* page = current<KitSectionPage>();
    ASSERT_NE(page, nullptr);
    page->toggleEditing();
    EXPECT_TRUE(page->isEditing());
    EXPECT_TRUE(session->syncQueue()->isSuspended());
    EXPECT_FALSE(page->searchItem()->isEnabled());
    // One leave must be enough after two enters. If each call added its own suspension, the queue
    // would still be suspended after leaveEditMode.
    page->enterEditMode();  // twice changes nothing
    const int before = pushes;
    kitPage.leaveEditMode();  // what Sync Now and the quit prompt call first
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(session->syncQueue()->isSuspended());
    EXPECT_GT(pushes, before);
    EXPECT_TRUE(page->insertPanel()->editItem().titleLabel()->text() == QStringLiteral("Reorder"));
}

// The section page watches its section while shown: a rename only changes the title, but trashing
// the section takes the page away. The changes reach it through the save and the main queue, so
// each step saves and drains before it checks.
TEST_F(KitPages, ASectionDeletedWhileShownHandsOverToItsVersion) {
    std::shared_ptr<Section> second = section(draft, "SEC-2", 1, {{"name", text("Icons")}});
    showKit(editable);
    kitPage.goTo(SubNavPoint(KitNavPoint::section(second)), false);
    auto* page = current<KitSectionPage>();
    ASSERT_EQ(page->section(), second);
    second->setName("Icons 2");
    main().save();
    drainMainQueue();
    EXPECT_EQ(page->title(), QStringLiteral("Icons 2")) << "the title follows renames";
    second->setTrashStatus(TrashStatus::trashed);
    main().save();
    drainMainQueue();
    // Leaving the page is animated, so the clock runs for one second in frames of 1/60. One big
    // step would not give the animation its frames in between. From here on the test asks for the
    // current page again, since the earlier pointer may be to a page that no longer exists.
    testClock().advanceInSteps(1.0, 1.0 / 60);
    ASSERT_NE(current<KitSectionPage>(), nullptr);
    EXPECT_EQ(current<KitSectionPage>()->section(), logos) << "back one page, then the version's first section";
    const std::vector<std::string> lines = logMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Section deleted while viewing"), lines.end());
}

// A cell given an item without an asset binds nothing and waits for the asset. Grids hand cells on
// to other items, so prepareForReuse has to end that wait. Otherwise the late asset would put the
// first item into a cell that now shows the second.
TEST_F(KitPages, AReusedCellIgnoresTheLateAssetOfItsEarlierItem) {
    std::shared_ptr<Item> waiting = item(draft, "WAITING", {});
    std::shared_ptr<Item> bound = assetItem(logos, "BOUND", 0);
    bound->asset()->setType("PNG");
    main().save();
    AssetCell cell;
    cell.configure(waiting, true);
    EXPECT_EQ(cell.item(), nullptr) << "an item without its asset is not bound";
    EXPECT_FALSE(cell.canEdit());
    cell.prepareForReuse();
    cell.configure(bound, true);
    ASSERT_EQ(cell.item(), bound);
    EXPECT_TRUE(cell.canEdit());

    // The asset arrives only now, after the cell has moved on to the other item. Draining the
    // queue and processing events lets a leftover wait fire before the check, which would
    // otherwise pass too early.
    waiting->setAsset(main().insertNewObject<Asset>(Asset::entityName));
    main().save();
    drainMainQueue();
    QCoreApplication::processEvents();
    EXPECT_EQ(cell.item(), bound) << "the earlier item's asset does not bind the reused cell";
}

// The message is a function of its three arguments, so no store or page is needed. The state is
// decided first: a revoked or deleted kit says so even with versions and edit rights. For an
// active kit with versions there is no message, and the overview lists them instead.
TEST(KitOverviewMessages, FollowTheDisplayStateAndTheRight) {
    struct Case {
        KitDisplayState state;
        bool hasVersions;
        bool canEdit;
        // No value means that no message is expected at all, which is not the same as a message
        // with an empty title.
        std::optional<QString> title;
        std::optional<QString> button;
    };
    const Case cases[] = {
        {KitDisplayState::accessRevoked, true, true, "Permission denied", "View all Kits"},
        {KitDisplayState::deleted, true, true, "Kit deleted", "View all Kits"},
        {KitDisplayState::active, false, true, "\u200B\u200BEmpty Kit", std::nullopt},
        {KitDisplayState::active, false, false, "Empty Kit", std::nullopt},
        {KitDisplayState::active, true, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.value_or(QStringLiteral("versions")).toStdString());
        const std::optional<KitMessage> shown = KitOverviewPage::message(c.state, c.hasVersions, c.canEdit);
        ASSERT_EQ(shown.has_value(), c.title.has_value());
        if (shown) {
            EXPECT_EQ(shown->title, *c.title);
            EXPECT_EQ(shown->buttonTitle, c.button);
        }
    }
    EXPECT_EQ(KitOverviewPage::message(KitDisplayState::active, false, false)->detail,
              QStringLiteral("Check with the Kit admin if you need to add assets"));
}

// Version 5 is deleted and must not be listed, which leaves the draft, under its fixed name, and
// then release 3 under its version identifier.
TEST_F(KitPages, TheKitOverviewListsActiveVersionsAndARevokedKitSaysSo) {
    version("K1", 5, "S1", {{"status", text("deleted")}});
    showKit(editable);
    // The kit has a section, so showKit lands on that section's page. The overview is pushed on
    // top by hand.
    kitPage.contentPageController()->push(KitPageDescription::kitOverviewOf(editable));
    auto* overview = current<KitOverviewPage>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->versionTitles(), (QStringList{"Shared Draft", "3.0"}));

    editable->setAccessStatus("revoked");
    // The revoked status has not been saved, so no change notice can be counted on. Reloading
    // directly makes the page read the status again: the list empties and the message takes its
    // place.
    overview->reloadData();
    EXPECT_TRUE(overview->versionTitles().isEmpty());
    EXPECT_EQ(overview->messageView()->titleLabel()->text(), QStringLiteral("Permission denied"));
    EXPECT_TRUE(overview->messageView()->primaryButton()->isVisible());
}

// The first flag outranks the second: without it the title is "Version deleted" even for someone
// who may edit. With it, the second flag decides whether the message offers the button or only
// explains why there is none.
TEST(VersionOverviewMessages, FollowViewAndEditRights) {
    EXPECT_EQ(KitVersionOverview::message(true, true).title, QStringLiteral("Add a Section"));
    EXPECT_EQ(KitVersionOverview::message(true, true).buttonTitle, QStringLiteral("Add Section"));
    EXPECT_EQ(KitVersionOverview::message(true, false).message,
              QStringLiteral("You don't have permission to create anything"));
    EXPECT_EQ(KitVersionOverview::message(true, false).buttonTitle, std::nullopt);
    EXPECT_EQ(KitVersionOverview::message(false, true).title, QStringLiteral("Version deleted"));
}

TEST_F(KitPages, AddingASectionOpensIt) {
    // Takes away the draft's only active section before the kit is shown, which makes the kit page
    // open the version's overview instead of a section.
    logos->setTrashStatus(TrashStatus::deleted);
    showKit(editable);
    auto* overview = current<KitVersionOverview>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->messageView()->titleLabel()->text(), QStringLiteral("Add a Section"));
    // Answers the prompt for a name at once instead of opening a dialog, so addSection has run to
    // its end when it returns. That is why the new page can be checked without draining the queue.
    overview->setNamePrompt([](const std::function<void(const QString&)>& completion) { completion("Icons"); });
    const int before = pushes;
    overview->addSection();
    auto* opened = current<KitSectionPage>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->title(), QStringLiteral("Icons"));
    EXPECT_GT(pushes, before);
}

// Here the section comes from outside, as a sync would bring it, and not from the overview's own
// button. The overview has to notice it through the save and move on to it by itself.
TEST_F(KitPages, TheVersionOverviewHandsOverOnceToTheFirstSectionThatArrives) {
    logos->setTrashStatus(TrashStatus::deleted);
    showKit(editable);
    ASSERT_NE(current<KitVersionOverview>(), nullptr);
    section(draft, "SEC-NEW", 5, {{"name", text("Arrived")}});
    main().save();
    drainMainQueue();
    QCoreApplication::processEvents();
    ASSERT_NE(current<KitSectionPage>(), nullptr);
    EXPECT_EQ(current<KitSectionPage>()->title(), QStringLiteral("Arrived"));
    // Taken after the hand-over. If the overview went on reacting to new sections, the second
    // arrival would change the number of pages, and the user would be carried off from the section
    // being read.
    const std::size_t depth = kitPage.contentPageController()->pages().size();
    section(draft, "SEC-LATER", 6, {{"name", text("Later")}});
    main().save();
    drainMainQueue();
    QCoreApplication::processEvents();
    EXPECT_EQ(kitPage.contentPageController()->pages().size(), depth) << "only the first hands over";
}

// Recovered are items that have an asset but no section. Of the three made here only LOST
// qualifies: LOST-HEADING has no asset, and PLACED belongs to "Logos".
TEST_F(KitPages, RecoveredItemsListTheDraftsAssetsWithoutASectionAndHintEditorsOnly) {
    std::shared_ptr<Item> lost = item(draft, "LOST", {});
    lost->setAsset(main().insertNewObject<Asset>(Asset::entityName));
    item(draft, "LOST-HEADING", {{"type", text("heading")}});
    assetItem(logos, "PLACED", 0);
    main().save();
    KitOrphansController page;
    page.setPageDescription(KitPageDescription::draftPage(editable, KitPageDescription::kKitOrphans));
    page.resize(800, 600);
    page.show();
    page.restoreState();
    ASSERT_EQ(page.items().size(), 1U);
    EXPECT_EQ(page.items().front()->id(), "LOST");
    EXPECT_TRUE(page.messageBar()->isVisible());
    EXPECT_EQ(page.title(), QStringLiteral("Recovered Assets")) << "as the menus name it";
    const bool inspectorWasHidden = page.isInspectorHidden();  // a session-wide setting
    page.setInspectorHidden(false, false);
    EXPECT_EQ(page.messageBar()->geometry().right() + 1, page.inspector()->x()) << "the bar ends at the inspector";
    page.setInspectorHidden(true, false);
    EXPECT_EQ(page.messageBar()->width(), page.width());
    // Puts the setting back as it was found. It outlives this page, so tests that run later would
    // otherwise start with the inspector hidden.
    page.setInspectorHidden(inspectorWasHidden, false);

    const std::shared_ptr<ScopeKit> reader = kit(scope, "K1R", "view");
    main().save();
    // The same page object is given another kit, as when pages are reused: the state is saved
    // under the old description before the new one is set, then restored under the new one.
    page.saveState();
    page.setPageDescription(KitPageDescription::draftPage(reader, KitPageDescription::kKitOrphans));
    page.restoreState();
    EXPECT_FALSE(page.messageBar()->isVisible()) << "readers get no hint";
}

// Validating a menu item also writes its title. The count is worked out at that moment, so the
// command has to be validated again after the store changes, and with nothing to recover the title
// stays plain, without "(0)". The command stays available either way.
TEST_F(KitPages, TheRecoveredAssetsCommandCountsThemAndOpensTheirPage) {
    showKit(editable);
    MenuItem command(QStringLiteral("Recovered Assets"), MenuAction::recoveredAssets);
    ASSERT_TRUE(kitPage.validateMenuAction(MenuAction::recoveredAssets, command));
    EXPECT_EQ(command.text(), QStringLiteral("Recovered Assets"));

    std::shared_ptr<Item> lost = item(draft, "LOST", {});
    lost->setAsset(main().insertNewObject<Asset>(Asset::entityName));
    main().save();
    ASSERT_TRUE(kitPage.validateMenuAction(MenuAction::recoveredAssets, command));
    EXPECT_EQ(command.text(), QStringLiteral("Recovered Assets (1)"));
    kitPage.performMenuAction(MenuAction::recoveredAssets, command);
    auto* recovered = current<KitOrphansController>();
    ASSERT_NE(recovered, nullptr);
    ASSERT_EQ(recovered->items().size(), 1U);
    EXPECT_EQ(recovered->items().front()->id(), "LOST");
}

// Goes the whole way from clicks in the grid through the kit page's Copy command to the
// pasteboard. Validation comes before the action, as a menu would do it, and refuses while nothing
// is selected.
TEST_F(KitPages, RecoveredItemsCopyEveryItemSelected) {
    for (const char* id : {"LOST-1", "LOST-2"}) {
        item(draft, id, {})->setAsset(main().insertNewObject<Asset>(Asset::entityName));
    }
    showKit(editable);
    kitPage.goTo(SubNavPoint(KitNavPoint::orphanedItems()), false);
    auto* recovered = current<KitOrphansController>();
    ASSERT_NE(recovered, nullptr);
    ASSERT_EQ(recovered->items().size(), 2U);
    MenuItem copy(QStringLiteral("Copy"), MenuAction::copy);
    EXPECT_FALSE(kitPage.validateMenuAction(MenuAction::copy, copy)) << "nothing selected";
    FlowGridView* grid = recovered->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    // Control adds to the selection. A plain second click would replace it, and only LOST-2 would
    // be copied.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid->visualRect(grid->model()->index(1, 0)).center());
    ASSERT_TRUE(kitPage.validateMenuAction(MenuAction::copy, copy));
    kitPage.performMenuAction(MenuAction::copy, copy);
    std::vector<std::string> copied;
    for (const std::shared_ptr<Item>& pasted :
         pasteboardItems(QtPasteboard::general()).value_or(std::vector<std::shared_ptr<Item>>{})) {
        copied.push_back(pasted->id());
    }
    // Sorted because the test is about which items were copied, not about their order on the
    // pasteboard.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"LOST-1", "LOST-2"}));
}

// The handler collects whatever Qt logs while the view is set up and shown, so a picture lookup
// that complains is noticed even though the view looks right.
TEST(KitMessages, AMessageWithoutAPictureAsksForNone) {
    QStringList warnings;
    // A Qt message handler is a plain function pointer, so the lambda may not capture anything.
    // The static pointer is its way to the local list.
    static QStringList* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { seen->push_back(text); });
    KitMessageView view;
    view.resize(400, 300);
    view.configure({QString(), QStringLiteral("Nothing here"), QStringLiteral("Yet."), std::nullopt, std::nullopt});
    view.show();
    // The former handler is back before the checks, so later messages, also those from a failing
    // check, no longer go to the list, which ends with this test.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(view.cell().imageView()->isHidden());
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Nothing here"));
}

}  // namespace
}  // namespace plimo::app

// --- The kit page itself: sync status, banners, menus and commands.

namespace plimo::app {
namespace {

// One sequence, not separate cases: each step starts from the timer and banner the step before it
// left. Posting the notifications by hand takes the place of a real sync, so every status comes
// exactly when the test wants it.
TEST_F(KitPages, TheSyncStatusDrivesTheBarAndTheQuietResync) {
    showKit(editable);
    ASSERT_EQ(kitPage.version(), draft);
    struct Step {
        const char* name;
        std::optional<std::string> status;  // none: a notification without a status
        bool barRuns;
        QString label;
        bool timerSet;
        bool errorBanner;  // the "Sync error" banner above the column, until a sync succeeds
    };
    // After a good sync the timer is set, so the next "syncing" (the quiet re-sync)
    // keeps the bar closed; its error still says so, and drops the timer, so the bar
    // opens again.
    const Step steps[] = {
        {"syncing opens the bar", "syncing", true, "Updating", false, false},
        {"done closes it and sets the timer", "done", false, "Up to date", true, false},
        {"a sync under the timer stays quiet", "syncing", false, "Up to date", true, false},
        {"no status counts as done", std::nullopt, false, "Up to date", true, false},
        {"a quiet sync's error says so and drops the timer", "error", false, "Sync failed", false, true},
        {"so the next sync shows the bar", "syncing", true, "Updating", false, true},
        {"and its error says so, scheduling nothing", "error", false, "Sync failed", false, true},
    };
    // The notification's name carries the kit and the version number. This one is for version 0,
    // the draft, which is the version the page shows.
    const std::string name = SyncNotification::kitSyncStatus("K1", 0);
    // Where the kit's column of sections starts: the bar opening and closing above it
    // never moves it.
    const auto columnTop = [&] {
        // Delivers the pending layout requests of all widgets at once. Without it the column would
        // still report the position it had before the bar or the banner changed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the layouts follow the bar
        return kitPage.column()->mapTo(&kitPage, QPoint(0, 0)).y();
    };
    QCoreApplication::processEvents();  // the page as first laid out, before any status
    const int restingTop = columnTop();
    std::optional<int> topUnderTheBanner;  // where the error banner leaves the column
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::map<std::string, std::any> info;
        if (step.status) {
            info.emplace(std::string(SyncNotification::statusKey), *step.status);
        }
        NotificationCenter::defaultCenter().post(name, std::move(info));
        drainMainQueue();
        EXPECT_EQ(kitPage.loadingBar()->isRunning(), step.barRuns);
        EXPECT_EQ(kitPage.loadingBar()->label()->text(), step.label);
        EXPECT_EQ(kitPage.hasSyncTimer(), step.timerSet);
        // Half a second in frame steps lets the bar and the banner finish moving, so the column is
        // measured at rest. The bar, label and timer are checked before this, as they change at
        // once with the status.
        testClock().advanceInSteps(0.5, AnimationEngine::kFrameInterval);
        if (!step.errorBanner) {
            EXPECT_EQ(columnTop(), restingTop);
        } else if (!topUnderTheBanner) {
            topUnderTheBanner = columnTop();
            EXPECT_GT(*topUnderTheBanner, restingTop) << "the banner shows above the column";
        } else {
            EXPECT_EQ(columnTop(), *topUnderTheBanner);
        }
    }
    // The sync command stops the pending timer before it syncs.
    MenuItem sync(QString(), MenuAction::sync);
    ASSERT_TRUE(kitPage.validateMenuAction(MenuAction::sync, sync));
    kitPage.performMenuAction(MenuAction::sync, sync);
    EXPECT_FALSE(kitPage.hasSyncTimer());
    NotificationCenter::defaultCenter().post(name,
                                             {{std::string(SyncNotification::statusKey), std::string("syncing")}});
    drainMainQueue();
    EXPECT_TRUE(kitPage.loadingBar()->isRunning());
    EXPECT_FALSE(kitPage.validateMenuAction(MenuAction::sync, sync)) << "not while the bar runs";
}

// The two banners are independent. The legacy one depends on the version shown and the kit's
// recommended one, so it comes and goes between the cases. The sync error belongs to the kit, so
// its banner stays through all of them until the error is cleared.
TEST_F(KitPages, BannersFollowTheVersionAndTheSyncError) {
    section(released, "SEC-R", 0, {{"name", text("Old")}});
    editable->setSyncErrorCode(SyncError::Code::legacyLocalKit);
    showKit(editable);
    // Finds a banner's button by its object name. The toolbar may hold items of other kinds, which
    // the cast skips. Null means that the banner is not shown.
    const auto banner = [this](const QString& name) -> VQButton* {
        for (const std::shared_ptr<Toolbar::Item>& item : kitPage.navView()->notificationToolbar()->items) {
            auto* shown = dynamic_cast<BannerItem*>(item.get());
            if (shown != nullptr && shown->button()->objectName() == name) {
                return shown->button();
            }
        }
        return nullptr;
    };
    struct Case {
        const char* name;
        std::int64_t useVersion;
        std::shared_ptr<KitVersion> shown;
        bool legacy;
    };
    // The recommended version is compared by number. Release 3 with 0 recommended is legacy,
    // release 3 with 3 recommended is not, and the draft is not even when it differs from the
    // recommended 3.
    const Case cases[] = {
        {"the shared draft never", 3, draft, false},
        {"a release other than the recommended one", 0, released, true},
        {"the recommended release", 3, released, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editable->setUseVersion(c.useVersion);
        kitPage.goTo(SubNavPoint(KitNavPoint::version(c.shown)), false);
        // The recommended version was changed without a save, so the page is told directly to look
        // again.
        kitPage.updateBanners();
        ASSERT_EQ(kitPage.version(), c.shown);
        EXPECT_EQ(banner(QStringLiteral("legacyVersionBanner")) != nullptr, c.legacy);
        if (VQButton* legacy = banner(QStringLiteral("legacyVersionBanner"))) {
            EXPECT_FALSE(legacy->isEnabled()) << "it informs only";
        }
        EXPECT_NE(banner(QStringLiteral("syncErrorBanner")), nullptr);
    }
    kitPage.clearLegacyLocalKitError();
    EXPECT_EQ(banner(QStringLiteral("syncErrorBanner")), nullptr);
    EXPECT_TRUE(draft->hasUpdates()) << "the draft goes to the cloud";
}

// K2 to K4 are in the same space as K1, each with other rights, to test the list of kits a section
// can move to. Only K2 remains: K1 is the section's own kit, and K3 and K4 lack edit_content.
TEST_F(KitPages, TheSectionMenuOffersEditsOnlyOnAnEditableDraft) {
    const std::shared_ptr<Section> old = section(released, "SEC-R", 0, {{"name", text("Old")}});
    kit(scope, "K2", "view,edit_content", {{"name", text("Icons")}});
    kit(scope, "K3", "view", {{"name", text("Photos")}});
    const std::shared_ptr<ScopeKit> reader = kit(scope, "K4", "view", {{"name", text("Read only")}});
    const std::shared_ptr<KitVersion> readerDraft = version("K4", 0, "S1");
    const std::shared_ptr<Section> readable = section(readerDraft, "SEC-4", 0, {{"name", text("Read")}});
    // Separators are skipped, so the lists compare the commands alone. A submenu counts by the
    // title of its own entry.
    const auto titles = [](const QMenu& menu) {
        QStringList shown;
        for (const QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                shown << action->text();
            }
        }
        return shown;
    };
    const QStringList readOnly{"Open in Browser", "Copy Share Link"};

    showKit(editable);
    std::unique_ptr<QMenu> menu = kitPage.makeSectionMenu(logos);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu),
              (QStringList{"Open in Browser", "Copy Share Link", "Rename Section", "Move to Kit", "Delete Section"}));
    auto* kits = menu->findChild<QMenu*>(QStringLiteral("moveToKitMenu"));
    ASSERT_NE(kits, nullptr);
    EXPECT_EQ(titles(*kits), QStringList{"Icons"}) << "the space's other kits the user may edit";

    kitPage.goTo(SubNavPoint(KitNavPoint::version(released)), false);
    EXPECT_EQ(titles(*kitPage.makeSectionMenu(old)), readOnly) << "a release";
    MenuItem create(QString(), MenuAction::createSection);
    // The command counts as available in a release too, so the refusal has to come from the action
    // itself: the release keeps the single section it had.
    ASSERT_TRUE(kitPage.validateMenuAction(MenuAction::createSection, create));
    kitPage.performMenuAction(MenuAction::createSection, create);
    EXPECT_EQ(released->activeSections().size(), 1U) << "nothing is made in a release";

    kitPage.saveState();
    showKit(reader);
    EXPECT_EQ(titles(*kitPage.makeSectionMenu(readable)), readOnly) << "without edit_content";
    EXPECT_EQ(kitPage.column()->insertHeader(), nullptr);
}

// Opening and copying must give the same address, so the link copied is compared with the page
// that was opened instead of with a fixed text.
TEST_F(KitPages, TheSectionMenuOpensAndCopiesTheSectionsPage) {
    showKit(editable);
    const test::RecordingBrowser browser;
    std::unique_ptr<QMenu> menu = kitPage.makeSectionMenu(logos);
    // The first two entries, "Open in Browser" and "Copy Share Link", are taken by position.
    // Positions in actions() count separators as well, so an entry or a separator put before them
    // would shift both.
    menu->actions().at(0)->trigger();
    ASSERT_EQ(browser.opened().size(), 1U);
    EXPECT_NE(browser.opened().front().find("SEC-1"), std::string::npos) << browser.opened().front();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), browser.opened().front());
}

// The alert is looked up by object name among the kit page's children. None found means that no
// question was asked, and the unchanged status shows that the section was not simply deleted
// without one.
TEST_F(KitPages, DeletingASectionAsksFirstAndOnlyOnTheDraft) {
    const std::shared_ptr<Section> old = section(released, "SEC-R", 0, {{"name", text("Old")}});
    showKit(editable);
    kitPage.confirmDeleteSection(old);
    EXPECT_EQ(kitPage.findChild<AlertController*>(QStringLiteral("deleteSectionAlert")), nullptr)
        << "a section of a release is never deleted";
    EXPECT_EQ(old->status(), "active");
}

// Each release takes 40 pixels, with room for at least one row and a limit of 300. Seven releases
// give 7 * 40 = 280, eight would give 320 and are cut to 300, and none at all still gives 40.
TEST(KitVersionMenuHeights, FollowTheReleasesUpTo300) {
    struct Case {
        std::size_t releases;
        int height;
    };
    for (const Case& c : {Case{0, 40}, Case{1, 40}, Case{7, 280}, Case{8, 300}, Case{20, 300}}) {
        EXPECT_EQ(KitVersionMenu::initialListHeight(c.releases), c.height) << c.releases;
    }
    EXPECT_EQ(QString::fromStdString(KitVersionMenu::versioningMessage().text()).size(), 78 + 302)
        << "the first paragraph and the bullets";
}

// The checkmark and the word "recommended" have different sources: the first marks the version
// handed to the menu, the second the one set by setUseVersion. Here both are release 3. Two rows
// are well below the height limit, so the list does not scroll.
TEST_F(KitPages, TheVersionMenuListsTheReleasesNewestFirst) {
    editable->setUseVersion(3);
    const std::shared_ptr<KitVersion> fourth = version("K1", 4, "S1", {{"versionIdentifier", text("4.0")}});
    KitVersionMenu menu(editable, released, nullptr);
    ASSERT_EQ(menu.versionCells().size(), 2U);
    EXPECT_EQ(menu.versionCells()[0]->label()->text(), QStringLiteral("4.0"));
    EXPECT_EQ(menu.versionCells()[1]->label()->text(), QStringLiteral("3.0 (recommended)"));
    EXPECT_EQ(menu.versionCells()[1]->imageName(), QStringLiteral("checkmark"));
    EXPECT_EQ(menu.versionCells()[0]->imageName(), QStringLiteral("version"));
    EXPECT_EQ(menu.draftCell(), nullptr) << "a draft this user may not see (a release is in use)";
    EXPECT_EQ(menu.explanationLabel(), nullptr) << "releases exist";
    EXPECT_FALSE(menu.scrolls());
}

TEST_F(KitPages, TheVersionMenuExplainsVersionsToEditorsOnly) {
    // Deleting the only release leaves the editor's menu with the draft alone, the case in which
    // the explanation of versions is offered.
    released->setStatus("deleted");
    const std::shared_ptr<ScopeKit> reader = kit(scope, "K5", "view", {{"name", text("Read")}});
    version("K5", 0, "S1");
    KitVersionMenu editor(editable, draft, nullptr);
    EXPECT_TRUE(editor.versionCells().empty());
    ASSERT_NE(editor.explanationLabel(), nullptr);
    EXPECT_EQ(editor.explanationLabel()->height(), KitVersionMenu::kExplanationRowHeight);
    ASSERT_NE(editor.draftCell(), nullptr);
    EXPECT_EQ(editor.draftCell()->imageName(), QStringLiteral("checkmark"));
    // The menu is never shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the button would appear if the menu did, which tells a hidden button from one whose
    // window is merely closed.
    EXPECT_TRUE(editor.draftCell()->button()->isVisibleTo(&editor)) << "\"Create version\"";
    const test::RecordingBrowser browser;
    QTest::mouseClick(editor.draftCell()->button(), Qt::LeftButton);
    EXPECT_EQ(browser.opened().size(), 1U) << "the release page";
    KitVersionMenu member(reader, nullptr, nullptr);
    EXPECT_EQ(member.explanationLabel(), nullptr);
    ASSERT_NE(member.draftCell(), nullptr);
    EXPECT_FALSE(member.draftCell()->button()->isVisibleTo(&member));
}

// Versions 4 to 11 are eight releases and release 3 is the ninth. At 40 pixels each they would
// need 360, more than the list may take.
TEST_F(KitPages, AVersionMenuOfNineReleasesScrolls) {
    for (int number = 4; number <= 11; ++number) {
        version("K1", number, "S1");
    }
    KitVersionMenu menu(editable, draft, nullptr);
    ASSERT_EQ(menu.versionCells().size(), 9U);
    EXPECT_EQ(menu.listHeight(), KitVersionMenu::kMaximumHeight);
    EXPECT_TRUE(menu.scrolls());
}

}  // namespace
}  // namespace plimo::app

namespace plimo::app {
namespace {

TEST_F(KitPages, ARevokedKitShowsItsOverviewAndAnEmptyNavigator) {
    showKit(editable);
    // Makes sure that the navigator had something to lose. Without this the check for an empty
    // column at the end would also pass if it had never been filled.
    ASSERT_FALSE(kitPage.column()->sectionHeaders().empty());
    // Revoked and deleted at once: the revocation is what the page says.
    editable->setAccessStatus("revoked");
    editable->setStatus("deleted");
    main().save();
    drainMainQueue();
    EXPECT_EQ(kitPage.displayState(), KitDisplayState::accessRevoked);
    EXPECT_NE(current<KitOverviewPage>(), nullptr);
    EXPECT_TRUE(kitPage.column()->sectionHeaders().empty());
    EXPECT_EQ(kitPage.column()->insertHeader(), nullptr);
}

// The kit page loses the right at once while the section page keeps its mode, so the two may
// disagree for a time. Code that runs in edit mode cannot take canEdit() for granted.
TEST_F(KitPages, LosingEditRightsOutsideADashboardLeavesEditModeAlone) {
    showKit(editable);
    auto* page = current<KitSectionPage>();
    ASSERT_NE(page, nullptr);
    page->enterEditMode();
    editable->setPermissions("view");
    main().save();
    drainMainQueue();
    EXPECT_FALSE(kitPage.canEdit());
    EXPECT_TRUE(page->isEditing()) << "no dashboard to ask in: the page stays in edit mode";
    // Left by hand, since nothing else ends the mode here and the sync queue is suspended as long
    // as it lasts.
    page->exitEditMode();
}

// Calls the column as it is called when the user finishes typing. The name is trimmed before it is
// stored, so a name of blanks becomes empty in the store, and the placeholder is added only for
// display.
TEST_F(KitPages, ASectionNameIsTrimmedAndCutToTheLongestAllowed) {
    showKit(editable);
    KitNavigatorSectionHeader* header = kitPage.column()->header(*logos);
    ASSERT_NE(header, nullptr);
    struct Case {
        QString typed;
        std::string stored;
    };
    // The 120 letters have to be more than the limit for the cut to show. If
    // Config::kMaxNameLength is ever raised above 120, this input must grow with it.
    const Case cases[] = {
        {QStringLiteral("  Brand marks \n"), "Brand marks"},
        {QString(120, QLatin1Char('x')), std::string(Config::kMaxNameLength, 'x')},
        {QStringLiteral("   "), ""},
    };
    for (const Case& c : cases) {
        kitPage.column()->sectionHeaderDidEndEditing(*header, c.typed);
        EXPECT_EQ(logos->name(), c.stored);
    }
    EXPECT_EQ(logos->displayName(), "Untitled Section") << "an empty name shows the placeholder";
    const int before = pushes;
    // The last case left the stored name empty, and a single blank trims to the same empty name.
    // The comparison is therefore with the trimmed text, not with what was typed.
    kitPage.column()->sectionHeaderDidEndEditing(*header, QStringLiteral(" "));
    EXPECT_EQ(pushes, before) << "the same name pushes nothing";
}

}  // namespace
}  // namespace plimo::app
