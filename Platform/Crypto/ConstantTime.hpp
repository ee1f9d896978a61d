// Comparison of secrets without a timing side channel.
#pragma once

#include <string_view>

namespace plimo {

// Whether `a` and `b` hold the same bytes. For texts of equal length the time taken
// does not depend on where they differ, so a caller guessing a secret learns
// nothing from it; the length itself is not hidden (secrets of a fixed length
// reveal nothing by it).
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace plimo
