#include "tests/support/TestHome.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

TestHome::TestHome() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "plimo-test-XXXXXX").string();
    const char* root = mkdtemp(pattern.data());
    if (root == nullptr) {
        std::exit(2);
    }
    root_ = root;
    for (const auto& [variable, folder] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
          std::pair{"XDG_CACHE_HOME", "cache"}}) {
        fs::create_directories(root_ / folder);
        setenv(variable, (root_ / folder).c_str(), 1);
    }
    // The plug-in, in this process or in a design-tool stand-in started from it, waits
    // for Plimo's proof as long as for any answer: on a loaded machine a first answer
    // can take seconds, and no test may turn on a deadline.
    setenv("PLIMO_PLUGIN_CHALLENGE_MS", "0", 1);
}

TestHome::~TestHome() {
    if (plimo::test::keepsTestHome()) {
        std::cerr << "PLIMO_KEEP_TEST_HOME: the test home stays in " << root_ << "\n";
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

bool plimo::test::keepsTestHome() {
    const char* keep = std::getenv("PLIMO_KEEP_TEST_HOME");
    return keep != nullptr && *keep != '\0' && std::string(keep) != "0";
}
