/*
 * Tests the two ways of getting a single entry out of a zip archive: as bytes in memory and as a
 * file below a destination folder. Before each test the fixture writes a fresh archive with
 * minizip, mixing sound, encrypted and damaged entries, into a temporary folder and creates an
 * output folder beside it. The tests then call Zip's static functions and check the bytes, the
 * resulting folder tree, or the error code carried by the thrown exception. An archive that is
 * absent or has an extension that is not accepted gives notFound; the other failures tried here
 * give extractFailed.
 */
#include "Platform/Archive/Zip.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readFile;
using test::TempDir;
using test::writeFile;

// One entry of a fixture archive. The flags build the faults an archive from
// outside may carry.
struct FixtureEntry {
    std::string name;
    std::string contents;
    std::optional<std::string> password = std::nullopt;
    bool wrongChecksum = false;  // stored as is, with a checksum that does not match
    bool brokenStream = false;   // marked as compressed, but the bytes are no valid stream
};

// Returns void because the ASSERT macros need it. They leave only this function, so after a
// failure here the caller still goes on, with the failure recorded.
void makeArchive(const fs::path& path, const std::vector<FixtureEntry>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const FixtureEntry& entry : entries) {
        // Computed before the entry is opened, because minizip wants the checksum up front for an
        // encrypted entry and the raw close below has to be told it.
        const uLong checksum =
            crc32(0, reinterpret_cast<const Bytef*>(entry.contents.data()), static_cast<uInt>(entry.contents.size()));
        // In raw mode minizip takes the bytes as already packed and works out neither size nor
        // checksum. That is what lets a fixture entry state values that its data does not bear
        // out.
        const bool raw = entry.wrongChecksum || entry.brokenStream;
        // Method 0 means stored. A wrong-checksum entry therefore unpacks without trouble and only
        // the comparison at the end can fail, while a broken stream stays labelled as deflate so
        // that a reader tries to inflate it.
        const int method = entry.wrongChecksum ? 0 : Z_DEFLATED;
        // The negative window size asks for deflate data without a zlib header, which is the form
        // zip entries use.
        ASSERT_EQ(
            zipOpenNewFileInZip3_64(archive, entry.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method,
                                    Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    entry.password ? entry.password->c_str() : nullptr, checksum, 0),
            ZIP_OK);
        // The low three bits of 0xff announce a final block of the reserved type 3, so inflating
        // fails at the very first block.
        const std::string bytes = entry.brokenStream ? std::string(64, '\xff') : entry.contents;
        ASSERT_EQ(zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        if (raw) {
            // XOR with a non-zero constant changes any checksum. A broken stream gets the size and
            // checksum of its intended contents, which leaves the stream as its only fault.
            ASSERT_EQ(zipCloseFileInZipRaw64(archive, entry.contents.size(),
                                             entry.wrongChecksum ? checksum ^ 0x5a5a5a5a : checksum),
                      ZIP_OK);
        } else {
            ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
        }
    }
    // Closing writes the central directory, which readers need to find the entries.
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

std::string toString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Catches only ZipArchiveErrorException, so an exception of another type escapes and fails the
// test by itself. If nothing is thrown, the failure is already recorded and createFailed is
// returned, a code that no test here expects.
ZipArchiveError errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZipArchiveErrorException& exception) {
        return exception.error();
    }
    ADD_FAILURE() << "no ZipArchiveError thrown";
    return ZipArchiveError::createFailed;
}

