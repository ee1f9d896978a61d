// The data model of the user's store: the twelve entities with their attributes,
// relationships, delete rules and indexes, as model version 20. Older versions are
// built by the migrations from their own definitions.
#pragma once

#include <memory>

namespace plimo {

class Model;

inline constexpr int kCurrentModelVersion = 20;

// The current model, built and finalised once; any thread.
std::shared_ptr<const Model> currentModel();

}  // namespace plimo
