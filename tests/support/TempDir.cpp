/*
 * Makes a uniquely named folder that is deleted with its owner, and offers whole-file and
 * folder-tree helpers for checking what a test left on disk.
 */
#include "tests/support/TempDir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace plimo::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plimo-XXXXXX").string();
    // mkdtemp creates the folder and writes the chosen name over the X's in `pattern`, so the path
    // is taken from there afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;  // a leftover temporary folder is harmless
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::set<std::string> listTree(const std::filesystem::path& root) {
    std::set<std::string> names;
    std::error_code ignored;
    for (auto item = std::filesystem::recursive_directory_iterator(root, ignored);
         item != std::filesystem::recursive_directory_iterator(); ++item) {
        // With the root "/t", the entry "/t/a/b.txt" becomes "a/b.txt", so trees under different
        // roots compare equal.
        names.insert(item->path().lexically_relative(root).string());
    }
    return names;
}

}  // namespace plimo::test
