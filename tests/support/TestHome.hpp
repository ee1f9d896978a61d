// A fresh temporary home for a test program: HOME and the XDG data, config and
// cache folders point into it while it lives, so no test touches the real home
// directory; the plug-in waits for Plimo's proof without a deadline of its own
// (PLIMO_PLUGIN_CHALLENGE_MS=0). Made once in main(), before any test runs. With PLIMO_KEEP_TEST_HOME set
// (to anything but "0") the folder stays after the program, for inspection, and
// its path is written to the standard error.
#pragma once

#include <filesystem>

class TestHome {
public:
    TestHome();   // stops the program when no temporary folder can be made
    ~TestHome();  // removes the folder unless kept; a leftover is harmless
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

private:
    std::filesystem::path root_;
};

namespace plimo::test {

// Whether PLIMO_KEEP_TEST_HOME asks to keep what the tests leave in their home.
bool keepsTestHome();

}  // namespace plimo::test