class ZipTest : public testing::Test {
protected:
    void SetUp() override {
        // The positional values are name, contents, password, wrong checksum and broken stream.
        // The last two rows need nullopt, and the final one also false, to reach their flag.
        makeArchive(archive_, {
                                  {"preview.png", "PNG bytes"},
                                  {"pages/page1.json", R"({"layers": []})"},
                                  {"big.bin", std::string(10'000, 'x') + "end"},
                                  {"empty.txt", ""},
                                  {"folder/", ""},
                                  {"win\\sub\\file.txt", "backslashes"},
                                  {"locked.txt", "secret contents", "pass word"},
                                  {"bad-checksum.txt", "some contents", std::nullopt, true},
                                  {"bad-stream.txt", "some contents", std::nullopt, false, true},
                              });
        fs::create_directories(destination_);
    }

    // Must stay the first member: members are initialised in the order of declaration, and the two
    // paths below are built from it.
    TempDir dir_;
    const fs::path archive_ = dir_ / "bundle.zip";
    const fs::path destination_ = dir_ / "out";
};

// Names are matched exactly as the archive stores them, including folder path and backslashes. The
// "end" after the 10,000 equal bytes of big.bin makes a result that is cut short or wrongly joined
// show up.
TEST_F(ZipTest, DataFormReturnsTheEntryBytes) {
    struct Case {
        const char* entry;
        std::string contents;
    };
    const Case cases[] = {
        {"preview.png", "PNG bytes"},
        {"pages/page1.json", R"({"layers": []})"},      // asked for with its folder path
        {"big.bin", std::string(10'000, 'x') + "end"},  // longer than one read
        {"win\\sub\\file.txt", "backslashes"},          // the stored name, as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(toString(Zip::extractZipEntryToData(c.entry, archive_, std::nullopt)), c.contents);
    }
}

// Whether the minizip in use decrypts entries at all (Debian's is built without).
bool minizipDecrypts(const fs::path& archive, const char* entry, const char* password) {
    // The third argument of unzLocateFile, 1, asks for a case-sensitive match. A minizip built
    // without decryption refuses to open an entry as soon as a password is passed, and that
    // refusal is what is measured here.
    unzFile handle = unzOpen64(archive.c_str());
    const bool opened =
        unzLocateFile(handle, entry, 1) == UNZ_OK && unzOpenCurrentFilePassword(handle, password) == UNZ_OK;
    // This also closes the entry if it was opened, so both outcomes need just this one call.
    unzClose(handle);
    return opened;
}

TEST_F(ZipTest, PasswordOpensOnlyWhatTheLibraryCanDecrypt) {
    // A password given for an entry that has none is not used and does no harm.
    EXPECT_EQ(toString(Zip::extractZipEntryToData("preview.png", archive_, "pass word")), "PNG bytes");
    Zip::extractZipEntryToFile("preview.png", archive_, destination_, true, "pass word");
    EXPECT_EQ(readFile(destination_ / "preview.png"), "PNG bytes");

    // The expected result depends on the library the tests are linked with. Without decryption
    // even the right password has to end in extractFailed, not in encrypted bytes handed back as
    // contents.
    if (minizipDecrypts(archive_, "locked.txt", "pass word")) {
        EXPECT_EQ(toString(Zip::extractZipEntryToData("locked.txt", archive_, "pass word")), "secret contents");
    } else {
        EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToData("locked.txt", archive_, "pass word"); }),
                  ZipArchiveError::extractFailed);
    }
}

// The copies have the same bytes as the good archive, so only the name can decide. "ZIP" in
// capitals is refused, which shows that the extension is compared with case, whereas "cbz" is
// accepted. missing.zip has a good extension but no file behind it.
TEST_F(ZipTest, MissingArchiveOrOtherExtensionIsNotFound) {
    fs::copy_file(archive_, dir_ / "upper.ZIP");
    fs::copy_file(archive_, dir_ / "bundle.sketch");
    fs::copy_file(archive_, dir_ / "comic.cbz");
    for (const char* name : {"upper.ZIP", "bundle.sketch", "missing.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToData("preview.png", dir_ / name, std::nullopt); }),
                  ZipArchiveError::notFound);
        EXPECT_EQ(
            errorOf([&] { Zip::extractZipEntryToFile("preview.png", dir_ / name, destination_, true, std::nullopt); }),
            ZipArchiveError::notFound);
    }
    EXPECT_EQ(toString(Zip::extractZipEntryToData("preview.png", dir_ / "comic.cbz", std::nullopt)), "PNG bytes");
}

// Zero-byte and directory entries fail here although the file form accepts both, so a caller of
// the data form never gets an empty result for them.
TEST_F(ZipTest, DataFormFailuresAreExtractFailed) {
    writeFile(dir_ / "garbage.zip", "this is not a zip archive");
    struct Case {
        const char* what;
        const char* entry;
        fs::path archive;
        std::optional<std::string> password;
    };
    const Case cases[] = {
        {"name differs in case", "Preview.png", archive_, std::nullopt},
        {"no such entry", "nothing.png", archive_, std::nullopt},
        {"empty name", "", archive_, std::nullopt},
        {"folder path left out", "page1.json", archive_, std::nullopt},
        {"zero-byte entry", "empty.txt", archive_, std::nullopt},
        {"directory entry", "folder/", archive_, std::nullopt},
        {"wrong checksum", "bad-checksum.txt", archive_, std::nullopt},
        {"broken stream", "bad-stream.txt", archive_, std::nullopt},
        {"wrong password", "locked.txt", archive_, "other"},
        {"missing password", "locked.txt", archive_, std::nullopt},
        {"password outside ASCII is not used", "locked.txt", archive_, "pass w\xc3\xb6rd"},
        {"not an archive", "preview.png", dir_ / "garbage.zip", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToData(c.entry, c.archive, c.password); }),
                  ZipArchiveError::extractFailed);
    }
}

