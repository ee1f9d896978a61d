/*
 * Drives an inspector for one member of a scope through configure() and reads back what its
 * widgets then show. The fixture builds accounts, memberships and kits as rows of the main
 * context; a test saves them and only then hands a member, or null, to the inspector. Avatar
 * requests go to an image source that holds them until the test calls their completion, so the
 * test decides when an answer arrives and which member is on show by then.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorEmptyCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ScopeMemberInspector.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/app/HeldImages.hpp"

namespace plimo::app {
namespace {

QImage memberAvatarPicture() {
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    return image;
}

class MemberInspector : public test::SpaceKitFixture {
protected:
    // The image source is set before the first configure(), so the first avatar request already
    // lands in `avatars`. The inspector is shown because a Qt widget reports isVisible() as false
    // while a parent is hidden, and the manage button is checked that way.
    MemberInspector() {
        inspector.setImageSource(&avatars);
        inspector.resize(240, 600);
        inspector.show();
    }

    // Makes an active member with an account of its own but does not save; the tests call save()
    // once their rows are complete.
    std::shared_ptr<ScopeMember> member(const std::shared_ptr<Scope>& in, const std::string& accountID,
                                        const std::string& name, const std::optional<std::string>& avatar = {}) {
        auto row = main().insertNewObject<ScopeMember>(ScopeMember::entityName);
        row->setScope(in);
        auto person = account(accountID, name);
        person->setAvatarURL(avatar);
        row->setAccount(person);
        row->setStatus("active");
        return row;
    }

    // The kit membership points at the account, not at the ScopeMember row: the account is what
    // links a member of the scope to their kits.
    void join(const std::shared_ptr<ScopeMember>& who, const std::shared_ptr<ScopeKit>& kit, const char* role) {
        auto membership = main().insertNewObject<KitMember>(KitMember::entityName);
        membership->setKit(kit);
        membership->setAccount(who->account());
        membership->setRole(role);
        membership->setStatus("active");
    }

    // The rows' titles and details, or the empty row's text.
    std::vector<std::string> rows() {
        std::vector<std::string> shown;
        InspectorListView& list = *inspector.listView();
        // A row without a cell adds nothing, so it shows up as a missing entry when the list is
        // compared.
        for (int row = 0; row < list.rowCount(0); ++row) {
            CollectionCell* cell = list.cellForRow({0, row});
            if (auto* empty = qobject_cast<InspectorEmptyCell*>(cell)) {
                shown.push_back(empty->detailLabel()->text().toStdString());
            } else if (cell != nullptr) {
                shown.push_back(cell->accessibleName().toStdString());
            }
        }
        return shown;
    }

    std::string header() {
        auto* view = static_cast<InspectorSectionHeader*>(
            inspector.listView()->supplementaryView(InspectorListDataSource::Supplementary::header, 0));
        return view != nullptr ? view->title().toStdString() : "";
    }

    testing::HeldImages avatars;  // answered by hand
    // Declared after `avatars`, so it is destroyed first and its pointer to the image source stays
    // valid to its end.
    ScopeMemberInspector inspector;
};

TEST_F(MemberInspector, ShowsTheMemberTheirKitsAndManageOnlyWithTheRight) {
    struct Case {
        const char* name;
        const char* spacePermissions;
        bool withKits;
        bool withMember;
        int infoHeight;
        bool manage;
        std::vector<std::string> rows;
        const char* header;
    };
    // Beta is joined before alpha, yet alpha comes first: the rows follow the name whatever its
    // case, as plain byte order would put "B" before "a". The stored role "collaborator" shows as
    // "Member". With the manage button the info area is 32 taller, 163 against 131.
    const Case cases[] = {
        {"admin with kits", "change_user_role", true, true, 163, true, {"alpha: Member", "Beta: Admin"}, "Kits (2)"},
        {"member without kits", "view", false, true, 131, false, {"No kits."}, "Kits (0)"},
        {"no member", "view", false, false, 131, false, {"No kits."}, "Kits (0)"},
    };
    int number = 0;
    for (const Case& check : cases) {
        SCOPED_TRACE(check.name);
        // The cases share one store, so the number keeps their ids apart: the first uses S1, A1,
        // kb1 and ka1.
        const std::string suffix = std::to_string(++number);
        const auto space = this->space("S" + suffix, check.spacePermissions);
        const auto ann = member(space, "A" + suffix, "Ann Lee");
        if (check.withKits) {
            join(ann, kit(space, "kb" + suffix, "view", {{"name", Value("Beta")}}), "admin");
            join(ann, kit(space, "ka" + suffix, "view", {{"name", Value("alpha")}}), "collaborator");
        }
        main().save();
        inspector.configure(check.withMember ? ann : nullptr);
        EXPECT_EQ(inspector.infoHeight(), check.infoHeight);
        EXPECT_EQ(inspector.infoContainer()->height(), check.infoHeight);
        EXPECT_EQ(inspector.manageButton()->isVisible(), check.manage);
        EXPECT_EQ(inspector.nameField()->text(), check.withMember ? "Ann Lee" : "");
        EXPECT_EQ(rows(), check.rows);
        EXPECT_EQ(header(), check.header);
    }
}

TEST_F(MemberInspector, ALateAvatarOfAMemberNoLongerShownIsDropped) {
    const auto space = this->space("S1", "view");
    const auto ann = member(space, "A1", "Ann", std::string("https://plimo.example/ann.png"));
    const auto bob = member(space, "A2", "Bob");
    const auto cid = member(space, "A3", "Cid", std::string("https://plimo.example/cid.png"));
    main().save();
    QSignalSpy prepared(inspector.avatarImageView(), &VQImageView::imagePrepared);

    inspector.configure(ann);
    inspector.configure(bob);
    // Bob has no avatar address, so showing him adds no request: the one held is still Ann's, and
    // it is answered while Bob is on show.
    ASSERT_EQ(avatars.requests.size(), 1U);
    avatars.requests[0].completion(ImageResult::success(memberAvatarPicture()));

    // A later member's avatar still arrives; by then Ann's would have been prepared too.
    inspector.configure(cid);
    ASSERT_EQ(avatars.requests.size(), 2U);
    EXPECT_EQ(avatars.requests[1].url, "https://plimo.example/cid.png");
    avatars.requests[1].completion(ImageResult::success(memberAvatarPicture()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared.count() >= 1; }, 30'000));
    EXPECT_EQ(prepared.count(), 1);
}

}  // namespace
}  // namespace plimo::app
