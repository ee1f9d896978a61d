// Signing in, up and out against the stand-in service, and which session is current.
#include <filesystem>
#include <thread>

#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/Credentials.hpp"

#include "tests/PlimoCore/Session/AccountFixture.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using Code = SyncError::Code;
using SessionLogin = AccountFixture;

// Parses the file itself instead of asking InfoFile, so the checks see what was written and not
// what is held in memory. With exceptions turned off, malformed text gives a discarded value
// instead of a throw. A missing file gives no value, and callers that dereference the result at
// once need the file to exist by then.
std::optional<nlohmann::json> infoFileOnDisk() {
    if (!fs::exists(InfoFile::path())) {
        return std::nullopt;
    }
    return nlohmann::json::parse(readFile(InfoFile::path()), nullptr, false);
}

// The login hands back a configuration and leaves info file and keychain untouched.
// Session::setCurrent() then opens the session, stores the user and posts the status, so the
// checks before and after it show which step has which effect.
TEST_F(SessionLogin, ALoginStoresNothingUntilItsConfigurationIsMadeCurrent) {
    const std::int64_t id = cloud.addUser("ann@example.com", "secret", "Ann");
    const Result<SessionConfig> config = login("ann@example.com");
    ASSERT_TRUE(config.ok()) << config.error()->logDescription();
    EXPECT_EQ(config.value()->accountID(), std::to_string(id));
    EXPECT_FALSE(config.value()->accessToken().token.empty());
    EXPECT_EQ(metrics.events(), (std::vector<RecordingMetrics::Event>{{"Logged In", {}}}));
    EXPECT_FALSE(InfoFile::currentUser());
    EXPECT_TRUE(keychain->allSecrets().empty());
    const CloudStandIn::RecordedRequest sent = cloud.requests("POST", "/login/json/").at(0);
    // The whole form is compared, so any further field sent with the login would fail here.
    EXPECT_EQ(sent.form, (std::map<std::string, std::string>{{"email", "ann@example.com"}, {"password", "secret"}}));

    const std::shared_ptr<Session> session = Session::setCurrent(*config.value());
    ASSERT_TRUE(session);
    EXPECT_EQ(Session::current(), session);
    EXPECT_EQ(session->account()->name(), "Ann");
    EXPECT_EQ(statusPosts(), 1);
    EXPECT_EQ(infoFileOnDisk()->at("current_user"), std::to_string(id));
    // The user's entry must equal this object exactly, so a token written beside the build would
    // fail the test.
    EXPECT_EQ(infoFileOnDisk()->at("users").at(std::to_string(id)), (nlohmann::json{{"app_version", kBuild}}));
    const std::optional<SessionConfig> remembered = SessionConfig::lastUsed();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->accountID(), std::to_string(id));
    // The entry just checked holds no token, so an equal one here must have been kept elsewhere
    // and joined to the remembered id.
    EXPECT_EQ(remembered->accessToken(), config.value()->accessToken());
}

TEST_F(SessionLogin, ALoginSignsTheCurrentUserOutBeforeItsRequestEvenWhenItFails) {
    const std::shared_ptr<Session> ann = signIn("ann@example.com");
    ASSERT_TRUE(ann);
    // The address is registered with another password, so the service answers unauthorized. An
    // unknown address would give userNotFound instead.
    cloud.addUser("bo@example.com", "right");
    // Taken after Ann's sign-in, so her own posts are already counted and only those caused by the
    // failed login could change the number.
    const int postsBefore = statusPosts();

    std::optional<Result<SessionConfig>> answer;
    // The outcome comes through the callback, and nothing lets it arrive until runUntil() below.
    // Everything checked in between was therefore done inside login() before it returned.
    Session::login("bo@example.com", "wrong", [&](Result<SessionConfig> outcome) { answer.emplace(outcome); });
    // Already on return, before any answer can have arrived:
    EXPECT_FALSE(answer);
    EXPECT_FALSE(ann->valid());
    EXPECT_EQ(Session::current(), nullptr);
    EXPECT_TRUE(keychain->allSecrets().empty());
    // The file itself stays and only the key for the current user goes.
    EXPECT_FALSE(infoFileOnDisk()->contains("current_user"));

    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error()->code, Code::unauthorized);
    EXPECT_EQ(answer->error()->message, "The email or password is incorrect");
    // The failed login does not bring Ann back. Her sign-out stands, and the next start would have
    // no user to open.
    EXPECT_FALSE(SessionConfig::lastUsed());
    EXPECT_EQ(statusPosts(), postsBefore) << "the login's own sign-out posts nothing";
}

