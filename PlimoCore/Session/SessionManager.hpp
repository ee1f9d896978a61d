// The process-wide holder of what sessions share: the options that the next session
// applies when it opens (the login flags), the data-model versions, the current
// model and the store coordinator that every session configuration takes. The
// current session itself is Session::current(); only Session::setCurrent() changes it.
//
// sharedManager() is made on first use, which reads the users' info file
// (InfoFile::reload()). Any thread: the login flags are atomic, the rest is made
// once or guarded by its own lock.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Platform/Store/MigrationStepRegistry.hpp"

#include "PlimoCore/Session/ModelVersionRegistry.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/StoreCoordinator.hpp"

namespace plimo {

class Model;
class Session;

class SessionManager {
public:
    // The one manager. Requires: an installed Config (its first use reads the info file).
    static SessionManager& sharedManager();

    // A manager of its own, for tests: reads the info file as the shared one does.
    SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    SessionConfigOptions sessionLoginFlags() const { return SessionConfigOptions(loginFlags_.load()); }
    void setSessionLoginFlags(SessionConfigOptions flags) { loginFlags_.store(flags.rawValue()); }
    // Empties the flags and returns what they held, in one step.
    SessionConfigOptions takeSessionLoginFlags() { return SessionConfigOptions(loginFlags_.exchange(0)); }

    // The current session (Session::current()).
    std::shared_ptr<Session> currentSession() const;

    // The common sign-out: ends the current session, empties the login flags, stops
    // the image work, forgets the remembered user (info file saved), logs "Logging
    // out..." and deletes the stored credentials; posts the status change when
    // `notify` is true, even when the credentials could not be listed.
    // Requires: the main thread.
    void logout(bool notify);

    // The registered model versions, oldest first, and the registry that holds them.
    std::vector<ModelVersion> modelVersions() const { return registry_.versions(); }
    ModelVersionRegistry& modelVersionRegistry() { return registry_; }
    // The steps between model versions, and the inferrer for pairs without one.
    MigrationStepRegistry& migrationSteps() { return migrationSteps_; }
    // The current data model.
    std::shared_ptr<const Model> managedObjectModel() const;
    // The current model's description, which every SessionConfig opens its store with.
    const StoreCoordinator& persistentStoreCoordinator() const { return coordinator_; }

private:
    std::atomic<int> loginFlags_{0};
    ModelVersionRegistry registry_;
    MigrationStepRegistry migrationSteps_;
    const StoreCoordinator coordinator_;
};

}  // namespace plimo
