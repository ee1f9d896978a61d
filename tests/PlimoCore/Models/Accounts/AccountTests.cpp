/*
 * Checks how service records become accounts in a store and how an account's progress text grows.
 * Records go in through Account::insertOrUpdate, which finds an account by id or makes one, and
 * the tests then read the fields back from the same object. Progress is a comma-separated list
 * that both server records and local steps add to without removing stored entries. The fixture's
 * main context is shared within a test, so several tests save first and then use its pending
 * changes to tell whether a call wrote or saved anything. Others replace the current session,
 * which decides who the current user is and supplies the context when none is passed.
 */
#include "PlimoCore/Models/Accounts/Account.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;

class AccountTest : public SessionFixture {
protected:
    // Passing the context explicitly keeps these reads independent of the current session.
    std::shared_ptr<Account> read(const json& record) { return Account::insertOrUpdate(record, &main()); }

    // An account "7" whose stored progress is `progress`.
    std::shared_ptr<Account> accountWithProgress(const std::optional<std::string>& progress) {
        // Calls within one test return the same account, since the id is fixed. Setting the
        // progress afterwards overwrites what the previous table row left, and an empty optional
        // clears it.
        auto account = read({{"id", "7"}});
        account->setAppProgress(progress);
        return account;
    }

    std::size_t accountCount() { return main().count(FetchRequest("Account")); }
};

TEST_F(AccountTest, ARecordWithANumericIDMakesOneAccountWithThatText) {
    const auto account = read({{"id", 42}, {"email", "ann@example.com"}, {"name", "Ann"}, {"is_active", true}});
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->id(), "42");
    EXPECT_EQ(account->email(), "ann@example.com");
    EXPECT_EQ(account->name(), "Ann");
    EXPECT_TRUE(account->isActive());

    // Comparing pointers shows that the text "42" finds the very object made from the number 42,
    // so the name is updated in place and the count stays at one.
    EXPECT_EQ(read({{"id", "42"}, {"name", "Ann B."}}), account);
    EXPECT_EQ(account->name(), "Ann B.");
    EXPECT_EQ(accountCount(), 1U);
}

TEST_F(AccountTest, MissingOrMistypedFieldsTakeTheirDefaults) {
    const auto account = read({{"id", "1"}, {"email", "a@b.c"}, {"name", "A"}, {"avatar", "https://x/a.png"}});
    // A record is read as complete: the absent name falls back to its default instead of keeping
    // "A", just as the mistyped email and the null avatar do.
    read({{"id", "1"}, {"email", 5}, {"avatar", nullptr}});
    EXPECT_EQ(account->name(), "Unknown User");
    EXPECT_EQ(account->email(), "");
    EXPECT_EQ(account->avatarURL(), std::nullopt);
}

