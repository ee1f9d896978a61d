// The invariant that the record decoders keep for every identifier they accept: it
// is missing or a plain name, never text that could reach a path or a query.
#pragma once

#include <optional>
#include <string>

#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "fuzz/support/Require.hpp"

namespace plimo::fuzz {

inline void requirePlain(const std::optional<std::string>& identifier, const char* what) {
    require(isUsableOrMissing(identifier), what);
}

}  // namespace plimo::fuzz
