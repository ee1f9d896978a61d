// The destination picker in a pop-up menu over a shown window: where it opens, the
// tinted row of the current choice, the back button's two icons, empty states,
// per-page search texts, the owner's say over going deeper, and "Create Space".
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Panels/PanelListModel.hpp"
#include "PlimoApp/UI/Panels/PickerController.hpp"
#include "tests/PlimoApp/Panels/PanelsDashboardFixture.hpp"

namespace plimo::app {
namespace {

// An owner that opens spaces, stops at kits when told to, and records the choices.
class PickerOwner : public QObject, public PickerControllerDelegate {
public:
    // The answer given for kits; the test turns it to false to hold the picker on the kit page.
    bool openKits = true;
    // One entry for each question or choice, in order, with its kind in front, such as "kit
    // Brand". A refused kit is recorded too.
    std::vector<std::string> chosen;

    bool pickerShouldOpenScope(PickerController&, const std::shared_ptr<Scope>& scope) override {
        chosen.push_back("space " + scope->name());
        return true;
    }
    // Records before answering, so a refusal still leaves its trace in the list.
    bool pickerShouldOpenKit(PickerController&, const std::shared_ptr<ScopeKit>& kit) override {
        chosen.push_back("kit " + kit->name());
        return openKits;
    }
    // A section is the last level: the owner is told of the choice and has no say to return.
    void pickerDidSelectSection(PickerController&, const std::shared_ptr<Section>& section) override {
        chosen.push_back("section " + section->name());
    }
};

// Opens pickers in a real menu and takes the menu down before the window under it. Animations run
// on the test clock, so after each step that opens, closes or changes a page the tests advance it
// before looking.
class PickerFlow : public testing::PanelsDashboardFixture {
protected:
    // Opens the picker on `selected` in a menu under a button of a shown window.
    PickerController* openPicker(std::optional<CatalogContainer> selected) {
        // A test that called open() has the dashboard's window, and the picker then hangs there.
        // Otherwise a bare window with one button is made on the first call and used again by
        // later ones.
        if (!window_) {
            host_ = std::make_unique<QMainWindow>();
            host_->resize(800, 600);
            source_ = new QPushButton(QStringLiteral("Choose"), host_.get());
            source_->setGeometry(20, 20, 100, 30);
            host_->show();
        }
        QWidget& window = window_ ? static_cast<QWidget&>(*window_) : *host_;
        QWidget* source = window_ ? static_cast<QWidget*>(window_->centralWidget()) : source_;
        auto* picker = new PickerController(std::move(selected));
        // The owner is a member of the fixture, so it outlives the menu, which the destructor
        // takes down first.
        picker->setPickerDelegate(&owner);
        menu_ = new MenuController(picker);
        menu_->present(source, &window);
        testing::advancePanelsClock(1);
        return picker;
    }
    // The order matters: the menu is torn down, the clock runs out its animations, the posted
    // deletions are carried out, and only then does the window it was shown in go.
    ~PickerFlow() override {
        if (menu_) {
            menu_->tearDown();
        }
        testing::advancePanelsClock(1);
        // Objects released with deleteLater wait for an event loop, and none runs here, so their
        // deletion is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host_.reset();
    }

    static std::vector<std::string> titles(const PickerPage& page) {
        std::vector<std::string> shown;
        for (const QString& title : page.shownTitles()) {
            shown.push_back(title.toStdString());
        }
        return shown;
    }
    // One entry per row in the model's order, true where the row is tinted as the current choice,
    // to be read side by side with titles().
    static std::vector<bool> marks(const PickerPage& page) {
        std::vector<bool> marked;
        for (const PanelRow& row : page.model()->rows()) {
            marked.push_back(row.marked);
        }
        return marked;
    }

