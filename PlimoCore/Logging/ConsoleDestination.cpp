#include "PlimoCore/Logging/ConsoleDestination.hpp"

#include <cstdio>
#include <string>

namespace plimo {

ConsoleDestination::ConsoleDestination() { setOptions(Options::standard & ~Options::date); }

void ConsoleDestination::write(const LogRecord& record) {
    // One write per line, so lines from other writers of standard output cannot
    // land inside it.
    std::string line = formattedMessage(record);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace plimo
