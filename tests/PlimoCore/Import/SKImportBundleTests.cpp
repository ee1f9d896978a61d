/*
 * Builds import bundles from a JSON object and a folder of four Sketch files, then packs them into
 * zip archives, checking what is accepted, refused and written. The fixture writes a complete
 * folder and a valid object anew for each test, and the tests then spoil one part of either.
 * Refusals are turned into short texts, so that tables of cases can compare them. Packing and
 * previews go back to the folder, so several tests read a bundle first, change the folder, and
 * then use the bundle. The write tests need POSIX: they fork children that hit a file-size limit
 * or are killed midway.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Image/ImageFileType.hpp"

#include "Platform/Archive/Zip.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Import/SKImportBundle.hpp"

#include "tests/PlimoCore/Import/ImportFixture.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/SketchBundleFolder.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// The limit is exclusive: a total of kBundleLimit - 1 bytes is accepted, while a total of exactly
// kBundleLimit is refused.
constexpr std::size_t kBundleLimit = static_cast<std::size_t>(Config::kMaxFileSize);

// What refused a bundle: "internal <case>", "sync <code>", "system <message>", or
// "accepted".
std::string refusal(const nlohmann::json& data) {
    // Building the bundle is the whole check, so the object is dropped at once. An exception of
    // another type leaves this function and fails the calling test.
    try {
        SKImportBundle bundle(data);
        return "accepted";
    } catch (const SyncErrorException& error) {
        return "sync " + std::to_string(static_cast<int>(error.error().code));
    } catch (const std::system_error& error) {
        // Internal errors also arrive as std::system_error, so the category has to match before
        // the number is cast to InternalError; in another category the same number means something
        // else.
        if (error.code().category() == internalErrorCategory()) {
            return "internal " + std::string(caseName(static_cast<InternalError>(error.code().value())));
        }
        return "system " + error.code().message();
    }
}

// Two error families have a case named invalidFile, and the prefix keeps them apart: an unfit
// object or folder gives the internal one, a preview that cannot be decoded gives the sync one.
const std::string kInvalidFile = "internal invalidFile";
const std::string kSyncInvalidFile = "sync " + std::to_string(static_cast<int>(SyncError::Code::invalidFile));
const std::string kTooBig = "sync " + std::to_string(static_cast<int>(SyncError::Code::fileTooBig));
const std::string kInvalidParams = "sync " + std::to_string(static_cast<int>(SyncError::Code::invalidParams));

class SKImportBundleTest : public ImportFixture {
protected:
    // Default member initializers have run by now, so bundleFolder already holds its path when the
    // files are written.
    SKImportBundleTest() {
        writeSketchBundle(bundleFolder);
        // The name ends in a space on purpose, to show where it is kept and where it is trimmed.
        // The empty styles list needs array(), because empty braces would not make a JSON array.
        data = {{"type", "SKETCH_SYMBOL"},
                {"sync_id", "abc"},
                {"hash", "h1"},
                {"hashing_version", "2"},
                {"bundle_url", bundleFolder.string()},
                {"symbols", {"s1", "s2"}},
                {"styles", nlohmann::json::array()},
                {"name", "Icons/Arrow "},
                {"style_attributes", {{"opacity", 1}}}};
    }

    // Changes a copy, so each table row differs from the valid object in one key and data itself
    // stays as it was.
    nlohmann::json with(const char* key, nlohmann::json value) const {
        nlohmann::json changed = data;
        changed[key] = std::move(value);
        return changed;
    }
    // Removes the key altogether, which is a different case from with(key, nullptr), where the key
    // stays and holds null.
    nlohmann::json without(const char* key) const {
        nlohmann::json changed = data;
        changed.erase(key);
        return changed;
    }

    // Built from the base class's folder, which exists before this member is initialized.
    const fs::path bundleFolder = folder / "bundle";
    nlohmann::json data;
};

TEST_F(SKImportBundleTest, ReadsTheObjectAndItsFolder) {
    const auto bundle = makeImportBundle(data);
    EXPECT_EQ(bundle->assetType(), AssetType::skSymbol);
    EXPECT_EQ(bundle->externalID(), "abc");
    EXPECT_EQ(bundle->sketchHash(), "h1");
    EXPECT_EQ(bundle->sketchFileVersion(), "2");
    // The name is the last part of the path with its trailing space kept, whereas pathName is the
    // whole path with that space trimmed.
    EXPECT_EQ(bundle->name(), "Arrow ");
    EXPECT_EQ(bundle->pathName(), "Icons/Arrow");
    EXPECT_EQ(bundle->nestedSymbols(), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_TRUE(bundle->nestedStyles().empty());
    // The folder does hold two filecut files, yet they are not reported as file cuts.
    EXPECT_TRUE(bundle->fileCuts().empty());
    EXPECT_EQ(nlohmann::json(*bundle->styleAttributes()), nlohmann::json({{"opacity", 1}}));
    EXPECT_EQ(bundle->dimensions(), (Size{40, 30}));
    EXPECT_EQ(bundle->size(), 13);
    EXPECT_EQ(bundle->sourceBundleURL(), bundleFolder);
    EXPECT_EQ(bundle->description(), "Sketch Bundle abc)");
    EXPECT_EQ(SKImportBundle::verifyFilesExist(bundleFolder),
              (std::array<fs::path, 4>{bundleFolder / "archive.json", bundleFolder / "preview.png",
                                       bundleFolder / "filecut-svg.svg", bundleFolder / "filecut-pdf.pdf"}));

    // A bundle of a kind that is no Sketch kind passes here and is refused as an item.
    const auto png = makeImportBundle(with("type", "PNG"));
    EXPECT_EQ(make(std::shared_ptr<const ImportBundle>(png)).error, InternalError::invalidFile);
}

TEST_F(SKImportBundleTest, RefusesInOrderWithTheirErrorFamilies) {
    fs::remove(bundleFolder / "filecut-pdf.pdf");  // every case before the folder check still wins
    struct Case {
        const char* label;
        nlohmann::json data;
        std::string refusal;
    };
    // With the pdf gone, a folder check that ran first would answer "internal invalidFile" for all
    // rows. The three bundle_url rows answer "sync invalidParams" instead, which proves that the
    // URL is judged before the files.
    const Case cases[] = {
        {"no type", without("type"), kInvalidFile},
        {"type in lower case", with("type", "sketch_symbol"), kInvalidFile},
        {"no sync_id, before the folder", without("sync_id"), kInvalidFile},
        {"hash a number", with("hash", 5), kInvalidFile},
        {"hashing_version an array", with("hashing_version", {1}), kInvalidFile},
        {"hashing_version null", with("hashing_version", nullptr), kInvalidFile},
        {"no bundle_url", without("bundle_url"), kInvalidParams},
        {"relative bundle_url", with("bundle_url", "bundle"), kInvalidParams},
        {"web bundle_url", with("bundle_url", "https://example.com/bundle"), kInvalidParams},
        {"missing file", data, kInvalidFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refusal(c.data), c.refusal);
    }
}

TEST_F(SKImportBundleTest, ValueFormsOfVersionAndName) {
    struct Case {
        nlohmann::json version;
        std::string expected;
    };
    // Numbers, booleans and text are accepted and turned into text, with true becoming "1" and not
    // "true". Arrays and null are refused, as the test above shows.
    for (const Case& c : {Case{3, "3"}, Case{true, "1"}, Case{"7", "7"}, Case{2.5, "2.5"}}) {
        SCOPED_TRACE(c.version.dump());
        EXPECT_EQ(makeImportBundle(with("hashing_version", c.version))->sketchFileVersion(), c.expected);
    }
    struct NameCase {
        nlohmann::json name;
        std::string expected;
        std::optional<std::string> pathName;
    };
    // Unlike the version, an unfit name refuses nothing: an object or a missing name reads as
    // empty text without a path. A name of spaces alone is kept as it is, but gives no path
    // either.
    const NameCase names[] = {
        {"   ", "   ", std::nullopt},
        {"A/B/C", "C", "A/B/C"},
        {42, "42", "42"},
        {nullptr, "", std::nullopt},
        {nlohmann::json::object(), "", std::nullopt},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.name.dump());
        // The null row stands for a missing key, not for a key that holds null.
        const auto bundle = makeImportBundle(c.name.is_null() ? without("name") : with("name", c.name));
        EXPECT_EQ(bundle->name(), c.expected);
        EXPECT_EQ(bundle->pathName(), c.pathName);
    }
    // A file URL and a plain absolute path lead to the same folder.
    EXPECT_EQ(makeImportBundle(with("bundle_url", "file://" + bundleFolder.string()))->sourceBundleURL(), bundleFolder);
}

TEST_F(SKImportBundleTest, SizeLimitCoversTheFourFilesTogether) {
    const std::uintmax_t others = fs::file_size(bundleFolder / "preview.png") +
                                  fs::file_size(bundleFolder / "filecut-svg.svg") +
                                  fs::file_size(bundleFolder / "filecut-pdf.pdf");
    struct Case {
        std::size_t archiveSize;
        std::string refusal;
    };
    // If the other three files took 500 bytes, the rows would give totals of limit - 1, limit, and
    // limit + 500. The archive alone stays below the limit in the second row, so that refusal can
    // only come from the sum.
    for (const Case& c : {Case{kBundleLimit - others - 1, "accepted"}, Case{kBundleLimit - others, kTooBig},
                          Case{kBundleLimit, kTooBig}}) {
        SCOPED_TRACE(c.archiveSize);
        // Growing the file pads it with zero bytes. The accepted row therefore also shows that the
        // constructor does not mind such padding in archive.json.
        fs::resize_file(bundleFolder / "archive.json", c.archiveSize);
        EXPECT_EQ(refusal(data), c.refusal);
    }
}

TEST_F(SKImportBundleTest, PreviewMustBeAnImageWithSides) {
    // One pixel by one pixel is the smallest image that has both sides, and it must still pass.
    writeFile(bundleFolder / "preview.png", text(encodedSolid(ImageFileType::png, 1, 1)));
    EXPECT_EQ(makeImportBundle(data)->dimensions(), (Size{1, 1}));
    writeFile(bundleFolder / "preview.png", "no image");
    EXPECT_EQ(refusal(data), kSyncInvalidFile);
}

TEST_F(SKImportBundleTest, LinksAndSwapsAreNeverFollowed) {
    const fs::path outside = folder / "outside";
    // The link targets are a complete bundle, so a refusal below is due to the link itself and not
    // to a file that is absent behind it.
    writeSketchBundle(outside);
    struct Case {
        const char* label;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"folder is a link",
         [&] {
             fs::remove_all(bundleFolder);
             fs::create_directory_symlink(outside, bundleFolder);
         }},
        {"file is a link",
         [&] {
             fs::remove(bundleFolder / "archive.json");
             fs::create_symlink(outside / "archive.json", bundleFolder / "archive.json");
         }},
        {"file is a folder",
         [&] {
             fs::remove(bundleFolder / "preview.png");
             fs::create_directory(bundleFolder / "preview.png");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Undoes the previous row. When bundleFolder is a link, remove_all deletes the link and
        // leaves its target alone, so outside stays whole for the next row.
        fs::remove_all(bundleFolder);
        writeSketchBundle(bundleFolder);
        const auto bundle = makeImportBundle(data);
        c.change();
        EXPECT_EQ(refusal(data), kInvalidFile);
        // A bundle read before the swap refuses to pack what it now finds.
        EXPECT_THROW(bundle->writeArchive(folder / "out.zip"), std::system_error);
        EXPECT_FALSE(fs::exists(folder / "out.zip"));
        // A preview answers nullopt where packing throws. This holds even in the row that swaps
        // just archive.json and leaves preview.png intact.
        EXPECT_EQ(bundle->previewImage(20), std::nullopt);
    }
    if (::geteuid() == 0) {  // only root can hand the folder to someone else
        fs::remove_all(bundleFolder);
        writeSketchBundle(bundleFolder);
        // The files stay complete and readable for root, so the changed owner is all that can
        // cause the refusal.
        ASSERT_EQ(::chown(bundleFolder.c_str(), 65534, 65534), 0);
        EXPECT_EQ(refusal(data), kInvalidFile);
    }
}

TEST_F(SKImportBundleTest, ArchiveHoldsTheFourFilesInOrderWithAStableDigest) {
    const auto bundle = makeImportBundle(data);
    const fs::path target = folder / "out" / "asset.zip";
    fs::create_directories(target.parent_path());
    const std::string digest = bundle->writeArchive(target);
    // The returned digest is the SHA-1 of the finished archive's bytes, in hex.
    EXPECT_EQ(digest, hexString(sha1(readFile(target))));
    for (const char* name : SKImportBundle::kFileNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text(Zip::extractZipEntryToData(name, target, std::nullopt)), readFile(bundleFolder / name));
    }
    // Entry order: the local headers appear in the archive in the stated order.
    const std::string bytes = readFile(target);
    // Each search starts where the previous name was found, so a name must appear at or after the
    // one before it.
    std::size_t at = 0;
    for (const char* name : SKImportBundle::kFileNames) {
        const std::size_t found = bytes.find(name, at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found;
    }
    // The same files give the same archive, whenever they are packed.
    fs::last_write_time(bundleFolder / "archive.json", fs::file_time_type::clock::now() - std::chrono::hours(30));
    // Goes beside the out folder, not into it, so that the listing below sees only the target and
    // possible leftovers.
    EXPECT_EQ(bundle->writeArchive(folder / "again.zip"), digest);
    // A newly read bundle packs over the existing target, which covers replacing an archive as
    // well as repeating one.
    EXPECT_EQ(digest, makeImportBundle(data)->writeArchive(target));
    EXPECT_EQ(listTree(target.parent_path()), (std::set<std::string>{"asset.zip"}));  // no temporary left
}

// Runs `write` in a child process and reports how it ended.
int inChild(const std::function<void()>& write) {
    // The child gets its own copy of the process, so limits and signal settings changed in write
    // do not reach the test run. An exception must not leave write, or it would unwind into the
    // child's copy of the test.
    const pid_t child = ::fork();
    if (child == 0) {
        write();
        ::_exit(0);
    }
    // This is the raw wait status; callers take it apart with WIFEXITED and WEXITSTATUS.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(SKImportBundleTest, FailedWritesLeaveTheTargetAbsentOrComplete) {
    // Noise hardly compresses, so the archive grows far beyond the 4096 bytes allowed below and
    // takes time to write.
    writeFile(bundleFolder / "archive.json", text(encoded(noiseImage(900, 900), ImageFileType::png)));
    const auto bundle = makeImportBundle(data);
    const fs::path target = folder / "asset.zip";

    // A full disk: a file-size limit far below the archive's size.
    const int full = inChild([&] {
        // By default SIGXFSZ would end the child. Ignored, it lets the write fail with an error
        // that the code can handle, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            bundle->writeArchive(target);
        } catch (const std::exception&) {
            ::_exit(3);
        }
    });
    // Exit code 3 means that writeArchive threw; 0 would mean it succeeded, and a death by signal
    // fails WIFEXITED.
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 3);
    EXPECT_FALSE(fs::exists(target));

    // Killed while writing, again and again: never a partial archive at the target.
    const std::string complete = readFile([&] {
        // Serves as the expected bytes later, which works because the same files pack to the same
        // archive.
        const fs::path reference = folder / "reference.zip";
        bundle->writeArchive(reference);
        return reference;
    }());
    // The delays, from none to 0.2 seconds, stop the child at different stages. The target is kept
    // between rounds, so later rounds can also interrupt the replacing of an existing archive.
    for (int delayMicroseconds : {0, 2000, 20000, 200000}) {
        SCOPED_TRACE(delayMicroseconds);
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;) {
                bundle->writeArchive(target);
            }
        }
        ::usleep(static_cast<useconds_t>(delayMicroseconds));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // No file is a valid outcome too, since the kill may come before the first archive is
        // finished.
        if (fs::exists(target)) {
            EXPECT_EQ(readFile(target), complete);
        }
    }

    // A read error: a file gone since the bundle was read.
    fs::remove(target);
    // The target was removed first, so the final check speaks of this failed write and not of an
    // archive from the loop.
    fs::remove(bundleFolder / "filecut-svg.svg");
    EXPECT_THROW(bundle->writeArchive(target), std::system_error);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(SKImportBundleTest, PreviewImageFitsTheAskedSize) {
    const auto bundle = makeImportBundle(data);
    const std::optional<Image> preview = bundle->previewImage(20);
    ASSERT_TRUE(preview.has_value());
    // The preview is 40 by 30, so fitting it into 20 halves both sides: 20 by 15.
    EXPECT_EQ(preview->pixelWidth(), 20);
    EXPECT_EQ(preview->pixelHeight(), 15);
    EXPECT_EQ(bundle->previewImage(0), std::nullopt);
}

}  // namespace
}  // namespace plimo::test
