#include "Platform/Files/FileFlushBatch.hpp"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileSystem.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::listTree;
using test::readFile;
using test::TempDir;
using test::writeFile;

int failingFlush(int) { return EIO; }

// Puts the real flush back when a test that made it fail ends.
struct FailingFlush {
    FailingFlush() { FileFlushBatch::setFlushCall(&failingFlush); }
    ~FailingFlush() { FileFlushBatch::setFlushCall(nullptr); }
};

std::errc flushError(FileFlushBatch& batch) {
    try {
        batch.flush();
    } catch (const fs::filesystem_error& error) {
        return static_cast<std::errc>(error.code().value());
    }
    return {};
}

// Deferring writers put whole files in place at once and leave the flush to the
// batch; a failed flush reports the folder, and the batch can take its files back.
TEST(FileFlushBatch, DeferredFilesAreInPlaceAndFlushedOrRemovedTogether) {
    TempDir dir;
    writeFile(dir / "source.txt", std::string(100'000, 's'));
    FileFlushBatch batch;
    writeFileAtomically(dir / "a.txt", "written", std::nullopt, &batch);
    copyFileAtomically(dir / "source.txt", dir / "b.txt", &batch);
    EXPECT_EQ(readFile(dir / "a.txt"), "written");
    EXPECT_EQ(readFile(dir / "b.txt"), std::string(100'000, 's'));
    EXPECT_EQ(batch.files(), (std::vector<fs::path>{dir / "a.txt", dir / "b.txt"}));
    EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"a.txt", "b.txt", "source.txt"})) << "no temporary file";
    EXPECT_NO_THROW(batch.flush());
    {
        const FailingFlush failing;
        EXPECT_EQ(flushError(batch), std::errc::io_error);
    }
    batch.removeFiles();
    EXPECT_TRUE(batch.files().empty());
    EXPECT_EQ(listTree(dir.path()), std::set<std::string>{"source.txt"});
}

// A new file goes straight into its place and into the batch; a name already taken
// keeps its file, and a copy that fails (a missing source, a full disk) leaves nothing.
TEST(FileFlushBatch, NewFilesGoStraightIntoPlaceAndNeverReplaceOne) {
    TempDir dir;
    writeFile(dir / "source.txt", std::string(100'000, 's'));
    writeFile(dir / "taken.txt", "kept");
    FileFlushBatch batch;
    copyNewFile(dir / "source.txt", dir / "new.txt", batch);
    EXPECT_EQ(readFile(dir / "new.txt"), std::string(100'000, 's'));

    const auto copyError = [&](const fs::path& source, const fs::path& target) {
        try {
            copyNewFile(source, target, batch);
        } catch (const fs::filesystem_error& error) {
            return static_cast<std::errc>(error.code().value());
        }
        return std::errc{};
    };
    EXPECT_EQ(copyError(dir / "source.txt", dir / "taken.txt"), std::errc::file_exists);
    EXPECT_EQ(readFile(dir / "taken.txt"), "kept");
    EXPECT_EQ(copyError(dir / "missing.txt", dir / "lost.txt"), std::errc::no_such_file_or_directory);
    {
        const FileSizeLimit limit(1024);
        EXPECT_EQ(copyError(dir / "source.txt", dir / "partial.txt"), std::errc::file_too_large);
    }
    EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"new.txt", "source.txt", "taken.txt"}));
    EXPECT_EQ(batch.files(), std::vector<fs::path>{dir / "new.txt"});
    EXPECT_NO_THROW(batch.flush());
}

TEST(FileFlushBatch, AFolderThatCannotBeWatchedFailsTheFlush) {
    TempDir dir;
    FileFlushBatch batch;
    EXPECT_EQ(flushError(batch), std::errc{}) << "an empty batch has nothing to flush";
    batch.watch(dir / "missing");
    EXPECT_EQ(flushError(batch), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace plimo
