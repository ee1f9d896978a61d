/*
 * Runs the file helpers against real files in temporary folders and checks both what they leave on
 * disk and which error they throw. Most tests follow one pattern: lay out files, make the call,
 * then compare contents and the complete folder listing, so that a leftover temporary file shows
 * up as an extra name. Failures are provoked with missing paths, folders in the way and a limit on
 * file size, and errorOf() turns the exception into a comparable code. Some tests change the umask
 * or the user's trash, which outlive a temporary folder, and put back or remove what would disturb
 * later steps.
 */
#include "Platform/Files/FileSystem.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "Platform/Files/AtomicFileWriter.hpp"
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

// Runs `call` and returns the code of the filesystem_error it throws. A call that throws nothing
// is recorded as a test failure here, so the empty code returned afterwards cannot pass unnoticed;
// exceptions of other types go through to the caller.
std::errc errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const fs::filesystem_error& error) {
        return static_cast<std::errc>(error.code().value());
    }
    ADD_FAILURE() << "no filesystem_error thrown";
    return {};
}

TEST(WriteFileAtomically, CreatesAndReplacesFiles) {
    TempDir dir;
    writeFileAtomically(dir / "a.txt", "first");
    EXPECT_EQ(readFile(dir / "a.txt"), "first");
    writeFileAtomically(dir / "a.txt", "second, longer");
    EXPECT_EQ(readFile(dir / "a.txt"), "second, longer");
    writeFileAtomically(dir / "a.txt", "");
    EXPECT_EQ(readFile(dir / "a.txt"), "");
    // Three writes to one name leave one entry, so each temporary file has become the target or is
    // gone.
    EXPECT_EQ(listTree(dir.path()), std::set<std::string>{"a.txt"});
}

TEST(WriteFileAtomically, NewFilesFollowTheUmaskAndOldFilesKeepTheirMode) {
    TempDir dir;
    // The umask belongs to the whole process, so it is put back straight after the write. A new
    // file asks for 0666, and 0666 without the bits of 027 is 0640: the owner reads and writes,
    // the group reads, others get nothing.
    const mode_t saved = umask(027);
    writeFileAtomically(dir / "new.txt", "x");
    umask(saved);
    EXPECT_EQ(fs::status(dir / "new.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    writeFile(dir / "private.txt", "x");
    // Mode 0600 is narrower than what a usual umask leaves, so finding it again after the write
    // shows that the old file's mode was carried over to the replacement.
    fs::permissions(dir / "private.txt", fs::perms::owner_read | fs::perms::owner_write);
    writeFileAtomically(dir / "private.txt", "y");
    EXPECT_EQ(fs::status(dir / "private.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WriteFileAtomically, AnExplicitModeAppliesToNewAndReplacedFilesWhateverTheUmask) {
    TempDir dir;
    const auto privateMode = fs::perms::owner_read | fs::perms::owner_write;
    writeFile(dir / "open.txt", "readable by all");
    fs::permissions(dir / "open.txt", fs::perms::all);
    // A umask of 0 takes no bits away, so the narrow mode can only come from the argument. The
    // existing file starts with every permission set, which must not be carried over as it is when
    // no mode is given.
    const mode_t saved = umask(0);
    writeFileAtomically(dir / "open.txt", "secret", privateMode);
    writeFileAtomically(dir / "new.txt", "secret", privateMode);
    umask(saved);
    EXPECT_EQ(fs::status(dir / "open.txt").permissions(), privateMode);
    EXPECT_EQ(fs::status(dir / "new.txt").permissions(), privateMode);

    // The bytes never sit in a file that others may read, not even before the commit.
    AtomicFileWriter writer(dir / "pending.txt", privateMode);
    // The writer is still open and uncommitted here, so a temporary file is listed under a dot
    // followed by the target's name.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with(".pending.txt")) {
            EXPECT_EQ(entry.status().permissions(), privateMode);
        }
    }
}

TEST(WriteFileAtomically, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFile(dir / "keep.txt", "old contents");
    {
        // The limit holds for this block only. Writing 4096 bytes goes past 1024, so the write
        // fails partway, before anything may replace the old file.
        FileSizeLimit limit(1024);
        EXPECT_EQ(errorOf([&] { writeFileAtomically(dir / "keep.txt", std::string(4096, 'n')); }),
                  std::errc::file_too_large);
    }
    EXPECT_EQ(readFile(dir / "keep.txt"), "old contents");
    EXPECT_EQ(listTree(dir.path()), std::set<std::string>{"keep.txt"});
}

TEST(WriteFileAtomically, RefusedTargetsLeaveNothingBehind) {
    TempDir dir;
    // The folder is not empty, so the checks below can tell that both it and its contents outlive
    // the refused write.
    fs::create_directories(dir / "folder" / "inside");
    EXPECT_EQ(errorOf([&] { writeFileAtomically(dir / "missing" / "a.txt", "x"); }),
              std::errc::no_such_file_or_directory);
    // rename() does not put a file in place of a folder.
    EXPECT_EQ(errorOf([&] { writeFileAtomically(dir / "folder", "x"); }), std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
    EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"folder", "folder/inside"}));
}