// Backslashes in a stored name become folder separators here, and missing parent folders are
// created: win\sub\file.txt ends up as win/sub/file.txt. The trailing slash of "folder/" makes a
// directory instead of a file.
TEST_F(ZipTest, FileFormWritesBelowTheDestination) {
    Zip::extractZipEntryToFile("pages/page1.json", archive_, destination_, false, std::nullopt);
    Zip::extractZipEntryToFile("win\\sub\\file.txt", archive_, destination_, false, std::nullopt);
    Zip::extractZipEntryToFile("empty.txt", archive_, destination_, false, std::nullopt);
    Zip::extractZipEntryToFile("folder/", archive_, destination_, false, std::nullopt);

    // The listing includes folders, and comparing the whole set also catches a stray extra file.
    EXPECT_EQ(listTree(destination_), (std::set<std::string>{"pages", "pages/page1.json", "win", "win/sub",
                                                             "win/sub/file.txt", "empty.txt", "folder"}));
    EXPECT_EQ(readFile(destination_ / "pages/page1.json"), R"({"layers": []})");
    EXPECT_EQ(readFile(destination_ / "win/sub/file.txt"), "backslashes");
    EXPECT_EQ(fs::file_size(destination_ / "empty.txt"), 0u);
    EXPECT_TRUE(fs::is_directory(destination_ / "folder"));
}

// With overwriting off, an existing file is not an error: the call returns normally and leaves the
// old contents in place. A caller cannot tell from the call whether anything was written.
TEST_F(ZipTest, FileFormOverwritesOnlyWhenAsked) {
    writeFile(destination_ / "preview.png", "old");
    Zip::extractZipEntryToFile("preview.png", archive_, destination_, false, std::nullopt);
    EXPECT_EQ(readFile(destination_ / "preview.png"), "old");
    Zip::extractZipEntryToFile("preview.png", archive_, destination_, true, std::nullopt);
    EXPECT_EQ(readFile(destination_ / "preview.png"), "PNG bytes");
}

TEST_F(ZipTest, FileFormRefusesPathsThatLeaveTheDestination) {
    // Two levels down, so that a climbing name would still land inside the temporary folder, where
    // the listing can see it. From out/a/b, "../escape.txt" would arrive at out/a/escape.txt, and
    // so would "a/../../escape.txt".
    const fs::path nested = destination_ / "a" / "b";
    fs::create_directories(nested);
    // "./dot.txt" would stay inside the destination, yet it is refused as well: a dot component is
    // enough. "../" covers the branch for directory entries.
    const std::vector<FixtureEntry> hostile = {
        {"../escape.txt", "x"},     {"a/../../escape.txt", "x"},
        {"..\\escape.txt", "x"},    {"a\\..\\..\\escape.txt", "x"},
        {"/tmp/absolute.txt", "x"}, {"\\absolute.txt", "x"},
        {"./dot.txt", "x"},         {"../", ""},
    };
    makeArchive(dir_ / "hostile.zip", hostile);
    // Taken after the archive and the nested folders exist, so that any later difference comes
    // from the extraction calls.
    const std::set<std::string> before = listTree(dir_.path());
    // This path lies outside the listed tree and may exist already on the machine, so its state is
    // compared instead of demanding that it is absent.
    const bool absoluteExisted = fs::exists("/tmp/absolute.txt");
    for (const FixtureEntry& entry : hostile) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(
            errorOf([&] { Zip::extractZipEntryToFile(entry.name, dir_ / "hostile.zip", nested, true, std::nullopt); }),
            ZipArchiveError::extractFailed);
        // The data form hands bytes back and touches no path, so it still serves them.
        if (!entry.contents.empty()) {
            EXPECT_EQ(toString(Zip::extractZipEntryToData(entry.name, dir_ / "hostile.zip", std::nullopt)), "x");
        }
    }
    EXPECT_EQ(listTree(dir_.path()), before);
    EXPECT_EQ(fs::exists("/tmp/absolute.txt"), absoluteExisted);
}

