/*
 * Tests the kit switcher in two layers: the pure ordering function on plain entries, and the menu
 * itself on a real window with kits from the fixture. The menu tests read the list model as
 * strings of title and height, and type into the switcher or its search field to filter, clear,
 * create and close. Cover images are held back by a fake loader, so a test decides when, if at
 * all, one arrives. Fades run on the test clock, and a closed menu is gone only after they finish
 * and the deferred deletions are delivered.
 */
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/KitSwitcher.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Gives distinct dates on a common base; only their order matters to the ranking.
Date daysIn(int days) { return Date{} + std::chrono::hours(24 * days); }

// kitSwitcherOrder answers with positions in the input, so they are mapped back to names here. The
// text is passed on untrimmed, which leaves the trimming to the function under test.
QStringList ordered(const std::vector<KitSortEntry>& kits, const QString& text) {
    QStringList names;
    for (const std::size_t position : kitSwitcherOrder(kits, text)) {
        names << kits[position].name;
    }
    return names;
}

// The function orders without filtering: a kit that doesn't match stays in the result, as
// "Catalog" and "Brand logo" would for any query. In the case without text, "b" comes last
// although it was used on day 9, so last use has no say there. For "xyz" the shorter "abc" drops
// below "abcdefgh", although the names alone would put it first.
TEST(KitSwitcherOrder, RanksByFoldedScoreThenLastUseThenName) {
    struct Case {
        const char* name;
        std::vector<KitSortEntry> kits;
        QString text;
        QStringList order;
    };
    const Case cases[] = {
        {"exact, prefix, word, inside",
         {{"Catalog", {}}, {"Brand logo", {}}, {"Logos", {}}, {"Log", {}}},
         QStringLiteral(" log "),
         {"Log", "Logos", "Brand logo", "Catalog"}},
        {"a folded match ties with the exact name and yields to it by name",
         {{"Café", {}}, {"cafe", {}}, {"Cafeteria", {}}},
         QStringLiteral("CAFE"),
         {"cafe", "Café", "Cafeteria"}},
        {"equal scores: the more recently used first, used before unused",
         {{"Icons B", {}}, {"Icons A", daysIn(1)}, {"Icons C", daysIn(3)}},
         QStringLiteral("icons"),
         {"Icons C", "Icons A", "Icons B"}},
        {"no text: by name", {{"b", daysIn(9)}, {"B", {}}, {"a", {}}}, QStringLiteral("  "), {"B", "a", "b"}},
        {"a name of the query's length without it scores 0, below a longer one",
         {{"abc", {}}, {"abcdefgh", {}}},
         QStringLiteral("xyz"),
         {"abcdefgh", "abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ordered(c.kits, c.text), c.order);
    }
}

// Covers arrive only when the test says so.
class HeldImages : public ImageLoading {
public:
    // Stores the address and the completion at the same position in both lists, so the first of
    // one belongs to the first of the other. Nothing is called back until a test does it.
    void loadImage(const QString& url, Progress, Completion completion) override {
        requested << url;
        completions.push_back(std::move(completion));
    }
    QStringList requested;
    std::vector<Completion> completions;
};

class KitSwitcherMenu : public test::SpaceKitFixture {
protected:
    KitSwitcherMenu() : button(new QPushButton(QStringLiteral("Kits"), &window)) {
        window.resize(700, 700);
        button->setGeometry(10, 10, 80, 24);
        window.show();
        window.activateWindow();
        scope = space("S1");
    }
    // Lets running fades end and then delivers deferred deletions, while the window and the image
    // loader still exist. The members are destroyed only after this body, so a switcher deleted
    // here can still reach its loader.
    ~KitSwitcherMenu() override {
        finishFades();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Moves the clock half a second in frame-sized steps, so that animations see their frames
    // instead of one jump.
    static void finishFades() { testClock().advanceInSteps(0.5, AnimationEngine::kFrameInterval); }

    // Opens a switcher the way the dashboard would: handler, content, then the menu. The returned
    // pointer is only for looking at, since closing the menu deletes the switcher; a test that
    // closes it should watch it through a QPointer.
    KitSwitcher* open(KitSwitcher::CreateKitHandler createKit = {}) {
        auto* switcher = new KitSwitcher(&images);
        switcher->setCreateKitHandler(std::move(createKit));
        switcher->reloadContent(scope);
        auto* menu = new MenuController(switcher);
        menu->present(button, &window);
        return switcher;
    }
    // Each row's title, with headers as "[title]".
    static QStringList rows(const KitSwitcher& switcher) {
        QStringList rows;
        const SectionListModel* model = switcher.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString title = index.data().toString();
            // The gap role marks section headers, which get the brackets. The height from the size
            // hint is added to both kinds, so "[Other 30]" is a header 30 high and "Icons 50" a
            // kit row 50 high.
            if (index.data(SectionListModel::gapRole).toBool()) {
                rows << QStringLiteral("[%1 %2]").arg(title).arg(index.data(Qt::SizeHintRole).toSize().height());
            } else {
                rows << QStringLiteral("%1 %2").arg(title).arg(index.data(Qt::SizeHintRole).toSize().height());
            }
        }
        return rows;
    }

    HeldImages images;
    // Must stay declared before the button: the button's initialiser passes the window as parent,
    // and the window then owns and deletes it.
    QWidget window;
    QPushButton* button;
    std::shared_ptr<Scope> scope;
};

TEST_F(KitSwitcherMenu, GroupsFavoritesFirstWithHeadersOnlyWhenBothExist) {
    kit(scope, "K1", "view", {{"name", Value(std::string("Icons"))}});
    kit(scope, "K2", "view", {{"name", Value(std::string("Brand"))}});
    // A deleted kit and, below, one in another space must both stay out of the list.
    kit(scope, "K3", "view", {{"name", Value(std::string("Archived"))}, {"status", Value(std::string("deleted"))}});
    kit(space("S2"), "K4", "view", {{"name", Value(std::string("Elsewhere"))}});
    KitSwitcher only(&images);
    only.reloadContent(scope);
    EXPECT_EQ(rows(only), (QStringList{"All kits 54", "Brand 50", "Icons 50"}));
    EXPECT_TRUE(only.searchEnabled());

    // One favorite is enough to split the list, so both headers appear. Without it the same kits
    // stood under no header at all.
    kit(scope, "K5", "view", {{"name", Value(std::string("Colors"))}, {"accessIsFavorite", Value(true)}});
    KitSwitcher both(&images);
    both.reloadContent(scope);
    EXPECT_EQ(rows(both),
              (QStringList{"All kits 54", "[My Favorites 30]", "Colors 50", "[Other 30]", "Brand 50", "Icons 50"}));
}

// Search is off for zero kits and for one; the test above has it on with two. An empty space gets
// a message row in place of kits.
TEST_F(KitSwitcherMenu, ASpaceWithOneKitHasNoFilterAndNoKitsSaysSo) {
    KitSwitcher none(&images);
    none.reloadContent(scope);
    EXPECT_EQ(rows(none), (QStringList{"All kits 54", "No kits yet 200"}));
    EXPECT_FALSE(none.searchEnabled());
    kit(scope, "K1", "view");
    KitSwitcher one(&images);
    one.reloadContent(scope);
    EXPECT_FALSE(one.searchEnabled());
}

TEST_F(KitSwitcherMenu, TypingNarrowsEscapeClearsThenCloses) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    kit(scope, "K1", "view", {{"name", Value(std::string("Café icons"))}});
    kit(scope, "K2", "view", {{"name", Value(std::string("Cafe"))}});
    kit(scope, "K3", "view", {{"name", Value(std::string("Brand"))}});
    KitSwitcher* switcher = open();
    QPointer<KitSwitcher> alive = switcher;
    EXPECT_EQ(switcher->listView()->selectedIndexPath(), (IndexPath{0, 0})) << "All kits is selected on opening";

    VQTextField* field = switcher->searchBar()->inputField()->textField();
    // Sent to the switcher and not to the field, which must pass the letter on, so that it isn't
    // lost from "cafe". The rest goes to the field.
    QTest::keyClicks(switcher, QStringLiteral("c"));  // the first key starts the search
    QTest::keyClicks(field, QStringLiteral("afe"));
    EXPECT_TRUE(switcher->isFiltered());
    // "Cafe" matches in full and "Café icons" only at its start, with the accent ignored; "Brand"
    // is dropped.
    EXPECT_EQ(rows(*switcher), (QStringList{"All kits 54", "Cafe 50", "Café icons 50"}));
    EXPECT_EQ(switcher->listView()->selectedIndexPath(), (IndexPath{1, 0})) << "the best match is ready for Return";

    QTest::keyClicks(field, QStringLiteral("zz"));
    EXPECT_EQ(rows(*switcher), (QStringList{"All kits 54", "No results for \"cafezz\" 200"}));

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(switcher->isFiltered());
    EXPECT_EQ(rows(*switcher), (QStringList{"All kits 54", "Brand 50", "Cafe 50", "Café icons 50"}));
    // Gives a wrongly started closing fade time to finish, so that the check below would notice
    // it.
    finishFades();
    ASSERT_FALSE(alive.isNull()) << "the first Escape keeps the menu open";
    QTest::keyClick(switcher->listView(), Qt::Key_Escape);
    finishFades();
    // The switcher is removed by a deferred deletion, which has to be delivered by hand before the
    // pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(KitSwitcherMenu, TheCreateButtonCarriesTheRawTypedText) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    kit(scope, "K1", "view", {{"name", Value(std::string("Icons"))}});
    kit(scope, "K2", "view", {{"name", Value(std::string("Brand"))}});
    QStringList created;
    KitSwitcher* switcher = open([&created](const QString& name) { created << name; });
    ASSERT_TRUE(switcher->hasCreateButton());
    EXPECT_EQ(switcher->createButton()->title(), QStringLiteral("Create Kit"));
    QTest::keyClicks(switcher, QStringLiteral("L"));
    EXPECT_EQ(rows(*switcher), (QStringList{"All kits 54", "No results for \"L\" 200"}))
        << "the first key, which starts the search, is named too";
    QTest::keyClicks(switcher->searchBar()->inputField()->textField(), QStringLiteral("ogos "));
    EXPECT_EQ(switcher->createButton()->title(), QStringLiteral("Create Kit \"Logos\""));
    QTest::mouseClick(switcher->createButton(), Qt::LeftButton);
    finishFades();
    // The button's title drops the trailing blank, but the handler receives the text as typed,
    // "Logos " with its blank.
    EXPECT_EQ(created, QStringList{QStringLiteral("Logos ")});
}

// The handler is set here as well, so the missing permission is what keeps the button away.
TEST_F(KitSwitcherMenu, NoCreateButtonWithoutThePermission) {
    const std::shared_ptr<Scope> readOnly = space("S3", "view");
    KitSwitcher switcher(&images);
    switcher.setCreateKitHandler([](const QString&) {});
    switcher.reloadContent(readOnly);
    EXPECT_FALSE(switcher.hasCreateButton());
}

TEST_F(KitSwitcherMenu, CoversLoadByAddressAndAClosedMenuIgnoresThem) {
    kit(scope, "K1", "view")->setMedia(StringMap{{"cover", "https://cdn.example.com/c.png"}});
    kit(scope, "K2", "view");
    {
        KitSwitcher switcher(&images);
        switcher.reloadContent(scope);
        ASSERT_FALSE(images.requested.isEmpty());
        EXPECT_TRUE(images.requested.first().startsWith(QStringLiteral("https://")));
    }
    // The switcher was destroyed at the end of the block, yet its completion is still held here.
    // Calling it now stands for a download that ends after the menu has closed, and it must not
    // touch the switcher.
    images.completions.front()(ImageResult::success(QImage(8, 8, QImage::Format_ARGB32)));  // nothing to crash
}

}  // namespace
}  // namespace plimo::app
