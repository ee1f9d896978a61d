// The file side of assets: where their files, previews and temporary copies lie,
// how copies and exports are written, and what clearing and removal touch.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/Archive/Zip.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"
#include "tests/support/CatalogFixture.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/ZipFiles.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const json kFont = {{"family", "Nowhere Sans"},
                    {"font_name", "NowhereSans-Regular"},
                    {"display_name", "Nowhere Sans Regular"},
                    {"extension", "woff2"}};

// Each test starts from the folders and object context that CatalogFixture provides. Most tests
// build an asset, put a file where its file key points, call one file operation and then compare
// the disk, the caches, the flag or the log with what is expected.
class AssetFileTest : public CatalogFixture {
protected:
    fs::path tempFolder() const { return Config::current()->contentDirectory() / "temp"; }

    // A Sketch symbol whose stored archive holds `entries`.
    std::shared_ptr<Asset> sketchAsset(const std::string& id,
                                       const std::vector<std::pair<std::string, Bytes>>& entries) {
        // The third argument gives the asset a file id that differs from its id, "FA1" for "A1",
        // so a mix-up of the two would show. storeFile is called for the path it returns, and its
        // placeholder is deleted so that writeZip starts without an existing file.
        auto asset = makeAsset(id, AssetType::skSymbol, "F" + id);
        const fs::path archive = storeFile(*asset);
        fs::remove(archive);
        writeZip(archive, entries);
        return asset;
    }

    // Sets the modification time of `path` back by `age`.
    static void age(const fs::path& path, std::chrono::seconds age) {
        // Shifts the time relative to what the file has now, not to the clock. A negative age
        // therefore moves it forward, which the export test uses to make a file look newer than
        // its source.
        fs::last_write_time(path, fs::last_write_time(path) - age);
    }

    // Counts in whole seconds. If stat fails, the expectation records it and the zeroed struct
    // yields 0, so a later comparison with a recent time fails as well.
    static std::time_t accessTime(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_atim.tv_sec;
    }

    LoggerReset loggerReset;
    // Receives nothing until a test passes it to Logger::addDestination. Tests that count messages
    // do that first.
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>(Logger::Level::verbose);
};

// Turns a thrown error into a value that can be compared. A call that does not throw gives a
// default error_code, which equals std::error_code(). Exceptions of other kinds pass through and
// fail the test.
std::error_code errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::system_error& error) {  // filesystem_error too
        return error.code();
    }
    return {};
}

// The file key is the asset's id until a file id is set, and the file name, preview path and
// notification name all derive from it. The preview path carries no extension.
TEST_F(AssetFileTest, NamesAndPlacesFollowTheFileKey) {
    auto asset = makeAsset("A1", AssetType::png);
    const fs::path thumbnails = *ImageStore::shared().thumbnailDataCache().diskPath();
    EXPECT_EQ(asset->filePath(), "A1.png");
    EXPECT_EQ(asset->previewURL(), thumbnails / "A1");
    EXPECT_EQ(asset->fileNotificationName(), "file_A1");
    EXPECT_FALSE(asset->data());

    storeFile(*asset, "pixels");
    EXPECT_EQ(asset->data(), bytesOf("pixels"));
    // Changing the file id has to take the stored file along: the name becomes F7.png, and the
    // same bytes are still readable below.
    asset->updateFileID("F7");
    EXPECT_EQ(asset->filePath(), "F7.png");
    EXPECT_EQ(asset->previewURL(), thumbnails / "F7");
    EXPECT_EQ(asset->fileNotificationName(), "file_F7");
    EXPECT_EQ(asset->data(), bytesOf("pixels"));

    // This file id would climb out of the asset folder. It is refused rather than cleaned up, so
    // the asset has no path, no preview and no data, and the caller gets an empty result instead
    // of an exception.
    auto unsafe = makeAsset("A2", AssetType::png, "../F7");
    EXPECT_FALSE(unsafe->filePath());
    EXPECT_FALSE(unsafe->previewURL());
    EXPECT_FALSE(unsafe->data());
}

