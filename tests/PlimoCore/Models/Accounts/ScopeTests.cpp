/*
 * Checks how a space turns its stored words into roles, access and permissions, and how it is
 * created, queried, themed, addressed on the web and refused. Many tests build rows with space(),
 * which sets fields directly on a new object in the main context. Others use Scope::create, which
 * takes the user from the current session and needs that user's account row to make a membership.
 * The logger writes to a recording destination, so tests can also check which messages a failure
 * leaves and that normal paths leave none.
 */
#include "PlimoCore/Models/Accounts/Scope.hpp"

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ScopeTest : public SessionFixture {
protected:
    // Members are initialised before this body runs, so `logged` already exists although it is
    // declared further down.
    ScopeTest() { Logger::addDestination(logged); }

    // A space in the main context; status and access "active" unless told otherwise.
    std::shared_ptr<Scope> space(const std::string& id, const std::string& name,
                                 const std::vector<std::pair<std::string, Value>>& values = {}) {
        // The row is not saved here; tests that need it in the store or in the other context save
        // it themselves.
        auto scope = main().insertNewObject<Scope>("Scope");
        scope->setId(id);
        scope->setName(name);
        scope->setStatus("active");
        scope->setAccessStatus("active");
        // Applied last and by key, so an entry overrides the defaults above; {"accessStatus",
        // Value()} turns "active" back into null.
        for (const auto& [key, value] : values) {
            scope->setValue(key, value);
        }
        return scope;
    }

    std::shared_ptr<Account> signedInAccount() {
        // The ID is the session user's, which is how Scope::create and access() find this row.
        // Call it before creating a space whose membership matters.
        return Account::insertOrUpdate({{"id", session->accountID()}, {"name", "Me"}}, &main());
    }

    // Joins names in the order given, so comparing the text checks the sorting as well as the
    // contents.
    static std::string names(const std::vector<std::shared_ptr<Scope>>& scopes) {
        std::string text;
        for (const auto& scope : scopes) {
            text += (text.empty() ? "" : ", ") + scope->name();
        }
        return text;
    }

    std::size_t count(const std::string& entity) { return main().count(FetchRequest(entity)); }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
};

TEST_F(ScopeTest, OnlyTheWordActiveGivesActiveAccess) {
    struct Case {
        std::optional<std::string> accessStatus;
        JoinStatus status;
    };
    // The fallback is the reverse of a ScopeMember's: an empty status reads as active there, while
    // an empty or missing access status reads as revoked here.
    const Case cases[] = {{"active", JoinStatus::active},   {"revoked", JoinStatus::revoked},
                          {"", JoinStatus::revoked},        {"Active", JoinStatus::revoked},
                          {"pending", JoinStatus::revoked}, {std::nullopt, JoinStatus::revoked}};
    auto scope = space("S", "A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accessStatus.value_or("(none)"));
        scope->setValue("accessStatus", c.accessStatus ? Value(*c.accessStatus) : Value());
        EXPECT_EQ(scope->joinStatus(), c.status);
    }
}

TEST_F(ScopeTest, AnUnknownRoleWordIsTheGuestRole) {
    struct Case {
        std::optional<std::string> accessRole;
        ScopeRole role;
    };
    // "limited_member" is the word for the guest role, and whatever is not recognised ends there
    // too. A ScopeMember holding "guest" reads as member instead, so the two fallbacks are not
    // interchangeable.
    const Case cases[] = {{"owner", ScopeRole::owner},   {"admin", ScopeRole::admin},
                          {"member", ScopeRole::member}, {"limited_member", ScopeRole::guest},
                          {"guest", ScopeRole::guest},   {"Owner", ScopeRole::guest},
                          {"", ScopeRole::guest},        {std::nullopt, ScopeRole::guest}};
    auto scope = space("S", "A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accessRole.value_or("(none)"));
        scope->setValue("accessRole", c.accessRole ? Value(*c.accessRole) : Value());
        EXPECT_EQ(scope->role(), c.role);
    }
}