TEST_F(SessionLogin, AnswersWithoutAUsableAccountOrTokenFailAsServerErrors) {
    // The JSON library reads a braced list of pairs, each with a string first, as an object. That
    // is how the nested lists below become the service's answers.
    const nlohmann::json token = {{"token", "t"}, {"secret", "s"}};
    struct Case {
        const char* name;
        nlohmann::json result;
    };
    // Each answer is a success to the transport, so the refusal must come from reading its
    // content. A number among the token's values spoils the token even though token and secret are
    // both there. The id becomes part of the store's file name, as in user_42.sqlite, so "../7"
    // would lead out of the folder.
    const Case cases[] = {
        {"a number among the token's values",
         {{"user", {{"id", 7}}}, {"access_token", {{"token", "t"}, {"secret", "s"}, {"expires", 3600}}}}},
        {"no user", {{"access_token", token}}},
        {"a user that is no object", {{"user", "7"}, {"access_token", token}}},
        {"a token without its secret", {{"user", {{"id", 7}}}, {"access_token", {{"token", "t"}}}}},
        {"an id that may not name a store", {{"user", {{"id", "../7"}}}, {"access_token", token}}},
        {"a user without an id", {{"user", {{"name", "x"}}}, {"access_token", token}}},
    };
    cloud.addUser("cy@example.com", "secret");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again on every pass, in place of the answer that the registered user would get. The
        // login after the loop meets the service's own answer.
        cloud.injectFault("POST", "/login/json/", CloudStandIn::successResult(c.result));
        const Result<SessionConfig> config = login("cy@example.com");
        ASSERT_FALSE(config.ok());
        EXPECT_EQ(config.error()->code, Code::serverError);
        EXPECT_EQ(config.error()->message, "An error occured completing login.");
    }
    // No "Logged In" event may be recorded for an answer that was refused, however successful the
    // request itself was.
    EXPECT_TRUE(metrics.events().empty());

    const Result<SessionConfig> unknown = login("nobody@example.com");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error()->code, Code::userNotFound) << "the service's error passes unchanged";
}

TEST_F(SessionLogin, SignUpSendsItsFormAndKeepsTheCurrentSessionUntilTheNewOneIsMadeCurrent) {
    const std::shared_ptr<Session> ann = signIn("ann@example.com");
    ASSERT_TRUE(ann);
    // Drops the events of Ann's sign-in, so that the count after the loop is one for each sign-up.
    metrics.clear();
    struct Case {
        const char* email;
        std::optional<std::string> company;
        Account::EmailPreferences preferences;
        // What the form must carry: none means that the field is left out altogether, not sent
        // empty.
        std::optional<std::string> sentCompany;
        const char* newsletter;
        const char* product;
    };
    // "  Acme Ltd \n" is trimmed to "Acme Ltd". " \t " trims to nothing and is then treated like a
    // company that was not given. The first preference is the newsletter, the second the product
    // emails, and each is set alone once so that a swap would show.
    const Case cases[] = {
        {"one@example.com", "  Acme Ltd \n", {false, false}, "Acme Ltd", "false", "false"},
        {"two@example.com", " \t ", {true, false}, std::nullopt, "true", "false"},
        {"three@example.com", std::nullopt, {false, true}, std::nullopt, "false", "true"},
    };
    std::optional<SessionConfig> last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        std::optional<Result<SessionConfig>> answer;
        Session::signUp(c.email, "New", "pw", c.company, c.preferences,
                        [&](Result<SessionConfig> outcome) { answer.emplace(outcome); });
        ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->ok()) << answer->error()->logDescription();
        // Each pass overwrites it, so the account made current after the loop is the third one.
        last = *answer->value();
        // Unlike login(), signUp() leaves the current session running, both during the request and
        // after a successful answer.
        EXPECT_EQ(Session::current(), ann);
        EXPECT_TRUE(ann->valid());
        const auto form = cloud.requests("POST", "/signup/json/").back().form;
        EXPECT_EQ(form.at("email"), c.email);
        EXPECT_EQ(form.at("name"), "New");
        EXPECT_EQ(form.at("password"), "pw");
        EXPECT_EQ(form.at("newsletter_emails"), c.newsletter);
        EXPECT_EQ(form.at("product_emails"), c.product);
        // A missing field is turned into no value, so one comparison covers both the sent and the
        // omitted company.
        EXPECT_EQ(form.contains("company") ? std::optional(form.at("company")) : std::nullopt, c.sentCompany);
    }
    EXPECT_EQ(metrics.events().size(), 3u);
    EXPECT_EQ(metrics.events().front().name, "Created Account");

    const std::shared_ptr<Session> created = Session::setCurrent(*last);
    ASSERT_TRUE(created);
    EXPECT_FALSE(ann->valid()) << "ended once another account became current";
    EXPECT_EQ(Session::current(), created);
}