TEST(WriteFileAtomically, ReplacesASymbolicLinkInsteadOfFollowingIt) {
    TempDir dir;
    writeFile(dir / "victim.txt", "must stay");
    // Renaming over a link replaces the link's own name. Writing through it would change
    // victim.txt instead, which the last check rules out.
    fs::create_symlink(dir / "victim.txt", dir / "link.txt");
    writeFileAtomically(dir / "link.txt", "new");
    EXPECT_FALSE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(readFile(dir / "link.txt"), "new");
    EXPECT_EQ(readFile(dir / "victim.txt"), "must stay");
}

TEST(AtomicFileWriter, DiscardedOrUncommittedWritesChangeNothing) {
    TempDir dir;
    writeFile(dir / "a.txt", "old");
    {
        // Leaving the block without commit() must drop the temporary file and keep the old
        // contents.
        AtomicFileWriter writer(dir / "a.txt");
        writer.write(std::string_view("never committed"));
    }
    {
        AtomicFileWriter writer(dir / "a.txt");
        writer.write(std::string_view("discarded"));
        writer.discard();
        // Discarding twice is allowed, and the destructor still runs after both calls.
        writer.discard();
    }
    EXPECT_EQ(readFile(dir / "a.txt"), "old");
    EXPECT_EQ(listTree(dir.path()), std::set<std::string>{"a.txt"});
}

TEST(AtomicFileWriter, LongTargetNamesStillGetATemporaryFile) {
    TempDir dir;
    // File names on common Linux file systems end at 255 bytes. With 250 taken, a temporary name
    // made of a dot, the full target name and a suffix of five characters would need 256, so the
    // writer has to manage with less of the name.
    const std::string name(250, 'n');
    AtomicFileWriter writer(dir / name);
    writer.write(std::string_view("x"));
    writer.commit();
    EXPECT_EQ(readFile(dir / name), "x");
}

TEST(ReadFile, ReadsWholeFilesAndReportsMissingOnes) {
    TempDir dir;
    const std::string big(300'000, 'b');
    writeFile(dir / "big.bin", big);
    // The qualified name is needed: a plain readFile in this namespace finds the test helper,
    // which the using-declaration above brings in.
    const std::vector<std::uint8_t> bytes = plimo::readFile(dir / "big.bin");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);
    writeFile(dir / "empty.bin", "");
    EXPECT_TRUE(plimo::readFile(dir / "empty.bin").empty());

    // Files whose size the kernel reports as 0 are read to their end all the same.
    EXPECT_FALSE(plimo::readFile("/proc/self/status").empty());

    std::error_code error;
    // This overload reports through `error` instead of throwing. Its result is empty for a missing
    // file just as for an empty one, so only the code tells the two apart.
    EXPECT_TRUE(plimo::readFile(dir / "missing.bin", error).empty());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(errorOf([&] { plimo::readFile(dir / "missing.bin"); }), std::errc::no_such_file_or_directory);
    // Linux lets a folder be opened for reading and refuses only the read itself, so errors must
    // be checked after opening too.
    EXPECT_EQ(errorOf([&] { plimo::readFile(dir.path()); }), std::errc::is_a_directory);
}

