// Sync ids: the text of a random UUID in upper-case canonical form
// (8-4-4-4-12 hexadecimal digits), the one name an object has on both sides.
// They name folders and map keys, so ids from documents and replies are checked
// before use. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace skp {

bool isCanonicalSyncID(std::string_view text);
// A new random sync id.
std::string makeSyncID();

}  // namespace skp
