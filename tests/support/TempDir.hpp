// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace plimo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `contents` to `path`, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& contents);
// The whole file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Every path below `root`, relative to it ("a", "a/b.txt"), sorted, so that a whole
// folder tree compares in one line; empty when `root` does not exist.
std::set<std::string> listTree(const std::filesystem::path& root);

}  // namespace plimo::test
