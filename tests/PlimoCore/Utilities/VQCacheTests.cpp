/*
 * Drives a cache with two levels: memory, and a folder in which each key is a file path below the
 * root. setData has written its file when it returns, while setObject writes in the background, so
 * tests call waitForBackgroundWrites before they look at the disk. Reads take what memory holds
 * first and turn to the file otherwise. MemoryCache is also tested alone for its cost counting and
 * eviction. The later tests use the cache from several threads, destroy it with writes pending and
 * give it a disk budget.
 */
#include "PlimoCore/Utilities/VQCache.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileFlushBatch.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Utilities/MemoryCache.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;
using Bytes = VQCache::Bytes;
using test::FileSizeLimit;
using test::listTree;
using test::readFile;
using test::TempDir;
using test::writeFile;

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }
std::string textOf(const std::optional<Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// A value that is not bytes, as an image would be.
struct Picture {
    std::string name;
};

std::string describe(const std::optional<VQCache::Object>& object) {
    if (!object) {
        return "<none>";
    }
    // any_cast on a pointer gives null for another type instead of throwing, so the types can be
    // tried one after the other.
    if (const auto* bytes = std::any_cast<Bytes>(&*object)) {
        return "bytes:" + std::string(bytes->begin(), bytes->end());
    }
    if (const auto* picture = std::any_cast<Picture>(&*object)) {
        return "picture:" + picture->name;
    }
    return "<other>";
}

// True only for a std::system_error with exactly this code. Another code gives false like no throw
// at all, and an exception of another type passes through and fails the test.
bool throwsFileWriteError(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::system_error& exception) {
        return exception.code() == make_error_code(InternalError::fileWriteError);
    }
    return false;
}

class VQCacheTest : public testing::Test {
protected:
    // The order of these members matters: root_ is built from dir_ and cache_ from root_. They are
    // destroyed in reverse, so the cache is gone before the directory object.
    TempDir dir_;
    const fs::path root_ = dir_ / "cache";
    VQCache cache_{root_};
};

TEST_F(VQCacheTest, CreatesNoFolderUntilTheFirstWrite) {
    // Reads that find nothing must not create the folder either.
    EXPECT_EQ(cache_.data("a.png"), std::nullopt);
    EXPECT_EQ(cache_.object("a.png", true), std::nullopt);
    EXPECT_FALSE(fs::exists(root_));
    cache_.setData(bytesOf("pixels"), "a.png");
    EXPECT_EQ(readFile(root_ / "a.png"), "pixels");
    EXPECT_EQ(textOf(cache_.data("a.png")), "pixels");
}

TEST_F(VQCacheTest, WhatTheCacheMakesOnlyItsUserMayRead) {
    cache_.setData(bytesOf("pixels"), "a.png");
    // The nested key makes the cache create two folders on its own, and both have to get the
    // narrow mode, not just the innermost one.
    cache_.setObject(bytesOf("later"), "sub/deeper/b.png", false);
    // Without the wait, b.png and its folders might not exist yet when their modes are read.
    cache_.waitForBackgroundWrites();
    const std::pair<fs::path, fs::perms> made[] = {
        {root_, fs::perms(0700)},
        {root_ / "sub", fs::perms(0700)},
        {root_ / "sub" / "deeper", fs::perms(0700)},
        {root_ / "a.png", fs::perms(0600)},
        {root_ / "sub" / "deeper" / "b.png", fs::perms(0600)},
    };
    for (const auto& [path, mode] : made) {
        EXPECT_EQ(fs::status(path).permissions(), mode) << path;
    }
}

TEST_F(VQCacheTest, KeyWithASlashWritesIntoASubfolder) {
    cache_.setData(bytesOf("x"), "sub/file.bin");
    EXPECT_EQ(readFile(root_ / "sub" / "file.bin"), "x");
    EXPECT_EQ(textOf(cache_.data("sub/file.bin")), "x");
}

TEST_F(VQCacheTest, WritingAgainReplacesTheFileAndWhatMemoryHeld) {
    cache_.setObject(bytesOf("in memory"), "k", true);
    // Lets the first write finish, so that it is settled before setData replaces the file.
    cache_.waitForBackgroundWrites();
    cache_.setData(bytesOf("new"), "k");
    EXPECT_EQ(textOf(cache_.data("k")), "new");
    // The memory entry from the first call must not survive the write, or this read would still
    // give the old bytes.
    EXPECT_EQ(describe(cache_.object("k", false)), "bytes:new");
    EXPECT_EQ(listTree(root_), std::set<std::string>{"k"});
}

