// The data fixes a session runs when it opens a store last opened by an older build
// or migrated from an older model: maintenance commands chosen from a fixed table,
// some to run at once, the others later on the session's background context.
// Intentionally copyable; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plimo {

struct DataFixes {
    std::vector<std::string> immediate;
    std::vector<std::string> background;

    // The commands for a store last opened by build `from` (0: never recorded) and
    // migrated from model `modelVersion` (none: not migrated), each list in table
    // order. A build newer than every bound and no migration select none.
    static DataFixes select(int from, std::optional<int> modelVersion);
};

}  // namespace plimo
