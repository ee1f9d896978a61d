// A user of the cloud service: the signed-in user, and every other user met as a
// member of a space or a kit. Accounts come from server records (the "user" object
// of members, the login record, the current-user request at each pull) and are
// never created otherwise; there is at most one per id.
//
// The account also keeps the user's app progress: the onboarding steps completed,
// stored as their words joined by "," in no particular order. addProgress() records
// steps locally and reports the whole list to the service; a server record only ever
// adds steps, so a step completed here is never lost to an older record.
//
// Lives on its context's queue, like every managed object.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/Accounts/AppProgress.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/WebAccessible.hpp"

namespace plimo {

class ObjectContext;
class ScopeMember;

class Account : public PMObject, public WebConfigurable {
public:
    static constexpr std::string_view entityName = "Account";
    // The name of an account whose record has none.
    static constexpr std::string_view kUnknownUserName = "Unknown User";

    // The two e-mail choices made at sign-up.
    struct EmailPreferences {
        bool newsletter = false;
        bool productAnnouncements = false;
    };

    // --- Stored values

    std::string id() const { return string("id"); }
    void setId(std::string_view id) { setValue("id", id); }
    std::string name() const { return string("name"); }
    void setName(std::string_view name) { setValue("name", name); }
    std::optional<std::string> avatarURL() const { return optionalString("avatarURL"); }
    void setAvatarURL(const std::optional<std::string>& url);
    std::optional<std::string> email() const { return optionalString("email"); }
    void setEmail(std::string_view email) { setValue("email", email); }
    bool isActive() const { return boolean("isActive"); }
    void setIsActive(bool active) { setValue("isActive", active); }
    // The completed steps' words joined by ","; none until a step is known.
    std::optional<std::string> appProgress() const { return optionalString("appProgress"); }
    void setAppProgress(const std::optional<std::string>& progress);
    // The account's space memberships.
    std::vector<std::shared_ptr<ScopeMember>> scopes() const;

    // A note held in memory only, never stored; none for a new object.
    const std::optional<std::string>& notes() const { return notes_; }
    void setNotes(std::optional<std::string> notes) { notes_ = std::move(notes); }

    // --- Server records

    // Applies the server record `json` ("id" required as text or number; "email",
    // "name", "avatar", "is_active", "app_progress") to the account with that id,
    // inserting it when there is none. Works in `moc`, or without one in the current
    // session's context for this thread. Returns the account; nullptr (nothing
    // written) without a context or without a usable "id". Nothing is saved. A
    // failed read of the stored account throws its StoreError and inserts nothing.
    static std::shared_ptr<Account> insertOrUpdate(const nlohmann::json& json, ObjectContext* moc = nullptr);
    // Applies a record: e-mail ("" when not text), name ("Unknown User" when not
    // text), avatar (none when not text) and the active flag are always written; a
    // textual "app_progress" that differs from the stored text is united with the
    // stored steps. `force` has no effect on accounts.
    void update(const nlohmann::json& json, bool force = false);

    // The account with `id`, or nullptr (also after a failed read, which is logged).
    static std::shared_ptr<Account> fetch(const std::string& id, ObjectContext* moc = nullptr);

    // --- Derived values

    // The avatar address when it is an http or https URL; none otherwise.
    std::optional<std::string> _avatarURL() const;
    // The service's web base then "dashboard", and then "settings". Require an
    // installed Config.
    std::string webURL() const override;
    std::string settingsURL() const override;
    // True when this is the current session's user (and lives in its store).
    bool isCurrentUser() const;
    // True when one entry of the stored progress, cut at ",", is exactly the step's
    // word (nothing is trimmed); false while no progress is stored.
    bool completedStep(AppProgress step) const;

    // Records `steps` that are not yet stored (each once) behind the stored ones,
    // saves the account and, when it is the signed-in user of the current session,
    // sends the whole list to the service (POST "/v4/me" {"progress": text}). When
    // every step is already stored nothing happens. A failed request is not retried
    // and reports nothing: the steps stay recorded here and go along with the next
    // step that is added.
    void addProgress(const std::vector<AppProgress>& steps);

private:
    std::optional<std::string> notes_;
};

}  // namespace plimo
