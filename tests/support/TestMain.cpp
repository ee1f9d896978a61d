// The main() of every test program: points every folder the framework derives
// from the environment at a fresh temporary folder, so no test touches the real
// home directory, and removes it afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// fontconfig keeps what it parses of its configuration for the life of the process,
// and LeakSanitizer reports part of that as lost when the program ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "plimo-test-XXXXXX").string();
    const char* root = mkdtemp(pattern.data());
    if (root == nullptr) {
        return 2;
    }
    const fs::path home(root);
    for (const auto& [variable, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
                                           std::pair{"XDG_CONFIG_HOME", "config"},
                                           std::pair{"XDG_CACHE_HOME", "cache"}}) {
        fs::create_directories(home / folder);
        setenv(variable, (home / folder).c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;  // a leftover temporary folder is harmless
    fs::remove_all(home, ignored);
    return result;
}