TEST_F(SessionLogin, MakingTheCurrentAccountCurrentAgainReturnsItAndPostsNothing) {
    cloud.addUser("ann@example.com", "secret");
    const Result<SessionConfig> config = login("ann@example.com");
    ASSERT_TRUE(config.ok());
    const std::shared_ptr<Session> first = Session::setCurrent(*config.value());
    const int posts = statusPosts();
    // Pointers are compared, so even a fresh session for the same account would fail. Callers that
    // already hold the session can go on using it.
    EXPECT_EQ(Session::setCurrent(*config.value()), first);
    EXPECT_EQ(statusPosts(), posts);
    EXPECT_TRUE(first->valid());
}

TEST_F(SessionLogin, AConfigurationThatIsNotPersistentTouchesNeitherInfoFileNorKeychain) {
    cloud.addUser("ann@example.com", "secret");
    Result<SessionConfig> config = login("ann@example.com");
    ASSERT_TRUE(config.ok());
    // Has to be set before the configuration is made current, since that is the step that stores
    // the user.
    config.value()->setPersistent(false);
    const std::shared_ptr<Session> session = Session::setCurrent(*config.value());
    ASSERT_TRUE(session);
    // The status is still posted once: being current does not depend on being remembered.
    EXPECT_EQ(statusPosts(), 1);
    EXPECT_FALSE(InfoFile::currentUser());
    EXPECT_TRUE(keychain->allSecrets().empty());
    EXPECT_FALSE(fs::exists(config.value()->dbURL()));
}

TEST_F(SessionLogin, ASessionThatCannotOpenIsNotMadeCurrentAndNothingIsStored) {
    cloud.addUser("ann@example.com", "secret");
    const Result<SessionConfig> config = login("ann@example.com");
    ASSERT_TRUE(config.ok());
    // The login itself has succeeded, and only the store cannot be opened, because a folder that
    // is not empty stands at its path.
    fs::create_directories(config.value()->dbURL() / "a folder where the store belongs");
    EXPECT_EQ(Session::setCurrent(*config.value()), nullptr);
    EXPECT_EQ(Session::current(), nullptr);
    EXPECT_EQ(statusPosts(), 0);
    // Nothing may be remembered before the store has opened. Otherwise the next start would find a
    // user whose session was never made.
    EXPECT_FALSE(InfoFile::currentUser());
    EXPECT_TRUE(keychain->allSecrets().empty());
}

