// One logging call as the destinations receive it. The logger builds it once per
// call, after redacting secrets from the message and the extra value, and shares
// it between the destinations that accept its level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {

struct LogRecord {
    Logger::Level level = Logger::Level::verbose;
    std::string message;
    Logger::Extra extra;
    std::string thread;
    // The calling site. Both views point at the compiler's static strings of
    // SourceLocation, which live as long as the program.
    std::string_view file;
    std::string_view function;
    std::uint32_t line = 0;
};

}  // namespace plimo