// One target exists beforehand and the other does not, so the test covers both keeping an old file
// and leaving none behind. Overwriting is on; the old file may only be given up once the new
// contents have proved good.
TEST_F(ZipTest, FileFormFailureLeavesNoPartialFileAndKeepsTheOldOne) {
    writeFile(destination_ / "bad-stream.txt", "old contents");
    for (const char* entry : {"bad-checksum.txt", "bad-stream.txt"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToFile(entry, archive_, destination_, true, std::nullopt); }),
                  ZipArchiveError::extractFailed);
    }
    EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToFile("locked.txt", archive_, destination_, true, "wrong"); }),
              ZipArchiveError::extractFailed);
    // A leftover temporary file would appear in this listing too.
    EXPECT_EQ(listTree(destination_), std::set<std::string>{"bad-stream.txt"});
    EXPECT_EQ(readFile(destination_ / "bad-stream.txt"), "old contents");
}

TEST_F(ZipTest, FileFormFailsWhenTheTargetCannotBeWritten) {
    // Used as the destination itself, then as a parent of the destination, so that creating the
    // file and creating the folder each run into a plain file.
    writeFile(dir_ / "plain-file", "a file where a folder should be");
    EXPECT_EQ(
        errorOf([&] { Zip::extractZipEntryToFile("preview.png", archive_, dir_ / "plain-file", true, std::nullopt); }),
        ZipArchiveError::extractFailed);
    EXPECT_EQ(errorOf([&] {
                  Zip::extractZipEntryToFile("folder/", archive_, dir_ / "plain-file" / "sub", true, std::nullopt);
              }),
              ZipArchiveError::extractFailed);
    // A folder in the way of the file.
    fs::create_directories(destination_ / "preview.png");
    // Overwriting applies to files: an existing folder of that name is not replaced, even an empty
    // one.
    EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToFile("preview.png", archive_, destination_, true, std::nullopt); }),
              ZipArchiveError::extractFailed);
}

TEST_F(ZipTest, FileFormNeverFollowsASymbolicLinkAtTheTarget) {
    writeFile(dir_ / "victim.txt", "must stay");
    fs::create_symlink(dir_ / "victim.txt", destination_ / "preview.png");

    // The link itself counts as an existing target, so with overwriting off nothing happens.
    Zip::extractZipEntryToFile("preview.png", archive_, destination_, false, std::nullopt);
    EXPECT_TRUE(fs::is_symlink(destination_ / "preview.png"));
    EXPECT_EQ(readFile(dir_ / "victim.txt"), "must stay");

    // Overwriting replaces the link with a regular file. Writing through it would have changed
    // victim.txt, which lies outside the destination.
    Zip::extractZipEntryToFile("preview.png", archive_, destination_, true, std::nullopt);
    EXPECT_FALSE(fs::is_symlink(destination_ / "preview.png"));
    EXPECT_EQ(readFile(destination_ / "preview.png"), "PNG bytes");
    EXPECT_EQ(readFile(dir_ / "victim.txt"), "must stay");
}

// A small archive that unpacks to far more than it holds: past the cap both forms
// fail without handing on bytes or leaving a file.
TEST_F(ZipTest, EntriesLargerThanTheCapAreRefused) {
    const fs::path bomb = dir_ / "bomb.zip";
    // 3U << 20 is 3,145,728 zero bytes, which deflate shrinks to a few kilobytes, well under the
    // 65,536 allowed by the next check.
    makeArchive(bomb, {{"zeros.bin", std::string(3U << 20, '\0')}});
    ASSERT_LT(fs::file_size(bomb), 64U << 10);
    // One MiB, a third of the unpacked size. It is passed as the optional last argument of both
    // forms.
    constexpr std::uint64_t kCap = 1U << 20;
    EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToData("zeros.bin", bomb, std::nullopt, kCap); }),
              ZipArchiveError::extractFailed);
    EXPECT_EQ(errorOf([&] { Zip::extractZipEntryToFile("zeros.bin", bomb, destination_, true, std::nullopt, kCap); }),
              ZipArchiveError::extractFailed);
    EXPECT_TRUE(listTree(destination_).empty());
    // A cap exactly equal to the entry's size still passes, so the limit is inclusive.
    EXPECT_EQ(Zip::extractZipEntryToData("zeros.bin", bomb, std::nullopt, 3U << 20).size(), 3U << 20);
}

}  // namespace
}  // namespace plimo