TEST_F(SessionLogin, RemoveCurrentKeepsTheUserAndLogOutForgetsIt) {
    const std::shared_ptr<Session> ann = signIn("ann@example.com");
    ASSERT_TRUE(ann);
    const int posts = statusPosts();
    // Ends the session without a status post and leaves the user remembered, while logOut() below
    // posts and forgets the user.
    Session::removeCurrent();
    EXPECT_FALSE(ann->valid());
    EXPECT_EQ(Session::current(), nullptr);
    EXPECT_EQ(statusPosts(), posts);
    InfoFile::reload();  // as a new start reads it
    const std::optional<SessionConfig> again = SessionConfig::lastUsed();
    ASSERT_TRUE(again);
    // accountID() can still be read from the ended session, whereas account() must not be called
    // on it any more.
    EXPECT_EQ(again->accountID(), ann->accountID());

    const std::shared_ptr<Session> reopened = Session::setCurrent(*again);
    ASSERT_TRUE(reopened);
    Session::logOut();
    EXPECT_FALSE(reopened->valid());
    // One post for making the account current again and one for the logout.
    EXPECT_EQ(statusPosts(), posts + 2);
    EXPECT_TRUE(logged("Logging out..."));
    InfoFile::reload();
    EXPECT_FALSE(SessionConfig::lastUsed());
    EXPECT_TRUE(keychain->allSecrets().empty());
}

TEST_F(SessionLogin, LogOutPostsEvenWhenTheCredentialsCannotBeListed) {
    ASSERT_TRUE(signIn("ann@example.com"));
    // Logging out lists the stored credentials, and here the listing fails with code 3. The
    // failure is logged, but the session must still end, the status be posted and the current user
    // leave the info file.
    keychain->fail(MemoryKeychain::Operation::items, KeychainError{3, "locked"});
    const int posts = statusPosts();
    Session::logOut();
    EXPECT_EQ(Session::current(), nullptr);
    EXPECT_EQ(statusPosts(), posts + 1);
    EXPECT_TRUE(logged("Error loading keychain accounts: 3"));
    EXPECT_FALSE(infoFileOnDisk()->contains("current_user"));
}

