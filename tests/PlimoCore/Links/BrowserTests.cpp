#include "PlimoCore/Utilities/Browser.hpp"

#include <gtest/gtest.h>

#include "tests/support/RecordingBrowser.hpp"

namespace plimo {
namespace {

TEST(Browser, TheDesktopRefusesTextThatIsNoAddress) {
    // No opener installed: these reach the desktop, which must refuse them without a launch.
    for (const char* text : {"", "space/12", "/etc/passwd", " https://example.com"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Browser::open(text));
    }
}

TEST(Browser, AnInstalledOpenerServesUntilItsOwnerLeaves) {
    {
        test::RecordingBrowser browser;
        EXPECT_TRUE(Browser::open("https://example.com/a"));
        EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://example.com/a"});
    }
    EXPECT_FALSE(Browser::open(""));  // the desktop again
}

}  // namespace
}  // namespace plimo
