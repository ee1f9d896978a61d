/*
 * Matches an object to the signed-in session by comparing the stores behind their contexts.
 * Session::current() is read once and held, so the session that was compared is the one returned,
 * even if another replaces it meanwhile.
 */
#include "PlimoCore/Session/SessionOfObject.hpp"

#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

std::shared_ptr<Session> sessionOfObject(const ManagedObject& object) {
    const ObjectContext* context = object.managedObjectContext();
    std::shared_ptr<Session> session = Session::current();
    if (context == nullptr || !session || !session->managedContext()) {
        return nullptr;
    }
    if (context->sharedStore() != session->managedContext()->store()) {
        return nullptr;
    }
    return session;
}

}  // namespace plimo