// True when `text` occurs in a file under `root`.
bool foundUnder(const fs::path& root, const std::string& text) {
    // Files are searched as raw bytes, so text inside a binary store file is found as well as text
    // in a log. An empty `text` would match any regular file, so an empty token makes the caller's
    // check fail instead of passing unnoticed. The iterator throws when `root` does not exist.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // The namespace is spelled out to get the reader that returns bytes, not the one that
            // the tests use for text.
            const std::vector<std::uint8_t> bytes = plimo::readFile(entry.path());
            if (std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(SessionLogin, NoCredentialReachesTheDiskWhenTheKeychainCannotKeepIt) {
    auto file = std::make_shared<FileDestination>(content() / "log");
    // At the lowest threshold even the most detailed messages reach the disk, where the search at
    // the end can find them.
    file->setMinLevel(Logger::Level::verbose);
    Logger::addDestination(file);
    // Only saving fails, so the token lives in memory alone and any copy on the disk must have
    // come from some other route.
    keychain->fail(MemoryKeychain::Operation::setSecret, KeychainError{2, "no Secret Service"});
    cloud.addUser("dee@example.com", "pass-phrase-7");
    const Result<SessionConfig> config = login("dee@example.com", "pass-phrase-7");
    ASSERT_TRUE(config.ok());
    const std::shared_ptr<Session> session = Session::setCurrent(*config.value());
    ASSERT_TRUE(session) << "the sign-in holds for this run";
    EXPECT_TRUE(logged("Error saving access token : no Secret Service"));
    // The outer optional tells whether the callback has run, and the inner one holds its error, if
    // there was one. A refresh without an error shows that the token in memory still works.
    std::optional<std::optional<SyncError>> refreshed;
    session->refreshAccount([&](std::optional<SyncError> error) { refreshed.emplace(error); });
    ASSERT_TRUE(runUntil([&] { return refreshed.has_value(); }));
    EXPECT_FALSE(refreshed->has_value());
    Session::removeCurrent();
    InfoFile::reload();
    EXPECT_FALSE(SessionConfig::lastUsed()) << "the next start asks for a login";
    (void)Logger::flush(10);

    // Without the log on disk, the search below would prove nothing about what was logged.
    ASSERT_TRUE(fs::exists(content() / "log"));
    const AccessToken& token = config.value()->accessToken();
    // std::getenv returns null for a variable that is not set, and a path cannot be built from
    // null, so XDG_CONFIG_HOME has to be set by now.
    for (const fs::path& root : {Config::applicationSupportURL(), fs::path(std::getenv("XDG_CONFIG_HOME"))}) {
        SCOPED_TRACE(root);
        EXPECT_FALSE(foundUnder(root, "pass-phrase-7"));
        EXPECT_FALSE(foundUnder(root, token.token));
        EXPECT_FALSE(foundUnder(root, token.secret));
    }
}

// The rows of the group "AppUsage" whose key begins with "test_" in user `id`'s store file.
std::size_t testRowsOnDisk(const std::string& id) {
    // An empty token is enough, since the configuration is used only for the store's path and
    // model. The rows are then read through a separate stack on the file, so only what was really
    // saved is counted.
    const auto config = SessionConfig::forAccount(id, {}, SessionManager::sharedManager().persistentStoreCoordinator());
    const auto stack = ManagedObjectContext::make(config->dbURL(), ManagedObjectContext::StoreType::sqlite,
                                                  config->coordinator().model);
    std::size_t rows = 0;
    for (const auto& [key, value] : Meta::metaForGroup(MetaGroup::AppUsage, stack->mainContext().get())) {
        // The prefix leaves out rows such as "app_version", which opening a session writes into
        // the same group.
        rows += key.starts_with("test_") ? 1 : 0;
    }
    stack->invalidate();
    return rows;
}

TEST_F(SessionLogin, SwitchingAccountsLeavesTheOldUsersQueuedWorkOutOfTheNewStore) {
    const std::shared_ptr<Session> ann = signIn("ann@example.com");
    ASSERT_TRUE(ann);
    // Work queued on Ann's background context that writes only while her session is
    // valid, as sync and import blocks do.
    std::atomic<int> ran = 0;
    std::atomic<int> wrote = 0;
    const std::weak_ptr<Session> weakAnn = ann;
    for (int i = 0; i < 20; ++i) {
        // The weak pointer keeps the queued blocks from holding the session alive, so each one has
        // to check again whether it is still there and valid. At 2 ms each, the twenty blocks take
        // at least 40 ms, which gives the switch a chance to land among them.
        ann->backgroundMOC()->perform([weakAnn, i, &ran, &wrote] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::shared_ptr<Session> session = weakAnn.lock();
            if (session && session->valid()) {
                auto row = session->backgroundMOC()->insertNewObject<Meta>(Meta::entityName);
                row->setGroup("AppUsage");
                row->setKey("test_" + std::to_string(i));
                row->setValue("late");
                session->saveBackgroundMOC();
                // The switch can land between the check above and the save, which
                // then writes nothing: only a row that reached the store counts.
                if (!session->backgroundMOC()->hasChanges()) {
                    ++wrote;
                }
            }
            // Counted whether or not a row was written, so it reaches 20 only when every block has
            // ended.
            ++ran;
        });
    }
    // Signing up keeps Ann current until Bo's configuration is made current.
    std::optional<Result<SessionConfig>> bo;
    Session::signUp("bo@example.com", "Bo", "pw", std::nullopt, {},
                    [&](Result<SessionConfig> outcome) { bo.emplace(outcome); });
    ASSERT_TRUE(runUntil([&] { return bo.has_value(); }));
    ASSERT_TRUE(bo->ok());
    const std::shared_ptr<Session> current = Session::setCurrent(*bo->value());
    ASSERT_TRUE(current);
    EXPECT_EQ(ran.load(), 20) << "Ann's queued blocks ended before Bo's session opened";
    // How many blocks wrote depends on timing and may be anything from 0 to 20. The number is
    // final here because all the blocks have ended, and the store is compared with it instead of
    // with a fixed figure.
    const int wroteAtSwitch = wrote.load();

    const std::string annID = ann->accountID();
    // Ends Bo's session too, so that his store is no longer in use when it is opened directly
    // below.
    Session::removeCurrent();
    EXPECT_EQ(testRowsOnDisk(annID), static_cast<std::size_t>(wroteAtSwitch))
        << "what Ann's blocks wrote stayed in her store";
    EXPECT_EQ(testRowsOnDisk(current->accountID()), 0u);
}

}  // namespace
}  // namespace plimo::test