TEST_F(ScopeTest, CanReadsThePermissionTextWordByWord) {
    auto scope = space("S", "A");
    // space() sets no permissions, and a space without them grants nothing.
    EXPECT_FALSE(scope->can(ScopePermission::createKit));
    scope->setPermissions(rawValues(permissions(ScopeRole::owner)));
    EXPECT_TRUE(scope->can(ScopePermission::createKit));
    EXPECT_TRUE(scope->can(ScopePermission::manageResources));
    // The owner's set leaves out removeSelf, so having the highest role does not mean having each
    // permission.
    EXPECT_FALSE(scope->can(ScopePermission::removeSelf));
    // Words count only when they match exactly between commas. Here "create_kit" matches, " edit"
    // keeps its blank and fails, the empty word is ignored, and "Delete" fails on its capital.
    scope->setPermissions("create_kit, edit,,Delete");
    EXPECT_TRUE(scope->can(ScopePermission::createKit));
    EXPECT_FALSE(scope->can(ScopePermission::edit));
    EXPECT_FALSE(scope->can(ScopePermission::delete_));
}

TEST_F(ScopeTest, SyncErrorNumbersMapToCodes) {
    auto scope = space("S", "A");
    // A null number reads as no error, while a number without a code of its own, such as 777,
    // reads as unknown. Writing a code stores its number, so permissionDenied comes back as 403.
    scope->setValue("syncError", Value());
    EXPECT_EQ(scope->syncErrorCode(), SyncError::Code::none);
    scope->setSyncError(777);
    EXPECT_EQ(scope->syncErrorCode(), SyncError::Code::unknown);
    scope->setSyncError(3103);
    EXPECT_EQ(scope->syncErrorCode(), SyncError::Code::assetLimitExceeded);
    scope->setSyncErrorCode(SyncError::Code::permissionDenied);
    EXPECT_EQ(scope->syncError(), 403);
}

TEST_F(ScopeTest, CreatingASpaceMakesTheUserItsOwner) {
    signedInAccount();
    // The blanks and the newline at both ends are trimmed, while the one inside the name stays.
    const auto scope = Scope::create("  Design team \n");
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->name(), "Design team");
    // A space created locally uses its own uuid as its ID: 36 characters, with its letters in
    // upper case.
    EXPECT_EQ(scope->id(), scope->uuid());
    EXPECT_EQ(scope->id().size(), 36U);
    EXPECT_EQ(scope->id(), uppercased(scope->id()));
    EXPECT_EQ(scope->status(), "active");
    EXPECT_EQ(scope->accessStatus(), "active");
    EXPECT_EQ(scope->role(), ScopeRole::owner);
    EXPECT_EQ(scope->permissions(),
              "create_kit,edit,delete,invite_user,revoke_invitation,change_user_role,remove_user,manage_resources");
    ASSERT_TRUE(scope->createdAt().has_value());
    // The two dates are exactly equal, not merely close. The comparison with the clock below
    // allows a minute, so a slow run does not fail it.
    EXPECT_EQ(scope->createdAt(), scope->updatedAt());
    EXPECT_LT(std::chrono::abs(*scope->createdAt() -
                               std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now())),
              60s);
    EXPECT_TRUE(scope->hasUpdates());
    EXPECT_EQ(scope->syncError(), 0);
    EXPECT_EQ(scope->managedObjectContext(), &main());

    const auto access = scope->access();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), "owner");
    EXPECT_EQ(access->status(), "active");
    // The membership carries its own copy of the permission text; updateAccessMember() is what
    // brings it up to date after the space changes.
    EXPECT_EQ(access->permissions(), scope->permissions());
    EXPECT_EQ(access->account()->id(), session->accountID());
    EXPECT_EQ(scope->owner(), access);
    EXPECT_EQ(scope->members().size(), 1U);

    // Names need not be unique: a second space with the same name gets an ID of its own.
    EXPECT_NE(Scope::create("Design team")->id(), scope->id());
}

