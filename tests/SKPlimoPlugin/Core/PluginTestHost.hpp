// For the plug-in's suites: the host and fake Plimo of PluginStandIns.hpp, and a
// wait on conditions that runs Qt's event loop.
#pragma once

#include <QCoreApplication>
#include <QTest>

#include "tests/SKPlimoPlugin/Core/PluginStandIns.hpp"
#include "tests/support/TempDir.hpp"

namespace skp::test {

// Runs the event loop until `condition` holds; false after a generous deadline.
template <typename Condition>
bool waitForPlugin(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

}  // namespace skp::test
