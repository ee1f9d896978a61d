#include <chrono>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "PlimoCore/ImageStore/TemporaryFiles.hpp"

#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets the access time of `path` itself (a link is not followed) to `age` ago.
void setAge(const fs::path& path, std::chrono::seconds age) {
    const auto then = std::chrono::system_clock::now() - age;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(then.time_since_epoch());
    const struct timespec times[2] = {{static_cast<time_t>(seconds.count()), 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(TemporaryFiles, RemovesWhatNobodyReadForADayAndEmptyFolders) {
    TempDir root;
    const fs::path temp = root / "temp";
    const fs::path outside = root / "outside.txt";
    writeFile(outside, "kept");
    struct Entry {
        const char* path;
        std::chrono::seconds age;
        bool kept;
    };
    const Entry entries[] = {
        {"A/read-23h.jpg", 23h, true},  {"B/read-25h.jpg", 25h, false},
        {"C/.DS_Store", 0s, false},                                   // a folder holding only this goes at once
        {"D/.DS_Store", 0s, true},                                    // beside another file it stays
        {"D/recent.png", 1h, true},     {"E/F/old.png", 48h, false},  // its folders go at a later launch
        {"old-at-top.pdf", 30h, false},
    };
    for (const Entry& entry : entries) {
        writeFile(temp / entry.path, "x");
        setAge(temp / entry.path, entry.age);
    }
    fs::create_directories(temp / "Empty");
    fs::create_symlink(outside, temp / "fresh-link");
    fs::create_symlink(outside, temp / "stale-link");
    setAge(temp / "stale-link", 48h);
    setAge(outside, 48h);

    removeStaleTemporaryFiles(temp);
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(fs::exists(fs::symlink_status(temp / entry.path)), entry.kept);
    }
    EXPECT_FALSE(fs::exists(temp / "C"));
    EXPECT_FALSE(fs::exists(temp / "Empty"));
    EXPECT_TRUE(fs::exists(temp / "E" / "F"));  // emptied in this pass
    EXPECT_TRUE(fs::is_symlink(temp / "fresh-link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "stale-link")));
    EXPECT_EQ(readFile(outside), "kept");  // a link is never followed out of the folder

    removeStaleTemporaryFiles(temp);  // the next launch
    EXPECT_FALSE(fs::exists(temp / "B"));
    EXPECT_FALSE(fs::exists(temp / "E" / "F"));
    EXPECT_TRUE(fs::exists(temp / "E"));  // held F until F went in this pass
    removeStaleTemporaryFiles(temp);
    EXPECT_FALSE(fs::exists(temp / "E"));
}

TEST(TemporaryFiles, AMissingFolderIsLeftAlone) {
    TempDir root;
    removeStaleTemporaryFiles(root / "absent");
    EXPECT_FALSE(fs::exists(root / "absent"));
}

TEST(TemporaryFiles, TouchingKeepsACopyForAnotherDay) {
    TempDir root;
    const fs::path copy = root / "temp" / "copy.jpg";
    writeFile(copy, "x");
    setAge(copy, 30h);
    ASSERT_TRUE(touchAccessTime(copy));
    removeStaleTemporaryFiles(root / "temp");
    EXPECT_TRUE(fs::exists(copy));
}

}  // namespace
}  // namespace plimo::test
