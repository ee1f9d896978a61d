// The kit sharing panel over a local store: what it says with and without a public
// link, who sees the settings and "Add users", the member rows, the list's height
// rule, and "Copy link".
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoApp/PUIKit/ListCell.hpp"
#include "PlimoApp/PUIKit/SectionListModel.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitAccessController.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

class KitAccessPanel : public test::SpaceKitFixture {
protected:
    // Grants the kit more than "view", so a test about missing rights has to take them away itself
    // before it builds the panel.
    KitAccessPanel() {
        testing::setUpProductionConfig();
        scope = space("S1");
        shared = kit(scope, "K1", "view,manage_sharelinks,change_member_role", {{"name", Value(std::string("Brand"))}});
    }

    // `count` more members; the first one ever added is an admin with an e-mail.
    void addMembers(int count) {
        // Numbering goes on from earlier calls: one member and then five more gives U0, then U1 to
        // U5, so account IDs never repeat within a test. A count of zero adds nobody but still
        // saves.
        for (int at = added_; at < added_ + count; ++at) {
            auto member = main().insertNewObject<KitMember>(KitMember::entityName);
            member->setKit(shared);
            const std::shared_ptr<Account> person = account("U" + std::to_string(at), "Person " + std::to_string(at));
            if (at == 0) {
                person->setEmail("p0@example.com");
            }
            member->setAccount(person);
            member->setRole(at == 0 ? "admin" : "collaborator");
            member->setStatus("active");
        }
        // Raised only after the loop, because the loop's bound reads it.
        added_ += count;
        main().save();
    }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> shared;
    // Both the number of members so far and the number the next one gets.
    int added_ = 0;
};

TEST_F(KitAccessPanel, TheTextsFollowThePublicLink) {
    // Built once, before the loop, so the later cases show that an open panel updates itself. The
    // third case repeats the first to cover the way back from public to private.
    KitAccessController panel(shared);
    struct Case {
        const char* name;
        std::optional<std::string> token;
        QString button;
        QString access;
        QString icon;
    };
    const Case cases[] = {
        {"private", std::nullopt, "Enable public access", "Only the people below can access this kit with the link.",
         "members"},
        {"public", std::string("tok-1"), "Disable public access",
         "Anyone with the link can access. \nNo account required.", "globe"},
        {"private again", std::nullopt, "Enable public access",
         "Only the people below can access this kit with the link.", "members"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel follows the kit's token as it changes.
        shared->setValue("accessToken", c.token ? Value(*c.token) : Value());
        main().save();
        // A change may reach the panel through the main queue or through Qt's own events, so both
        // are run before the texts are read.
        drainMainQueue();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.settingsButton()->text(), c.button);
        EXPECT_EQ(panel.accessDescriptionLabel()->text(), c.access);
        EXPECT_EQ(panel.iconName(), c.icon);
    }
}

TEST_F(KitAccessPanel, WithoutTheRightsTheSettingsAndAddUsersHide) {
    // Narrowed before the panel is built, so this covers the state the panel starts in, not a
    // later loss of rights.
    shared->setPermissions("view");
    KitAccessController panel(shared);
    // isHidden() reads the widget's own flag. The panel is never shown here, so isVisible() would
    // be false for every button and prove nothing.
    EXPECT_TRUE(panel.settingsButton()->isHidden());
    EXPECT_TRUE(panel.actionDescriptionLabel()->isHidden());
    EXPECT_TRUE(panel.addUsersButton()->isHidden());
    EXPECT_FALSE(panel.copyLinkButton()->isHidden()) << "anyone may copy the link";
}

TEST_F(KitAccessPanel, MemberRowsShowNameMailAndRole) {
    addMembers(2);
    KitAccessController panel(shared);
    // The rows are read through the model, so no cell has to be drawn.
    QAbstractItemModel* rows = panel.memberList()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Person 0"));
    EXPECT_EQ(rows->index(0, 0).data(SectionListModel::detailRole).toString(), QStringLiteral("p0@example.com"));
    EXPECT_EQ(rows->index(0, 0).data(SubtitleDetailCell::accessoryRole).toString(), QStringLiteral("Admin"));
    // A null QString equals an empty one, so either passes for the member without an e-mail.
    EXPECT_EQ(rows->index(1, 0).data(SectionListModel::detailRole).toString(), QString()) << "no mail: empty";
    // The stored role "collaborator" is shown as "Member", while "admin" only gains its capital.
    EXPECT_EQ(rows->index(1, 0).data(SubtitleDetailCell::accessoryRole).toString(), QStringLiteral("Member"));
}

TEST_F(KitAccessPanel, TheListIsBetween44And300HighAndScrollsOnlyWhenCut) {
    struct Case {
        int members;
        int height;
        bool scrolls;
    };
    // No members gives the lower bound, one falls between the bounds, and six reach the upper
    // bound, the one case here that may scroll.
    const Case cases[] = {{0, 44, false}, {1, 84, false}, {6, 300, true}};
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        // Adds only the difference, since members stay in the store between cases: the calls add
        // 0, 1 and then 5.
        addMembers(c.members - added);
        added = c.members;
        // A new panel for each case, so the height checked is the one worked out for the members
        // present when it is built.
        KitAccessController panel(shared);
        EXPECT_EQ(panel.memberArea()->height(), c.height);
        // Asks only that the scroll bar is not switched off, so both "as needed" and "always on"
        // would count as scrolling.
        EXPECT_EQ(panel.memberList()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, c.scrolls);
    }
}

TEST_F(KitAccessPanel, CopyLinkSaysCopiedForASecond) {
    shared->setValue("accessToken", Value(std::string("tok-9")));
    KitAccessController panel(shared);
    QTest::mouseClick(panel.copyLinkButton(), Qt::LeftButton);
    EXPECT_EQ(panel.copyLinkButton()->text(), QStringLiteral("Copied!"));
    // Looks for the token alone, which leaves the rest of the link's form open.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("tok-9")))
        << QApplication::clipboard()->text().toStdString();
    // Moves the test clock by the full duration instead of sleeping. The label must be back as
    // soon as that time is reached, not some time after it.
    testing::testClock().advance(KitAccessController::kCopiedDuration);
    EXPECT_EQ(panel.copyLinkButton()->text(), QStringLiteral("Copy link"));
}

}  // namespace
}  // namespace plimo::app