TEST_F(AccountTest, IsActiveReadsLeniently) {
    struct Case {
        json value;
        bool active;
    };
    // Any number other than zero counts as true, even 2.5. Text counts only as "True" or "1" in
    // these rows: " 1" is not trimmed and "yes" is not recognised. Null and arrays give false.
    const Case cases[] = {
        {true, true},           {false, false}, {1, true},      {0, false},    {2.5, true},
        {"True", true},         {"1", true},    {"yes", false}, {" 1", false}, {nullptr, false},
        {json::array(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(read({{"id", "1"}, {"is_active", c.value}})->isActive(), c.active);
    }
}

TEST_F(AccountTest, ARecordWithoutUsableIDOrContextWritesNothing) {
    for (const json& record :
         {json{{"name", "A"}}, json{{"id", nullptr}}, json{{"id", json::object()}}, json::array(), json("42")}) {
        SCOPED_TRACE(record.dump());
        EXPECT_EQ(read(record), nullptr);
    }
    // With no context argument and no current session there is no store to write to, so even a
    // usable id gives null.
    Session::setCurrent(nullptr);
    EXPECT_EQ(Account::insertOrUpdate({{"id", "1"}}), nullptr);
    EXPECT_EQ(accountCount(), 0U);
    // No pending changes means that the refused records did not leave a half-made account behind.
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(AccountTest, ServerProgressIsUnitedWithTheStoredSteps) {
    struct Case {
        std::optional<std::string> stored;
        json received;
        std::optional<std::string> result;
    };
    // Stored steps keep their order and come first; unknown ones follow in the order received. So
    // "app_login,download" united with "download,app_login" stays as it was.
    const Case cases[] = {
        {"app_login", "onboard_v1,download", "app_login,onboard_v1,download"},
        {"app_login", "download", "app_login,download"},  // a server list never removes a local step
        {"app_login,download", "download,app_login", "app_login,download"},
        {"app_login", "app_login", "app_login"},
        {std::nullopt, "download", "download"},
        {"app_login", 5, "app_login"},  // only text is read
        {"app_login", nullptr, "app_login"},
        {std::nullopt, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)") + " + " + c.received.dump());
        auto account = accountWithProgress(c.stored);
        account->update({{"app_progress", c.received}});
        EXPECT_EQ(account->appProgress(), c.result);
    }
}

TEST_F(AccountTest, ARecordEqualToTheStoredProgressChangesNothing) {
    // The doubled entry makes a rewrite visible: equal text must be left alone, not tidied into a
    // single "download".
    auto account = accountWithProgress("download,download");
    main().save();
    // Name and email repeat the defaults that the account already holds, because leaving them out
    // or sending other values would bring in changes unrelated to progress.
    account->update({{"id", "7"}, {"name", "Unknown User"}, {"email", ""}, {"app_progress", "download,download"}});
    EXPECT_FALSE(account->hasChanges());
    EXPECT_EQ(account->appProgress(), "download,download");
}

TEST_F(AccountTest, CompletedStepsAreExactEntries) {
    auto account = accountWithProgress(std::nullopt);
    EXPECT_FALSE(account->completedStep(AppProgress::Download));
    // Splitting at the comma gives "download " with its trailing space, which differs from
    // "download", so only app_login counts as completed.
    account->setAppProgress("download ,app_login");
    EXPECT_FALSE(account->completedStep(AppProgress::Download));  // nothing is trimmed
    EXPECT_TRUE(account->completedStep(AppProgress::AppLogin));
    EXPECT_FALSE(account->completedStep(AppProgress::OnboardV1));
}

TEST_F(AccountTest, AddingProgressAppendsNewStepsOnceAndSaves) {
    struct Case {
        std::optional<std::string> stored;
        std::vector<AppProgress> steps;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {std::nullopt, {AppProgress::AppLogin, AppProgress::AppLogin}, "app_login"},
        {"download", {AppProgress::OnboardV1, AppProgress::AppLogin}, "download,onboard_v1,app_login"},
        {"download", {AppProgress::Download}, "download"},
        {"", {AppProgress::OnboardV1}, ",onboard_v1"},  // an empty text is one empty entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        auto account = accountWithProgress(c.stored);
        // The row whose step is already known adds nothing and therefore does not save. Without
        // this save the new progress text would still be pending and the check below would fail.
        main().save();
        account->addProgress(c.steps);
        EXPECT_EQ(account->appProgress(), c.result);
        EXPECT_FALSE(main().hasChanges());
        for (const AppProgress step : c.steps) {
            EXPECT_TRUE(account->completedStep(step));
        }
    }
}

TEST_F(AccountTest, AddingOnlyKnownStepsDoesNotSave) {
    auto account = accountWithProgress("app_login");
    // The unsaved name serves as a marker: if addProgress saved, it would be written too and the
    // context would have no changes left.
    account->setName("Changed");
    account->addProgress({AppProgress::AppLogin});
    EXPECT_TRUE(main().hasChanges());
    account->addProgress({});
    EXPECT_TRUE(main().hasChanges());
}

TEST_F(AccountTest, TheCurrentUserIsTheSessionsAccountInItsStore) {
    EXPECT_TRUE(read({{"id", "42"}})->isCurrentUser());
    EXPECT_FALSE(read({{"id", "7"}})->isCurrentUser());
    // Fetched once so that the same object can be asked again as the current session changes; the
    // answer is worked out per call, not fixed at creation.
    const auto account = Account::fetch("42", &main());
    Session::setCurrent(std::make_shared<Session>("42", std::nullopt));  // the same user, another store
    EXPECT_FALSE(account->isCurrentUser());
    Session::setCurrent(nullptr);
    EXPECT_FALSE(account->isCurrentUser());
}

TEST_F(AccountTest, OnlyHttpAvatarAddressesAreURLs) {
    struct Case {
        const char* text;
        bool url;
    };
    // Only absolute http and https addresses pass, with or without a query. Other schemes, a bare
    // path and empty text give no URL.
    const Case cases[] = {
        {"https://cdn.example.com/a.png", true},
        {"http://cdn.example.com/a.png?s=64", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://cdn.example.com/a.png", false},
        {"/avatars/a.png", false},
        {"not a url", false},
        {"", false},
    };
    auto account = read({{"id", "1"}});
    // An account that never received an avatar gives an empty optional too, the same answer as for
    // refused text.
    EXPECT_EQ(account->_avatarURL(), std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        account->setAvatarURL(std::string(c.text));
        EXPECT_EQ(account->_avatarURL().has_value(), c.url);
    }
}

TEST_F(AccountTest, DashboardAddressesSitUnderTheWebBase) {
    // The configuration has to be set before Config::current() is read below. Taking the base from
    // it keeps the expected addresses right whichever web base the service uses.
    Config::setup(Config(Config::Service::production(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         "com.plimoapp.Plimo"));
    const std::string base = Config::current()->wwwURL();
    const auto account = read({{"id", "1"}});
    EXPECT_EQ(account->webURL(), base + "/dashboard");
    EXPECT_EQ(account->settingsURL(), base + "/dashboard/settings");
}

TEST_F(AccountTest, NotesStayInMemory) {
    auto account = read({{"id", "1"}});
    EXPECT_EQ(account->notes(), std::nullopt);
    // Notes are set before the save and read from the same object after it, so saving must neither
    // clear them nor leave the account marked as changed.
    account->setNotes("met at the workshop");
    main().save();
    EXPECT_EQ(account->notes(), "met at the workshop");
    EXPECT_FALSE(account->hasChanges());
}

}  // namespace
}  // namespace plimo::test
