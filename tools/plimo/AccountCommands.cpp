#include "tools/plimo/AccountCommands.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Requests/AccessToken.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tools/plimo/StoreMigration.hpp"
#include "tools/plimo/TerminalInput.hpp"

namespace plimo::cli {
namespace {

// Longer than any request's own time-out, so the request's answer decides.
constexpr std::chrono::minutes kLongestWait{4};

int failed(const std::string& message) {
    std::fprintf(stderr, "plimo: %s\n", message.c_str());
    return 1;
}

// Runs the main queue until `done` holds; false when it did not in time.
bool runMainQueueUntil(const std::function<bool()>& done) { return drainMainQueueUntil(done, kLongestWait); }

std::optional<std::string> keychainNote() {
    const std::optional<std::string> problem = keychainProblem();
    if (!problem) {
        return std::nullopt;
    }
    return "sign-ins are not kept on this machine (no Secret Service answers: " + *problem + ")";
}

// The lines that say who is signed in, with which service and store.
void printAccount(const std::string& name, const std::string& email, const std::string& accountID,
                  const std::string& store) {
    const std::shared_ptr<const Config> installed = Config::current();
    std::printf("account: %s <%s> (id %s)\n", name.c_str(), email.c_str(), accountID.c_str());
    std::printf("service: %s (%s)\n", installed->service().name.c_str(), installed->service().api.c_str());
    std::printf("store: %s\n", store.c_str());
}

// What the store of a signed-in user holds about its account, read without a lock
// and without changing the store or anything beside it (another process may be
// writing it). `problem` says why the store could not be read.
struct StoredAccount {
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> problem;
};

StoredAccount readStoredAccount(const std::filesystem::path& store, const std::string& accountID) {
    StoredAccount stored;
    std::error_code missing;
    if (!std::filesystem::exists(store, missing)) {
        stored.problem = "none yet; the next sync makes it";
        return stored;
    }
    try {
        PersistentStore::checkStoreContents(store);
        const std::shared_ptr<PersistentStore> opened =
            PersistentStore::openReadOnly(SessionManager::sharedManager().persistentStoreCoordinator().model, store);
        const std::shared_ptr<ObjectContext> context =
            ObjectContext::make(opened, ObjectContext::ConcurrencyType::mainQueue, "status");
        if (const std::shared_ptr<Account> account = Account::fetch(accountID, context.get())) {
            stored.name = account->name();
            stored.email = account->email();
        }
    } catch (const StoreError& error) {
        stored.problem = error.code() == StoreError::Code::incompatibleModel
                             ? "written by another version of Plimo; the next sync or login brings it to this one"
                             : std::string("cannot be read; the next sync or login moves it aside: ") + error.what();
    }
    return stored;
}

// The text of `field` in the service's user record, when it has one.
std::optional<std::string> userText(const nlohmann::json& answer, const char* field) {
    const auto user = answer.find("user");
    if (user == answer.end() || !user->is_object()) {
        return std::nullopt;
    }
    const auto value = user->find(field);
    return value != user->end() && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::string refusalText(ConfigError error) {
    switch (error) {
    case ConfigError::sessionExpired: return "the service ended the session; log in again";
    case ConfigError::accountDisabled: return "the service has disabled this account";
    case ConfigError::expiredAppVersion: return "the service no longer accepts this version of Plimo; update it";
    default: return "the service refused the session (" + std::string(caseName(error)) + ")";
    }
}

// The sign-in a login replaces, as the info file and the keyring keep it. The info
// file as it was stays under a second name while the login runs: a link takes no
// room, so it can be put back on a disk that has none. The link goes with the object.
class EarlierSignIn {
public:
    // The sign-in now kept; none when no one is signed in (or the keyring keeps no token).
    static std::unique_ptr<EarlierSignIn> find() {
        (void)SessionManager::sharedManager();  // making it reads the info file
        const std::optional<std::string> user = InfoFile::currentUser();
        std::optional<AccessToken> token = user ? loadAccessToken() : std::nullopt;
        if (!token) {
            return nullptr;
        }
        auto earlier = std::unique_ptr<EarlierSignIn>(new EarlierSignIn(*user, std::move(*token)));
        const nlohmann::json contents = InfoFile::contents();
        const auto users = contents.find("users");
        if (users != contents.end() && users->is_object() && users->contains(*user)) {
            earlier->data_ = users->at(*user);
        }
        earlier->infoFile_ = InfoFile::path();
        earlier->keptInfoFile_ = earlier->infoFile_;
        earlier->keptInfoFile_ += ".before-login";
        ::unlink(earlier->keptInfoFile_.c_str());  // one a killed login left
        if (::link(earlier->infoFile_.c_str(), earlier->keptInfoFile_.c_str()) != 0) {
            earlier->keptInfoFile_.clear();
        }
        return earlier;
    }
    ~EarlierSignIn() {
        if (!keptInfoFile_.empty()) {
            ::unlink(keptInfoFile_.c_str());
        }
    }
    EarlierSignIn(const EarlierSignIn&) = delete;
    EarlierSignIn& operator=(const EarlierSignIn&) = delete;

    // Puts this sign-in back after a login whose own (of `config`) could not be
    // stored: a login signs out first, and on a full disk that sign-out was all that
    // remained. The same user keeps the new token the service just gave. Prints that
    // it stays.
    void restore(const SessionConfig& config) {
        if (keptInfoFile_.empty() || ::rename(keptInfoFile_.c_str(), infoFile_.c_str()) != 0) {
            InfoFile::setCurrentUser(user_, data_);
            (void)InfoFile::save();
        }
        keptInfoFile_.clear();
        saveAccessToken(user_ == config.accountID() ? config.accessToken() : token_);
        std::fprintf(stderr, "plimo: the earlier sign-in stays\n");
    }

private:
    EarlierSignIn(std::string user, AccessToken token) : user_(std::move(user)), token_(std::move(token)) {}

    std::string user_;
    nlohmann::json data_ = nlohmann::json::object();  // its entry under the info file's "users"
    AccessToken token_;
    std::filesystem::path infoFile_;
    std::filesystem::path keptInfoFile_;  // empty once put back, or when no link could be made
};

// EarlierSignIn::restore() when there was one.
void keepEarlierSignIn(const std::unique_ptr<EarlierSignIn>& earlier, const SessionConfig& config) {
    if (earlier) {
        earlier->restore(config);
    }
}

}  // namespace

int login(std::optional<std::string> email) {
    if (!email) {
        email = readLine("Email: ");
    }
    if (!email || isBlank(*email)) {
        return failed("no email address given");
    }
    const std::optional<std::string> password = readSecretLine("Password for " + *email + ": ");
    if (!password) {
        return failed("no password given");
    }

    const std::unique_ptr<EarlierSignIn> earlier = EarlierSignIn::find();
    std::optional<Result<SessionConfig>> answer;
    Session::login(*email, *password, [&answer](Result<SessionConfig> outcome) { answer.emplace(std::move(outcome)); });
    if (!runMainQueueUntil([&answer] { return answer.has_value(); })) {
        return failed("the service did not answer");
    }
    if (const SyncError* error = answer->error()) {
        return failed(error->message);
    }
    SessionConfig config = *answer->value();
    if (!migrateStoreIfNeeded(config)) {
        keepEarlierSignIn(earlier, config);
        return 1;
    }
    SessionOpenFailure failure;
    const std::shared_ptr<Session> session = Session::setCurrent(config, &failure);
    if (!session) {
        const int status = failed("could not open the store " + config.dbURL().string() + ": " + failure.reason);
        keepEarlierSignIn(earlier, config);
        return status;
    }
    if (!failure.reason.empty()) {
        // Signed in for this run only: the next command would find no one.
        Session::removeCurrent();
        const int status = failed("the sign-in could not be saved: " + failure.reason);
        keepEarlierSignIn(earlier, config);
        return status;
    }
    std::printf("Signed in.\n");
    const std::shared_ptr<Account> account = session->account();
    printAccount(account ? account->name() : "?", session->email().value_or(""), session->accountID(),
                 config.dbURL().string());
    if (const std::optional<std::string> note = keychainNote()) {
        std::printf("note: %s, so this sign-in lasts for this run only\n", note->c_str());
    }
    Session::removeCurrent();
    return 0;
}

int logout() {
    Session::logOut();
    std::printf("Signed out.\n");
    return 0;
}

int status() {
    // The manager first: making it reads the info file.
    (void)SessionManager::sharedManager();
    const std::optional<std::string> user = InfoFile::currentUser();
    const std::optional<AccessToken> token = user ? loadAccessToken() : std::nullopt;
    const std::optional<std::string> note = keychainNote();
    if (!token) {
        std::printf("Signed out.\n");
        if (note) {
            std::printf("note: %s%s\n", note->c_str(), user ? ", so the last sign-in lasted for its run only" : "");
        }
        return 0;
    }
    const std::optional<std::filesystem::path> store = SessionConfig::dbURL(*user);
    if (!store) {
        return failed("the remembered user's id cannot name a store file");
    }
    // Only looks: no session opens, so nothing is migrated, fixed or saved, and the
    // status can be read while another Plimo process holds the library.
    const StoredAccount stored = readStoredAccount(*store, *user);

    // The service's answer is shown, never stored; a refusal is reported and the
    // next session that opens acts on it.
    auto signer = std::make_shared<Session>(*user, std::nullopt);
    signer->setAccessToken(*token);
    // Shared: an answer later than the wait must still find somewhere to land.
    const auto answered = std::make_shared<std::optional<Result<nlohmann::json>>>();
    Request::executeSecureRequest(
        signer, HTTPMethod::GET, "/v4/me", std::nullopt, std::nullopt, [answered](Result<nlohmann::json> outcome) {
            DispatchQueue::main().async(
                [answered, outcome = std::move(outcome)] { answered->emplace(std::move(outcome)); });
        });
    if (!runMainQueueUntil([&answered] { return answered->has_value(); })) {
        return failed("the service did not answer");
    }
    const Result<nlohmann::json>& answer = **answered;
    const SyncError* error = answer.error();
    if (error) {
        if (const std::optional<ConfigError> refusal = Session::refusalOf(*error)) {
            return failed(refusalText(*refusal));
        }
    }
    const nlohmann::json reply = error ? nlohmann::json::object() : *answer.value();

    std::printf("Signed in.\n");
    printAccount(stored.name.value_or(userText(reply, "name").value_or("?")),
                 stored.email.value_or(userText(reply, "email").value_or("")), *user,
                 stored.problem ? store->string() + " (" + *stored.problem + ")" : store->string());
    const auto notices = reply.find("notifications");
    std::printf("notices: %s\n",
                notices != reply.end() && notices->is_string() ? notices->get<std::string>().c_str() : "none");
    if (note) {
        std::printf("note: %s\n", note->c_str());
    }
    if (error) {
        return failed("the account could not be refreshed: " + error->message);
    }
    return 0;
}

}  // namespace plimo::cli
