#include "Platform/Files/FileFlushBatch.hpp"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileSystem.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;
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

TEST(FileFlushBatch, AFolderThatCannotBeWatchedFailsTheFlush) {
    TempDir dir;
    FileFlushBatch batch;
    EXPECT_EQ(flushError(batch), std::errc{}) << "an empty batch has nothing to flush";
    batch.watch(dir / "missing");
    EXPECT_EQ(flushError(batch), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace plimo
