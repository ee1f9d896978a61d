// Prints log lines on standard output. Its lines carry no date: the thread marker
// and the calling file and line only.
#pragma once

#include "PlimoCore/Logging/BaseDestination.hpp"

namespace plimo {

class ConsoleDestination : public BaseDestination {
public:
    ConsoleDestination();

protected:
    void write(const LogRecord& record) override;
};

}  // namespace plimo