TEST_F(VQCacheTest, SetDataFromAFileCopiesOrMoves) {
    writeFile(dir_ / "download.tmp", "downloaded");
    // The last argument chooses between copying (false) and moving (true) the source file.
    cache_.setData(dir_ / "download.tmp", "copied.pdf", false);
    EXPECT_TRUE(fs::exists(dir_ / "download.tmp"));
    cache_.setData(dir_ / "download.tmp", "moved.pdf", true);
    EXPECT_FALSE(fs::exists(dir_ / "download.tmp"));
    EXPECT_EQ(textOf(cache_.data("copied.pdf")), "downloaded");
    EXPECT_EQ(textOf(cache_.data("moved.pdf")), "downloaded");

    // With a missing source both ways throw, and the file already stored under the key stays as it
    // was.
    EXPECT_TRUE(throwsFileWriteError([&] { cache_.setData(dir_ / "missing.tmp", "copied.pdf", false); }));
    EXPECT_TRUE(throwsFileWriteError([&] { cache_.setData(dir_ / "missing.tmp", "copied.pdf", true); }));
    EXPECT_EQ(textOf(cache_.data("copied.pdf")), "downloaded");
}

TEST_F(VQCacheTest, AddedDataTakesOnlyANewKey) {
    writeFile(dir_ / "download.tmp", "downloaded");
    // Collects the files that addData has written; after the first call it lists the new file by
    // its full path.
    FileFlushBatch batch;
    cache_.addData(dir_ / "download.tmp", "sub/new.pdf", batch);
    EXPECT_EQ(textOf(cache_.data("sub/new.pdf")), "downloaded");
    EXPECT_EQ(batch.files(), std::vector<fs::path>{root_ / "sub" / "new.pdf"});

    cache_.setData(bytesOf("the only copy"), "taken.pdf");
    // This is where addData differs from setData: an existing key is an error, and its file is
    // left alone.
    EXPECT_TRUE(throwsFileWriteError([&] { cache_.addData(dir_ / "download.tmp", "taken.pdf", batch); }));
    EXPECT_EQ(textOf(cache_.data("taken.pdf")), "the only copy");
    EXPECT_TRUE(throwsFileWriteError([&] { cache_.addData(dir_ / "missing.tmp", "other.pdf", batch); }));
    // A failed add leaves no empty file behind under the new key.
    EXPECT_EQ(cache_.data("other.pdf"), std::nullopt);
    // The source is still there after one successful and one refused add.
    EXPECT_TRUE(fs::exists(dir_ / "download.tmp"));
}

