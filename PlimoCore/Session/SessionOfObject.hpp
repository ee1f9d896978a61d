// Which session an object's work for "the signed-in user" belongs to. An object
// read from one user's store must never be paired with another user's session (a
// session that was closed and replaced while the object was still held): that
// would write the new user's membership into the old user's store, or report one
// user's progress as another's.
#pragma once

#include <memory>

namespace plimo {

class ManagedObject;
class Session;

// The current session when `object` lives in a context of that session's store;
// nullptr otherwise (no session, no context, or another store).
// Requires: runs on the queue of the object's context.
std::shared_ptr<Session> sessionOfObject(const ManagedObject& object);

}  // namespace plimo