TEST_F(AssetFileTest, KitCoverCandidatesAreImageAndSketchAssets) {
    // Walks the enum by its integer values up to and including unknown, so it relies on them
    // running from 0 without gaps.
    for (int value = 0; value <= static_cast<int>(AssetType::unknown); ++value) {
        const auto type = static_cast<AssetType>(value);
        SCOPED_TRACE(std::string(rawValue(type)));
        // Each mask holds one bit per enum value. For value 8, 7807 >> 8 is 30, whose lowest bit
        // is 0, so it is no cover candidate; 383 >> 8 is 1, so its file can be replaced. Inserting
        // or reordering enum values shifts the bits, and both masks must then be worked out again.
        EXPECT_EQ(isKitCoverCandidate(type), ((7807 >> value) & 1) == 1);
        EXPECT_EQ(isFileReplacable(type), ((383 >> value) & 1) == 1);
    }
    auto strange = makeAsset("A1", AssetType::png);
    strange->setType("png");  // no raw value: unknown
    EXPECT_FALSE(strange->isKitCoverCandidate());
}

TEST_F(AssetFileTest, RefreshingTheDownloadStateReadsTheDiskAndLogsOnlyChanges) {
    Logger::addDestination(logged);
    struct Case {
        const char* name;
        AssetType type;
        bool fileOnDisk;
        bool before;
        bool after;
    };
    // The three booleans are whether a file is stored, the flag before the refresh and the flag
    // after it. Colours and the text style without a file count as downloaded although nothing
    // lies on disk; the unknown type is treated like an image and needs its file.
    const Case cases[] = {
        {"file present, flag set", AssetType::png, true, true, true},
        {"file present, flag clear", AssetType::png, true, false, true},
        {"file missing, flag set", AssetType::png, false, true, false},
        {"file missing, flag clear", AssetType::png, false, false, false},
        {"colour without file", AssetType::color, false, false, true},
        {"style-only text style", AssetType::textStyle, false, false, true},
        {"unknown type, file missing", AssetType::unknown, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A1", c.type);
        if (c.fileOnDisk) {
            storeFile(*asset);
        }
        asset->setIsDownloaded(c.before);
        // Counted after the flag is set, so that anything logged while preparing the case does not
        // enter the comparison.
        const std::size_t logs = logged->count();
        EXPECT_EQ(asset->refreshDownloadState(), c.after);
        EXPECT_EQ(asset->isDownloaded(), c.after);
        if (c.before == c.after) {
            EXPECT_EQ(logged->count(), logs);
        } else {
            // An assertion rather than an expectation, because back() on an empty list would be
            // undefined.
            ASSERT_EQ(logged->count(), logs + 1);
            EXPECT_EQ(logged->messages().back(),
                      std::string("Asset download status updated during refresh: ") + (c.after ? "true" : "false"));
        }
        // All cases share the id "A1", so both the object and its stored file must go before the
        // next one. A leftover file would turn a "file missing" case into a "file present" one.
        main().deleteObject(*asset);
        fs::remove_all(assetDirectory());
    }
}

TEST_F(AssetFileTest, TemporaryCopiesLieInTheAssetsTempFolderUnderTheExportName) {
    struct Case {
        std::string id;
        std::string name;
        FileCutType cut;
        std::optional<std::string> file;  // under temp/<id>; none: no URL
    };
    // Longer than a file name may be on common Linux file systems, which is 255 bytes. The
    // expected result keeps 249 characters, and with the 6 of ".woff2" that comes to exactly 255.
    const std::string longName(300, 'n');
    // A known type suffix is replaced by that of the cut, while an unknown one such as ".final"
    // stays part of the name. Slashes and NUL become underscores, and outer spaces and leading
    // dots are dropped: "../../x" turns into ".._.._x" and then "_.._x". A name with nothing left
    // falls back to "PlimoAsset". Bad ids, unlike bad names, are not repaired but give no URL.
    const Case cases[] = {
        {"A1", "Logo.svg", FileCutType::png, "Logo.png"},
        {"A1", "Logo.final", FileCutType::png, "Logo.final.png"},
        {"A1", "Logo.svg", FileCutType::sketch, "Logo.json"},
        {"A1", "Logo.Text_Style", FileCutType::woff2, "Logo.woff2"},
        {"A1", "Logo.unknown", FileCutType::pdf, "Logo.unknown.pdf"},
        {"A1", "  Brand/Logo \n", FileCutType::jpg, "Brand_Logo.jpg"},
        {"A1", "   ", FileCutType::png, "PlimoAsset.png"},
        {"A1", "../../x", FileCutType::png, "_.._x.png"},
        {"A1", std::string("a\0b", 3), FileCutType::png, "a_b.png"},
        {"A1", ".hidden", FileCutType::png, "hidden.png"},
        {"A1", "..", FileCutType::png, "PlimoAsset.png"},
        {"A1", longName, FileCutType::woff2, std::string(249, 'n') + ".woff2"},
        {"..", "Logo", FileCutType::png, std::nullopt},
        {"a/b", "Logo", FileCutType::png, std::nullopt},
        {std::string("A\0", 2), "Logo", FileCutType::png, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.id);
        auto asset = makeAsset(c.id, AssetType::svg);
        asset->setName(c.name);
        // No file is stored in this test. The URL depends on the flag alone, as the second half of
        // the loop shows by clearing it.
        asset->setIsDownloaded(true);
        const std::optional<fs::path> url = asset->tempFileURL(c.cut);
        EXPECT_EQ(url.has_value(), c.file.has_value());
        if (url && c.file) {
            EXPECT_EQ(*url, tempFolder() / c.id / *c.file);
        }
        asset->setIsDownloaded(false);
        EXPECT_FALSE(asset->tempFileURL(c.cut));
        main().deleteObject(*asset);
    }
    EXPECT_FALSE(fs::exists(tempFolder()));  // nothing is made on disk

    auto font = makeAsset("A2", AssetType::textStyle);
    // A font's copy takes its name from "font_name" in the metadata. That text arrives from
    // outside like an asset's name and goes through the same cleaning, so the slashes in
    // "Evil/../Name" become underscores.
    font->setMetaValue(
        json{{"family", "Evil"}, {"font_name", "Evil/../Name"}, {"display_name", "Evil"}, {"extension", "otf"}},
        AssetMeta::Key::font);
    font->setIsDownloaded(true);
    EXPECT_EQ(font->tempFileURL(FileCutType::otf), tempFolder() / "A2" / "Evil_.._Name.otf");
}

TEST_F(AssetFileTest, ACopyIsReusedOnlyWhileItIsNewerThanTheStoredFile) {
    auto asset = makeAsset("A1", AssetType::png);
    asset->setName("Logo");
    const fs::path stored = storeFile(*asset, "first");
    // Puts the stored file a minute into the past, so that the copy made next is clearly newer and
    // counts as current.
    age(stored, 60s);
    const fs::path copy = *asset->tempFileURL(FileCutType::png);

    asset->writeTempFile(FileCutType::png, copy);
    EXPECT_EQ(readFile(copy), "first");

    // A current copy is kept as it is (its contents prove it was not rewritten) and
    // its access time renewed.
    writeFile(copy, "kept copy");
    // An access time of a day ago makes the renewal visible: after the reuse it has to lie within
    // the last hour.
    setAccessTime(copy, std::chrono::system_clock::now() - 24h);
    asset->writeTempFile(FileCutType::png, copy);
    EXPECT_EQ(readFile(copy), "kept copy");
    EXPECT_GE(accessTime(copy), std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - 1h));

    // The stored file replaced after the copy was made: the copy is stale.
    writeFile(stored, "second");
    asset->writeTempFile(FileCutType::png, copy);
    EXPECT_EQ(readFile(copy), "second");
    // Even when the replacement lands within the same clock tick as the copy.
    writeFile(stored, "third");
    // Gives both files the same modification time. Reuse requires the copy to be strictly newer;
    // if equal times were enough, "second" would be kept here and the replacement missed.
    fs::last_write_time(stored, fs::last_write_time(copy));
    asset->writeTempFile(FileCutType::png, copy);
    EXPECT_EQ(readFile(copy), "third");
}

