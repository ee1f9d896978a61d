// A private fontconfig configuration for a test process, so font tests see a known
// set of fonts: the fonts of fonts-dejavu-core, copied into a folder of the test's
// temporary home, plus
//   - "Collected Family": a TrueType collection of two faces (a .ttc file);
//   - "Fixture Only": a single-face .ttf inside a folder named "Plimo";
// and, as Debian's own configuration does, "$XDG_DATA_HOME/fonts", where fonts are
// installed for the user. Set up once per process, on first use: FONTCONFIG_FILE
// is pointed at the configuration and fontconfig reads it again.
//
// Main thread of a test.
#pragma once

#include <filesystem>
#include <string>

namespace plimo::test {

class TestFonts {
public:
    // The process's test fonts; false from available() when fonts-dejavu-core is
    // not installed (the tests then skip).
    static const TestFonts& use();

    bool available() const { return available_; }
    const std::filesystem::path& folder() const { return folder_; }

    // DejaVuSans-Bold.ttf under the family "Plimo TestA" and the PostScript name
    // "<base>-Bold"; `base` must have exactly 10 characters. A font file no
    // installed font shares a name with.
    static std::string uniqueFont(const std::string& base);

private:
    TestFonts();

    bool available_ = false;
    std::filesystem::path folder_;
};

}  // namespace plimo::test
