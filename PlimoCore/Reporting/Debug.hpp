// Developer aids of the application's debug menu.
#pragma once

namespace plimo {

class Debug {
public:
    Debug() = delete;

    // Crashes the process on purpose with a real fault (an illegal instruction), so
    // the crash handlers, when Metrics::startReporting() installed them, write a
    // report that goes out at the next start. Never returns.
    [[noreturn]] static void crash();
};

}  // namespace plimo