TEST_F(ScopeTest, WithoutAContextASpaceIsCreatedInTheCallersContext) {
    background().performAndWait([&] {
        // The account is made in the background context because the new space looks for it there;
        // without it access() would be null. Nothing is saved in this block, so the main context
        // has to stay unchanged.
        Account::insertOrUpdate({{"id", session->accountID()}}, &background());
        const auto scope = Scope::create("Team");
        ASSERT_NE(scope, nullptr);
        EXPECT_EQ(scope->managedObjectContext(), &background());
        ASSERT_NE(scope->access(), nullptr);
        EXPECT_EQ(scope->access()->managedObjectContext(), &background());
    });
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(ScopeTest, ABlankNameOrNoContextCreatesNothing) {
    signedInAccount();
    // Saves the account row first; otherwise it would itself be a pending change and the last
    // check would fail.
    main().save();
    EXPECT_EQ(Scope::create(" \t\n "), nullptr);
    EXPECT_EQ(Scope::create(""), nullptr);
    // Without a session there is no default context to create in, so a good name gives null as
    // well.
    Session::setCurrent(nullptr);
    EXPECT_EQ(Scope::create("Team"), nullptr);
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(ScopeTest, WithoutTheUsersAccountRowNoMembershipIsMade) {
    // signedInAccount() is deliberately not called. The space is still created, so callers have to
    // expect access() to be null on a valid space.
    const auto scope = Scope::create("Team", &main());
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->access(), nullptr);
    EXPECT_EQ(count("ScopeMember"), 0U);
}

TEST_F(ScopeTest, UpdatingTheAccessMemberRefreshesTheRowWithoutNewChangeFlags) {
    signedInAccount();
    auto scope = Scope::create("Team");
    main().save();
    // Creating the space raised this flag. Once lowered, it has to stay down through the three
    // setters and updateAccessMember().
    scope->setHasUpdates(false);
    // The membership receives the raw word: "bogus" arrives unchanged instead of being turned into
    // the guest role that it reads as.
    scope->setAccessRole("bogus");
    scope->setAccessStatus("revoked");
    scope->setPermissions("remove_self");
    scope->updateAccessMember();
    EXPECT_FALSE(scope->hasUpdates());
    const auto access = scope->access();
    EXPECT_EQ(access->role(), "bogus");
    EXPECT_EQ(access->status(), "revoked");
    EXPECT_EQ(access->permissions(), "remove_self");
    // The existing membership was updated; no second one was added.
    EXPECT_EQ(count("ScopeMember"), 1U);
}

TEST_F(ScopeTest, AccessBelongsToTheCurrentSessionsUser) {
    signedInAccount();
    auto scope = Scope::create("Team");
    auto other = Account::insertOrUpdate({{"id", "7"}}, &main());
    // A second membership in the same space, for user "7", so access() has to choose by account
    // and not just take some member.
    auto member = main().insertNewObject<ScopeMember>("ScopeMember");
    member->setAccount(other);
    member->setScope(scope);
    EXPECT_EQ(scope->access()->account()->id(), "42");
    Session::setCurrent(nullptr);
    // Both members are still linked to the space; without a session there is no user to match them
    // against.
    EXPECT_EQ(scope->access(), nullptr);
    scope->updateAccessMember();  // without a session: nothing
    EXPECT_EQ(count("ScopeMember"), 2U);
}

TEST_F(ScopeTest, TheOwnerIsTheMemberWithTheOwnerWord) {
    auto scope = space("S", "A");
    EXPECT_EQ(scope->owner(), nullptr);
    // The two decoys each meet one condition: this member has the right space but another role,
    // and `elsewhere` has the owner word but another space.
    auto admin = main().insertNewObject<ScopeMember>("ScopeMember");
    admin->setRole("admin");
    admin->setScope(scope);
    auto owner = main().insertNewObject<ScopeMember>("ScopeMember");
    owner->setRole("owner");
    owner->setScope(scope);
    auto elsewhere = main().insertNewObject<ScopeMember>("ScopeMember");
    elsewhere->setRole("owner");
    elsewhere->setScope(space("T", "B"));
    EXPECT_EQ(scope->owner(), owner);
}

TEST_F(ScopeTest, QueriesSkipInactiveSpacesAndRevokedAccess) {
    space("1", "beta");
    space("2", "Alpha");
    space("3", "gamma", {{"status", "deleted"}});
    space("4", "delta", {{"accessStatus", "revoked"}});
    // A null access status is left out just like "revoked", in line with joinStatus().
    space("5", "epsilon", {{"accessStatus", Value()}});
    main().save();
    space("6", "alpha");  // unsaved: the queries see it too
    // "beta" was inserted first and comes last, so the list is ordered by name and not by
    // insertion.
    EXPECT_EQ(names(Scope::all()), "Alpha, alpha, beta");
    // Fetching by ID skips the filter of all(): a deleted space is still found.
    EXPECT_EQ(Scope::fetch("3")->name(), "gamma");
    EXPECT_EQ(Scope::fetch("9"), nullptr);
    // query() applies just the condition it is given, so it can reach rows that all() hides.
    EXPECT_EQ(names(Scope::query(equal("status", "deleted"))), "gamma");
    // The third argument caps the number of results; more than two spaces are present.
    EXPECT_EQ(Scope::query(std::nullopt, {}, 2).size(), 2U);
}

TEST_F(ScopeTest, WithPermissionMatchesWholeWordsOnly) {
    // The rows put "edit" at the end of the text, at the start, inside the longer word
    // "edit_content" and after a blank. Only the first two count, which agrees with can(). The
    // revoked space holds the exact word and is left out for its access.
    space("1", "edits", {{"permissions", "create_kit,edit"}});
    space("2", "edits content", {{"permissions", "edit_content"}});
    space("3", "spaced", {{"permissions", "create_kit, edit"}});
    space("4", "revoked", {{"permissions", "edit"}, {"accessStatus", "revoked"}});
    space("5", "first", {{"permissions", "edit,delete"}});
    EXPECT_EQ(names(Scope::with(ScopePermission::edit)), "edits, first");
    // "spaced" appears here because its first word has no blank before it; only its second one
    // fails to match.
    EXPECT_EQ(names(Scope::with(ScopePermission::createKit)), "edits, spaced");
    EXPECT_EQ(names(Scope::with(ScopePermission::removeSelf)), "");
}

TEST_F(ScopeTest, TheLastUsedSpaceComesBeforeNeverUsedOnes) {
    EXPECT_EQ(Scope::lastUsedScope(), nullptr);
    space("1", "beta");
    space("2", "alpha");
    // Neither space has a date yet, and "alpha" is chosen although it was inserted second.
    EXPECT_EQ(Scope::lastUsedScope()->name(), "alpha");
    const Date now = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    // Any date beats none: "zeta" wins although it is last by name.
    space("3", "zeta")->setLastUsed(now - 1h);
    EXPECT_EQ(Scope::lastUsedScope()->name(), "zeta");
    space("4", "omega")->setLastUsed(now);
    // Has the latest date of all, but a deleted space is never offered.
    space("5", "newest but gone", {{"status", "deleted"}})->setLastUsed(now + 1h);
    EXPECT_EQ(Scope::lastUsedScope()->name(), "omega");
    // Repeats the question after saving, because pending rows and stored rows have to give the
    // same answer.
    main().save();
    EXPECT_EQ(Scope::lastUsedScope()->name(), "omega");
}

TEST_F(ScopeTest, ThemesRoundTripAndClear) {
    auto scope = space("S", "A");
    EXPECT_EQ(scope->theme(), std::nullopt);
    // Holds a string, a boolean, a fraction, a nested object, a mixed array and a null, so
    // equality after decoding covers each of these kinds of JSON value.
    const Scope::Theme theme = json{{"accent", "#FF0000"}, {"dark", true},       {"size", 0.1},
                                    {"logo", {{"w", 64}}}, {"tags", {1, "two"}}, {"none", nullptr}};
    scope->setTheme(theme);
    EXPECT_EQ(scope->theme(), theme);
    main().save();
    main().refresh(*scope, false);  // the cache goes: the next read decodes the stored text
    EXPECT_EQ(scope->theme(), theme);
    // Setting a theme does not raise the update flag.
    EXPECT_FALSE(scope->hasUpdates());

    // An empty theme is stored as no data at all, so after reading it cannot be told apart from a
    // theme that was never set.
    scope->setTheme(Scope::Theme{});
    EXPECT_EQ(scope->themeData(), std::nullopt);
    EXPECT_EQ(scope->theme(), std::nullopt);
    // Set again first, so that clearing with nullopt has something to remove.
    scope->setTheme(theme);
    scope->setTheme(std::nullopt);
    EXPECT_EQ(scope->themeData(), std::nullopt);
    EXPECT_EQ(scope->theme(), std::nullopt);
    EXPECT_EQ(logged->count(), 0U);
}

TEST_F(ScopeTest, StoredThemesThatAreNoObjectReadAsNone) {
    auto scope = space("S", "A");
    const auto bytes = [](std::string_view text) { return Binary(text.begin(), text.end()); };
    // Well-formed JSON that is not an object reads as no theme and is not treated as a failure, so
    // nothing is logged.
    scope->setThemeData(bytes("[1,2]"));
    EXPECT_EQ(scope->theme(), std::nullopt);
    EXPECT_EQ(logged->count(), 0U);

    // The text breaks off after the colon, so parsing fails; that case is logged.
    scope->setThemeData(bytes("{\"accent\":"));
    EXPECT_EQ(scope->theme(), std::nullopt);
    EXPECT_EQ(scope->theme(), std::nullopt);  // not cached: decoded, and logged, on every read
    const auto messages = logged->messages();
    ASSERT_EQ(messages.size(), 2U);
    // rfind with position 0 tests for a prefix. The rest of the message is the error's own wording
    // and is left open.
    EXPECT_EQ(messages[0].rfind("Failed to decode theme from data : ", 0), 0U) << messages[0];

    // Earlier failures leave nothing behind: as soon as the stored bytes are valid, the theme is
    // read.
    scope->setThemeData(bytes("{\"accent\":\"blue\"}"));
    EXPECT_EQ(scope->theme(), (Scope::Theme{{"accent", "blue"}}));
}

TEST_F(ScopeTest, AThemeThatCannotBeWrittenKeepsTheStoredOne) {
    auto scope = space("S", "A");
    scope->setTheme(Scope::Theme{{"accent", "blue"}});
    const auto stored = scope->themeData();
    // Encoding fails before the stored data is touched, and theme() keeps returning the old value
    // too, so the bytes and the value read from them stay in step.
    scope->setTheme(Scope::Theme{{"accent", std::string("\xFF\xFE")}});  // not UTF-8: no JSON text
    EXPECT_EQ(scope->themeData(), stored);
    EXPECT_EQ(scope->theme(), (Scope::Theme{{"accent", "blue"}}));
    ASSERT_EQ(logged->count(), 1U);
    EXPECT_EQ(logged->messages()[0].rfind("Failed to encode theme data : ", 0), 0U);
}

TEST_F(ScopeTest, ThemesChangedInTheOtherContextAreReadAfresh) {
    auto scope = space("S", "A");
    scope->setTheme(Scope::Theme{{"accent", "blue"}});
    // Saved so that the background context can fetch the space by its ID.
    main().save();
    background().performAndWait([&] {
        auto copy = Scope::fetch("S", &background());
        copy->setTheme(Scope::Theme{{"accent", "green"}});
        background().save();
    });
    // The other context's save reaches this object through work on the main queue, so the queue is
    // run until the new theme shows, for at most 20 seconds. A decoded "blue" kept past that point
    // would make this time out.
    ASSERT_TRUE(drainMainQueueUntil([&] { return scope->theme() == Scope::Theme{{"accent", "green"}}; }, 20s));
}

TEST_F(ScopeTest, WebAddressesPutTheIDInOneSegment) {
    // The addresses start with the current configuration's base, so it has to be set up before
    // Config::current() is read.
    Config::setup(Config(Config::Service::production(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         "com.plimoapp.Plimo"));
    const std::string base = Config::current()->wwwURL();
    auto scope = space("abc", "A");
    EXPECT_EQ(scope->webURL(), base + "/space/abc");
    EXPECT_EQ(scope->settingsURL(), base + "/space/settings/abc");
    EXPECT_EQ(scope->memberURL(), base + "/space/members/abc");
    EXPECT_EQ(scope->inviteURL(), base + "/space/members/abc?modal=invite");
    EXPECT_EQ(queryParameters(scope->inviteURL()), (std::map<std::string, std::string>{{"modal", "invite"}}));

    // Characters that would end the path segment are percent-encoded: "/" becomes %2F, "?" becomes
    // %3F and "#" becomes %23. The ID therefore cannot add a segment or a query, and the only
    // "modal" parameter is the one that inviteURL() appends.
    scope->setId("../x?modal=admin#y");
    EXPECT_EQ(scope->webURL(), base + "/space/..%2Fx%3Fmodal%3Dadmin%23y");
    EXPECT_EQ(scope->inviteURL(), base + "/space/members/..%2Fx%3Fmodal%3Dadmin%23y?modal=invite");
    // An ID of dots alone has them encoded as %2E%2E, whereas the dots in "..%2Fx" above stay as
    // they are.
    scope->setId("..");
    EXPECT_EQ(scope->settingsURL(), base + "/space/settings/%2E%2E");

    // Reading through the base interface has to give the same encoded address.
    const WebAccessible& page = *scope;
    EXPECT_EQ(page.webURL(), base + "/space/%2E%2E");
}

TEST_F(ScopeTest, OnlyHttpAvatarAddressesAreURLs) {
    auto scope = space("S", "A");
    EXPECT_EQ(scope->_avatarURL(), std::nullopt);
    scope->setAvatarURL("https://cdn.example.com/s.png");
    EXPECT_EQ(scope->_avatarURL(), "https://cdn.example.com/s.png");
    // An address with the file scheme reads as none, just like one that was never set.
    scope->setAvatarURL("file:///home/me/.ssh/id_rsa");
    EXPECT_EQ(scope->_avatarURL(), std::nullopt);
    EXPECT_EQ(Scope::defaultAvatar, "placeholder_space");
}

}  // namespace
TEST_F(ScopeTest, RefusedRecordsAreCountedAndLoggedWithoutWhatTheyHold) {
    struct Case {
        const char* name;
        json record;
        std::uint64_t refused;
    };
    // Both refused records hold a slash, one in the uuid and one in the ID, while their other
    // fields are usable. A numeric ID such as 1 is accepted.
    const Case cases[] = {
        {"a usable space", {{"uuid", "U1"}, {"id", 1}, {"name", "Studio"}}, 0},
        {"a uuid that climbs out of its folder", {{"uuid", "../U2"}, {"id", 2}, {"name", "Studio"}}, 1},
        {"an id with a slash", {{"uuid", "U3"}, {"id", "3/4"}, {"name", "Studio"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter and the recorded messages keep growing across cases, so each case compares
        // against the values taken just before its own record.
        const std::uint64_t before = refusedRecordCount();
        const std::size_t linesBefore = logged->messages().size();
        const bool stored = Scope::insertOrUpdate(c.record, &main()) != nullptr;
        EXPECT_EQ(refusedRecordCount() - before, c.refused);
        EXPECT_EQ(stored, c.refused == 0);
        const std::vector<std::string> lines = logged->messages();
        const std::vector<std::string> added(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end());
        // The whole line is compared, not just its start: it names neither the uuid, the ID nor
        // the name, and each refusal adds exactly one.
        EXPECT_EQ(added, c.refused == 0
                             ? std::vector<std::string>{}
                             : std::vector<std::string>{"Refused a space record without a usable uuid or id"});
    }
}

}  // namespace plimo::test
