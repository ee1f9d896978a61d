// Drags in a kit's navigator, through drag events sent to the column: a section's
// header dragged before another renumbers the sections (the insertion bar marks
// the place; before itself or the next one nothing moves), headers are shaded while
// a drop would land on them, our items are moved or, with Alt, copied (asking
// duplicate or reference only when references are possible), items are refused on
// the section shown, and a released version offers nothing. Also the wording of the
// duplicate-or-reference question.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/ItemPasteboardItem.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DuplicateOrReferencePrompt.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Sends hand-made drag events to the column's content widget and checks both what the column shows
// and what changes in the models. The fixture stores a draft with sections A to D; a test adds the
// items it needs, shows the kit, and takes its points from centreOf. moveTo and dropAt play the
// drag, while dragHeader obtains the data of a header drag by taking over the header's startDrag
// hook. Points are valid for the current layout, so layOut has to run after the rows change and
// before a point is taken.
Value navigatorText(const char* value) { return Value(std::string(value)); }

class NavigatorDrops : public test::SpaceKitFixture {
protected:
    NavigatorDrops() {
        Config::setup(Config(Config::Service::production(),
                             {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                             "com.plimoapp.Plimo"));
        scope = space("S1");
        editable = kit(scope, "K1", "view,edit,edit_content", {{"name", navigatorText("Brand")}});
        draft = version("K1", 0, "S1");
        for (const char* name : {"A", "B", "C", "D"}) {
            // The size is read before the push, so A to D get display orders 0 to 3, equal to
            // their indexes in the vector.
            sections.push_back(section(draft, std::string("SEC-") + name, static_cast<double>(sections.size()),
                                       {{"name", navigatorText(name)}}));
        }
        session->setPushHandler([this](Session&) { ++pushes; });
    }

    // Call this after the test's items are made, since it saves and then loads the page. It waits
    // for exactly four headers, so it suits the draft and not a version with another number of
    // sections.
    void showKit() {
        main().save();
        drainMainQueue();
        kitPage.setPageDescription(DashboardPageDescription::make(NavPoint::kit(editable)));
        kitPage.resize(1000, 700);
        kitPage.show();
        kitPage.restoreState();
        ASSERT_TRUE(testing::waitRunningDueTimers([&] { return column().sectionHeaders().size() == 4; }, 10'000));
        layOut();
    }

    KitNavigatorColumn& column() { return *kitPage.column(); }

    // With a null `placed` the item stays outside any section. Otherwise the section and its ID
    // are set together so that the two agree.
    std::shared_ptr<Item> assetItem(const std::shared_ptr<KitVersion>& in, const std::shared_ptr<Section>& placed,
                                    const std::string& id) {
        std::shared_ptr<Item> made = item(in, id, {});
        if (placed) {
            made->setSection(placed);
            made->setSectionID(placed->id());
        }
        made->setAsset(main().insertNewObject<Asset>(Asset::entityName));
        main().save();
        return made;
    }

    static std::unique_ptr<QMimeData> itemData(const std::shared_ptr<Item>& dragged) {
        return std::make_unique<PasteboardMimeData>(
            std::vector<PasteboardItem>{PasteboardItem::promising(ItemPasteboardItem::make(dragged))});
    }

    // Indexes 0 to 3 are the sections and 4 is the insert header below them.
    QPoint centreOf(int index) { return column().sectionFrame(index).center(); }

    // A drag over the column at `point`: the action it would take.
    // (Qt hands moves and drops to the widget that took the drag's entry.)
    Qt::DropAction moveTo(const QMimeData& data, const QPoint& point, Qt::KeyboardModifiers modifiers = {}) {
        // Copy and move are both offered, so the action that comes back is the column's choice and
        // not forced by the event.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(column().content(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(column().content(), &move);
        // A drop event starts out with an action of its own, so dropAction() means something here
        // only once the move was accepted.
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }

    // The move goes first, with the same modifiers, so the column has seen the drag enter before
    // the drop arrives.
    bool dropAt(const QMimeData& data, const QPoint& point, Qt::KeyboardModifiers modifiers = {}) {
        moveTo(data, point, modifiers);
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(column().content(), &drop);
        return drop.isAccepted();
    }

    // Drags the header of the section at `from` as a user would; `during` runs
    // while the drag is under way, with what it carries.
    void dragHeader(int from, const std::function<void(const QMimeData&)>& during) {
        KitNavigatorSectionHeader* header = column().sectionHeaders().at(static_cast<std::size_t>(from));
        bool started = false;
        // Taking over the hook keeps a real, blocking drag from starting. The data is owned by
        // this call and dies when it returns, so `during` must do all its moves and drops before
        // then.
        header->startDrag = [&](std::unique_ptr<QMimeData> data) {
            started = true;
            during(*data);
        };
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(20, 10));
        // The pointer travels 10 pixels down from the press. A move changes no button, hence
        // NoButton, but the left one must be reported as held for this to count as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), header->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header, &move);
        // Without this check a drag that never began would skip all the expectations inside
        // `during` and the test would still pass.
        ASSERT_TRUE(started);
    }

    // Read from the section models and keyed by name, so the result doesn't depend on the order of
    // the rows.
    std::map<std::string, double> orders() {
        std::map<std::string, double> shown;
        for (const std::shared_ptr<Section>& section : sections) {
            shown[section->name()] = section->displayOrder();
        }
        return shown;
    }

    // Puts A to D back to 0 to 3 between cases. The column holds its own fetched rows, so it is
    // refetched and reloaded after the save; otherwise an index could point at the row of the
    // previous case.
    void resetOrders() {
        for (std::size_t index = 0; index < sections.size(); ++index) {
            sections[index]->setDisplayOrder(static_cast<double>(index));
        }
        main().save();
        column().model().refetch();
        column().reload();
        layOut();
    }

    // The rows take their places as they would before the user could point at them.
    void layOut() {
        // Pending events run first, as they may still change the rows; activating the layout then
        // places them at once instead of on a later event.
        QCoreApplication::processEvents();
        column().content()->layout()->activate();
    }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> editable;
    std::shared_ptr<KitVersion> draft;
    std::vector<std::shared_ptr<Section>> sections;
    int pushes = 0;
    // Declared last, so the page is destroyed before the models it shows.
    KitController kitPage;
};

TEST_F(NavigatorDrops, ASectionDraggedBeforeAnotherRenumbersFromThere) {
    showKit();
    struct Case {
        const char* name;
        int from;
        int before;  // 4: the insert header
        std::map<std::string, double> orders;
    };
    // The dragged section takes the target's number and the sections from the target on move up by
    // one. For A before C, A becomes 2, C 3 and D 4, while B keeps 1 and nothing fills 0. On the
    // insert header no section follows, so B just becomes 4.
    const Case cases[] = {
        {"first before the third", 0, 2, {{"A", 2}, {"B", 1}, {"C", 3}, {"D", 4}}},
        {"last before the second", 3, 1, {{"A", 0}, {"B", 2}, {"C", 3}, {"D", 1}}},
        {"onto the insert header", 1, 4, {{"A", 0}, {"B", 4}, {"C", 2}, {"D", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetOrders();
        // Taken after the reset, so that a push during the reset doesn't pass for the one the drop
        // must cause.
        const int pushed = pushes;
        dragHeader(c.from, [&](const QMimeData& data) {
            ASSERT_TRUE(kitPage.reorderSource().has_value());
            EXPECT_EQ(moveTo(data, centreOf(c.before)), Qt::MoveAction);
            ASSERT_NE(column().insertionBar(), nullptr);
            EXPECT_TRUE(column().insertionBar()->isVisible());
            // The bar is 2 pixels high, starts at the top edge of the target row and is inset by 8
            // on both sides, hence the width less 16.
            EXPECT_EQ(column().insertionBar()->geometry(),
                      QRect(8, column().sectionFrame(c.before).top(), column().width() - 16, 2));
            EXPECT_TRUE(dropAt(data, centreOf(c.before)));
        });
        EXPECT_EQ(orders(), c.orders);
        EXPECT_FALSE(kitPage.reorderSource().has_value()) << "the drag ended";
        EXPECT_FALSE(column().insertionBar()->isVisible());
        // The new numbers are there as soon as the drop returns, but the push may come later, so
        // it is waited for.
        EXPECT_TRUE(testing::waitRunningDueTimers([&] { return pushes > pushed; }, 10'000));
    }
}

TEST_F(NavigatorDrops, NoBarAndNoMoveOverTheSectionItselfOrTheNextOne) {
    showKit();
    // B is dragged from index 1. Index 1 is B itself, and placing it before C at index 2 would
    // leave it where it already is.
    for (const int over : {1, 2}) {
        SCOPED_TRACE(over);
        resetOrders();
        dragHeader(1, [&](const QMimeData& data) {
            EXPECT_EQ(moveTo(data, centreOf(over)), Qt::IgnoreAction);
            // The bar may not have been created yet, or may exist but be hidden; both mean that no
            // place is marked.
            EXPECT_TRUE(column().insertionBar() == nullptr || !column().insertionBar()->isVisible());
            EXPECT_FALSE(dropAt(data, centreOf(over)));
        });
        EXPECT_EQ(orders(), (std::map<std::string, double>{{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}}));
    }
}

TEST_F(NavigatorDrops, ItemsShadeTheHeaderUnderThePointerAndMoveIntoItsSection) {
    const std::shared_ptr<Item> dragged = assetItem(draft, sections[0], "ITEM-A");
    showKit();
    // The selected section decides which header refuses the items, so it is set before any drag.
    column().setSelectedSection(sections[0]);
    layOut();
    const std::unique_ptr<QMimeData> data = itemData(dragged);
    // The action reported is a copy even without Alt, although the drop below moves the item. The
    // action alone doesn't tell the two apart.
    EXPECT_EQ(moveTo(*data, centreOf(1)), Qt::CopyAction);
    EXPECT_TRUE(column().headerAt(1)->isDropTarget());
    EXPECT_EQ(moveTo(*data, centreOf(2)), Qt::CopyAction);
    EXPECT_FALSE(column().headerAt(1)->isDropTarget()) << "the shading follows the pointer";
    EXPECT_TRUE(column().headerAt(2)->isDropTarget());
    EXPECT_EQ(moveTo(*data, centreOf(4)), Qt::IgnoreAction) << "the insert header takes no drops";
    EXPECT_FALSE(column().headerAt(2)->isDropTarget());
    // The insert header has just cleared the shading, so it is set again to give the leave event
    // something to clear.
    moveTo(*data, centreOf(2));
    QDragLeaveEvent leave;
    QApplication::sendEvent(column().content(), &leave);
    EXPECT_FALSE(column().headerAt(2)->isDropTarget()) << "leaving clears the shading";

    EXPECT_FALSE(dropAt(*data, centreOf(0))) << "the section shown refuses its own items";
    EXPECT_EQ(dragged->section(), sections[0]);
    EXPECT_TRUE(dropAt(*data, centreOf(2)));
    EXPECT_EQ(dragged->section(), sections[2]);
    // The page's record of the section under the drag must be empty again once the drop is done.
    EXPECT_EQ(kitPage.dropSection(), std::nullopt);
}

// The two items differ in where they come from: one lies in the draft being shown, the other in a
// released version of the same kit. The first leads to the question, the second is copied straight
// away.
TEST_F(NavigatorDrops, AltAsksDuplicateOrReferenceOnlyWhenReferencesArePossible) {
    const std::shared_ptr<Item> sameKit = assetItem(draft, sections[0], "ITEM-SAME");
    const std::shared_ptr<KitVersion> released = version("K1", 2, "S1");
    const std::shared_ptr<Section> releasedSection = section(released, "SEC-R", 0, {{"name", navigatorText("R")}});
    const std::shared_ptr<Item> fromRelease = assetItem(released, releasedSection, "ITEM-RELEASED");
    showKit();
    column().setSelectedSection(sections[0]);
    layOut();

    const std::unique_ptr<QMimeData> same = itemData(sameKit);
    // The drop counts as accepted although nothing has been copied yet; the alert's answer decides
    // that.
    EXPECT_TRUE(dropAt(*same, centreOf(1), Qt::AltModifier));
    AlertController* alert = kitPage.duplicateOrReferenceAlert();
    ASSERT_NE(alert, nullptr);
    std::vector<std::pair<QString, AlertAction::Style>> buttons;
    // Titles and styles are collected as pairs in order, so a swapped button or a wrong emphasis
    // fails too.
    for (const std::unique_ptr<AlertAction>& action : alert->actions()) {
        buttons.emplace_back(action->title, action->style);
    }
    EXPECT_EQ(buttons, (std::vector<std::pair<QString, AlertAction::Style>>{
                           {QStringLiteral("Cancel"), AlertAction::Style::cancel},
                           {QStringLiteral("Duplicate"), AlertAction::Style::defaultStyle},
                           {QStringLiteral("Reference"), AlertAction::Style::primary}}));
    EXPECT_EQ(sections[1]->items().size(), 0U) << "nothing before the answer";
    alert->dismissAlert();

    const std::unique_ptr<QMimeData> released_ = itemData(fromRelease);
    // Counted after the alert is dismissed, so the increase by one belongs to the second drop
    // alone.
    const std::size_t before = sections[1]->items().size();
    EXPECT_TRUE(dropAt(*released_, centreOf(1), Qt::AltModifier));
    EXPECT_EQ(sections[1]->items().size(), before + 1) << "copied at once, without asking";
}

// Repeats the steps of showKit because this version has two sections, not four. The dragged item
// comes from the draft, and such items are accepted on another section while the draft is shown,
// so the refusal here is due to the version on display.
TEST_F(NavigatorDrops, AReleasedVersionOffersNothing) {
    const std::shared_ptr<KitVersion> released = version("K1", 2, "S1");
    section(released, "SEC-R1", 0, {{"name", navigatorText("R1")}});
    section(released, "SEC-R2", 1, {{"name", navigatorText("R2")}});
    const std::shared_ptr<Item> dragged = assetItem(draft, sections[0], "ITEM-A");
    main().save();
    kitPage.setPageDescription(DashboardPageDescription::make(NavPoint::kit(editable)));
    kitPage.resize(1000, 700);
    kitPage.show();
    kitPage.restoreState();
    // Restoring the state comes first, then the page is sent to the released version; the wait for
    // two headers shows that the switch has taken place.
    kitPage.goTo(SubNavPoint(KitNavPoint::version(released)), false);
    ASSERT_TRUE(testing::waitRunningDueTimers([&] { return column().sectionHeaders().size() == 2; }, 10'000));
    layOut();
    const std::unique_ptr<QMimeData> data = itemData(dragged);
    EXPECT_EQ(moveTo(*data, centreOf(1)), Qt::IgnoreAction);
    EXPECT_FALSE(dropAt(*data, centreOf(1)));
    EXPECT_FALSE(column().headerAt(1)->isDropTarget());
}

TEST(DuplicateOrReferencePrompt, OneTabStopIndentedGreyBullets) {
    const DuplicateOrReferencePrompt prompt = duplicateOrReferencePrompt();
    EXPECT_EQ(prompt.title, QStringLiteral("Do you want to duplicate or reference the copied assets?"));
    EXPECT_EQ(QString::fromStdString(prompt.message.text()).count(QStringLiteral("• ")), 2);
    // An empty list of runs would let the loop below pass without checking anything.
    ASSERT_FALSE(prompt.message.runs().empty());
    // The style is checked run by run, so a bullet or heading with different spacing or colour
    // can't slip in.
    for (const StyledText::Run& run : prompt.message.runs()) {
        ASSERT_TRUE(run.attributes.paragraphStyle.has_value());
        const StyledText::ParagraphStyle& paragraph = *run.attributes.paragraphStyle;
        EXPECT_EQ(paragraph.tabStops, std::vector<double>{15});
        EXPECT_EQ(paragraph.defaultTabInterval, 8);
        EXPECT_EQ(paragraph.headIndent, 10);
        EXPECT_EQ(paragraph.paragraphSpacing, 8);
        EXPECT_EQ(paragraph.lineSpacing, 1);
        EXPECT_EQ(run.attributes.foregroundColor, (StyledText::Color{0.6, 0.6, 0.6, 1}));
    }
}

}  // namespace
}  // namespace plimo::app