TEST_F(VQCacheTest, FailedWriteKeepsTheOldFile) {
    cache_.setData(bytesOf("the only copy"), "asset.png");
    bool failed = false;
    {
        // The 4096 bytes below run past this limit, so the write fails partway. The block keeps
        // the limit away from the checks that follow.
        const FileSizeLimit limit(1024);
        failed = throwsFileWriteError([&] { cache_.setData(Bytes(4096, 'n'), "asset.png"); });
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(textOf(cache_.data("asset.png")), "the only copy");
    // Only the old file is listed, so the failed write has left no partial or temporary file next
    // to it.
    EXPECT_EQ(listTree(root_), std::set<std::string>{"asset.png"});
}

TEST_F(VQCacheTest, WriteIntoAFolderThatCannotBeMadeThrows) {
    writeFile(dir_ / "blocked", "a file where the folder should be");
    // A regular file stands where the parent folder would have to be. Building the cache does not
    // throw; the error comes with the first write.
    VQCache cache(dir_ / "blocked" / "cache");
    EXPECT_TRUE(throwsFileWriteError([&] { cache.setData(bytesOf("x"), "a"); }));
}

TEST_F(VQCacheTest, InvalidKeysAreRefusedEverywhere) {
    writeFile(dir_ / "outside.txt", "must stay");
    cache_.setData(bytesOf("inside"), "inside.txt");
    // Covers blank keys, among them a no-break space in UTF-8, "." and ".." as path parts,
    // absolute paths, backslashes, empty path parts and a zero byte. The explicit length keeps
    // that zero byte inside the key.
    const std::string keys[] = {
        "",
        "   ",
        "\n\t",
        "\xc2\xa0",
        "../outside.txt",
        "a/../../outside.txt",
        "..",
        ".",
        "./a",
        "a/.",
        "/etc/passwd",
        std::string("a\0b", 3),
        "a\\b",
        "..\\outside.txt",
        "sub/",
        "a//b",
    };
    for (const std::string& key : keys) {
        // Prints control and zero bytes in escaped form, so the trace shows which key failed.
        SCOPED_TRACE(testing::PrintToString(key));
        EXPECT_FALSE(VQCache::isValidKey(key));
        EXPECT_TRUE(throwsFileWriteError([&] { cache_.setData(bytesOf("evil"), key); }));
        EXPECT_TRUE(throwsFileWriteError([&] { cache_.setData(dir_ / "outside.txt", key, false); }));
        // setObject refuses by returning false where setData throws.
        EXPECT_FALSE(cache_.setObject(bytesOf("evil"), key, true));
        EXPECT_EQ(cache_.data(key), std::nullopt);
        EXPECT_EQ(cache_.object(key, true), std::nullopt);
        // Removing under an invalid key does nothing and does not throw.
        cache_.remove(key);
    }
    // A write that had wrongly been queued would land now and show up in the listing below.
    cache_.waitForBackgroundWrites();
    EXPECT_EQ(readFile(dir_ / "outside.txt"), "must stay");
    // Lists the whole temporary directory, not just the cache folder, so a file written outside
    // the root would be seen too.
    EXPECT_EQ(listTree(dir_.path()), (std::set<std::string>{"cache", "cache/inside.txt", "outside.txt"}));
    // Dots are refused only as a whole path part: "..a", "a.." and ".hidden" are ordinary names.
    for (const char* key : {"a.png", "sub/dir/a.png", "..a", "a..", ".hidden", "name with spaces", "caf\xc3\xa9"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(VQCache::isValidKey(key));
    }
}

TEST_F(VQCacheTest, ObjectsGoThroughTheHooks) {
    // Returning nothing means the hook does not handle this object; one that is already bytes is
    // then written as it is.
    cache_.setSerializationBlock([](const VQCache::Object& object) -> std::optional<Bytes> {
        if (const auto* picture = std::any_cast<Picture>(&object)) {
            return bytesOf("encoded " + picture->name);
        }
        return std::nullopt;
    });
    cache_.setDeserializationBlock([](const Bytes& bytes) -> std::optional<VQCache::Object> {
        const std::string text(bytes.begin(), bytes.end());
        // rfind with position 0 tests for a prefix. "encoded " is 8 characters long, hence the
        // substr(8) that follows.
        if (text.rfind("encoded ", 0) == 0) {
            return Picture{text.substr(8)};
        }
        return std::nullopt;
    });
    // Kept out of memory, so the read below has to go through the file and the reverse hook.
    cache_.setObject(Picture{"cat"}, "cat", false);
    cache_.setObject(bytesOf("raw"), "raw", false);  // the hook gives none: the bytes themselves are written
    cache_.waitForBackgroundWrites();
    EXPECT_EQ(readFile(root_ / "cat"), "encoded cat");
    EXPECT_EQ(describe(cache_.object("cat", false)), "picture:cat");
    EXPECT_EQ(describe(cache_.object("raw", false)), "bytes:raw");  // the reverse hook gives none
    // data() gives the file's bytes and does not run the reverse hook.
    EXPECT_EQ(textOf(cache_.data("cat")), "encoded cat");
}

TEST_F(VQCacheTest, FailedBackgroundWriteGoesToTheHandlerAndKeepsTheMemoryEntry) {
    std::vector<std::string> failed;  // written on the writing thread, read after the wait
    cache_.setWriteFailureHandler([&failed](const fs::path& file, const std::string&) {
        // Two levels up from the file is the cache root, which turns the path back into the key.
        // This works only for keys with exactly one slash, such as the failing one here.
        failed.push_back(file.lexically_relative(file.parent_path().parent_path()));
    });
    cache_.setData(bytesOf("a file"), "blocker");
    // The result is true although the write fails later: it does not speak for the disk, whose
    // errors reach only the handler.
    EXPECT_TRUE(cache_.setObject(bytesOf("lost"), "blocker/inside", true));  // its folder would be a file
    EXPECT_TRUE(cache_.setObject(bytesOf("kept"), "fine", false));
    cache_.waitForBackgroundWrites();
    EXPECT_EQ(failed, std::vector<std::string>{"blocker/inside"});
    EXPECT_EQ(textOf(cache_.data("blocker/inside")), "lost");
    EXPECT_EQ(readFile(root_ / "fine"), "kept");
}

TEST_F(VQCacheTest, ObjectWithoutBytesStaysInMemoryOnly) {
    // With no bytes from the hook and an object that is not bytes itself, there is nothing to
    // write.
    cache_.setSerializationBlock([](const VQCache::Object&) { return std::optional<Bytes>(); });
    cache_.setObject(Picture{"memory only"}, "p", true);
    cache_.setObject(Picture{"nowhere"}, "q", false);
    cache_.waitForBackgroundWrites();
    EXPECT_FALSE(fs::exists(root_ / "p"));
    EXPECT_EQ(describe(cache_.object("p", false)), "picture:memory only");
    EXPECT_EQ(cache_.data("p"), std::nullopt);  // memory holds no bytes under it, and the disk nothing
    // Neither level took "q": memory was not asked for and the disk had nothing to store.
    EXPECT_EQ(cache_.object("q", false), std::nullopt);
}

TEST_F(VQCacheTest, ReadsFillMemoryOnlyWhenAsked) {
    cache_.setData(bytesOf("v1"), "k");
    // This read with false must leave memory empty; otherwise the next one could not see "v2".
    EXPECT_EQ(describe(cache_.object("k", false)), "bytes:v1");
    writeFile(root_ / "k", "v2");  // changed behind the cache's back
    EXPECT_EQ(describe(cache_.object("k", true)), "bytes:v2");
    writeFile(root_ / "k", "v3");
    EXPECT_EQ(describe(cache_.object("k", false)), "bytes:v2");  // now served from memory
    // data() looks in memory first as well, so it also misses the "v3" on disk.
    EXPECT_EQ(textOf(cache_.data("k")), "v2");
}

TEST_F(VQCacheTest, ClearingOneLevelKeepsTheOther) {
    cache_.setObject(bytesOf("bytes"), "b", true);
    cache_.setObject(Picture{"pic"}, "p", true);
    cache_.waitForBackgroundWrites();
    // The first argument clears memory and the second the disk, so this call empties only the
    // folder. The folder itself stays.
    cache_.clear(false, true);
    EXPECT_TRUE(fs::is_directory(root_));
    EXPECT_TRUE(listTree(root_).empty());
    EXPECT_EQ(describe(cache_.object("p", false)), "picture:pic");
    // The file is gone, so these bytes come from memory. "p" is in memory too, but as a picture,
    // which data() does not turn into bytes.
    EXPECT_EQ(textOf(cache_.data("b")), "bytes");
    EXPECT_EQ(cache_.data("p"), std::nullopt);

    cache_.setData(bytesOf("on disk"), "d");
    cache_.clear(true, false);
    EXPECT_EQ(cache_.object("p", false), std::nullopt);
    EXPECT_EQ(textOf(cache_.data("d")), "on disk");
}

TEST_F(VQCacheTest, RemoveDeletesOrTrashes) {
    cache_.setData(bytesOf("deleted"), "a.png");
    cache_.remove("a.png");
    EXPECT_FALSE(fs::exists(root_ / "a.png"));
    cache_.remove("a.png");  // nothing there: nothing happens, nothing is reported

    // From here on, remove moves files to the trash instead of deleting them.
    cache_.setClearToTrash(true);
    cache_.setData(bytesOf("trashed"), "b.png");
    cache_.remove("b.png");
    EXPECT_FALSE(fs::exists(root_ / "b.png"));
    // XDG_DATA_HOME has to be set when the tests run, since getenv gives null otherwise and the
    // path is built from its result.
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    EXPECT_EQ(readFile(trash / "b.png"), "trashed");
    cache_.remove("b.png");
}

TEST_F(VQCacheTest, WithoutADiskPathOnlyMemoryWorks) {
    VQCache cache(std::nullopt);
    cache.setData(bytesOf("x"), "a");  // succeeds, writes nothing
    cache.setObject(bytesOf("kept"), "b", true);
    cache.waitForBackgroundWrites();
    // setData did not fall back to memory: without a disk path its bytes are kept nowhere.
    EXPECT_EQ(cache.data("a"), std::nullopt);
    EXPECT_EQ(textOf(cache.data("b")), "kept");
    // Removing and clearing have to work with no folder behind them, too.
    cache.remove("b");
    EXPECT_EQ(cache.data("b"), std::nullopt);
    cache.clear(true, true);

    cache.setDiskPath(root_);
    EXPECT_TRUE(fs::is_directory(root_));  // a new folder is made at once
    cache.setData(bytesOf("now on disk"), "a");
    EXPECT_EQ(readFile(root_ / "a"), "now on disk");
}

TEST_F(VQCacheTest, MemoryKeepsWithinItsBudget) {
    // Room for exactly three entries of 1000 bytes with their overhead, so a fourth one pushes
    // another out.
    VQCache cache(std::nullopt, 3 * (1000 + MemoryCache::kEntryOverhead));
    for (const char* key : {"a", "b", "c"}) {
        cache.setObject(Bytes(1000, 'x'), key, true);
    }
    EXPECT_TRUE(cache.data("a"));  // a use: "b" is now the least recent
    cache.setObject(Bytes(1000, 'y'), "d", true);
    EXPECT_TRUE(cache.data("a"));
    // "b" goes although "a" is older, because the read above counted as a use of "a".
    EXPECT_FALSE(cache.data("b"));
    EXPECT_TRUE(cache.data("c"));
    EXPECT_TRUE(cache.data("d"));

    cache.setObject(Bytes(10'000, 'z'), "a", true);  // dearer than the whole budget: not kept, nor the old one
    EXPECT_FALSE(cache.data("a"));
    // Lowering the budget evicts at once, without waiting for the next entry.
    cache.setMemoryBudget(0);
    EXPECT_FALSE(cache.data("c"));
}

TEST(MemoryCache, CountsCostsAndEvictsTheLeastRecentlyUsed) {
    MemoryCache memory(2 * (10 + MemoryCache::kEntryOverhead));
    memory.set("a", std::string("A"), 10);
    memory.set("b", std::string("B"), 10);
    // The caller states the cost of the value and the cache adds a fixed overhead for each entry.
    EXPECT_EQ(memory.totalCost(), 2 * (10 + MemoryCache::kEntryOverhead));
    // Reading "a" makes "b" the oldest, so "b" is the one to go when "c" comes in.
    ASSERT_TRUE(memory.get("a"));
    memory.set("c", std::string("C"), 10);
    EXPECT_FALSE(memory.get("b"));
    EXPECT_EQ(std::any_cast<std::string>(*memory.get("a")), "A");
    memory.set("a", std::string("A2"), 5);  // replacing frees the old cost
    // "A2" costs 5 and "C" 10, together 15, plus the overhead of two entries. The old cost of 10
    // for "a" is no longer counted.
    EXPECT_EQ(memory.totalCost(), 15 + 2 * MemoryCache::kEntryOverhead);
    memory.remove("c");
    EXPECT_EQ(memory.count(), 1u);
    memory.removeAll();
    EXPECT_EQ(memory.totalCost(), 0u);
}

TEST(MemoryCache, ReadingInPlaceCountsAsAUse) {
    MemoryCache memory(2 * (10 + MemoryCache::kEntryOverhead));
    memory.set("a", std::string("A"), 10);
    memory.set("b", std::string("B"), 10);
    std::string seen;
    // read() hands the stored value to the callback and returns whether there was one. Without an
    // entry the callback must not run, as the last line of the test checks.
    EXPECT_TRUE(memory.read("a", [&](const std::any& value) { seen = std::any_cast<std::string>(value); }));
    EXPECT_EQ(seen, "A");
    memory.set("c", std::string("C"), 10);  // "b" is now the least recently used
    EXPECT_TRUE(memory.get("a"));
    EXPECT_FALSE(memory.read("b", [&](const std::any&) { ADD_FAILURE() << "called without an entry"; }));
}

TEST(VQCacheConcurrency, ReadersNeverSeePartOfAFile) {
    TempDir dir;
    VQCache cache(dir / "cache");
    constexpr std::size_t kSize = 64 * 1024;
    cache.setData(Bytes(kSize, 'a'), "shared.bin");
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader) {
        readers.emplace_back([&] {
            while (!done.load()) {
                // A missing file counts as torn as well: while a file is being replaced, a reader
                // has to find either the old or the new one.
                const std::optional<Bytes> bytes = cache.data("shared.bin");
                // Every write holds one letter throughout, so a mix is a torn file.
                if (!bytes || bytes->size() != kSize ||
                    std::count(bytes->begin(), bytes->end(), bytes->front()) != static_cast<long>(kSize)) {
                    ++torn;
                }
            }
        });
    }
    for (int write = 0; write < 60; ++write) {
        // Memory is left out on purpose, so the readers keep going to the file while the
        // background writes replace it.
        cache.setObject(Bytes(kSize, static_cast<std::uint8_t>('a' + write % 26)), "shared.bin", false);
    }
    // The readers go on until the last write has landed; setting the flag earlier would leave part
    // of the writes unobserved.
    cache.waitForBackgroundWrites();
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(listTree(dir / "cache"), std::set<std::string>{"shared.bin"});  // no temporary file left
}

TEST(VQCacheConcurrency, MemoryLevelTakesManyThreads) {
    // Room for 50 entries against 80 different keys, so entries are evicted while other threads
    // read and insert.
    VQCache cache(std::nullopt, 50 * (100 + MemoryCache::kEntryOverhead));
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&cache, thread] {
            for (int i = 0; i < 300; ++i) {
                // The threads start 7 keys apart and run through all 80, so they keep meeting on
                // the same keys.
                const std::string key = std::to_string((thread * 7 + i) % 80);
                cache.setObject(Bytes(100, static_cast<std::uint8_t>(i)), key, true);
                // Another thread may have removed or evicted the key by now, so a missing entry is
                // fine; one that is found must be whole.
                if (const std::optional<Bytes> bytes = cache.data(key)) {
                    EXPECT_EQ(bytes->size(), 100u);
                }
                if (i % 10 == 0) {
                    cache.remove(key);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

TEST(VQCacheConcurrency, BackgroundWritesLandAfterTheCacheIsGone) {
    TempDir dir;
    {
        // The inner block destroys the cache right after 30 writes were queued. The files are read
        // at once with no wait, so the writes have to be finished by the time the cache is gone.
        VQCache cache(dir / "cache");
        for (int i = 0; i < 30; ++i) {
            cache.setObject(Bytes(1000, 'w'), "file" + std::to_string(i), false);
        }
    }
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(readFile(dir / "cache" / ("file" + std::to_string(i))), std::string(1000, 'w'));
    }
}

TEST(VQCache, DiskBudgetDropsTheLeastRecentlyUsedFirst) {
    TempDir dir;
    VQCache cache(dir / "cache");
    // Two files of 1000 bytes fit into 2500, while a third makes 3000 and costs the least recently
    // used one its place.
    cache.setDiskBudget(2500);
    cache.setData(Bytes(1000, 'a'), "a");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // distinct access times
    cache.setData(Bytes(1000, 'b'), "b");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Without this read "a" would be the oldest and would go instead of "b".
    EXPECT_TRUE(cache.data("a"));  // a read makes "a" the most recently used
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cache.setData(Bytes(1000, 'c'), "c");
    EXPECT_TRUE(fs::exists(dir / "cache" / "a"));
    EXPECT_FALSE(fs::exists(dir / "cache" / "b"));
    EXPECT_TRUE(fs::exists(dir / "cache" / "c"));
    // A file past the whole budget stays: the one just written goes last.
    cache.setData(Bytes(3000, 'd'), "d");
    // The 3000 bytes of "d" are over the budget alone, so "a" and "c" are both dropped and "d"
    // still stays.
    EXPECT_EQ(listTree(dir / "cache"), (std::set<std::string>{"d"}));

    // This pair works on the memory level alone: the cost is given by the caller, and the lookup
    // does not turn to the disk.
    cache.setMemoryObject(Picture{"p"}, "p", 10);
    EXPECT_EQ(describe(cache.memoryObject("p")), "picture:p");
    EXPECT_FALSE(cache.memoryObject("d"));  // on disk only
}

}  // namespace
}  // namespace plimo
