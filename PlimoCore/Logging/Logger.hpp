// Placeholder until the levelled logger lands.
#pragma once

namespace plimo {

class Logger {
public:
    static void applyDebugMode(bool) {}
};

}  // namespace plimo
