// The data models of the versions that exist only as the sources of migrations,
// "DataModel 12" to "DataModel 19", as descriptions for the migration engine, and
// the current model (20) in the same form. Each version keeps the entities, keys
// and relationships its migration steps read and write, and little more.
//
// Built once per version and shared read-only; any thread.
#pragma once

#include <memory>

namespace plimo {

class GraphModel;

inline constexpr int kOldestLegacyModelVersion = 12;

// The model of `version` (12 to 20); nullptr for any other version.
std::shared_ptr<const GraphModel> legacyModel(int version);

}  // namespace plimo
