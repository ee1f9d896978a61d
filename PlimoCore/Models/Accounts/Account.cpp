/*
 * Maps server records onto stored accounts and keeps each account's progress, a comma-joined text
 * that is split into words to be read and joined again to be written. A record enters through
 * insertOrUpdate, which finds or creates the account by id and passes the record to update.
 * Progress grows from two sides: update unites the received words with the stored ones, while
 * addProgress appends local steps, saves, and then sends the whole text when the account is the
 * session's own. Neither insertOrUpdate nor update saves, so their caller must.
 */
#include "PlimoCore/Models/Accounts/Account.hpp"

#include <algorithm>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"

namespace plimo {
namespace {

// The entries of a stored progress text: none gives none, "" one empty entry.
std::vector<std::string> progressEntries(const std::optional<std::string>& progress) {
    std::vector<std::string> entries;
    if (progress) {
        for (const std::string_view entry : split(*progress, ',')) {
            entries.emplace_back(entry);
        }
    }
    return entries;
}

// Compares whole entries, case included, so a word that is merely part of a longer entry does not
// count as held.
bool holds(const std::vector<std::string>& entries, std::string_view entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// Takes the text rather than the account, so nothing managed is carried into the request. Only
// success is logged; a failed result is dropped here.
void sendProgress(const std::shared_ptr<Session>& session, const std::string& progress) {
    // The completion runs on the transport's queue: it touches no managed object.
    Request::executeSecureRequest(session, HTTPMethod::POST, "/v4/me", nlohmann::json{{"progress", progress}},
                                  std::nullopt, [](const Result<nlohmann::json>& result) {
                                      if (result.ok()) {
                                          log::verbose([] { return "Successfully update users app progress"; });
                                      }
                                  });
}

}  // namespace

void Account::setAvatarURL(const std::optional<std::string>& url) {
    setValue("avatarURL", url ? Value(*url) : Value());
}

void Account::setAppProgress(const std::optional<std::string>& progress) {
    setValue("appProgress", progress ? Value(*progress) : Value());
}

std::vector<std::shared_ptr<ScopeMember>> Account::scopes() const { return objects<ScopeMember>("scopes"); }

std::shared_ptr<Account> Account::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    // The id is checked before the store is touched, so a record without a usable one leaves no
    // half-filled account behind.
    const std::optional<std::string> id = JSON::field(json, "id").string();
    if (!id) {
        return nullptr;
    }
    // A failed read throws here instead of looking like "not found"; otherwise the branch below
    // would insert a second account with the same id.
    std::shared_ptr<Account> account = fetchByID<Account>(*id, context.get());
    if (!account) {
        account = context->insertNewObject<Account>(entityName);
        account->setId(*id);
    }
    account->update(json);
    return account;
}

void Account::update(const nlohmann::json& json, bool /*force*/) {
    const JSON email = JSON::field(json, "email");
    // A record without a textual e-mail overwrites the stored one with "", so partial records must
    // not be passed in if the old values are to survive.
    setEmail(email.stringPayload() ? *email.stringPayload() : "");
    const JSON name = JSON::field(json, "name");
    setName(name.stringPayload() ? *name.stringPayload() : kUnknownUserName);
    const JSON avatar = JSON::field(json, "avatar");
    setAvatarURL(avatar.stringPayload() ? std::optional<std::string>(*avatar.stringPayload()) : std::nullopt);
    setIsActive(JSON::field(json, "is_active").boolValue());

    const JSON progress = JSON::field(json, "app_progress");
    const std::string* received = progress.stringPayload();
    const std::optional<std::string> stored = appProgress();
    // Without a textual progress, or with one identical to the stored text, the stored value is
    // left unwritten.
    if (received == nullptr || (stored && *stored == *received)) {
        return;
    }
    // Stored words come first, then unknown received ones, each once: stored "a,b" with received
    // "b,c" gives "a,b,c", and received "a" alone still leaves "a,b".
    std::vector<std::string> united;
    for (std::string& entry : progressEntries(stored)) {
        if (!holds(united, entry)) {
            united.push_back(std::move(entry));
        }
    }
    for (std::string& entry : progressEntries(*received)) {
        if (!holds(united, entry)) {
            united.push_back(std::move(entry));
        }
    }
    setAppProgress(joined(united, ","));
}

std::shared_ptr<Account> Account::fetch(const std::string& id, ObjectContext* moc) {
    return findByID<Account>(id, moc);
}

std::optional<std::string> Account::_avatarURL() const {
    const std::optional<std::string> text = avatarURL();
    return text ? remoteResourceURL(*text) : std::nullopt;
}

std::string Account::webURL() const { return appendingPathComponent(Config::current()->wwwURL(), "dashboard"); }

std::string Account::settingsURL() const { return appendingPathComponent(webURL(), "settings"); }

bool Account::isCurrentUser() const {
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    return session && session->accountID() == id();
}

bool Account::completedStep(AppProgress step) const { return holds(progressEntries(appProgress()), rawValue(step)); }

void Account::addProgress(const std::vector<AppProgress>& steps) {
    std::vector<std::string> entries = progressEntries(appProgress());
    // Entries are only ever appended below, so an unchanged count proves that no step was new, and
    // both the save and the request are skipped.
    const std::size_t storedCount = entries.size();
    for (const AppProgress step : steps) {
        const std::string_view word = rawValue(step);
        if (!holds(entries, word)) {
            entries.emplace_back(word);
        }
    }
    if (entries.size() == storedCount) {
        return;
    }
    const std::string progress = joined(entries, ",");
    setAppProgress(progress);
    // Saving comes before sending, so the steps are kept locally whatever becomes of the request.
    plimo::save(*this);

    // "/v4/me" is the signed-in user's own record: another member's steps, or an
    // account of a store whose session is gone, must not be reported under it.
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    if (session && session->accountID() == id()) {
        sendProgress(session, progress);
    }
}

}  // namespace plimo
