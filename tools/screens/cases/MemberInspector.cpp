// Screen cases of the member inspector: a member shown to a user who may change
// roles (with "Manage"), the same to one who may not, a member without kits, and
// no member at all.
#include <QPalette>
#include <memory>
#include <string>
#include <vector>

#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ScopeMemberInspector.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Defined ahead of the registrar below, which copies it during start-up; constants in one source
// file are initialised in the order they are written.
const QSize kMemberInspectorSize(240, 420);

// A member "Ann Lee" of a space of its own, joined to `kits` (name, role), in a
// library kept for the program's life; none when `withMember` is false.
std::unique_ptr<QWidget> memberInspectorCase(bool mayManage,
                                             const std::vector<std::pair<const char*, const char*>>& kits,
                                             bool withMember = true) {
    // Holds every session made here, so the objects that the inspector shows keep their context
    // after this function returns.
    static std::vector<std::shared_ptr<Session>> libraries;
    std::shared_ptr<Session> session = makeScreensSession();
    libraries.push_back(session);
    ObjectContext& context = *session->mainMOC();
    auto space = context.insertNewObject<Scope>(std::string(Scope::entityName));
    space->setId("1");
    space->setUuid("1");
    space->setName("Studio");
    space->setStatus("active");
    space->setAccessStatus("active");
    // `mayManage` changes the role and the permission list together: an admin who has
    // `change_user_role`, or a plain member with `view` alone.
    space->setAccessRole(mayManage ? "admin" : "member");
    space->setPermissions(mayManage ? "view,change_user_role" : "view");
    auto account = context.insertNewObject<Account>(std::string(Account::entityName));
    account->setId("7");
    account->setName("Ann Lee");
    auto member = context.insertNewObject<ScopeMember>(std::string(ScopeMember::entityName));
    member->setScope(space);
    member->setAccount(account);
    member->setStatus("active");
    int number = 0;
    for (const auto& [name, role] : kits) {
        auto kit = context.insertNewObject<ScopeKit>(std::string(ScopeKit::entityName));
        // The counter is raised before use, so the three sample kits get the ids "k1", "k2" and
        // "k3", distinct within the library.
        kit->setKitID("k" + std::to_string(++number));
        kit->setName(name);
        kit->setScope(space);
        kit->setStatus("active");
        kit->setAccessStatus("active");
        // A kit and the person are joined by a separate record that points to the kit and to the
        // account, not to the space's member object. The inspector's member and these records meet
        // through the shared `account`.
        auto membership = context.insertNewObject<KitMember>(std::string(KitMember::entityName));
        membership->setKit(kit);
        membership->setAccount(account);
        membership->setRole(role);
        membership->setStatus("active");
    }
    auto inspector = std::make_unique<ScopeMemberInspector>();
    inspector->setAutoFillBackground(true);
    QPalette palette = inspector->palette();
    palette.setColor(QPalette::Window, Qt::white);
    inspector->setPalette(palette);
    inspector->resize(kMemberInspectorSize);
    // Must come before `show()`, so that the inspector counts as visible without a window
    // appearing.
    inspector->setAttribute(Qt::WA_DontShowOnScreen);
    inspector->show();
    // The member record is created in either case; `withMember` only decides whether the inspector
    // receives it or a null pointer, which gives the "no-member" picture.
    inspector->configure(withMember ? member : nullptr);
    return inspector;
}

// Three kits with three different roles, so one picture shows how each role is presented.
const std::vector<std::pair<const char*, const char*>> kMemberInspectorKits{
    {"Brand Basics", "admin"}, {"icons", "collaborator"}, {"UI Library", "guest"}};

// The first two cases differ only in `mayManage` and share the same kits, so a difference between
// their pictures comes from the viewer's rights. The last two pass an empty kit list, which skips
// the loop that creates kits and memberships.
const ScreenCaseRegistrar kMemberInspectorCases({
    {QStringLiteral("inspector"), QStringLiteral("member-manage"), kMemberInspectorSize,
     [] { return memberInspectorCase(true, kMemberInspectorKits); }},
    {QStringLiteral("inspector"), QStringLiteral("member"), kMemberInspectorSize,
     [] { return memberInspectorCase(false, kMemberInspectorKits); }},
    {QStringLiteral("inspector"), QStringLiteral("member-no-kits"), kMemberInspectorSize,
     [] { return memberInspectorCase(false, {}); }},
    {QStringLiteral("inspector"), QStringLiteral("no-member"), kMemberInspectorSize,
     [] { return memberInspectorCase(false, {}, false); }},
});

}  // namespace
}  // namespace plimo::app::screens