    PickerOwner owner;
    std::unique_ptr<QMainWindow> host_;
    // Owned by host_ as its child, and so gone with it.
    QPushButton* source_ = nullptr;
    // Becomes null when the menu is deleted. It follows only the menu opened last.
    QPointer<MenuController> menu_;
};

TEST_F(PickerFlow, OpenedOnAKitShowsItsSpaceAndBacksOutToClose) {
    const auto alpha = space("a", "create_kit");
    const auto beta = space("b", "create_kit");
    editableKit(beta, "k1", "Brand");
    const auto icons = editableKit(beta, "k2", "Icons");
    alpha->setName("Alpha");
    beta->setName("Beta");
    // Given a kit, the picker starts one level down, on the kits of that kit's space, instead of
    // on the list of spaces.
    PickerController* picker = openPicker(CatalogContainer{icons});
    ASSERT_NE(picker->currentPage(), nullptr);
    EXPECT_EQ(picker->currentPage()->kind(), PickerPage::Kind::kits);
    EXPECT_EQ(picker->currentPage()->titleLabel()->text(), "Beta");
    EXPECT_EQ(titles(*picker->currentPage()), (std::vector<std::string>{"Brand", "Icons"}));
    EXPECT_EQ(marks(*picker->currentPage()), (std::vector<bool>{false, true}));
    // The arrow shows that a page lies behind this one; on the list of spaces the same button
    // turns into a close icon.
    EXPECT_EQ(picker->backButton()->icon(), VQIconType::angleLeft);

    QTest::mouseClick(picker->backButton(), Qt::LeftButton);
    testing::advancePanelsClock(1);
    ASSERT_EQ(picker->currentPage()->kind(), PickerPage::Kind::scopes);
    EXPECT_EQ(picker->currentPage()->titleLabel()->text(), "Choose a space");
    EXPECT_EQ(titles(*picker->currentPage()), (std::vector<std::string>{"Alpha", "Beta"}));
    // The mark follows the choice upwards: Icons lies in Beta, so Beta's row is tinted here.
    EXPECT_EQ(marks(*picker->currentPage()), (std::vector<bool>{false, true}));
    EXPECT_EQ(picker->backButton()->icon(), VQIconType::close);

    QTest::mouseClick(picker->backButton(), Qt::LeftButton);
    testing::advancePanelsClock(1);
    // The menu may already be deleted or still wait for that, and both count as closed.
    EXPECT_TRUE(menu_.isNull() || menu_->isTornDown());
}

TEST_F(PickerFlow, EmptyStatesOfEachPage) {
    // No space has been made yet, so the first page has nothing to list.
    PickerController* picker = openPicker(std::nullopt);
    PickerPage* spaces = picker->currentPage();
    ASSERT_NE(spaces, nullptr);
    EXPECT_EQ(picker->backButton()->icon(), VQIconType::close);
    EXPECT_TRUE(spaces->isFullListEmpty());
    EXPECT_EQ(spaces->emptyState()->titleLabel()->text(), "No Spaces");
    EXPECT_EQ(spaces->emptyState()->primaryButton()->title(), "Create Space");
    EXPECT_FALSE(spaces->emptyState()->primaryButton()->isHidden());

    const auto viewer = space("v", "");
    viewer->setName("Viewer");
    editableKit(viewer, "k1", "Read Only", "view");
    // Made with kit() alone, without the version that editableKit adds, so it has no draft and its
    // section page will be empty.
    const auto bare = kit(viewer, "k2", "edit_content", {{"name", Value(std::string("No Draft"))}});
    // The page was filled while the store was empty; it has to read the list again before row 0
    // exists.
    spaces->restoreState();
    spaces->chooseRow(0);
    testing::advancePanelsClock(1);
    PickerPage* kits = picker->currentPage();
    ASSERT_EQ(kits->kind(), PickerPage::Kind::kits);
    // "Read Only" grants only "view" and is left out, which makes "No Draft" row 0.
    EXPECT_EQ(titles(*kits), std::vector<std::string>{"No Draft"});
    kits->chooseRow(0);
    testing::advancePanelsClock(1);
    PickerPage* sections = picker->currentPage();
    ASSERT_EQ(sections->kind(), PickerPage::Kind::sections);
    EXPECT_EQ(sections->emptyState()->titleLabel()->text(), "No sections");
    EXPECT_EQ(sections->titleLabel()->text(), "");
    // The owner was asked once at each level, first for the space and then for the kit.
    EXPECT_EQ(owner.chosen, (std::vector<std::string>{"space Viewer", "kit No Draft"}));

    // The space has a kit, but none the user may edit, so the list is empty and the message speaks
    // of permission.
    const auto locked = space("l", "");
    editableKit(locked, "k3", "Locked", "view");
    PickerController* other = openPicker(CatalogContainer{locked});
    EXPECT_EQ(other->currentPage()->emptyState()->titleLabel()->text(), "No Kits");
    EXPECT_EQ(other->currentPage()->emptyState()->messageLabel()->text(),
              "You don't have permission to add any assets.");
}

TEST_F(PickerFlow, SearchFiltersEachPageAndComesBackWithIt) {
    const auto studio = space("s", "create_kit");
    studio->setName("Studio");
    const auto other = space("o", "create_kit");
    other->setName("Other");
    editableKit(studio, "k1", "Brand");
    editableKit(studio, "k2", "Icons");
    PickerController* picker = openPicker(std::nullopt);
    VQTextField* field = picker->searchField()->textField();

    // Blanks alone count as no search, so both spaces stay. They come sorted by name: Studio was
    // made first but is listed second.
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(titles(*picker->currentPage()), (std::vector<std::string>{"Other", "Studio"}));
    field->clear();
    QTest::keyClicks(field, QStringLiteral("zz"));
    EXPECT_EQ(picker->currentPage()->model()->rowCount(), 0);
    // The empty state is for a list that has nothing at all; a search without a match shows no
    // rows and leaves it hidden.
    EXPECT_TRUE(picker->currentPage()->emptyState()->isHidden());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("stu"));
    // Case does not matter: "stu" finds "Studio".
    EXPECT_EQ(titles(*picker->currentPage()), std::vector<std::string>{"Studio"});