TEST_F(AssetFileTest, WritingCopiesAndExportsOfEachSource) {
    const Bytes png = encodedSolid(ImageFileType::png, 4, 3);
    auto image = makeAsset("A1", AssetType::png);
    // Written straight to the asset's path instead of through storeFile, so the download flag has
    // to be set by hand on the next line.
    writeFile(*image->fileURL(), std::string(png.begin(), png.end()));
    image->setIsDownloaded(true);
    auto sketch = sketchAsset("A2", {{"preview.png", png}, {"archive.json", bytesOf("{}")}});
    TempDir out;

    image->writeTempFile(FileCutType::png, out / "same.png");  // the stored file itself
    EXPECT_EQ(readFile(out / "same.png"), std::string(png.begin(), png.end()));
    image->writeTempFile(FileCutType::jpg, out / "made.jpg");  // made in memory
    EXPECT_EQ(sniffImageFileType(bytesOf(readFile(out / "made.jpg"))), ImageFileType::jpeg);
    // The folder "sub" does not exist yet, so writing a copy must also create the parent folders
    // of its target.
    sketch->writeTempFile(FileCutType::sketch, out / "sub" / "archive copy.json");  // an archive entry
    EXPECT_EQ(readFile(out / "sub" / "archive copy.json"), "{}");

    // What cannot be made throws and leaves nothing.
    EXPECT_EQ(errorOf([&] { image->writeTempFile(FileCutType::color, out / "x.color"); }),
              make_error_code(InternalError::fileWriteError));
    // The archive holds a preview and a JSON entry but nothing for SVG, so the zip error reaches
    // the caller. The listing that follows covers both failures and would reveal an empty or
    // partly written file.
    EXPECT_THROW(sketch->writeTempFile(FileCutType::svg, out / "x.svg"), ZipArchiveErrorException);
    EXPECT_EQ(listTree(out.path()), (std::set<std::string>{"same.png", "made.jpg", "sub", "sub/archive copy.json"}));

    // Not downloaded: no file and no error from a copy; an export says why.
    image->setIsDownloaded(false);
    // The stored file is still on disk; clearing the flag is enough to stop both calls. A
    // temporary copy is skipped silently, whereas an export, which the user asked for, has to
    // report the reason.
    EXPECT_EQ(errorOf([&] { image->writeTempFile(FileCutType::png, out / "none.png"); }), std::error_code());
    EXPECT_FALSE(fs::exists(out / "none.png"));
    EXPECT_EQ(errorOf([&] { image->exportFile(FileCutType::png, out / "none.png"); }),
              make_error_code(InternalError::localAssetFileRemoved));
    EXPECT_FALSE(fs::exists(out / "none.png"));
}