TEST(CopyFileAtomically, CopiesAndKeepsTheSource) {
    TempDir dir;
    writeFile(dir / "source.txt", std::string(200'000, 's'));
    writeFile(dir / "target.txt", "old");
    copyFileAtomically(dir / "source.txt", dir / "target.txt");
    EXPECT_EQ(readFile(dir / "target.txt"), std::string(200'000, 's'));
    EXPECT_EQ(readFile(dir / "source.txt"), std::string(200'000, 's'));

    // The source is gone but the target exists: the failed copy must leave the contents of the
    // earlier copy as they were.
    EXPECT_EQ(errorOf([&] { copyFileAtomically(dir / "missing.txt", dir / "target.txt"); }),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(readFile(dir / "target.txt"), std::string(200'000, 's'));
    EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"source.txt", "target.txt"}));
}

TEST(CopyFileWithoutReplacing, CopiesOnlyWhereNothingIs) {
    TempDir dir;
    writeFile(dir / "source.txt", std::string(200'000, 's'));
    copyFileWithoutReplacing(dir / "source.txt", dir / "new.txt");
    EXPECT_EQ(readFile(dir / "new.txt"), std::string(200'000, 's'));

    // A file, a link (even one to nothing) and a folder at the target all stay.
    writeFile(dir / "old.txt", "old");
    // The link points to a file that does not exist. A check that follows links would take the
    // name for free, so the name itself has to count as taken.
    fs::create_symlink(dir / "elsewhere.txt", dir / "link.txt");
    fs::create_directory(dir / "folder.txt");
    for (const char* target : {"old.txt", "link.txt", "folder.txt"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(errorOf([&] { copyFileWithoutReplacing(dir / "source.txt", dir / target); }), std::errc::file_exists);
    }
    EXPECT_EQ(readFile(dir / "old.txt"), "old");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    // Had the copy been written through the link, this file would now exist.
    EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.txt"));

    // A missing source must not leave an empty target behind; the listing below has no other.txt.
    EXPECT_EQ(errorOf([&] { copyFileWithoutReplacing(dir / "missing.txt", dir / "other.txt"); }),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(listTree(dir.path()),
              (std::set<std::string>{"folder.txt", "link.txt", "new.txt", "old.txt", "source.txt"}));
}

TEST(CopyFileWithoutReplacing, AFullDiskLeavesNothingAtTheTarget) {
    TempDir dir;
    writeFile(dir / "source.txt", std::string(200'000, 's'));
    {
        // Only 1024 of the 200,000 bytes fit, so the copy fails after it has begun, and what was
        // written by then has to be removed again.
        FileSizeLimit limit(1024);
        EXPECT_EQ(errorOf([&] { copyFileWithoutReplacing(dir / "source.txt", dir / "target.txt"); }),
                  std::errc::file_too_large);
    }
    EXPECT_EQ(listTree(dir.path()), std::set<std::string>{"source.txt"});
}

TEST(MoveFile, ReplacesTheTargetAndFailsWithoutTouchingIt) {
    TempDir dir;
    writeFile(dir / "source.txt", "new");
    writeFile(dir / "target.txt", "old");
    moveFile(dir / "source.txt", dir / "target.txt");
    EXPECT_EQ(readFile(dir / "target.txt"), "new");
    EXPECT_FALSE(fs::exists(dir / "source.txt"));

    // The first move used up the source, so the same call now fails, and the target keeps what
    // that move gave it.
    EXPECT_EQ(errorOf([&] { moveFile(dir / "source.txt", dir / "target.txt"); }), std::errc::no_such_file_or_directory);
    EXPECT_EQ(readFile(dir / "target.txt"), "new");
}

TEST(MoveFile, CopiesAcrossFileSystems) {
    TempDir dir;
    struct stat here {
    }, shm{};
    // rename() cannot cross file systems, and differing device numbers show that there are two. On
    // a shared device the move would be a plain rename and this test would prove nothing about
    // copying, so it is skipped.
    if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    std::string pattern = "/dev/shm/plimo-move-XXXXXX";
    // mkdtemp() writes the chosen name over the six X characters, so it needs the string's own
    // buffer, and `other` may be built only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path other(pattern);
    writeFile(other / "source.txt", "travelled");
    writeFile(dir / "target.txt", "old");
    moveFile(other / "source.txt", dir / "target.txt");
    EXPECT_EQ(readFile(dir / "target.txt"), "travelled");
    EXPECT_FALSE(fs::exists(other / "source.txt"));
    // This folder lies outside `dir`, so it has to be removed by hand.
    fs::remove_all(other);
}

TEST(SetAccessTime, ChangesTheAccessTimeAlone) {
    const TempDir folder;
    const fs::path file = folder / "copy.png";
    writeFile(file, "pixels");
    const auto modified = fs::last_write_time(file);
    // One hour ahead is a time that neither writing nor reading the file would set by itself.
    const auto when = std::chrono::system_clock::now() + std::chrono::hours(1);
    setAccessTime(file, when);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Only whole seconds are compared, because time_t holds no fraction.
    EXPECT_EQ(status.st_atim.tv_sec, std::chrono::system_clock::to_time_t(when));
    EXPECT_EQ(fs::last_write_time(file), modified);
    EXPECT_EQ(errorOf([&] { setAccessTime(folder / "missing"); }), std::errc::no_such_file_or_directory);
}

TEST(MoveToTrash, PutsTheFileIntoTheUsersTrash) {
    TempDir dir;
    writeFile(dir / "old-asset.png", "pixels");
    moveToTrash(dir / "old-asset.png");
    EXPECT_FALSE(fs::exists(dir / "old-asset.png"));
    // The trash is found under XDG_DATA_HOME, which must be set when the tests run. Each trashed
    // file lies in "files", with a record of the same name plus ".trashinfo" in "info".
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    EXPECT_EQ(readFile(trash / "files" / "old-asset.png"), "pixels");
    EXPECT_TRUE(fs::exists(trash / "info" / "old-asset.png.trashinfo"));

    EXPECT_EQ(errorOf([&] { moveToTrash(dir / "old-asset.png"); }), std::errc::no_such_file_or_directory);
}

TEST(MoveToTrash, UnderANameOfItsOwnAndNothingLeftBehind) {
    TempDir dir;
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    writeFile(dir / "1F0C2A9E.png", "named pixels");
    // The given name replaces the file's own in both places, the trashed file and its record.
    moveToTrash(dir / "1F0C2A9E.png", "Company Logo.png");
    EXPECT_EQ(readFile(trash / "files" / "Company Logo.png"), "named pixels");
    EXPECT_TRUE(fs::exists(trash / "info" / "Company Logo.png.trashinfo"));
    EXPECT_TRUE(fs::is_empty(dir.path())) << "neither the file nor the folder it was renamed in stays";

    // A name that is no single plain component keeps the file's own.
    for (const std::string name : {"", "..", "a/b.png"}) {
        SCOPED_TRACE(name);
        writeFile(dir / "kept-name.png", "own name");
        moveToTrash(dir / "kept-name.png", name);
        EXPECT_FALSE(fs::exists(dir / "kept-name.png"));
        EXPECT_TRUE(fs::exists(trash / "files" / "kept-name.png"));
        // Both entries are removed after each round. Otherwise the next round would find the name
        // taken, and the check above could pass on the file of an earlier round.
        fs::remove(trash / "files" / "kept-name.png");
        fs::remove(trash / "info" / "kept-name.png.trashinfo");
    }

    // Nothing to trash: the error names it, and no folder is left.
    EXPECT_EQ(errorOf([&] { moveToTrash(dir / "missing.png", "Other.png"); }), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(GuessContentType, ReadsTheContentsAndUsesTheNameAsAHint) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        const char* mimeType;
        bool isUncertain;
    };
    // The length is given because the bytes contain zeros: 8 of signature, 4 of chunk length and 4
    // of "IHDR" make 16. Built without it, the string would end at the first zero, after 8 bytes.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const Case cases[] = {
        {"PNG signature", png, "", "image/png", false},
        {"PDF header", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "", "application/pdf", false},
        {"SVG document", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"></svg>)", "icon.svg",
         "image/svg+xml", false},
        {"contents win over a wrong name", png, "notes.txt", "image/png", false},
        {"name refines what the contents settled", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10), "report.docx",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
        {"name refines plain text", "int main() { return 0; }\n", "main.c", "text/x-csrc", false},
        {"name only", "", "photo.jpg", "image/jpeg", true},
        {"nothing to go on", std::string("\x01\x02\x03\xff\xfe", 5), "", "application/octet-stream", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The span carries the full size, so zeros inside the bytes do not cut them short. An
        // empty name gives no hint.
        const ContentTypeGuess guess =
            guessContentType(std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), c.name);
        EXPECT_EQ(guess.mimeType, c.mimeType);
        EXPECT_EQ(guess.isUncertain, c.isUncertain);
    }
}

TEST(GuessContentType, ReadsTheHeadOfAFile) {
    TempDir dir;
    // The name has no extension, so the type can only come from the contents.
    writeFile(dir / "document", "%PDF-1.7\n" + std::string(100'000, ' '));
    EXPECT_EQ(guessContentType(dir / "document").mimeType, "application/pdf");
    // A file that cannot be read raises no error: the guess falls back to the name and is marked
    // uncertain.
    const ContentTypeGuess missing = guessContentType(dir / "missing.png");
    EXPECT_EQ(missing.mimeType, "image/png");
    EXPECT_TRUE(missing.isUncertain);
}

}  // namespace
}  // namespace plimo
