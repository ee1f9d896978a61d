/*
 * Makes the shared manager on its first use: the coordinator takes the current model and its
 * version before the constructor body reads the info file, while the getters forward to
 * Session::current() and the coordinator's model.
 */
#include "PlimoCore/Session/SessionManager.hpp"

#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

SessionManager& SessionManager::sharedManager() {
    static SessionManager manager;
    return manager;
}

SessionManager::SessionManager() : coordinator_{currentModel(), kCurrentModelVersion} { InfoFile::reload(); }

std::shared_ptr<Session> SessionManager::currentSession() const { return Session::current(); }

std::shared_ptr<const Model> SessionManager::managedObjectModel() const { return coordinator_.model; }

}  // namespace plimo