TEST_F(AssetFileTest, AnExportRewritesTheChosenFileAndNothingBesideIt) {
    const Bytes preview = encodedSolid(ImageFileType::png, 2, 2, 0xff00ff00);
    // The archive entry has the same name as a file already in the chosen folder. Unpacking it
    // there under its own name before renaming it would overwrite the user's file.
    auto sketch = sketchAsset("A1", {{"preview.png", preview}});
    TempDir chosen;
    writeFile(chosen / "preview.png", "the user's own preview");
    writeFile(chosen / "Symbol.png", "an older export");
    age(chosen / "Symbol.png", -3600s);  // newer than the stored archive: a copy would be kept

    // Unlike writeTempFile, an export ignores how new the target is and rewrites it. The listing
    // below also shows that no intermediate file stays behind.
    sketch->exportFile(FileCutType::png, chosen / "Symbol.png");
    EXPECT_EQ(bytesOf(readFile(chosen / "Symbol.png")), preview);
    EXPECT_EQ(readFile(chosen / "preview.png"), "the user's own preview");
    EXPECT_EQ(listTree(chosen.path()), (std::set<std::string>{"preview.png", "Symbol.png"}));
}

TEST_F(AssetFileTest, AMissingArchiveMarksTheAssetNotDownloaded) {
    Logger::addDestination(logged);
    auto sketch = sketchAsset("A1", {{"preview.png", bytesOf("png")}});
    // Saves the setup first, so that hasChanges at the end of the test can speak for the download
    // flag alone.
    main().save();

    EXPECT_EQ(sketch->extractBundleContents("preview.png"), bytesOf("png"));
    // An entry missing from a readable archive is a different case from a missing archive: it
    // gives no data and one log message, but the asset stays downloaded.
    EXPECT_FALSE(sketch->extractBundleContents("filecut-svg.svg"));
    ASSERT_EQ(logged->count(), 1u);
    EXPECT_EQ(logged->messages()[0].rfind("Error getting bundle contents: ", 0), 0u);
    EXPECT_TRUE(sketch->isDownloaded());

    fs::remove(*sketch->fileURL());
    // With the archive itself gone, the read also clears the download flag and saves that change,
    // so a failed read alters the stored asset.
    EXPECT_FALSE(sketch->extractBundleContents("preview.png"));
    ASSERT_EQ(logged->count(), 2u);
    const LogRecord record = logged->records()[1];
    EXPECT_EQ(record.message, "Zip file not found for content extraction");
    ASSERT_TRUE(record.extra);
    EXPECT_EQ((*record.extra)["filename"], "preview.png");
    EXPECT_EQ((*record.extra)["url"], sketch->fileURL()->string());
    EXPECT_EQ((*record.extra)["file_exists"], false);
    EXPECT_TRUE((*record.extra)["asset"].is_string());
    EXPECT_FALSE(sketch->isDownloaded());
    EXPECT_FALSE(main().hasChanges()) << "the flag is saved";
}

