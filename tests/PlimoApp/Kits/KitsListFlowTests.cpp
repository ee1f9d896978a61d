// The kits list as a new user meets it, against the stand-in service: after logging
// in and the first sync the home lists the space's kits; a star moves a kit into
// "My Favorites" and reaches the service; the search narrows and Return after no
// match shows every kit again; "Create Kit" makes a kit that opens and is pushed; a
// double click on a card opens its kit.
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/KitCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Menus/CreateKitController.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

class KitsListFlow : public testing::AppCloudFlow {
protected:
    KitsController* kitsPage() { return homePage<KitsController>(); }

    QString shownKits() {
        KitsController* page = kitsPage();
        return page != nullptr ? page->kitNames().join(QStringLiteral(", ")) : QString();
    }

    KitCell* card(const QString& name) {
        KitsController* page = kitsPage();
        for (CollectionCell* cell :
             page != nullptr ? page->cellDelegate().visibleCells() : std::vector<CollectionCell*>{}) {
            auto* shown = dynamic_cast<KitCell*>(cell);
            if (shown != nullptr && shown->titleLabel()->text() == name) {
                return shown;
            }
        }
        return nullptr;
    }

    QString emptyTitle() {
        KitsController* page = kitsPage();
        for (CollectionCell* cell :
             page != nullptr ? page->cellDelegate().visibleCells() : std::vector<CollectionCell*>{}) {
            if (auto* empty = dynamic_cast<EmptyCell*>(cell)) {
                return empty->titleLabel()->text();
            }
        }
        return {};
    }

    void search(const QString& text) {
        VQTextField* field = kitsPage()->searchItem().textField();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // The name of the kit the dashboard shows, or "".
    std::string shownKit() {
        Page* page = dashboard()->pageController()->currentPage();
        const auto* description =
            page != nullptr ? dynamic_cast<const DashboardPageDescription*>(page->pageDescription().get()) : nullptr;
        if (description == nullptr || !description->navPoint().scopeKit()) {
            return "";
        }
        return description->navPoint().scopeKit()->name();
    }

    // The names of the kits the service holds for `user`, sorted.
    std::set<std::string> serviceKits(std::int64_t user) {
        std::set<std::string> names;
        for (const std::string& id : cloud_.data().kitIDs(user)) {
            names.insert(cloud_.data().kitAsSeenBy(id, user).value("name", ""));
        }
        return names;
    }

    VQButton* createKitButton() {
        for (const auto& item : kitsPage()->toolbar()->items) {
            auto* button = qobject_cast<VQButton*>(item->view());
            if (button != nullptr && button->title() == "Create Kit") {
                return button;
            }
        }
        return nullptr;
    }
};

TEST_F(KitsListFlow, StarFilterAndCreate) {
    const std::int64_t ada = cloud_.addUser("ada@example.com", "secret1", "Ada");
    const test::CloudPerson owner{ada, "ada@example.com", "Ada"};
    const std::string studio = cloud_.data().addSpace(owner, "Studio");
    cloud_.data().addKit(studio, owner, "Brand Basics");
    const std::string icons = cloud_.data().addKit(studio, owner, "Icons");

    logIn(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return shownKits() == "Brand Basics, Icons"; })) << shownKits().toStdString();
    EXPECT_TRUE(kitsPage()->sectionTitles().isEmpty());

    // The star moves "Icons" up under its header, and the push tells the service.
    ASSERT_TRUE(waitFor([&] { return card(QStringLiteral("Icons")) != nullptr; }));
    QTest::mouseClick(card(QStringLiteral("Icons"))->favoriteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return kitsPage()->sectionTitles() == QStringList{"My Favorites", "Other"}; }));
    EXPECT_EQ(shownKits(), "Icons, Brand Basics");
    EXPECT_TRUE(waitFor([&] { return cloud_.data().kitAsSeenBy(icons, ada)["access"].value("is_favorite", false); }));

    search(QStringLiteral("bRAND"));
    EXPECT_EQ(shownKits(), "Brand Basics");
    search(QStringLiteral("zzz"));
    ASSERT_TRUE(waitFor([&] { return emptyTitle() == "No results for \"zzz\""; })) << emptyTitle().toStdString();
    QTest::keyClick(kitsPage()->searchItem().textField(), Qt::Key_Return);
    EXPECT_EQ(shownKits(), "Icons, Brand Basics");

    // "Create Kit": a blank name only shakes; a named kit opens and reaches the service.
    ASSERT_NE(createKitButton(), nullptr);
    QTest::mouseClick(createKitButton(), Qt::LeftButton);
    CreateKitController* panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = dashboard()->findChild<CreateKitController*>()) != nullptr; }));
    QTest::keyClicks(panel->field(), QStringLiteral("   "));
    QTest::keyClick(panel->field(), Qt::Key_Return);
    EXPECT_EQ(dashboard()->findChild<CreateKitController*>(), panel);
    panel->field()->clear();
    QTest::keyClicks(panel->field(), QStringLiteral("  Logos  "));
    QTest::keyClick(panel->field(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return shownKit() == "Logos"; })) << shownKit();
    EXPECT_TRUE(waitFor([&] { return serviceKits(ada).contains("Logos"); }));
    EXPECT_EQ(serviceKits(ada), (std::set<std::string>{"Brand Basics", "Icons", "Logos"}));
}

// A double click on a card opens its kit. The clicks go to the window, as the
// display server's do, so Qt itself tells the double click from two clicks.
TEST_F(KitsListFlow, DoubleClickOnACardOpensItsKit) {
    const std::int64_t ada = cloud_.addUser("ada@example.com", "secret1", "Ada");
    const test::CloudPerson owner{ada, "ada@example.com", "Ada"};
    const std::string studio = cloud_.data().addSpace(owner, "Studio");
    cloud_.data().addKit(studio, owner, "Brand Basics");
    cloud_.data().addKit(studio, owner, "Icons");

    logIn(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return card(QStringLiteral("Icons")) != nullptr; })) << shownKits().toStdString();

    QWidget* view = card(QStringLiteral("Icons"))->cellView();
    QWindow* window = view->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint cover = view->mapTo(view->window(), QPoint(40, 40));
    QTest::mouseClick(window, Qt::LeftButton, {}, cover);
    QTest::mouseDClick(window, Qt::LeftButton, {}, cover);
    EXPECT_TRUE(waitFor([&] { return shownKit() == "Icons"; })) << shownKit();
}

}  // namespace
}  // namespace plimo::app
