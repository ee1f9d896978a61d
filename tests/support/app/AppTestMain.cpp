// The main() of the application's test programs: a temporary home as the
// framework's tests have, the offscreen platform, DejaVu Sans as the application
// font (PLIMO_TEST_PLATFORM names another Qt platform, for the suites that need a
// display server), the framework's main queue bound to the event loop and the manual UI clock.
#include <QApplication>
#include <QFont>
#include <cstdlib>

#include <gtest/gtest.h>

#include "PlimoApp/MainQueueBinding.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "tests/support/RunAllTests.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TestHome.hpp"

// fontconfig, libdbus (under the xcb platform) and Qt's font, platform and style caches live for the whole process;
// LeakSanitizer reports parts of them as lost when the program ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    plimo::test::endWithSpawningParent();
    const TestHome home;
    // Offscreen, unless a suite that needs a real display server is run on one.
    const char* platform = std::getenv("PLIMO_TEST_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    plimo::app::registerAppResources();
    plimo::app::bindMainQueueToEventLoop();
    plimo::app::UIClock::install(std::make_unique<plimo::app::ManualClock>());
    testing::InitGoogleTest(&argc, argv);
    return plimo::test::runAllTests();
}
