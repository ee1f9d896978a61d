// The main() of every test program: points every folder the framework derives
// from the environment at a fresh temporary folder, so no test touches the real
// home directory, and removes it afterwards.
#include <gtest/gtest.h>

#include "tests/support/RunAllTests.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TestHome.hpp"

// fontconfig keeps what it parses of its configuration for the life of the process,
// and LeakSanitizer reports part of that as lost when the program ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    plimo::test::endWithSpawningParent();
    const TestHome home;
    testing::InitGoogleTest(&argc, argv);
    return plimo::test::runAllTests();
}
