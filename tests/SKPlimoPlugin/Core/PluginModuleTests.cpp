/*
 * Loads the plug-in module at run time, when the build names its path, and checks that its entry
 * point turns down a host of another interface version.
 */
#include <QLibrary>

#include <gtest/gtest.h>

#include "tests/SKPlimoPlugin/Core/PluginTestHost.hpp"

namespace skp {
namespace {

#ifdef PLIMO_SKETCH_MODULE_PATH
TEST(PluginModule, RefusesAnotherInterfaceVersion) {
    QLibrary module(PLIMO_SKETCH_MODULE_PATH);
    const auto start = reinterpret_cast<sk::PluginStart>(module.resolve(sk::kPluginEntryName));
    // Fatal, because the test calls through this pointer below.
    ASSERT_NE(start, nullptr) << module.errorString().toStdString();
    test::PluginTestHost host;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(start(sk::kHostAPIVersion + 1, &host));
    const std::string said = testing::internal::GetCapturedStderr();
    // The message must name the version the plug-in needs, not the one offered, which is one
    // higher.
    EXPECT_NE(said.find("needs version " + std::to_string(sk::kHostAPIVersion)), std::string::npos) << said;
    EXPECT_TRUE(host.lines.empty());  // nothing started
}
#endif

}  // namespace
}  // namespace skp
