// The name a kit gets when it is created without one: "New Kit", or "New Kit N"
// with N one above the largest number found in the names of the space's kits that
// already carry the default name in some form.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plimo {

inline constexpr std::string_view kDefaultKitName = "New Kit";

// The default name after `existingNames`, the names of a space's active kits that
// contain "New Kit" in any letter case. None gives "New Kit". Otherwise N starts at
// 1; each name contributes the number formed by its decimal digits and full stops
// taken together, when that text is a whole integer ("2.5" is not), fits 64 bits and
// leaves room to add one; N becomes the largest such number plus one.
std::string nextDefaultKitName(const std::vector<std::string>& existingNames);

}  // namespace plimo
