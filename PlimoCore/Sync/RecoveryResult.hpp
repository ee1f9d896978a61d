// The service's "recovery" object: the server's own copies of the objects that a
// refused change touched, sent with the refusal so that the local store can be set
// right. The push answers and the kit version fetch apply it.
#pragma once

#include <nlohmann/json.hpp>

namespace plimo {

class ObjectContext;

// Applies the entries of `recovery` that it knows, in this order: "kit", "version"
// (forced), "asset", "section" (forced), "item" (forced), "kit_access" (forced),
// "space_access". An entry that is missing or no JSON object is skipped. Nothing
// is saved. Requires: the queue of `context`.
void applyRecoveryResult(const nlohmann::json& recovery, ObjectContext& context);

}  // namespace plimo