TEST_F(AssetFileTest, ClearingCachesDropsTheAssetsEntriesUnderItsFileKeyAndId) {
    ImageStore& store = ImageStore::shared();
    // The file id differs from the asset id on purpose, since entries can be filed under either.
    // The second asset shows that clearing stays within the first one's keys.
    auto asset = makeAsset("A1", AssetType::svg, "F1");
    auto other = makeAsset("A2", AssetType::svg, "F2");
    const fs::path stored = storeFile(*asset);
    for (const char* key : {"F1", "F2"}) {
        for (VQCache* cache : {&store.pdfCache(), &store.epsCache(), &store.pngCache(), &store.thumbnailDataCache()}) {
            cache->setData(bytesOf("rendered"), key);
        }
    }
    for (const char* key : {"F1", "A1", "F2"}) {
        store.previewCache().set(key, 1, 1);
        // Memory caches are looked up by name. Two are filled to check that clearing reaches both
        // and not just one of them.
        store.memoryCache("GridCell")->set(key, 1, 1);
        store.memoryCache("Inspector")->set(key, 1, 1);
    }
    writeFile(tempFolder() / "A1" / "Logo.png", "copy");
    writeFile(tempFolder() / "A2" / "Logo.png", "copy");

    // Rendered data goes by file key, memory entries by file key and id, and the temporary folder
    // by id. The stored file must survive, because clearing drops what can be made again and is
    // not a removal.
    asset->clearCaches();

    for (VQCache* cache : {&store.pdfCache(), &store.epsCache(), &store.pngCache(), &store.thumbnailDataCache()}) {
        EXPECT_FALSE(cache->data("F1"));
        EXPECT_TRUE(cache->data("F2"));
    }
    for (const std::shared_ptr<MemoryCache>& cache : {store.memoryCache("GridCell"), store.memoryCache("Inspector")}) {
        EXPECT_FALSE(cache->get("F1"));
        EXPECT_FALSE(cache->get("A1"));
        EXPECT_TRUE(cache->get("F2"));
    }
    EXPECT_FALSE(store.previewCache().get("F1"));
    EXPECT_FALSE(store.previewCache().get("A1"));
    EXPECT_TRUE(store.previewCache().get("F2"));
    EXPECT_EQ(listTree(tempFolder()), (std::set<std::string>{"A2", "A2/Logo.png"}));
    EXPECT_TRUE(fs::exists(stored));
}

