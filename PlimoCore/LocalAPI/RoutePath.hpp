// Reading the parts of a local-API request that the routes take apart themselves:
// the pieces of the path and numbers written as text. Plain functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// The pieces of `path` between "/", after trimming "/" and spaces from both ends
// ("/v1/kit/12/K1/" gives "v1", "kit", "12", "K1").
std::vector<std::string> pathParts(std::string_view path);

// `text` trimmed of white space and line breaks, read whole as a decimal number in
// the C locale; none when it is no such number.
std::optional<double> numberFromText(std::string_view text);

}  // namespace plimo
