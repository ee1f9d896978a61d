// A fresh temporary home for a test program: HOME and the XDG data, config and
// cache folders point into it while it lives, so no test touches the real home
// directory. Made once in main(), before any test runs.
#pragma once

#include <filesystem>

class TestHome {
public:
    TestHome();   // stops the program when no temporary folder can be made
    ~TestHome();  // removes the folder; a leftover is harmless
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

private:
    std::filesystem::path root_;
};
