// The main() of the plug-in's suites in the build that leaves the application out
// (the ThreadSanitizer build): the temporary home every test program has and Qt's
// event loop on the offscreen platform, without the application's fonts, icons and
// clock, which the suites built there do not use.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/RunAllTests.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TestHome.hpp"

int main(int argc, char** argv) {
    plimo::test::endWithSpawningParent();
    const TestHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return plimo::test::runAllTests();
}