TEST_F(AssetFileTest, IdsThatLeaveTheTempFolderTouchNothing) {
    const fs::path content = Config::current()->contentDirectory();
    ImageStore::shared();  // its folders exist before the listing
    writeFile(tempFolder() / "A2" / "Logo.png", "copy");
    writeFile(content / "keep.txt", "user data");
    const std::set<std::string> before = listTree(content);
    // Each id would lead to a folder other than the asset's own if joined to a path: "A2/.." is
    // the temp folder itself, and so is the empty id. The NUL string needs its explicit length, or
    // it would be empty too.
    for (const std::string& id : {std::string(".."), std::string("../.."), std::string("/"), std::string("A2/.."),
                                  std::string("\0", 1), std::string("")}) {
        SCOPED_TRACE(id);
        // The same text serves as id and as file id, so the temporary folder and the stored file
        // are both put to the test.
        auto asset = makeAsset(id, AssetType::png, id);
        asset->setName("../../keep.txt");
        // Set so that the missing URL below is due to the id and not to an asset that counts as
        // not downloaded.
        asset->setIsDownloaded(true);
        asset->removeTempFiles();
        asset->clearCaches();
        asset->removeFile();
        EXPECT_FALSE(asset->tempFileURL(FileCutType::png));
        main().deleteObject(*asset);
        // Compared inside the loop, so the trace names the id that changed something.
        EXPECT_EQ(listTree(content), before);
    }
}

// Removed files go to the Trash under the asset's name, which the user knows
// them by, not under the file id that names them here.
TEST_F(AssetFileTest, RemovedFilesGoToTheTrashUnderTheAssetsName) {
    auto asset = makeAsset("A1", AssetType::png, "TrashedByRemoveFile");
    asset->setName("Removed Logo");
    storeFile(*asset, "pixels");
    writeFile(tempFolder() / "A1" / "copy.png", "copy");
    asset->removeFile();
    EXPECT_FALSE(asset->isDownloaded());
    EXPECT_FALSE(fs::exists(assetDirectory() / "TrashedByRemoveFile.png"));
    EXPECT_FALSE(fs::exists(tempFolder() / "A1"));
    // The Trash of the freedesktop standard, found through the environment. The variable must be
    // set at this point, because a path cannot be built from a null pointer.
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    EXPECT_EQ(readFile(trash / "Removed Logo.png"), "pixels");
    EXPECT_FALSE(fs::exists(trash / "TrashedByRemoveFile.png"));

    auto deleted = makeAsset("A2", AssetType::png, "TrashedByDeletion");
    deleted->setName("Brand/Deleted Logo");
    storeFile(*deleted, "deleted pixels");
    // The asset is saved before it is deleted, and the deletion is saved too. The file is looked
    // for in the Trash after that second save.
    main().save();
    main().deleteObject(*deleted);
    main().save();
    EXPECT_FALSE(fs::exists(assetDirectory() / "TrashedByDeletion.png"));
    // The slash in the name cannot be part of a file name, so the expected name comes from the
    // same cleaning function as the export names.
    EXPECT_EQ(readFile(trash / (*safeFileComponent("Brand/Deleted Logo") + ".png")), "deleted pixels");
    // Nothing of the renaming is left beside the asset files.
    for (const fs::directory_entry& entry : fs::directory_iterator(assetDirectory())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".trash-")) << entry.path();
    }
}

}  // namespace
}  // namespace plimo::test