    // Return chooses the first row; the kit page starts with its own, empty, search.
    QTest::keyClick(field, Qt::Key_Return);
    testing::advancePanelsClock(1);
    ASSERT_EQ(picker->currentPage()->kind(), PickerPage::Kind::kits);
    EXPECT_EQ(picker->searchField()->text(), "");
    // The same field serves every page. Only its text is swapped, so the pointer taken at the
    // start still works here.
    QTest::keyClicks(field, QStringLiteral("ic"));
    EXPECT_EQ(titles(*picker->currentPage()), std::vector<std::string>{"Icons"});

    picker->backButtonSelected();
    testing::advancePanelsClock(1);
    // Going back brings the page's own search text with it, and the list is still filtered by it,
    // not by the "ic" typed on the kit page.
    EXPECT_EQ(picker->searchField()->text(), "stu");
    EXPECT_EQ(titles(*picker->currentPage()), std::vector<std::string>{"Studio"});
}

TEST_F(PickerFlow, OwnerStopsAtTheKit) {
    const auto studio = space("s", "create_kit");
    const auto brand = editableKit(studio, "k1", "Brand");
    // Gives the draft one section, so that the page behind the kit has a row to choose.
    section(brand->draft(), "g1", 0, {{"name", Value(std::string("Logos"))}});
    owner.openKits = false;
    PickerController* picker = openPicker(CatalogContainer{studio});
    picker->currentPage()->chooseRow(0);
    testing::advancePanelsClock(1);
    // The owner said no, so the choice leaves the picker where it was.
    EXPECT_EQ(picker->currentPage()->kind(), PickerPage::Kind::kits);
    owner.openKits = true;
    picker->currentPage()->chooseRow(0);
    testing::advancePanelsClock(1);
    ASSERT_EQ(picker->currentPage()->kind(), PickerPage::Kind::sections);
    picker->currentPage()->chooseRow(0);
    picker->currentPage()->chooseRow(5);  // outside the list: ignored
    // "kit Brand" stands twice, once refused and once allowed. No space is listed because the
    // picker opened inside Studio, and row 5 added nothing.
    EXPECT_EQ(owner.chosen, (std::vector<std::string>{"kit Brand", "kit Brand", "section Logos"}));
}

TEST_F(PickerFlow, CreateSpaceMovesTheDashboardAndKeepsThePicker) {
    const auto studio = space("s", "create_kit");
    // Builds the dashboard window, which openPicker then uses in place of the bare one.
    open();
    // The dashboard shows the space's home; the picker no longer lists it.
    studio->setAccessStatus("revoked");
    PickerController* picker = openPicker(std::nullopt);
    ASSERT_TRUE(picker->currentPage()->isFullListEmpty());
    QTest::mouseClick(picker->currentPage()->emptyState()->primaryButton(), Qt::LeftButton);
    Page* page = dashboard_->pageController()->currentPage();
    // Stays null when there is no page or when it is of another kind, so the check below covers
    // both before the pointer is used.
    const auto* description =
        page != nullptr ? dynamic_cast<const DashboardPageDescription*>(page->pageDescription().get()) : nullptr;
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->navPoint().kind(), NavPoint::Kind::createScope);
    ASSERT_FALSE(menu_.isNull());
    // The dashboard moves on behind the menu, and the menu with the picker must survive that.
    EXPECT_FALSE(menu_->isTornDown());
}

}  // namespace
}  // namespace plimo::app
